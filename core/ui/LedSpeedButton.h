#pragma once
// The program's flat coloured button: a filled, optionally outlined rectangle
// in one of three colours (mouse inside, outside, disabled) with a PNG glyph.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>

class QAction;

enum class TLedOption { pngBlendOnDisabled = 1, pngGrayscaleOnDisabled = 2 };

// PNG bytes without their "gAMA" chunk (truecolour, palette and truecolour
// with alpha images), so that colours are drawn as stored.
QByteArray StripPngGamma(const QByteArray& png);

class TLedSpeedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TLedSpeedButton(QWidget* parent = nullptr);

  QColor ColorIN{0x496369};
  QColor ColorOUT{0x0080FF};
  QColor ColorDISABLE{0xC0C0C0};
  int Border = 0;
  QColor BorderColorIN{0x496369};
  QColor BorderColorOUT{0x0080FF};
  QColor BorderColorDISABLE{0xC0C0C0};

  void SetPngImage(const QImage& image);
  void SetPngImage(const QByteArray& pngBytes);
  const QImage& PngImage() const { return png_; }
  void SetPngOptions(int options);
  int PngOptions() const { return options_; }
  bool PngImageStored() const { return !imageFromAction_; }
  bool MouseInControl() const { return mouseIn_; }
  // Takes the action's text, state and (when it has none of its own) its picture.
  void setAction(QAction* action);

  // Caption and glyph rectangles inside the client area.
  QRect glyphRect() const;
  QRect captionRect() const;
  int Margin = -1;
  int Spacing = 4;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void ActionChange();
  QImage disabledGlyph() const;
  void layoutRects(QRect* glyph, QRect* caption) const;
  QImage png_;
  int options_ = int(TLedOption::pngBlendOnDisabled);
  bool imageFromAction_ = false;
  bool mouseIn_ = false;
  QPointer<QAction> action_;
};
