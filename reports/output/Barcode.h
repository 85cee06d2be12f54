#pragma once
// Bar patterns of the barcode objects: Interleaved 2 of 5 (the boleto's bars)
// and Code 128 of our own, the other linear symbologies through libzint.
#include <QString>
#include <vector>

namespace Barcode {
// Module widths from the first bar: bar, space, bar, ... (in narrow modules).
// Throws Exception when the text cannot be encoded in that symbology.
std::vector<int> pattern(const QString& barType, const QString& text);
}  // namespace Barcode
