#pragma once
// The program's mark: an orange rounded square with an "L", and the name beside it.
#include <QColor>
#include <QRect>

class QPainter;

// square: where the mark goes; nameRect: where the name goes, in nameColor.
void PaintLedranoLogo(QPainter& p, const QRect& square, const QRect& nameRect, const QColor& nameColor);
