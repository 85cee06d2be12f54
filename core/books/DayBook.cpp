/*
 * Numbers the entries of a protocol book and closes its days. A run takes the book's lock, reads
 * the last closed day as its starting position, loads the items dated after it, lets a pure
 * planning step place them in memory, and writes the plan as one batch of SQL. Closing a day uses
 * up an entry of its own, so items and day rows share one sequence of positions. The instrument
 * book is renumbered separately, by leaf alone, under another lock.
 */
#include "core/books/DayBook.h"

#include "core/books/BookLock.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Dates.h"

namespace DayBook {

namespace {
constexpr int kLeavesPerBook = 300;
constexpr int kEntriesPerSide = 12;

// An empty FolhaLado means the front of the leaf; any other text counts as verso.
Position positionOf(const TLivro& l) { return {l.Livro, l.Folha, l.FolhaN, !l.FolhaLado.isEmpty()}; }

// Returns a finished SQL literal, quotes included, so it must go into a statement without further
// quoting. The front side is stored as NULL.
QString sideLiteral(bool verso) { return verso ? QStringLiteral("'V'") : QStringLiteral("NULL"); }

int intOr(const DbResult& r, int row, int col, int fallback) {
  return r.isNull(row, col) ? fallback : r.text(row, col).toInt();
}
}  // namespace

// The initialisers are positional and must follow the field order of Layout. Both objects are
// static, so the returned reference stays valid.
const Layout& layout(Kind kind) {
  static const Layout protesto{QStringLiteral("PRTAPT"),  QStringLiteral("tb_protesto_livro"),
                               QStringLiteral("tb_protesto"), QStringLiteral("data"),
                               QStringLiteral("numero"),  QStringLiteral("ap_livro"),
                               QStringLiteral("ap_folha"), QStringLiteral("ap_folhaN"),
                               QStringLiteral("ap_flado")};
  // The distribution number is the row's id.
  static const Layout distribuicao{QStringLiteral("PRTDST"),       QStringLiteral("tb_pt_distribuicao_livro"),
                                   QStringLiteral("tb_pt_distribuicao"), QStringLiteral("proc_ds_data"),
                                   QStringLiteral("id"),           QStringLiteral("livro"),
                                   QStringLiteral("folha"),        QStringLiteral("folhaN"),
                                   QStringLiteral("flado")};
  return kind == Kind::Protesto ? protesto : distribuicao;
}

// Items must come sorted by date, since l.Data only moves forward. Starting on an open Monday with
// two items on Monday and one on Wednesday, the Wednesday item first closes Monday with qtde 2,
// then Tuesday with 0 if it is no holiday, and takes the fifth entry. Wednesday stays open because
// no later item closes it.
Plan number(TLivro l, const QList<Item>& items, const std::function<bool(const QDate&)>& isHoliday) {
  Plan plan;
  int count = 0;
  for (const Item& item : items) {
    while (l.Data < item.data) {
      if (count > 0) {
        // The closing entry takes the next position after the day's items, whatever day of the
        // week it is.
        ++l.FolhaN;
        NextProtocolBookPosition(l);
        plan.days.append({l.Data, positionOf(l), count});
        count = 0;
      } else if (l.Data.dayOfWeek() <= 5 && !isHoliday(l.Data)) {
        // Qt counts Monday as 1, so up to 5 is a weekday. The holiday check is asked only for
        // weekdays without items.
        ++l.FolhaN;
        NextProtocolBookPosition(l);
        plan.days.append({l.Data, positionOf(l), 0});
      }
      l.Data = l.Data.addDays(1);
    }
    ++l.FolhaN;
    NextProtocolBookPosition(l);
    ++count;
    plan.items.append({item.id, positionOf(l)});
  }
  return plan;
}

QStringList statements(const Layout& t, const Plan& plan) {
  QStringList out;
  out.reserve(plan.items.size() + plan.days.size());
  // Each arg call fills the lowest placeholders still open, so the calls must keep the order of
  // the numbers.
  for (const Placement& p : plan.items)
    out << QStringLiteral("update %1 set %2 = %3, %4 = %5, %6 = %7, %8 = %9 where id = %10;")
               .arg(t.itemTable, t.livro)
               .arg(p.pos.livro)
               .arg(t.folha)
               .arg(p.pos.folha)
               .arg(t.folhan)
               .arg(p.pos.folhan)
               .arg(t.flado, sideLiteral(p.pos.verso))
               .arg(p.id);
  for (const ClosedDay& d : plan.days)
    out << QStringLiteral("insert into %1 (data, livro, folha, folhan, flado, qtde) values ('%2', %3, %4, %5, %6, %7);")
               .arg(t.dayTable, d.data.toString(QStringLiteral("yyyy-MM-dd")))
               .arg(d.pos.livro)
               .arg(d.pos.folha)
               .arg(d.pos.folhan)
               .arg(sideLiteral(d.pos.verso))
               .arg(d.qtde);
  return out;
}

RunResult run(DbConnection& db, Kind kind, bool bothSides) {
  const Layout& t = layout(kind);
  RunResult result;
  BookLock::run(db, t.book, [&] {
    // BookLock may repeat this work after a deadlock, so counts of a failed attempt are cleared
    // first.
    result = {};
    const DbResult last = db.query(
        QStringLiteral(" select data, ifnull(livro,1) as livro, ifnull(folha,1) as folha, ifnull(folhan,0) as folhan"
                       " from %1 where data = (select max(data) from %1)")
            .arg(t.dayTable));
    // No closed day yet: the book has not been started, nothing is placed.
    if (last.rowCount() == 0) return;
    TLivro l;
    l.MaximoNoLivro = kLeavesPerBook;
    l.MaximoNaFolha = kEntriesPerSide;
    l.CoeficienteVerso = bothSides ? 2 : 1;
    // Items of the open day are read again on each run and placed again from the last closing
    // entry, so a repeated run starts from the same position.
    l.Data = DbText::toDate(last.text(0, 0)).addDays(1);
    l.Livro = intOr(last, 0, 1, 1);
    l.Folha = intOr(last, 0, 2, 1);
    l.FolhaN = intOr(last, 0, 3, 0);
    // Days are compared whole: an item stamped with a time on the last
    // closed day still belongs to that day.
    const DbResult rows = db.query(QStringLiteral("select id, %2 as data from %1 where %2 >= %3"
                                                  " order by %2, %4")
                                       .arg(t.itemTable, t.dateColumn)
                                       .arg(db.quote(l.Data.toString(QStringLiteral("yyyy-MM-dd"))))
                                       .arg(t.orderColumn));
    QList<Item> items;
    items.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i) items.append({rows.text(i, 0).toLongLong(), DbText::toDate(rows.text(i, 1))});
    // The holiday lookup uses the same connection that holds the lock.
    const Plan plan = number(l, items, [&](const QDate& d) { return IsHoliday(d, &db); });
    const QStringList sql = statements(t, plan);
    if (!sql.isEmpty()) ExecInTransaction(sql.join(QLatin1Char('\n')), &db);
    result = {int(plan.items.size()), int(plan.days.size())};
  });
  return result;
}

