#pragma once
// The statements of a script the program sends as one batch, split where a
// semicolon ends a statement: not inside a quoted text or name, nor inside a
// comment. A script that defines a routine or trigger (its body holds
// semicolons of its own) is left whole.
#include <QString>
#include <QStringList>

namespace SqlStatements {
// The statements of sql, trimmed, without empty ones.
QStringList split(const QString& sql);
}  // namespace SqlStatements
