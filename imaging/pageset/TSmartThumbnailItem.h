#pragma once
// One page's tile in the strip: the thumbnail, the number label with its
// shadow, and the edit buttons of production use.
#include <QFrame>
#include <QImage>
#include <memory>

#include "imaging/pageset/TSmartScanner.h"

class QLabel;
class QToolButton;
class TSmartThumbnail;

class TSmartThumbnailItem : public QFrame {
  Q_OBJECT
 public:
  // A tile of a new page, or of the page a loader may already be reading.
  TSmartThumbnailItem(TSmartThumbnail* strip, int id);
  TSmartThumbnailItem(TSmartThumbnail* strip, std::shared_ptr<PageState> state);
  ~TSmartThumbnailItem() override;

  int FId = -1;
  int FFolha = 0;
  bool FFolhaVerso = false;
  QString FLabel;  // the label as numbered ("\r" between its lines)
  std::shared_ptr<PageState> State;

  QLabel* Img = nullptr;
  QLabel* LabelFolha1 = nullptr;
  QLabel* LabelFolha2 = nullptr;
  QToolButton* btRepetido = nullptr;
  QToolButton* btApagar = nullptr;
  QToolButton* btAnterior = nullptr;

  QString FFileName() const { return State->base(); }
  bool FImagemCarregada() const { return State->loaded.load(); }
  bool FThreadExecute() const { return State->running.load(); }
  bool Repetido() const;
  void SetRepetido(bool on);

  void SetNumber(const PageRules::PageNumber& n, bool first);
  void SetThumb(const QImage& thumb);
  QImage Thumb() const { return thumb_; }
  void SetFocusedLook(bool focused);
  void PlaceButtons(bool producao, bool showRepeat);
  // The page's full bitmap: its ".BMP" when there is one, else its ".JPG" decoded.
  QImage Bitmap() const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void BtClick();
  TSmartThumbnail* strip_;
  QImage thumb_;
  QToolButton* sender_ = nullptr;
};
