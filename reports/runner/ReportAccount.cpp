#include "reports/runner/ReportAccount.h"

#include <openssl/rand.h>

#include <QCryptographicHash>
#include <memory>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/UiHooks.h"

namespace ReportAccount {
namespace {
const QString kSection = QStringLiteral("SISTEMA");
const QString kUserKey = QStringLiteral("SRV_REL_USER");
const QString kPassKey = QStringLiteral("SRV_REL_PASS");

QString generatedPassword() {
  unsigned char raw[18];
  if (RAND_bytes(raw, sizeof raw) != 1) throw Exception(QStringLiteral("Não foi possível gerar a senha da conta de relatórios."));
  return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), sizeof raw)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

struct State {
  Credentials given;
  std::unique_ptr<DbConnection> db;
  DbParams openedWith;
};
State& state() {
  static State s;
  return s;
}

bool sameParams(const DbParams& a, const DbParams& b) {
  return a.server == b.server && a.port == b.port && a.database == b.database && a.userName == b.userName &&
         a.password == b.password;
}

bool opens(const DbParams& base, const Credentials& c) {
  DbParams p = base;
  p.userName = c.user;
  p.password = c.password;
  DbConnection probe(QStringLiteral("probe"));
  probe.setParams(p);
  try {
    probe.open();
    return true;
  } catch (const Exception&) {
    return false;
  }
}
}  // namespace

QString userNameFor(const QString& schema) {
  const QString base = QStringLiteral("rel_") + schema;
  if (base.size() <= 32) return base;
  const QString hash = QString::fromLatin1(QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
  return base.left(23) + QLatin1Char('_') + hash;
}

Credentials create(DbConnection& admin, const QString& schema) {
  Credentials c{userNameFor(schema), generatedPassword()};
  const QString account = admin.quote(c.user) + QStringLiteral("@'%'");
  QString ident = schema;
  ident.replace(QLatin1Char('`'), QStringLiteral("``"));
  admin.exec(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2").arg(account, admin.quote(c.password)));
  admin.exec(QStringLiteral("ALTER USER %1 IDENTIFIED BY %2").arg(account, admin.quote(c.password)));
  // Only SELECT, and only here: no other schema, no FILE (INTO OUTFILE), no EXECUTE.
  admin.exec(QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(account));
  admin.exec(QStringLiteral("GRANT SELECT ON `%1`.* TO %2").arg(ident, account));
  return c;
}

Credentials fromIni(const IniFile& ini) {
  return {ini.readString(kSection, kUserKey, QString()), ini.readString(kSection, kPassKey, QString())};
}

Credentials ensure(DbConnection& admin, const QString& schema, IniFile& ini) {
  Credentials stored = fromIni(ini);
  DbParams base = admin.params();
  base.database = schema;
  if (!stored.isEmpty() && stored.user == userNameFor(schema) && opens(base, stored)) return stored;
  const Credentials made = create(admin, schema);
  if (!ini.writeString(kSection, kUserKey, made.user) || !ini.writeString(kSection, kPassKey, made.password))
    throw Exception(QStringLiteral("Não foi possível gravar a conta de relatórios em ") + ini.fileName());
  return made;
}

void setCredentials(const Credentials& credentials) {
  state().given = credentials;
  reset();
}

void reset() {
  if (state().db) state().db->close();
  state().db.reset();
}

DbConnection& connection() {
  State& s = state();
  Credentials c = s.given;
  if (c.isEmpty() && sist_DModule && sist_DModule->ConfigIni) c = fromIni(*sist_DModule->ConfigIni);
  if (c.isEmpty())
    throw Exception(QStringLiteral("A conta de leitura dos relatórios não está configurada (execute ledrano_schema)."));
  DbParams p = DefaultConnection().params();
  p.userName = c.user;
  p.password = c.password;
  if (s.db && !sameParams(s.openedWith, p)) reset();
  if (!s.db) {
    s.db = std::make_unique<DbConnection>(QStringLiteral("RELATORIOS"));
    s.db->setParams(p);
    s.openedWith = p;
    DbConnection* db = s.db.get();
    db->afterConnect = [](DbConnection& conn) {
      // The same session as the main connection's, and read-only besides.
      conn.exec(QStringLiteral("set sql_mode=\"\"; SET CHARACTER_SET_CLIENT=latin1; "
                               "SET COLLATION_CONNECTION=latin1_swedish_ci; SET SESSION TRANSACTION READ ONLY"));
    };
    db->onConnectionLost = [](const EDatabaseError&) {
      return UiHooks::askYesNo(QStringLiteral("Conexão perdida. Tentar reconectar?"));
    };
  }
  return *s.db;
}
}  // namespace ReportAccount
