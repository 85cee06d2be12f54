#pragma once
// The mapping layer's object sets: an entity is a plain struct with a table
// of column declarations; a container reads pages of its rows as new objects.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/db/DbConnection.h"
#include "core/db/DbResult.h"
#include "core/kernel/Money.h"

namespace Entity {

enum class Kind { Integer, Text, Memo, Blob, Money, Date, DateTime, Boolean };

// Restrictions of a column.
enum Flag : unsigned { None = 0, NotNull = 1, NoInsert = 2, NoUpdate = 4, Hidden = 8 };

// Display dictionary entry of a property: the label is the column name.
struct Dictionary {
  QString defaultExpression;
  QString editMask;
  QString displayFormat;
  static QString validationMessage() { return QStringLiteral("Mensagem de validação"); }
};

template <class T>
using Member = std::variant<std::optional<int> T::*, std::optional<QString> T::*, std::optional<Money> T::*,
                            std::optional<QDateTime> T::*, std::optional<QDate> T::*,
                            std::optional<QByteArray> T::*, std::optional<bool> T::*, int T::*, QString T::*,
                            QDateTime T::*, QDate T::*>;

template <class T>
struct Column {
  QString name;         // column of the table (or alias of a joined column)
  Kind kind;
  int size;             // 0: no declared size
  unsigned flags;
  Member<T> member;
  Dictionary dictionary{};
  QString expression{};  // joined column: the SQL that gives it
};

// Declaration of one entity: its table, key, joins and columns.
template <class T>
struct Table {
  QString name;
  QString key;
  QString joins;  // left joins of joined columns, on the table's own name
  std::vector<Column<T>> columns;
};

namespace detail {
inline void assign(std::optional<int>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = r.text(row, col).toInt();
}
inline void assign(int& m, const DbResult& r, int row, int col) { m = r.isNull(row, col) ? 0 : r.text(row, col).toInt(); }
inline void assign(std::optional<QString>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = r.text(row, col);
}
inline void assign(QString& m, const DbResult& r, int row, int col) { m = r.isNull(row, col) ? QString() : r.text(row, col); }
inline void assign(std::optional<Money>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = Money::parseDecimal(r.text(row, col)).value_or(Money());
}
inline void assign(std::optional<QDateTime>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = DbText::toDateTime(r.text(row, col));
}
inline void assign(QDateTime& m, const DbResult& r, int row, int col) {
  m = r.isNull(row, col) ? QDateTime() : DbText::toDateTime(r.text(row, col));
}
inline void assign(std::optional<QDate>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = DbText::toDate(r.text(row, col));
}
inline void assign(QDate& m, const DbResult& r, int row, int col) {
  m = r.isNull(row, col) ? QDate() : DbText::toDate(r.text(row, col));
}
inline void assign(std::optional<QByteArray>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = r.bytes(row, col);
}
inline void assign(std::optional<bool>& m, const DbResult& r, int row, int col) {
  if (r.isNull(row, col)) m.reset(); else m = r.text(row, col).toInt() != 0;
}
}  // namespace detail

// The select list and source of an entity, the table's own columns qualified
// by its name so that a condition on a joined entity stays unambiguous.
template <class T>
QString selectSql(const Table<T>& t) {
  QStringList cols;
  for (const Column<T>& c : t.columns)
    cols << (c.expression.isEmpty() ? t.name + QLatin1Char('.') + c.name : c.expression + QStringLiteral(" AS ") + c.name);
  QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + t.name;
  if (!t.joins.isEmpty()) sql += QLatin1Char(' ') + t.joins;
  return sql;
}

// The statement of one page: limit and offset when pageSize >= 0.
template <class T>
QString pageSql(const Table<T>& t, const QString& where, const QString& orderBy, int pageSize, int pageIndex) {
  QString sql = selectSql(t);
  if (!where.trimmed().isEmpty()) sql += QStringLiteral("\nWHERE ") + where;
  if (!orderBy.trimmed().isEmpty()) sql += QStringLiteral("\nORDER BY ") + orderBy;
  if (pageSize >= 0)
    sql += QStringLiteral("\nLIMIT ") + QString::number(pageSize) + QStringLiteral(" OFFSET ") +
           QString::number(qint64(pageSize) * qMax(0, pageIndex));
  return sql;
}

template <class T>
void mapRow(T& obj, const Table<T>& t, const DbResult& r, int row) {
  for (size_t i = 0; i < t.columns.size(); ++i)
    std::visit([&](auto m) { detail::assign(obj.*m, r, row, int(i)); }, t.columns[i].member);
}

template <class T>
std::vector<std::unique_ptr<T>> mapRows(const Table<T>& t, const DbResult& r) {
  std::vector<std::unique_ptr<T>> out;
  out.reserve(size_t(r.rowCount()));
  for (int row = 0; row < r.rowCount(); ++row) {
    auto obj = std::make_unique<T>();
    mapRow(*obj, t, r, row);
    out.push_back(std::move(obj));
  }
  return out;
}

// An entity may load its associations for a whole page at once:
//   static void LoadAssociations(DbConnection&, std::vector<std::unique_ptr<T>>&);
template <class T>
concept HasAssociations = requires(DbConnection& db, std::vector<std::unique_ptr<T>>& v) {
  T::LoadAssociations(db, v);
};

}  // namespace Entity

// A container of one entity on one connection with a page size.
template <class T>
class TContainerObjectSet {
 public:
  TContainerObjectSet(DbConnection& connection, int pageSize) : db_(connection), pageSize_(pageSize) {}
  int PageSize() const { return pageSize_; }

  // The rows satisfying the SQL condition (all rows when empty), as new
  // objects the caller owns; pageIndex counts pages of PageSize rows.
  std::vector<std::unique_ptr<T>> FindWhere(const QString& AWhere, const QString& AOrderBy = QString(),
                                            int pageIndex = 0) {
    const auto& t = T::Mapping();
    const DbResult r = db_.query(Entity::pageSql(t, AWhere, AOrderBy, pageSize_, pageIndex));
    auto list = Entity::mapRows(t, r);
    if constexpr (Entity::HasAssociations<T>) {
      if (!list.empty()) T::LoadAssociations(db_, list);
    }
    return list;
  }
  std::vector<std::unique_ptr<T>> Find() { return FindWhere(QString()); }

 private:
  DbConnection& db_;
  int pageSize_;
};
