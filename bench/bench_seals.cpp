// Taking seals from a mature stock: 1,000,000 seals of one type of which the
// first 990,000 are used. A reservation (the skip-locked read of the next
// free seals plus their update, rolled back so every round starts alike) is
// timed through the free-seal index the stock has, and beside it the same
// statement forced through the (type, seal) key, which walks past every used
// seal. The picker's list of the free seals is timed the same way.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_seals
//   scripts/db stop var/bench
// The stock is built once in the schema `ledrano_bench_seals` and reused;
// LEDRANO_BENCH_REBUILD=1 builds it again.
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/db/DbConnection.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kUsed = 990000;
constexpr int kRounds = 25;
const char kSchema[] = "ledrano_bench_seals";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

void buildStock(DbConnection& db) {
  db.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(QLatin1String(kSchema)));
  db.exec(QStringLiteral("USE %1").arg(QLatin1String(kSchema)));
  if (qgetenv("LEDRANO_BENCH_REBUILD").isEmpty()) {
    try {
      if (db.query(QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque")).text(0, 0).toInt() == kRows) return;
    } catch (const EDatabaseError&) {
    }
  }
  std::printf("building the stock of %d seals...\n", kRows);
  std::fflush(stdout);
  QFile schema(SourceTree::path("/cashier/schema/002_caixa_selos.sql"));
  if (!schema.open(QIODevice::ReadOnly)) qFatal("schema file not found");
  db.exec(QStringLiteral("DROP TABLE IF EXISTS caixa_selos_estoque, caixa_selos_utilizados, tb_digits"));
  db.exec(QString::fromUtf8(schema.readAll()));
  db.exec(QStringLiteral(
      "CREATE TABLE tb_digits (n INT NOT NULL PRIMARY KEY);"
      "INSERT INTO tb_digits VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
      "INSERT INTO caixa_selos_estoque (tipo, selo, data, UTILIZADO) "
      "SELECT 5, CONCAT('AB', LPAD(v, 6, '0')), '2024-01-02', IF(v < %1, '2024-02-01', NULL) FROM "
      "(SELECT a.n + 10*b.n + 100*c.n + 1000*d.n + 10000*e.n + 100000*f.n AS v "
      "FROM tb_digits a, tb_digits b, tb_digits c, tb_digits d, tb_digits e, tb_digits f) s;"
      "DROP TABLE tb_digits;"
      "ANALYZE TABLE caixa_selos_estoque;")
              .arg(kUsed));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds of one reservation of three seals, undone after the clock stops.
double reserve(DbConnection& db, const QString& hint) {
  QElapsedTimer t;
  t.start();
  db.exec(QStringLiteral("START TRANSACTION"));
  const DbResult r = db.query(QStringLiteral("SELECT id, selo FROM caixa_selos_estoque %1"
                                             " WHERE tipo = 5 AND UTILIZADO IS NULL AND EMPENHO IS NULL"
                                             " ORDER BY selo LIMIT 3 FOR UPDATE SKIP LOCKED")
                                  .arg(hint));
  QStringList ids;
  for (int i = 0; i < r.rowCount(); ++i) ids << r.text(i, 0);
  db.exec(QStringLiteral("UPDATE caixa_selos_estoque SET EMPENHO = 'bench', empenho_data = NOW() WHERE id IN (%1)")
              .arg(ids.join(',')));
  const double ms = t.nsecsElapsed() / 1e6;
  db.exec(QStringLiteral("ROLLBACK"));
  if (r.rowCount() != 3) qFatal("reservation found %d seals", r.rowCount());
  return ms;
}

double list(DbConnection& db, const QString& hint) {
  QElapsedTimer t;
  t.start();
  const DbResult r = db.query(QStringLiteral("SELECT SELO FROM CAIXA_SELOS_ESTOQUE %1"
                                             " WHERE TIPO = 5 AND UTILIZADO IS NULL AND EMPENHO IS NULL ORDER BY SELO")
                                  .arg(hint));
  QStringList items;
  for (int i = 0; i < r.rowCount(); ++i) items << QStringLiteral(" ") + r.text(i, 0);
  const double ms = t.nsecsElapsed() / 1e6;
  if (items.size() != kRows - kUsed) qFatal("list found %d seals", int(items.size()));
  return ms;
}

QString plan(DbConnection& db, const QString& hint) {
  const DbResult r = db.query(QStringLiteral("EXPLAIN SELECT id, selo FROM caixa_selos_estoque %1"
                                             " WHERE tipo = 5 AND UTILIZADO IS NULL AND EMPENHO IS NULL"
                                             " ORDER BY selo LIMIT 3")
                                  .arg(hint));
  return QStringLiteral("key=%1 type=%2 rows=%3 extra=%4")
      .arg(r.text(0, r.columnIndex(u"key")), r.text(0, r.columnIndex(u"type")), r.text(0, r.columnIndex(u"rows")),
           r.text(0, r.columnIndex(u"Extra")));
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  buildStock(db);
  const QString freeIndex = QStringLiteral("FORCE INDEX (ix_caixa_selos_estoque_livres)");
  const QString sealKey = QStringLiteral("FORCE INDEX (ux_caixa_selos_estoque)");
  std::printf("plan, free-seal index: %s\n", qPrintable(plan(db, freeIndex)));
  std::printf("plan, (type, seal) key: %s\n", qPrintable(plan(db, sealKey)));
  std::printf("plan, as the program sends it: %s\n", qPrintable(plan(db, QString())));
  std::vector<double> a, b, la, lb;
  for (int i = 0; i < kRounds; ++i) {
    a.push_back(reserve(db, freeIndex));
    b.push_back(reserve(db, sealKey));
    la.push_back(list(db, freeIndex));
    lb.push_back(list(db, sealKey));
  }
  std::printf("reserve 3 seals: free-seal index %.3f ms, (type, seal) key %.3f ms, ratio %.1f\n", median(a), median(b),
              median(b) / median(a));
  std::printf("picker list of %d free seals: free-seal index %.3f ms, (type, seal) key %.3f ms, ratio %.1f\n",
              kRows - kUsed, median(la), median(lb), median(lb) / median(la));
  return 0;
}
