// Paging through a table of 1,000,000 rows the way the search form does: the
// count and the page statement of the first, a middle and the last page, and
// of a prefix search. Each statement is timed through the program's database
// layer (query plus filling the form's dataset) and beside it through the
// `mariadb` command-line client, so that the layer's own cost shows.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_paging
//   scripts/db stop var/bench
// The table is built once in the schema `ledrano_bench_paging` (about a minute)
// and reused by later runs; LEDRANO_BENCH_REBUILD=1 builds it again.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "core/dataset/TClientDataSet.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/SearchSql.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kLimit = 100;
const char kSchema[] = "ledrano_bench_paging";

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
  db.exec(QStringLiteral(
      "DROP TABLE IF EXISTS tb_bench, tb_digits;"
      "CREATE TABLE tb_digits (n INT NOT NULL PRIMARY KEY);"
      "INSERT INTO tb_digits VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
      "CREATE TABLE tb_bench (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), numero INT, "
      "nome VARCHAR(60), dt DATE, KEY ix_bench_nome (nome), KEY ix_bench_numero (numero)) ENGINE=InnoDB;"
      "INSERT INTO tb_bench (numero, chave, nome, dt) "
      "SELECT v + 1, LPAD(v, 11, '0'), CONCAT('NOME ', v + 1), DATE_ADD('2000-01-01', INTERVAL v % 9000 DAY) FROM "
      "(SELECT a.n + 10*b.n + 100*c.n + 1000*d.n + 10000*e.n + 100000*f.n AS v "
      "FROM tb_digits a, tb_digits b, tb_digits c, tb_digits d, tb_digits e, tb_digits f) s;"
      "DROP TABLE tb_digits;"));
}

// Milliseconds of the statement through the layer, with the page copied into a dataset.
double layerMs(DbConnection& db, const QString& sql, int* rows) {
  QElapsedTimer t;
  t.start();
  TQryCONSULTA q(&db);
  q.setSQL(sql);
  q.open();
  TClientDataSet ds(QStringLiteral("tb_bench"));
  ds.loadFromQuery(q, true);
  *rows = ds.recordCount();
  return double(t.nsecsElapsed()) / 1e6;
}

// Milliseconds of the same statement run by the command-line client (its start included).
double clientMs(const DbParams& p, const QString& sql) {
  QProcess proc;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert(QStringLiteral("MYSQL_PWD"), p.password);  // not on the command line
  proc.setProcessEnvironment(e);
  QElapsedTimer t;
  t.start();
  proc.start(QStringLiteral("mariadb"), {QStringLiteral("--host=") + p.server, QStringLiteral("--port=") + p.port,
                                         QStringLiteral("--user=") + p.userName, QStringLiteral("--batch"),
                                         QStringLiteral("--skip-column-names"), QString::fromLatin1(kSchema),
                                         QStringLiteral("-e"), QString(sql).replace(u'\r', u' ')});
  if (!proc.waitForFinished(600000) || proc.exitCode() != 0) {
    std::fprintf(stderr, "mariadb failed: %s\n", proc.readAllStandardError().constData());
    return -1;
  }
  proc.readAllStandardOutput();
  return double(t.nsecsElapsed()) / 1e6;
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

  TClientDataSet fields(QStringLiteral("tb_bench"));
  TDataField* nome = fields.addField(QStringLiteral("nome"), FieldType::String);
  struct Case {
    const char* name;
    QString filter;
    int first;
  };
  const QString all = *SearchSql::filter(QString(), true, nome, db);
  const QString prefix = *SearchSql::filter(QStringLiteral("NOME 12345"), false, nome, db);
  const Case cases[] = {
      {"first page", all, 0},
      {"middle page", all, kRows / 2},
      {"last page", all, kRows - kLimit},
      {"prefix search", prefix, 0},
  };
  std::printf("%-14s %-6s %12s %12s %8s\n", "case", "stmt", "layer ms", "mariadb ms", "rows");
  for (const Case& c : cases) {
    const QString count = SearchSql::countStatement(QStringLiteral("tb_bench"), c.filter);
    const QString page = SearchSql::pageStatement(QStringLiteral("tb_bench"), c.filter,
                                                  SearchSql::order(QStringLiteral("numero")), true, c.first, kLimit);
    for (const auto& [kind, sql] : {std::pair{"count", count}, std::pair{"page", page}}) {
      int rows = 0;
      double layer = 0;
      try {
        layer = layerMs(db, sql, &rows);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
      }
      const double client = clientMs(p, sql);
      std::printf("%-14s %-6s %12.2f %12.2f %8d\n", c.name, kind, layer, client, rows);
    }
  }
  return 0;
}
