// Paging through a list of 1,000,000 rows as the register controller and the
// search form do, the plain page statement (LIMIT offset walks the offset)
// beside the pager's statement (keyset for the neighbour page, reverse order
// for pages past the middle), on the same connection, for the name order and
// the number order: page 1, page 5,000, the page after it, the last page and a
// wide prefix search. Each statement is run several times; the median is
// printed with the ratio. The rows of both are compared (the output is used),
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
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/controller/ControlesSQL.h"
#include "core/controller/ListCatalog.h"
#include "core/controller/ListPager.h"
#include "core/db/DbConnection.h"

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
  const bool rebuild = !qgetenv("LEDRANO_BENCH_REBUILD").isEmpty();
  db.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(QLatin1String(kSchema)));
  db.exec(QStringLiteral("USE %1").arg(QLatin1String(kSchema)));
  if (!rebuild) {
    try {
      if (db.query(QStringLiteral("SELECT COUNT(*) FROM tb_bench")).text(0, 0).toInt() == kRows) return;
    } catch (const EDatabaseError&) {
    }
  }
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

Timed run(DbConnection& db, const QString& sql, bool reverse) {
  std::vector<double> ms;
  Timed t;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer clock;
    clock.start();
    const DbResult r = db.query(sql);
    ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    if (i == 0) {
      for (int row = 0; row < r.rowCount(); ++row) t.ids << r.text(row, 0).toInt();
      if (reverse) std::reverse(t.ids.begin(), t.ids.end());
    }
  }
  std::sort(ms.begin(), ms.end());
  t.medianMs = ms[ms.size() / 2];
  return t;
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
      const Timed a = run(db, plainSql, false);
      const Timed b = run(db, planSql, plan.reverseRows);
      const QString problems = ListCatalog::PlanProblems(db, {QString(), planSql});
      const bool same = a.ids == b.ids;
      const bool ok = same && problems.isEmpty() && b.medianMs <= kGoalMs;
      failures += ok ? 0 : 1;
      std::printf("%-8s %-22s %10.2f %10.2f %8.1f %-6s %s%s\n", qPrintable(column), c.name, a.medianMs, b.medianMs,
                  b.medianMs > 0 ? a.medianMs / b.medianMs : 0.0, same ? "same" : "DIFFER",
                  problems.isEmpty() ? "index" : qPrintable(problems), b.medianMs <= kGoalMs ? "" : "  (over goal)");
    }
  }
  std::printf("%s\n", failures ? "some pages miss the goal" : "every page meets the goal");
  return failures ? 1 : 0;
}
