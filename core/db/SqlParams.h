#pragma once
// ":name" parameters in SQL text, replaced by literals quoted on the live
// connection. Names inside quotes, backticks and comments are left alone, and
// so are "::" and the ":=" assignment.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class DbConnection;

namespace SqlParams {
// Parameter names in order of first appearance (as written).
QStringList names(const QString& sql);
// The text with every parameter replaced; a name without a value is an error.
QString bind(const QString& sql, const QHash<QString, QVariant>& valuesByLowerName, DbConnection& db);
}  // namespace SqlParams
