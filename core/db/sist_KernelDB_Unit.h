#pragma once
// The data-access routines every module uses: the read query, the write
// script, transactions and binary literals, all on the data module's shared
// connection unless another connection is given.
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "core/db/DbConnection.h"
#include "core/db/DbResult.h"
#include "core/kernel/Money.h"

// The connection NewQryCONSULTA and friends use: the data module's DATABASE.
DbConnection& DefaultConnection();
void SetDefaultConnection(DbConnection* connection);

// One column of the current row of a read query.
class TField {
 public:
  TField(const DbResult* result, int row, int col) : r_(result), row_(row), col_(col) {}
  const QString& fieldName() const { return r_->column(col_).name; }
  const QString& originTable() const { return r_->column(col_).orgTable; }
  const QString& originColumn() const { return r_->column(col_).orgName; }
  DbType dataType() const { return r_->column(col_).type; }
  const DbColumn& column() const { return r_->column(col_); }
  int index() const { return col_; }

  bool isNull() const { return row_ < 0 || r_->isNull(row_, col_); }
  QString asString() const;
  int asInteger() const;
  qint64 asLargeInt() const;
  double asFloat() const;
  Money asMoney() const;
  bool asBoolean() const;
  QDate asDate() const;
  QDateTime asDateTime() const;
  QByteArray asBytes() const;
  QVariant value() const;
  // Size in bytes of the value on this row.
  qint64 dataSize() const;

 private:
  const DbResult* r_;
  int row_;
  int col_;
};

// A read query: set the SQL (and parameters), open, walk the rows.
class TQryCONSULTA {
 public:
  explicit TQryCONSULTA(DbConnection* connection = nullptr);
  DbConnection& connection() const { return *db_; }

  void setSQL(const QString& sql) { sql_ = sql; }
  void addSQL(const QString& line);
  const QString& sql() const { return sql_; }
  // ":name" parameter; names are case-insensitive.
  void setParam(const QString& name, const QVariant& value) { params_[name.toLower()] = value; }
  void clearParams() { params_.clear(); }

  void open();
  void close();
  bool active() const { return active_; }
  bool isEmpty() const { return rowCount() == 0; }
  int recordCount() const { return rowCount(); }
  bool eof() const { return !active_ || row_ >= rowCount(); }
  bool bof() const { return row_ <= 0; }
  void first() { row_ = 0; }
  void next() { if (row_ < rowCount()) ++row_; }
  void prior() { if (row_ > 0) --row_; }
  void last() { row_ = rowCount() > 0 ? rowCount() - 1 : 0; }
  int recNo() const { return row_ + 1; }
  void setRecNo(int recNo);

  int fieldCount() const { return active_ ? result_.columnCount() : 0; }
  TField field(int i) const;
  // Throws when the query has no such column.
  TField fieldByName(const QString& name) const;
  bool hasField(const QString& name) const { return result_.columnIndex(name) >= 0; }
  const DbResult& result() const { return result_; }

 private:
  int rowCount() const { return active_ ? result_.rowCount() : 0; }
  int currentRow() const { return row_ < rowCount() ? row_ : -1; }

  DbConnection* db_;
  QString sql_;
  QHash<QString, QVariant> params_;
  DbResult result_;
  bool active_ = false;
  int row_ = 0;
};

// A write command; its text may hold several statements run as one batch.
class TQrySCRIPT {
 public:
  explicit TQrySCRIPT(DbConnection* connection = nullptr);
  DbConnection& connection() const { return *db_; }
  void setSQL(const QString& sql) { sql_ = sql; }
  void addSQL(const QString& line);
  const QString& sql() const { return sql_; }
  void setParam(const QString& name, const QVariant& value) { params_[name.toLower()] = value; }
  void execute();
  uint64_t rowsAffected() const { return rowsAffected_; }

 private:
  DbConnection* db_;
  QString sql_;
  QHash<QString, QVariant> params_;
  uint64_t rowsAffected_ = 0;
};

std::unique_ptr<TQrySCRIPT> NewQrySCRIPT();
std::unique_ptr<TQryCONSULTA> NewQryCONSULTA();

// Opens the query (a temporary one when none is given) with SQL, or with the
// SQL it holds when SQL is blank; a one-column result hands its first value.
void OpenSQL(TQryCONSULTA* dataSet, const QString& sql, QString& value);
QString OpenSQL(const QString& sql);
QString ReopenQuery(TQryCONSULTA* dataSet);

// Runs SQL as one batch between "start transaction" and "commit"; on failure
// rolls back and throws a plain Exception with the database's message. Inside
// a transaction that is already open it nests in a savepoint, so the outer
// transaction is neither committed nor lost.
// Units are never applied twice after a lost connection, and deadlocks are
// retried (see DbConnection::executeUnit).
bool ExecInTransaction(const QString& sql, DbConnection* connection = nullptr);
// The same for a script that draws its record keys when built: a duplicate
// `chave` builds it again with new keys and repeats it.
bool ExecInTransaction(const std::function<QString()>& buildScript, DbConnection* connection = nullptr);
// Never throw: false when the statement failed.
bool StartTransaction(DbConnection* connection = nullptr);
bool CommitTransaction(DbConnection* connection = nullptr);
bool RollbackTransaction(DbConnection* connection = nullptr);

// "_binary 0x…" of the bytes (upper-case hex), "null" for none.
QString StreamToSQLBinary(QIODevice& stream);
QString StreamToSQLBinary(const QByteArray& bytes);
