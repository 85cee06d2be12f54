/*
 * Draws a flat button with a glyph and a caption, coloured by its disabled, hovered or normal
 * state. The glyph comes from SetPngImage or, failing that, from the icon of an attached action,
 * and imageFromAction_ remembers which. layoutRects computes both rectangles for painting and for
 * the two public queries, so they agree. Setters and mouse events only change state and ask for a
 * repaint; paintEvent reads that state.
 */
#include "core/ui/LedSpeedButton.h"

#include <QAction>
#include <QPainter>
#include <QtEndian>

QByteArray StripPngGamma(const QByteArray& png) {
  static const QByteArray sig("\x89PNG\r\n\x1a\n", 8);
  // 33 bytes are the signature (8) and a whole IHDR chunk (25), so the colour type can be read
  // below. Anything shorter or without the signature is returned unchanged.
  if (!png.startsWith(sig) || png.size() < 33) return png;
  const auto colourType = quint8(png.at(8 + 8 + 9));  // IHDR data byte 9
  // Truecolour (2), palette (3) and truecolour with alpha (6) are handled; greyscale images keep
  // their gamma chunk.
  if (colourType != 2 && colourType != 3 && colourType != 6) return png;
  QByteArray out = sig;
  qsizetype pos = 8;
  while (pos + 12 <= png.size()) {
    const quint32 len = qFromBigEndian<quint32>(png.constData() + pos);
    // A chunk is 12 bytes of length, type and checksum plus its data. Each has its own checksum,
    // so leaving one out whole needs no change to the others.
    const qsizetype total = 12 + qsizetype(len);
    // A chunk that claims more bytes than remain means damaged data: the input is returned as it
    // came, not half copied.
    if (pos + total > png.size()) return png;
    if (png.mid(pos + 4, 4) != "gAMA") out += png.mid(pos, total);
    pos += total;
  }
  return out;
}

TLedSpeedButton::TLedSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  QFont f(QStringLiteral("Tahoma"));
  f.setBold(true);
  setFont(f);
  QPalette p = palette();
  p.setColor(QPalette::ButtonText, Qt::white);
  setPalette(p);
}

QSize TLedSpeedButton::sizeHint() const { return QSize(120, 40); }

void TLedSpeedButton::SetPngImage(const QImage& image) {
  png_ = image;
  // Marks the image as set by hand, so a later change of the action does not replace it unless it
  // is null.
  imageFromAction_ = false;
  updateGeometry();
  update();
}

void TLedSpeedButton::SetPngImage(const QByteArray& pngBytes) {
  QImage img;
  // Empty or undecodable bytes leave a null image, which clears the glyph.
  if (!pngBytes.isEmpty()) img.loadFromData(StripPngGamma(pngBytes), "PNG");
  SetPngImage(img);
}

void TLedSpeedButton::SetPngOptions(int options) {
  if (options == options_) return;
  options_ = options;
  update();
}

void TLedSpeedButton::setAction(QAction* action) {
  if (action_) disconnect(action_, nullptr, this, nullptr);
  action_ = action;
  if (!action) return;
  connect(action, &QAction::changed, this, &TLedSpeedButton::ActionChange);
  connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
  // Takes over the action's present state at once; the signal reports only later changes.
  ActionChange();
}

void TLedSpeedButton::ActionChange() {
  if (!action_) return;
  setText(action_->text());
  setEnabled(action_->isEnabled());
  setVisible(action_->isVisible());
  if ((png_.isNull() || imageFromAction_) && !action_->icon().isNull()) {
    const QList<QSize> sizes = action_->icon().availableSizes();
    // An icon may list no sizes, as scalable ones can; 16x16 is asked for then.
    const QSize s = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
    png_ = action_->icon().pixmap(s).toImage();
    imageFromAction_ = true;
    update();
  }
}

// With width 120, a 16-pixel glyph, a 50-pixel caption, Spacing 4 and a negative Margin, the total
// is 70, so the glyph starts at 25 and the caption at 45. A Margin of 0 or more is the distance
// from the left edge instead.
void TLedSpeedButton::layoutRects(QRect* glyph, QRect* caption) const {
  const QRect client = rect();
  const QSize g = png_.isNull() ? QSize(0, 0) : png_.size();
  const QFontMetrics fm(font());
  const QSize t = text().isEmpty() ? QSize(0, 0) : QSize(fm.horizontalAdvance(text()), fm.height());
  const int spacing = (g.width() > 0 && t.width() > 0) ? Spacing : 0;
  const int total = g.width() + spacing + t.width();
  int x = Margin < 0 ? (client.width() - total) / 2 : Margin;
  // Glyph and caption move one pixel right and down while the button is pressed.
  const int shift = isDown() ? 1 : 0;
  *glyph = QRect(x + shift, (client.height() - g.height()) / 2 + shift, g.width(), g.height());
  x += g.width() + spacing;
  *caption = QRect(x + shift, (client.height() - t.height()) / 2 + shift, t.width(), t.height());
}

QRect TLedSpeedButton::glyphRect() const {
  QRect g, c;
  layoutRects(&g, &c);
  return g;
}

QRect TLedSpeedButton::captionRect() const {
  QRect g, c;
  layoutRects(&g, &c);
  return c;
}

QImage TLedSpeedButton::disabledGlyph() const {
  // Alpha is not premultiplied in this format, so it can be halved without touching the colours.
  // Both options may apply together.
  QImage img = png_.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = line[x];
      int a = qAlpha(c);
      int r = qRed(c), g = qGreen(c), b = qBlue(c);
      if (options_ & int(TLedOption::pngGrayscaleOnDisabled)) r = g = b = qGray(c);
      if (options_ & int(TLedOption::pngBlendOnDisabled)) a /= 2;
      line[x] = qRgba(r, g, b, a);
    }
  }
  return img;
}

void TLedSpeedButton::paintEvent(QPaintEvent*) {
  QRect glyph, caption;
  layoutRects(&glyph, &caption);
  QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
  buffer.fill(Qt::transparent);
  {
    QPainter p(&buffer);
    QColor fill, outline;
    // Disabled is tested first, so a disabled button under the mouse does not show the hover
    // colours.
    if (!isEnabled()) {
      fill = ColorDISABLE;
      outline = BorderColorDISABLE;
    } else if (mouseIn_) {
      fill = ColorIN;
      outline = BorderColorIN;
    } else {
      fill = ColorOUT;
      outline = BorderColorOUT;
    }
    // A pen of width 0 is still a one-pixel line.
    const int w = qMax(1, Border);
    p.setPen(QPen(outline, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(fill);
    // A pen is centred on its path. Moving the path in by half the width keeps the whole outline
    // inside the widget: 1 pixel for a border of 2.
    const qreal half = w / 2.0;
    p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.setLayoutDirection(layoutDirection());
    p.drawText(caption, Qt::AlignCenter, text());
    if (!png_.isNull()) p.drawImage(glyph.topLeft(), isEnabled() ? png_ : disabledGlyph());
  }
  QPainter out(this);
  out.drawImage(0, 0, buffer);
}

void TLedSpeedButton::enterEvent(QEnterEvent* e) {
  // paintEvent picks its colours from this flag, so each change is followed by update().
  mouseIn_ = true;
  QAbstractButton::enterEvent(e);
  update();
}

void TLedSpeedButton::leaveEvent(QEvent* e) {
  mouseIn_ = false;
  QAbstractButton::leaveEvent(e);
  update();
}
