#pragma once
// The office settings that hold credentials of outside systems. They are
// stored protected (OfficeKey) in a table of their own, which the report
// account is not given, and read only through GetCadastroSecret; the
// settings cache gives them out as empty text.
#include <QString>
#include <QStringList>

class DbConnection;
class IniFile;

namespace ProtectedSettings {
// The codes stored protected: the CRA passwords of the protest office and
// of the distribution, and the eDUT password.
const QStringList& codes();
bool isProtectedCode(const QString& codigo);
// The table that holds them (never sistema_cadastro).
QString table();
// The text stored for a protected code, empty when it has none.
QString stored(const QString& codigo, DbConnection& db);
// The statement that stores the (already protected) text of a code.
QString storeStatement(DbConnection& db, const QString& codigo, const QString& storedText);
// The key file of this machine (from the data module's config.ini).
QString keyPath();
// The text to store for a protected code: its value protected with the key.
QString protect(const QString& codigo, const QString& plain);
// The plain value of a stored text; a value an older database kept in clear
// is given as it is (the next save of the settings protects it).
QString unprotect(const QString& codigo, const QString& stored);
}  // namespace ProtectedSettings

// The plain value of a protected setting, read from the database; throws
// EProtectedSetting with a clear message when the key file is missing or wrong.
QString GetCadastroSecret(const QString& codigo);
QString GetCadastroSecret(const QString& codigo, DbConnection& db, const QString& keyPath);
