#pragma once
// The strip of page tiles: numbering and labels, the grid, placing, and the
// keys and wheel of the strip.
#include <QList>
#include <QScrollArea>

class TSmartScanner;
class TSmartThumbnailItem;

// Where the host sits in its window, which decides the grid.
enum class HostAlign { Left, Right, Top, Bottom, Client };

class TSmartThumbnail : public QScrollArea {
  Q_OBJECT
 public:
  TSmartThumbnail(TSmartScanner* scanner, QWidget* host);
  ~TSmartThumbnail() override;

  TSmartScanner* FSmartScanner;
  HostAlign Align = HostAlign::Left;
  int FLinhas = 0;
  int FColunas = 0;
  int FItensHeight = 0;
  int FItensWidth = 0;
  QList<TSmartThumbnailItem*> Itens;
  static constexpr int kScrollButton = 20;

  void UpdateItens();
  void Prepare();
  void KeyDown(int key, Qt::KeyboardModifiers shift);
  void MouseWheel(int delta);
  // The tile size the placing gives.
  QSize TileSize() const;
  QWidget* Container() const { return widget(); }
  void Swap(int a, int b);
  void Remove(TSmartThumbnailItem* item);
  // Fills the host it was made in.
  void FollowHost(QWidget* host);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void place();
};
