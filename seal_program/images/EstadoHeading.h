#pragma once
// The heading line under "PODER JUDICIÁRIO": the office's state, from the
// state name of the office settings (CADGRLEST, "CEARÁ") or its abbreviation.
#include <QString>

namespace SealProgram {

// "Estado do Ceará", "Estado da Bahia", "Estado de São Paulo", "Distrito
// Federal"; a name that is no state of the federation is shown as stored,
// capitalised; an empty one gives an empty heading.
QString EstadoHeading(const QString& cadgrlest);

}  // namespace SealProgram
