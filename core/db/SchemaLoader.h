#pragma once
// Creates a schema and loads every subsystem's <folder>/schema/*.sql into it,
// in subsystem order and then file order.
#include <QString>
#include <QStringList>

class DbConnection;

namespace SchemaLoader {
// The subsystem folders in the order their tables build on each other.
const QStringList& subsystemOrder();
// Every schema file below the source root, in loading order.
QStringList schemaFiles(const QString& sourceRoot);
// Whether the name can be a schema name (letters, digits, underscore).
bool isValidSchemaName(const QString& name);
// Creates the schema (which must not exist yet, unless dropFirst) and loads the files.
// The connection is left using the new schema.
void createSchema(DbConnection& connection, const QString& schema, const QString& sourceRoot,
                  bool dropFirst = false);
}  // namespace SchemaLoader
