// Paging through a list of 1,000,000 rows as the register controller and the
// search form do, the plain page statement (LIMIT offset walks the offset)
// beside the pager's statement (keyset for the neighbour page, reverse order
// for pages past the middle), on the same connection, for the name order and
// the number order: page 1, page 5,000, the page after it, the last page and a
// wide prefix search. The two statements run alternated several times; the
// medians are printed with the ratio. The rows of both are compared (the output is used),
// and the plan of every statement is checked with EXPLAIN.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_paging
//   scripts/db stop var/bench
// The table is built once in the schema `ledrano_bench_paging` (seconds, from
// a sequence) and reused by later runs; LEDRANO_BENCH_REBUILD=1 builds it again.
// Then the registered lists of the protest and distribution registers, on
// their own tables of 1,000,000 rows (the schema bench_protest_pages builds,
// `ledrano_bench_pages`, when it is there), every order column, with the
// list's own template, the pager allowed a keyset where the controller allows
// it: page 1, page 5,000 from the pages beside it and the last page. A deep
// plain page walks its offset through whole rows (seconds): it runs once, on
// the list's first order only; the other orders compare the pager's rows with
// the plain statement's ids.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/controller/ControlesSQL.h"
#include "core/controller/ListCatalog.h"
#include "core/controller/ListPager.h"
#include "core/db/DbConnection.h"
#include "protest/register/ProtestoListas.h"
#include "protest_exchange/distribution/DistribuicaoListas.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kLimit = 100;
constexpr int kRuns = 9;
constexpr double kGoalMs = 5.0;
const char kSchema[] = "ledrano_bench_paging";
const QString kTpl = QStringLiteral("SELECT * FROM tb_bench <%WHERE%> <%LIMIT%>");

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

void buildTable(DbConnection& db) {
  if (BenchClient::reusable(db, kSchema, QStringLiteral("SELECT COUNT(*) FROM tb_bench"), kRows)) return;
  std::printf("building tb_bench with %d rows...\n", kRows);
  std::fflush(stdout);
  // Names repeat (about four rows each), so the tie-break by number matters.
  db.exec(QStringLiteral(
      "DROP TABLE IF EXISTS tb_bench;"
      "CREATE TABLE tb_bench (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), numero INT, "
      "nome VARCHAR(60), dt DATE, KEY ix_bench_nome (nome, numero DESC), KEY ix_bench_numero (numero)) ENGINE=InnoDB;"
      "INSERT INTO tb_bench (numero, chave, nome, dt) "
      "SELECT seq, LPAD(seq, 11, '0'), CONCAT(ELT(1 + seq % 8, 'ANA', 'BRUNO', 'CARLOS', 'DANIELA', 'EDUARDO', "
      "'FERNANDA', 'GABRIEL', 'HELENA'), ' ', (seq * 7919) % 250000), DATE_ADD('2000-01-01', INTERVAL seq % 9000 DAY) "
      "FROM seq_1_to_%1;"
      "ANALYZE TABLE tb_bench;").arg(kRows));
}

struct Timed {
  double medianMs = 0;
  QList<int> ids;
};

