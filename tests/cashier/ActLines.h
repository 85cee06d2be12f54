#pragma once
// An act's line as the desk tests save it: its code, a description, and the
// fee parts with the emolument given and the same taxes on every line.
#include <QString>

#include "cashier/attendance/AttendanceSave.h"
#include "core/kernel/Money.h"

namespace ActLines {
inline Money m(const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); }

inline Attendance::Line act(const char* codigo, const char* emol) {
  Attendance::Line l;
  l.codigo = QString::fromLatin1(codigo);
  l.descricao = QStringLiteral("ATO ") + l.codigo;
  l.valor = {m(emol), m("1.1"), m("2.5"), m("0.5"), m("0.3"), m("0.5")};
  return l;
}
}  // namespace ActLines
