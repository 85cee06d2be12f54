/*
 * Draws the mark and the name with the given painter, sized from the square, and restores the
 * painter's state afterwards. A 40-pixel square gets a corner radius of 8 and a 30-pixel font.
 */
#include "core/frame/Logo.h"

#include <QFont>
#include <QPainter>

void PaintLedranoLogo(QPainter& p, const QRect& square, const QRect& nameRect, const QColor& nameColor) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xFF8000));
  const int radius = square.width() / 5;
  p.drawRoundedRect(square, radius, radius);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(square.height() * 3 / 4);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(square, Qt::AlignCenter, QStringLiteral("L"));
  p.setPen(nameColor);
  p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Ledrano"));
  p.restore();
}
