#pragma once
// "Gerar consulta" of the definition editor: a data set's SQL built from its
// table, its field list and its filter list, and the field list read from
// the columns of the table. Identifiers are quoted, values escaped on the
// live connection; question placeholders (PRM001) stay for the runner, which
// puts the escaped answer between the quotes written around them.
#include <QString>

#include "reports/definitions/DataPacket.h"

class DbConnection;
struct DbColumn;

namespace ReportQueryBuilder {
// `name`, or `schema`.`name`, with backticks doubled.
QString quoteIdentifier(const QString& name);
// The text between field and value, and how the value is written, of an operator word.
bool knownOperator(const QString& word);
QString generate(const QString& tabela, const DataPacket& fields, const DataPacket& filtros, DbConnection& db);
// One field-list row per column of the table (read without rows on db).
DataPacket fieldsOfTable(const QString& tabela, DbConnection& db);
QString tipoOf(const DbColumn& column);
}  // namespace ReportQueryBuilder
