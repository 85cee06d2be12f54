#pragma once
// The list query of a register window: a dataset filled by its SQL on a
// connection. Its object name is the table name. Fields are kept across opens
// (with the tags the window gives them); a column without a field gets one.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/dataset/TClientDataSet.h"

class DbConnection;

class TListQuery : public TClientDataSet {
  Q_OBJECT
 public:
  explicit TListQuery(const QString& tableName, QObject* owner = nullptr);

  void setSQL(const QString& sql) { sql_ = sql; }
  const QString& sql() const { return sql_; }
  // The names of the ":name" parameters of the statement, in order, once each.
  QStringList paramNames() const;
  void setParam(const QString& name, const QVariant& value) { params_[name.toLower()] = value; }
  void clearParams() { params_.clear(); }

  // Null: the data module's connection.
  void setConnection(DbConnection* db) { db_ = db; }
  DbConnection& connection() const;

  // Runs the statement and fills the rows; a database error leaves it closed.
  void open();
  // Opens again with the same statement.
  void refresh() { open(); }

 private:
  QString sql_;
  QHash<QString, QVariant> params_;
  DbConnection* db_ = nullptr;
};