// The given date itself stays closed: after 5 March, the rows from 6 March on go and the next run
// starts on the 6th. Items keep their old positions until that run. If no closed day is left, a
// run places nothing.
void reset(DbConnection& db, Kind kind, const QDate& after) {
  const Layout& t = layout(kind);
  BookLock::run(db, t.book, [&] {
    ExecInTransaction(QStringLiteral("delete from %1 where data > '%2';")
                          .arg(t.dayTable, after.toString(QStringLiteral("yyyy-MM-dd"))),
                      &db);
  });
}

int renumberInstrumentBook(DbConnection& db, int livro, int folha) {
  int placed = 0;
  BookLock::run(db, QStringLiteral("PRTPRT"), [&] {
    placed = 0;
    // Titles whose pt_livro is NULL match neither condition and stay unplaced.
    const DbResult rows = db.query(QStringLiteral("select id from tb_protesto where (pt_livro = %1 and pt_folha > %2)"
                                                  " or pt_livro > %1 order by pt_data, numero")
                                       .arg(livro)
                                       .arg(folha));
    QStringList sql;
    int b = livro;
    int f = folha;
    for (int i = 0; i < rows.rowCount(); ++i) {
      // The leaf is raised before use, as the given one is already taken. From book 4, leaf 299,
      // the titles get 4/300, then 5/1.
      if (++f > kLeavesPerBook) {
        ++b;
        f = 1;
      }
      sql << QStringLiteral("update tb_protesto set pt_livro = %1, pt_folha = %2 where id = %3;")
                 .arg(b)
                 .arg(f)
                 .arg(rows.text(i, 0));
    }
    if (!sql.isEmpty()) ExecInTransaction(sql.join(QLatin1Char('\n')), &db);
    placed = int(rows.rowCount());
  });
  return placed;
}

}  // namespace DayBook
