#pragma once
// The database account report SQL runs on: an account of its own with the
// SELECT right on the office schema's tables and nothing else (the users'
// password hashes excluded), so that the SQL kept in a definition can read
// but change nothing. It logs in from the same hosts as the program's
// account, and the server stops any of its statements after five minutes. The schema tool creates
// it and keeps its name and password in config.ini ("SRV_REL_USER",
// "SRV_REL_PASS" in section "SISTEMA"); the program connects with it to the
// server and schema of the main connection.
#include <QString>

class DbConnection;
class IniFile;

namespace ReportAccount {
struct Credentials {
  QString user;
  QString password;
  bool isEmpty() const { return user.isEmpty(); }
};

// The account's name for the schema (at most 32 characters).
QString userNameFor(const QString& schema);
// Creates the account (or gives it a new password) on an administrator's
// connection, with SELECT on the schema only; its password is generated.
Credentials create(DbConnection& admin, const QString& schema);
// Drops the account of the schema, on every host.
void drop(DbConnection& admin, const QString& schema);
// The account written in config.ini; created when the file has none or the
// stored password no longer opens it. Returns what config.ini now holds.
Credentials ensure(DbConnection& admin, const QString& schema, IniFile& ini);
Credentials fromIni(const IniFile& ini);

// The connection of the report SQL: the main connection's server and schema
// with the report account (from setCredentials, else from the data module's
// config.ini). Throws Exception when no account is configured.
DbConnection& connection();
// Tests and tools that have no data module give the account here.
void setCredentials(const Credentials& credentials);
// Closes the connection (the next use connects again).
void reset();
}  // namespace ReportAccount
