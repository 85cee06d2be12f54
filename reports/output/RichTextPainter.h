#pragma once
// Paints a rich-text item's slice of its laid-out RTF.
#include "reports/engine/PreparedReport.h"

class QPainter;

namespace RichTextPainter {
// `rect` is the item's rectangle on the device, `scale` device pixels per template unit.
void paint(QPainter& painter, const PreparedItem& item, const QRectF& rect, double scale);
}
