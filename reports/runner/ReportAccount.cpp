/*
 * Manages the read-only database account of the reports and the single connection that uses it. On
 * the administrator's side, an account is named after the schema, created on each host of the
 * program, stripped of all rights and then granted SELECT table by table; the stored credentials
 * are kept while they still log in. On the program's side, the connection is built on first use
 * from the main connection's parameters with the user and password exchanged, and built again when
 * those parameters change.
 */
#include "reports/runner/ReportAccount.h"

#include <openssl/rand.h>

#include <QCryptographicHash>
#include <memory>

#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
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
  // 18 bytes make exactly 24 Base64 characters (18 * 8 / 6), with no padding. The URL alphabet
  // adds only "-" and "_" to letters and digits.
  unsigned char raw[18];
  if (RAND_bytes(raw, sizeof raw) != 1) throw Exception(QStringLiteral("Não foi possível gerar a senha da conta de relatórios."));
  return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), sizeof raw)
                                 .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

struct State {
  Credentials given;
  std::unique_ptr<DbConnection> db;
  // The parameters db was built with, compared on each use to notice a changed server, schema or
  // account.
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

// Tests credentials by a real login on a separate connection, which leaves the caller's own
// untouched. Any Exception counts as "does not open", an unreachable server included.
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
  // The prefix takes 4 characters, so a schema of up to 28 keeps its full name. A longer one gives
  // 23 characters, "_" and 8 hash digits, 32 in all; the hash covers the whole schema name, which
  // keeps apart two that begin alike.
  if (base.size() <= 32) return base;
  const QString hash = QString::fromLatin1(QCryptographicHash::hash(schema.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
  return base.left(23) + QLatin1Char('_') + hash;
}

namespace {
// A report that runs longer than this is stopped by the server.
constexpr int kStatementSeconds = 300;

// What report SQL may read: every table and view of the schema, the users
// without their password hashes, and never the protected credentials nor the
// verifiers of the MASTERs' proofs. Given
// again on every run of the schema tool, so that tables added since are
// readable too.
void grantReads(DbConnection& admin, const QString& schema, const QString& account) {
  QString ident = schema;
  // A backtick would end the quoted identifier, so it is doubled.
  ident.replace(QLatin1Char('`'), QStringLiteral("``"));
  const DbResult tables = admin.query(QStringLiteral("select table_name from information_schema.tables"
                                                     " where table_schema = %1")
                                          .arg(admin.quote(schema)));
  QStringList grants;
  for (int i = 0; i < tables.rowCount(); ++i) {
    QString table = tables.text(i, 0);
    // Left out here because a grant on the whole table would include the password column; its
    // other columns are granted one by one below.
    if (table.compare(QStringLiteral("sistema_usuarios"), Qt::CaseInsensitive) == 0) continue;
    if (table.compare(ProtectedSettings::table(), Qt::CaseInsensitive) == 0) continue;
    if (table.compare(QStringLiteral("sistema_usuarios_prova"), Qt::CaseInsensitive) == 0) continue;
    table.replace(QLatin1Char('`'), QStringLiteral("``"));
    grants << QStringLiteral("GRANT SELECT ON `%1`.`%2` TO %3").arg(ident, table, account);
  }
  const DbResult columns = admin.query(QStringLiteral("select column_name from information_schema.columns"
                                                      " where table_schema = %1 and table_name = 'sistema_usuarios'"
                                                      " and column_name <> 'senha' order by ordinal_position")
                                           .arg(admin.quote(schema)));
  QStringList readable;
  for (int i = 0; i < columns.rowCount(); ++i) readable << QLatin1Char('`') + columns.text(i, 0) + QLatin1Char('`');
  // Without that table the column list is empty, and a GRANT with empty parentheses would be a
  // syntax error.
  if (!readable.isEmpty())
    grants << QStringLiteral("GRANT SELECT (%1) ON `%2`.`sistema_usuarios` TO %3")
                  .arg(readable.join(QStringLiteral(", ")), ident, account);
  if (!grants.isEmpty()) admin.exec(grants.join(QStringLiteral(";\n")));
}

// The account on the hosts of the program's account (never '%' for an
// office whose servers are all on this machine), with the password given.
void makeAccount(DbConnection& admin, const QString& schema, const Credentials& c) {
  const QStringList hosts = SchemaLoader::applicationHosts(admin.params());
  // Hosts that are no longer in the program's list lose their account before the current ones are
  // set up.
  const DbResult old = admin.query(QStringLiteral("select host from mysql.user where user = %1").arg(admin.quote(c.user)));
  for (int i = 0; i < old.rowCount(); ++i)
    if (!hosts.contains(old.text(i, 0)))
      admin.exec(QStringLiteral("DROP USER %1@%2").arg(admin.quote(c.user), admin.quote(old.text(i, 0))));
  for (const QString& host : hosts) {
    const QString account = admin.quote(c.user) + QLatin1Char('@') + admin.quote(host);
    admin.exec(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2").arg(account, admin.quote(c.password)));
    // CREATE with IF NOT EXISTS leaves an existing account as it was, so the password and the time
    // limit are set here for old and new alike.
    admin.exec(QStringLiteral("ALTER USER %1 IDENTIFIED BY %2 WITH MAX_STATEMENT_TIME %3")
                   .arg(account, admin.quote(c.password))
                   .arg(kStatementSeconds));
    // Only SELECT, and only here: no other schema, no FILE (INTO OUTFILE), no EXECUTE.
    admin.exec(QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(account));
    // Must follow the revoke: rights are rebuilt from nothing, so a table that is now excluded
    // doesn't keep an earlier grant.
    grantReads(admin, schema, account);
  }
}
}  // namespace

Credentials create(DbConnection& admin, const QString& schema) {
  Credentials c{userNameFor(schema), generatedPassword()};
  makeAccount(admin, schema, c);
  return c;
}

void drop(DbConnection& admin, const QString& schema) {
  const QString user = userNameFor(schema);
  // The hosts come from the server's own list, so accounts on hosts the program no longer uses are
  // dropped too.
  const DbResult hosts = admin.query(QStringLiteral("select host from mysql.user where user = %1").arg(admin.quote(user)));
  for (int i = 0; i < hosts.rowCount(); ++i)
    admin.exec(QStringLiteral("DROP USER IF EXISTS %1@%2").arg(admin.quote(user), admin.quote(hosts.text(i, 0))));
}

Credentials fromIni(const IniFile& ini) {
  return {ini.readString(kSection, kUserKey, QString()), ini.readString(kSection, kPassKey, QString())};
}

Credentials ensure(DbConnection& admin, const QString& schema, IniFile& ini) {
  Credentials stored = fromIni(ini);
  // The probe logs in to the administrator's server, but with the schema as its database, as the
  // reports will.
  DbParams base = admin.params();
  base.database = schema;
  // Credentials stored for another schema fail the name check and lead to a new account, even if
  // they would still log in.
  if (!stored.isEmpty() && stored.user == userNameFor(schema) && opens(base, stored)) {
    // Its hosts, limit and rights as this version gives them.
    makeAccount(admin, schema, stored);
    return stored;
  }
  const Credentials made = create(admin, schema);
  // The server already has the new password at this point. If writing fails, the stored one no
  // longer logs in, and the next run generates another.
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

// The reference holds until reset, new credentials or changed parameters replace the object, so
// callers should ask again and not keep it.
DbConnection& connection() {
  State& s = state();
  Credentials c = s.given;
  // Credentials given by setCredentials win; otherwise the file's values are read on every call,
  // so a change there takes effect on the next use.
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
    // Both handlers are set before the connection is handed out, so the session is already
    // read-only when the first report statement runs.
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
