#pragma once
// One result of a statement: its columns and its rows, as the server sent them.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"

enum class DbType { String, Memo, Integer, LargeInt, Float, Decimal, Date, Time, DateTime, Blob, Bit, Null };

struct DbColumn {
  QString name;       // the name in the result (alias)
  QString orgName;    // the column of the table it came from
  QString table;      // table alias
  QString orgTable;   // original table
  DbType type = DbType::String;
  int mysqlType = 0;
  uint64_t length = 0;
  unsigned int decimals = 0;
  bool binary = false;
  bool notNull = false;
  bool primaryKey = false;
  bool autoIncrement = false;
  bool isUnsigned = false;
};

class DbResult {
 public:
  DbResult();
  ~DbResult();
  DbResult(DbResult&&) noexcept;
  DbResult& operator=(DbResult&&) noexcept;

  bool hasColumns() const { return !columns_.empty(); }
  int columnCount() const { return int(columns_.size()); }
  const std::vector<DbColumn>& columns() const { return columns_; }
  const DbColumn& column(int i) const { return columns_[size_t(i)]; }
  // Case-insensitive, first match; -1 when absent.
  int columnIndex(QStringView name) const;

  int rowCount() const { return int(rows_.size()); }
  // Every read of a value outside the rows and columns raises EDatabaseError.
  bool isNull(int row, int col) const;
  // Raw bytes of a value (no copy); size through the second form.
  const char* data(int row, int col) const;
  unsigned long size(int row, int col) const;
  QByteArray bytes(int row, int col) const;
  QString text(int row, int col) const;
  QVariant value(int row, int col) const;

  uint64_t affectedRows() const { return affectedRows_; }
  uint64_t insertId() const { return insertId_; }

 private:
  friend class DbConnection;
  void checkCell(int row, int col) const;
  struct Res;
  std::unique_ptr<Res> res_;
  std::vector<DbColumn> columns_;
  std::vector<char**> rows_;
  // Empty while each value's length follows from where the next one starts,
  // as the client library lays out a stored result; else one per value.
  std::vector<unsigned long> lengths_;
  uint64_t affectedRows_ = 0;
  uint64_t insertId_ = 0;
};

// Conversions of the server's text form of values.
namespace DbText {
QDate toDate(QStringView text);
QDateTime toDateTime(QStringView text);
QTime toTime(QStringView text);
}  // namespace DbText
