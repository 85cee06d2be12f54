#pragma once
// The fifteen official seal types and their captions.
#include <QString>
#include <QStringList>

namespace SealTypes {
constexpr int kFirst = 1;
constexpr int kLast = 15;
inline bool isValid(int tipo) { return tipo >= kFirst && tipo <= kLast; }
// "SELO 5 - NOTARIAL I (PROTESTO DE TÍTULO)"; empty outside 1 to 15.
QString longCaption(int tipo);
// "Selo 05 - NOTARIAL I"; empty outside 1 to 15.
QString shortCaption(int tipo);
// The fifteen short captions in type order (index + 1 is the type).
QStringList shortCaptions();
}  // namespace SealTypes
