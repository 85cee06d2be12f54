/*
 * Stores and reads the settings whose values are kept protected with the office key. The text to
 * save comes from protect() and goes into the statement of storeStatement(); GetCadastroSecret
 * takes the way back, from stored() through OfficeKey::unprotect. Codes are upper-cased on these
 * paths, so the letter case a caller uses does not matter.
 */
#include "core/data/ProtectedSettings.h"

#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/OfficeKey.h"

namespace ProtectedSettings {

const QStringList& codes() {
  static const QStringList c{QStringLiteral("DSPCRASNH"), QStringLiteral("PRTCRASNH"), QStringLiteral("RTDDUTPAS")};
  return c;
}

bool isProtectedCode(const QString& codigo) { return codes().contains(codigo.toUpper()); }

QString table() { return QStringLiteral("sistema_cadastro_protegido"); }

QString stored(const QString& codigo, DbConnection& db) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("SELECT VALOR FROM sistema_cadastro_protegido WHERE CODIGO = :c LIMIT 1"));
  q.setParam(QStringLiteral("c"), codigo.toUpper());
  q.open();
  return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("VALOR")).asString();
}

QString storeStatement(DbConnection& db, const QString& codigo, const QString& storedText) {
  // The update on a duplicate needs a unique key on CODIGO; without one a second save would add
  // another row.
  return QStringLiteral("INSERT INTO sistema_cadastro_protegido (CODIGO, VALOR) VALUES (") + db.quote(codigo.toUpper()) +
         QStringLiteral(", ") + db.quote(storedText) + QStringLiteral(") ON DUPLICATE KEY UPDATE VALOR = VALUES(VALOR)");
}

QString keyPath() {
  // Gives an empty path before the data module has opened its config.ini and after it has closed
  // it.
  if (!sist_DModule || !sist_DModule->ConfigIni) return QString();
  return OfficeKey::pathFromIni(*sist_DModule->ConfigIni, sist_DModule->ConfigIni->fileName());
}

QString protect(const QString& codigo, const QString& plain) {
  // The upper-cased code goes in with the text, and unprotect() must pass the same one.
  return OfficeKey::protect(plain, codigo.toUpper(), OfficeKey::load(keyPath()));
}

QString unprotect(const QString& codigo, const QString& stored) {
  if (!OfficeKey::isProtected(stored)) return stored;
  return OfficeKey::unprotect(stored, codigo.toUpper(), OfficeKey::load(keyPath()));
}

}  // namespace ProtectedSettings

QString GetCadastroSecret(const QString& codigo, DbConnection& db, const QString& keyPath) {
  const QString stored = ProtectedSettings::stored(codigo, db);
  // A text that is not protected is returned before the key file is loaded.
  if (!OfficeKey::isProtected(stored)) return stored;
  return OfficeKey::unprotect(stored, codigo.toUpper(), OfficeKey::load(keyPath));
}

QString GetCadastroSecret(const QString& codigo) {
  return GetCadastroSecret(codigo, sist_DModule->DATABASE, ProtectedSettings::keyPath());
}
