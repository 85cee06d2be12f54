#pragma once
// Gives an office setting a value in a test schema and makes the program read it again.
#include <QString>

#include "core/data/CadastroCache.h"
#include "core/db/DbConnection.h"

inline void SetOfficeSetting(DbConnection& db, const QString& code, const QString& value) {
  db.exec(QStringLiteral("DELETE FROM sistema_cadastro WHERE CODIGO = ") + db.quote(code));
  db.exec(QStringLiteral("INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES (%1, %2)").arg(db.quote(code), db.quote(value)));
  ClearCadastroCache();
}