// The plain statement and the pager's, alternated, every cell read as the
// grid reads it; the rows of the first run of each kept.
struct Pair {
  Timed plain, pager;
};
Pair runPair(DbConnection& db, const QString& plainSql, const QString& planSql, bool reverse, int plainRuns) {
  std::vector<double> a, b;
  Pair out;
  for (int i = 0; i < kRuns; ++i) {
    for (const bool pager : {false, true}) {
      if (!pager && i >= plainRuns) continue;
      QElapsedTimer clock;
      clock.start();
      const DbResult r = db.query(pager ? planSql : plainSql);
      qsizetype chars = 0;
      for (int row = 0; row < r.rowCount(); ++row)
        for (int c = 0; c < r.columnCount(); ++c) chars += r.text(row, c).size();
      (pager ? b : a).push_back(double(clock.nsecsElapsed()) / 1e6 + (chars < 0 ? 1 : 0));
      if (i == 0) {
        QList<int>& ids = (pager ? out.pager : out.plain).ids;
        const int idc = r.columnIndex(u"id");
        for (int row = 0; row < r.rowCount(); ++row) ids << r.text(row, idc).toInt();
        if (pager && reverse) std::reverse(ids.begin(), ids.end());
      }
    }
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  out.plain.medianMs = a[a.size() / 2];
  out.pager.medianMs = b[b.size() / 2];
  return out;
}

// A row's values for the pager's keys as the controller takes them from the
// grid: texts and dates quoted, whole numbers and decimals bare (the
// controller prints a decimal's double back to the same number), a DOUBLE
// with an exponent; none for other types (the controller then reads by
// offset).
std::optional<ListPager::Boundary> controllerBoundary(DbConnection& db, const DbResult& r, int row,
                                                      const QString& column, bool hasNumero) {
  ListPager::Boundary b;
  for (const ListPager::Key& k : ListPager::TotalOrder(column, hasNumero)) {
    const int c = r.columnIndex(k.column.toLower());
    if (c < 0) return std::nullopt;
    if (r.isNull(row, c)) {
      b << std::nullopt;
      continue;
    }
    switch (r.column(c).type) {
      case DbType::Integer:
      case DbType::LargeInt:
      case DbType::Decimal: b << r.text(row, c); break;
      case DbType::Float:
        // A DOUBLE column: its shortest text as a double literal.
        if (r.column(c).mysqlType != 5) return std::nullopt;
        b << QString::number(r.text(row, c).toDouble(), 'e', QLocale::FloatingPointShortest);
        break;
      case DbType::String:
      case DbType::Date:
      case DbType::DateTime: b << db.quote(r.text(row, c)); break;
      default: return std::nullopt;
    }
  }
  return b;
}

// The SQL literals of a row of the page for the pager's keys.
ListPager::Boundary boundaryOf(DbConnection& db, const QString& sql, bool reversed, bool last, const QString& column) {
  const DbResult r = db.query(sql);
  const int row = (last != reversed) ? r.rowCount() - 1 : 0;
  ListPager::Boundary b;
  for (const ListPager::Key& k : ListPager::TotalOrder(column, true)) {
    const int c = r.columnIndex(k.column);
    if (r.isNull(row, c)) b << std::nullopt;
    else if (r.column(c).type == DbType::String) b << db.quote(r.text(row, c));
    else b << r.text(row, c);
  }
  return b;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qgetenv("LEDRANO_TEST_DB_PORT").isEmpty()) {
    std::fprintf(stderr, "set LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD (see the top of bench_paging.cpp)\n");
    return 2;
  }
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT");
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  p.connectTimeoutSeconds = 30;
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  try {
    db.open();
    buildTable(db);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  std::printf("goal: every page <= %.0f ms at the server, no full scan or filesort in the plan\n", kGoalMs);
  std::printf("%-8s %-22s %10s %10s %8s %-6s %s\n", "order", "page", "plain ms", "pager ms", "speed-up", "rows",
              "plan of the pager's statement");
  int failures = 0;
  for (const QString& column : {QStringLiteral("nome"), QStringLiteral("numero")}) {
    struct Case {
      const char* name;
      QString filter;
      int page;       // 0-based; -1: the last
      int shownPage;  // the page shown before (the buttons reach a page from one near it); -1: none
    };
    // The page buttons reach page 5,000 only from a page beside it.
    const QString wide = QStringLiteral("WHERE 1 AND nome LIKE 'CARLOS 1%'");
    const Case cases[] = {{"page 1", QString(), 0, -1},
                          {"page 5,000 from 4,999", QString(), 4999, 4998},
                          {"page 5,000 from 5,001", QString(), 4999, 5000},
                          {"page 5,000 from 5,002", QString(), 4999, 5001},
                          {"last page", QString(), -1, -1},
                          {"prefix search, page 1", wide, 0, -1},
                          {"prefix search, last", wide, -1, -1}};
    for (const Case& c : cases) {
      ListPager::Request r;
      r.filter = c.filter;
      r.column = column;
      r.hasNumero = true;
      r.limite = kLimit;
      r.total = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_bench ") + c.filter).text(0, 0).toInt();
      const int page = c.page < 0 ? (r.total - 1) / kLimit : c.page;
      r.limitMin = page * kLimit;
      if (c.shownPage >= 0) {
        // The page shown, as the pager read it.
        ListPager::Request before = r;
        before.limitMin = c.shownPage * kLimit;
        const ListPager::Plan bp = ListPager::PlanFor(before);
        const QString bsql = ControlesSQL::FillTemplate(kTpl, bp.where, bp.limit);
        r.shownMin = before.limitMin;
        r.shownRows = kLimit;
        r.shownFirst = boundaryOf(db, bsql, bp.reverseRows, false, column);
        r.shownLast = boundaryOf(db, bsql, bp.reverseRows, true, column);
      }
      const ListPager::Plan plain = ListPager::PlainPlan(r);
      const ListPager::Plan plan = ListPager::PlanFor(r);
      const QString plainSql = ControlesSQL::FillTemplate(kTpl, plain.where, plain.limit);
      const QString planSql = ControlesSQL::FillTemplate(kTpl, plan.where, plan.limit);
      const Pair t = runPair(db, plainSql, planSql, plan.reverseRows, kRuns);
      const Timed& a = t.plain;
      const Timed& b = t.pager;
      const QString problems = ListCatalog::PlanProblems(db, {QString(), planSql});
      const bool same = a.ids == b.ids;
      const bool ok = same && problems.isEmpty() && b.medianMs <= kGoalMs;
      failures += ok ? 0 : 1;
      std::printf("%-8s %-22s %10.2f %10.2f %8.1f %-6s %s%s\n", qPrintable(column), c.name, a.medianMs, b.medianMs,
                  b.medianMs > 0 ? a.medianMs / b.medianMs : 0.0, same ? "same" : "DIFFER",
                  problems.isEmpty() ? "index" : qPrintable(problems), b.medianMs <= kGoalMs ? "" : "  (over goal)");
    }
  }
  // The registered lists on their own tables.
  bool registers = false;
  try {
    db.exec(QStringLiteral("USE ledrano_bench_pages"));
    registers = db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto")).text(0, 0).toInt() == kRows;
  } catch (const EDatabaseError&) {
  }
  if (!registers) std::printf("(no ledrano_bench_pages schema of %d titles: run bench_protest_pages first)\n", kRows);
  for (const ListCatalog::RegisterList& list : {ProtestoListas::Registro(), DistribuicaoListas::Registro()}) {
    if (!registers) break;
    const QString tpl = list.sqlSelect;
    std::printf("%s (%d rows), the list's own template\n", qPrintable(list.name), kRows);
    for (const QString& column : list.orderColumns) {
      struct Case {
        const char* name;
        int page, shownPage;
      };
      const Case cases[] = {{"page 1", 0, -1}, {"page 5,000 from 4,999", 4999, 4998}, {"page 5,000 from 5,001", 4999, 5000},
                            {"last page", -1, -1}};
      for (const Case& c : cases) {
        ListPager::Request r;
        r.column = column;
        r.hasNumero = list.hasNumero;
        r.limite = kLimit;
        r.total = kRows;
        r.keysetAllowed = ListPager::KeysetAllowed(tpl, column);
        // As the controller gives it for a date column.
        if (list.dateColumns.contains(column, Qt::CaseInsensitive)) r.floor = QStringLiteral("'0000-00-00'");
        r.limitMin = (c.page < 0 ? (r.total - 1) / kLimit : c.page) * kLimit;
        if (c.shownPage >= 0) {
          ListPager::Request before = r;
          before.limitMin = c.shownPage * kLimit;
          const ListPager::Plan bp = ListPager::PlanFor(before);
          const DbResult shown = db.query(ControlesSQL::FillTemplate(tpl, bp.where, bp.limit));
          const int n = shown.rowCount();
          r.shownMin = before.limitMin;
          r.shownRows = n;
          if (n > 0 && r.keysetAllowed) {
            r.shownFirst = controllerBoundary(db, shown, bp.reverseRows ? n - 1 : 0, column, list.hasNumero);
            r.shownLast = controllerBoundary(db, shown, bp.reverseRows ? 0 : n - 1, column, list.hasNumero);
          }
        }
        const ListPager::Plan plain = ListPager::PlainPlan(r);
        const ListPager::Plan plan = ListPager::PlanFor(r);
        const QString plainSql = ControlesSQL::FillTemplate(tpl, plain.where, plain.limit);
        const QString planSql = ControlesSQL::FillTemplate(tpl, plan.where, plan.limit);
        // A deep plain page walks its offset through whole rows (12-28 s here): it is
        // timed once, on the list's first order; elsewhere its rows are read by id alone.
        const bool deep = r.limitMin > 0;
        const bool timePlain = !deep || column == list.orderColumns.first();
        Pair t = runPair(db, timePlain ? plainSql : planSql, planSql, plan.reverseRows, deep ? 1 : kRuns);
        if (!timePlain) {
          t.plain = Timed();
          const QString idTpl = QStringLiteral("SELECT id FROM %1 <%WHERE%> <%LIMIT%>").arg(list.name);
          const DbResult ids = db.query(ControlesSQL::FillTemplate(idTpl, plain.where, plain.limit));
          for (int row = 0; row < ids.rowCount(); ++row) t.plain.ids << ids.text(row, 0).toInt();
        }
        const QString problems = ListCatalog::PlanProblems(db, {QString(), planSql});
        const bool same = t.plain.ids == t.pager.ids;
        const bool ok = same && problems.isEmpty() && t.pager.medianMs <= kGoalMs;
        failures += ok ? 0 : 1;
        const char* how = plan.method == ListPager::Method::Offset        ? "offset"
                          : plan.method == ListPager::Method::Reverse     ? "reverse"
                          : plan.method == ListPager::Method::KeysetNext  ? "keyset"
                                                                          : "keyset back";
        const QString plainMs = timePlain ? QString::number(t.plain.medianMs, 'f', 2) : QStringLiteral("-");
        const QString ratio = timePlain && t.pager.medianMs > 0 ? QString::number(t.plain.medianMs / t.pager.medianMs, 'f', 1)
                                                                 : QStringLiteral("-");
        std::printf("%-20s %-22s %10s %10.2f %8s %-6s %-11s %s%s\n", qPrintable(column), c.name, qPrintable(plainMs),
                    t.pager.medianMs, qPrintable(ratio), same ? "same" : "DIFFER", how,
                    problems.isEmpty() ? "index" : qPrintable(problems), t.pager.medianMs <= kGoalMs ? "" : "  (over goal)");
        std::fflush(stdout);
      }
    }
  }
  std::printf("%s\n", failures ? "some pages miss the goal" : "every page meets the goal");
  return failures ? 1 : 0;
}
