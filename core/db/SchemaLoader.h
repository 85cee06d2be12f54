#pragma once
// Creates or updates an office schema from every subsystem's
// <folder>/schema/*.sql, in subsystem order and then file order. Each file is
// applied once: sistema_schema_aplicados keeps its name and checksum, a file
// added by a later release is applied to an existing database, and a file
// changed after it was applied is refused.
#include <QString>
#include <QStringList>

#include "core/db/DbConnection.h"

namespace SchemaLoader {
// The subsystem folders in the order their tables build on each other.
const QStringList& subsystemOrder();
// Every schema file below the source root, in loading order.
QStringList schemaFiles(const QString& sourceRoot);
// Whether the name can be a schema name (letters, digits, underscore).
bool isValidSchemaName(const QString& name);
// Creates the schema when missing (a creation that was interrupted is started
// over) and applies the files not applied yet; then gives every table with a
// `chave` column its unique index. Returns the files applied now. Throws with
// a clear message on a changed applied file or a failing statement.
// The connection is left using the schema.
QStringList updateSchema(DbConnection& connection, const QString& schema, const QString& sourceRoot);
// updateSchema on a schema that is dropped first when dropFirst.
void createSchema(DbConnection& connection, const QString& schema, const QString& sourceRoot,
                  bool dropFirst = false);
// Adds the unique index on `chave` to every table that has the column and
// lacks one; returns warnings for tables whose rows already repeat a key.
QStringList ensureRecordKeyIndexes(DbConnection& connection, const QString& schema);
// The hosts the program's accounts log in from: the loopback (both its
// names) when every server of the parameters is on this machine, else any.
QStringList applicationHosts(const DbParams& params);

// The tables the program's account may not write freely: the users (of whom
// it writes every column but the level and the id) and their rights and
// proofs, written by the guard routines only.
const QStringList& guardedTables();
// Creates (or keeps) the program's account with the rights of daily work on
// the schema only: no DDL. It writes every table of the schema as it stands
// (so it is run again after the schema changes) but the guarded ones. Empty
// password: a new one is generated and returned.
QString ensureApplicationAccount(DbConnection& admin, const QString& schema, const QString& user,
                                 const QString& host, const QString& password);
}  // namespace SchemaLoader
