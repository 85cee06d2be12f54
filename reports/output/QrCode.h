#pragma once
// QR-code symbols over libqrencode: the module matrix of a text and its
// painting with the quiet zone around it.
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

namespace QrCode {

struct Symbol {
  int size = 0;               // modules per side, quiet zone not included
  std::vector<bool> modules;  // row by row, true = dark
  bool dark(int x, int y) const { return modules[size_t(y) * size_t(size) + size_t(x)]; }
};

// Level "L", "M", "Q" or "H" (also "ecL" … as the templates write it); version
// 0 chooses the smallest that holds the text. Throws Exception when the text
// does not fit.
Symbol encode(const QString& text, const QString& level = QStringLiteral("M"), int version = 0);

// The symbol centred in the rectangle, square modules as large as fit with
// `quietZone` light modules on each side.
void paint(QPainter& painter, const QRectF& rect, const Symbol& symbol, int quietZone);

}  // namespace QrCode
