#include "core/controller/ListCatalog.h"

#include "core/controller/ControlesSQL.h"
#include "core/controller/ListPager.h"
#include "core/db/DbConnection.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace ListCatalog {

QList<Statement> PageStatements(const RegisterList& list, int limite, int total) {
  QList<Statement> out;
  const auto add = [&](const QString& what, const ListPager::Plan& p, bool seek = false) {
    Statement s{list.name + QStringLiteral(" ") + what, ControlesSQL::FillTemplate(list.sqlSelect, p.where, p.limit)};
    s.seek = seek && (p.method == ListPager::Method::KeysetNext || p.method == ListPager::Method::KeysetPrior);
    out.append(s);
  };
  for (const QString& col : list.orderColumns) {
    ListPager::Request r;
    r.column = col;
    r.hasNumero = list.hasNumero;
    r.limite = limite;
    r.total = total;
    add(QStringLiteral("by %1, page 1").arg(col), ListPager::PlanFor(r));
    r.limitMin = (total / limite - 1) * limite;
    add(QStringLiteral("by %1, last page").arg(col), ListPager::PlanFor(r));
    // The next page after a row with typical values, then after a row whose
    // column is null (the first pages of a nullable column's order).
    // Numbers from the middle of the table: a boundary near one end leaves a
    // handful of rows, which the server rightly sorts instead of reading in order.
    r.shownMin = r.limitMin - limite;
    r.shownRows = limite;
    const bool date = list.dateColumns.contains(col, Qt::CaseInsensitive);
    if (date) r.floor = QStringLiteral("'0000-00-00'");
    ListPager::Boundary b;
    for (const ListPager::Key& k : ListPager::TotalOrder(col, list.hasNumero)) {
      const bool number = k.column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 ||
                          k.column.compare(QLatin1String("NUMERO"), Qt::CaseInsensitive) == 0;
      b << std::optional<QString>(number ? QString::number(total / 2)
                                  : date ? QStringLiteral("'2015-06-01'")
                                         : QStringLiteral("'5'"));
    }
    r.shownLast = b;
    add(QStringLiteral("by %1, next page").arg(col), ListPager::PlanFor(r), true);
    // (Row ids are never null; a descending column has nothing after a null.)
    const bool idColumn = col.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
    if (!idColumn && !ListPager::TotalOrder(col, list.hasNumero).first().descending) {
      b.first() = std::nullopt;
      r.shownLast = b;
      add(QStringLiteral("by %1, next page after a null").arg(col), ListPager::PlanFor(r), true);
      // The page before one that starts inside the nulls: only nulls come
      // before it, read backwards from its first row.
      r.shownMin = r.limitMin + limite;
      r.shownFirst = b;
      r.shownLast.reset();
      add(QStringLiteral("by %1, prior page from a null").arg(col), ListPager::PlanFor(r), true);
    }
  }
  for (const QString& col : list.searchColumns) {
    ListPager::Request r;
    r.filter = QStringLiteral("WHERE 1 AND ") + col + QStringLiteral(" LIKE 'A%'");
    r.column = col;
    r.hasNumero = list.hasNumero;
    r.limite = limite;
    r.total = total;
    add(QStringLiteral("search on %1, page 1").arg(col), ListPager::PlanFor(r));
  }
  return out;
}

QString PlanProblems(DbConnection& db, const Statement& s) {
  const DbResult r = db.query(QStringLiteral("EXPLAIN ") + s.sql);
  int typeCol = -1, extraCol = -1, tableCol = -1;
  for (int c = 0; c < r.columnCount(); ++c) {
    const QString n = r.column(c).name.toLower();
    if (n == QLatin1String("type")) typeCol = c;
    if (n == QLatin1String("extra")) extraCol = c;
    if (n == QLatin1String("table")) tableCol = c;
  }
  QStringList problems;
  bool first = true;  // the first table read: the one the keyset seeks in
  for (int i = 0; i < r.rowCount(); ++i) {
    const QString type = typeCol >= 0 ? r.text(i, typeCol) : QString();
    const QString extra = extraCol >= 0 ? r.text(i, extraCol) : QString();
    const QString table = tableCol >= 0 ? r.text(i, tableCol) : QString();
    // Derived tables and their own steps are looked at in their rows.
    if (table.startsWith(u'<')) continue;
    if (!s.mayScan && type.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
      problems << table + QStringLiteral(": full scan");
    // "index" reads the index from its first entry: a seek would walk every
    // row before its boundary (a million nulls of a date column, say).
    if (s.seek && first && type.compare(QLatin1String("index"), Qt::CaseInsensitive) == 0)
      problems << table + QStringLiteral(": index walked from its start");
    first = false;
    if (extra.contains(QLatin1String("filesort"), Qt::CaseInsensitive))
      problems << table + QStringLiteral(": ") + extra;
  }
  return problems.join(QStringLiteral("; "));
}

double PageMilliseconds(DbConnection& db, const Statement& s, int runs) {
  std::vector<double> ms;
  for (int i = 0; i < std::max(1, runs); ++i) {
    QElapsedTimer clock;
    clock.start();
    const DbResult r = db.query(s.sql);
    // Every cell is read, as the grid reads the page it shows.
    qsizetype chars = 0;
    for (int row = 0; row < r.rowCount(); ++row)
      for (int c = 0; c < r.columnCount(); ++c) chars += r.text(row, c).size();
    ms.push_back(double(clock.nsecsElapsed()) / 1e6 + (chars < 0 ? 1 : 0));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

namespace {
QList<RegisterList>& registry() {
  static QList<RegisterList> lists;
  return lists;
}
}  // namespace

void Register(const RegisterList& list) {
  for (const RegisterList& l : registry())
    if (l.name == list.name) return;
  registry().append(list);
}

const QList<RegisterList>& Registered() { return registry(); }

}  // namespace ListCatalog
