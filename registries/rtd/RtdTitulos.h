#pragma once
// The flags of a nature's figures: "Apresentante" sits on exactly one figure.
#include <QList>

namespace RtdTitulos {
// The flag of a figure inserted into a set that holds `count` figures.
int apresentanteOfNew(int count);
// The flags after a click on the "Apresentante" cell of row `clicked` (0-based):
// the clicked figure keeps it alone when the click set it, else row 1 takes it.
QList<int> toggleApresentante(const QList<int>& flags, int clicked);
}  // namespace RtdTitulos
