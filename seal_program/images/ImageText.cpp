/*
 * Chooses fonts, measures text and draws it for the images; sizes are in pixels, so they do not
 * depend on the resolution of the device.
 */
#include "seal_program/images/ImageText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace SealProgram::ImageText {

QFont Font(Family family, int pixels, bool bold) {
  QFont f;
  // Liberation Sans has Arial's metrics; the desktop's interface font of the
  // images' first design reads with the same widths.
  f.setFamilies(family == Family::Arial ? QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")}
                                        : QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Segoe UI")});
  f.setPixelSize(pixels);
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(true);
  return f;
}

int WrappedHeight(const QFont& font, int width, const QString& text, bool emptyHasHeight) {
  const QFontMetrics m(font);
  if (text.isEmpty()) return emptyHasHeight ? m.height() : 0;
  // The rectangle is made very tall so that only the width limits the text.
  return m.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text).height();
}

std::optional<QFont> FitOnOneLine(Family family, int pixels, int minPixels, bool bold, int width, const QString& text) {
  // Tries each size downwards: 20 with a minimum of 12 tests 20, 19 and so on to 12. No result
  // means that even the smallest is too wide.
  for (int size = pixels; size >= minPixels; --size) {
    const QFont f = Font(family, size, bold);
    if (QFontMetrics(f).horizontalAdvance(text) <= width) return f;
  }
  return std::nullopt;
}

void Draw(QPainter& p, const QRect& rect, const QFont& font, int alignment, const QString& text) {
  p.setFont(font);
  // Wraps at words as WrappedHeight does, so its measured height applies here.
  p.drawText(rect, alignment | Qt::TextWordWrap, text);
}

qreal ScreenScale() {
  // Screens exist only under a QGuiApplication; without one the scale is 1.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 1;
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->devicePixelRatio() : 1;
}

}  // namespace SealProgram::ImageText
