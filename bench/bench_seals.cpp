// Taking seals from a mature stock: 1,000,000 seals of one type of which the
// first 990,000 are used. A reservation is timed as the desk makes it, through
// the program's own Seals::reserveNext (the stale sweep, the skip-locked read
// of the next three free seals and their update, committed), and given back
// with Seals::release after the clock stops, so every round starts alike.
// Beside it, in alternated rounds, the same call with the free-seal index
// ignored by the server, so the statement is read through the (type, seal)
// key and walks past every used seal. The picker's list of the free seals
// (TCaixa_Selos_Selecionar::Carregar) is timed the same way.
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
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "BenchClient.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kUsed = 990000;
constexpr int kRounds = 15;
const char kSchema[] = "ledrano_bench_seals";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

void buildStock(DbConnection& db) {
  if (BenchClient::reusable(db, kSchema, QStringLiteral("SELECT COUNT(*) FROM caixa_selos_estoque"), kRows)) return;
  std::printf("building the stock of %d seals...\n", kRows);
  std::fflush(stdout);
  db.exec(QStringLiteral("DROP TABLE IF EXISTS caixa_selos_estoque, caixa_selos_utilizados, tb_digits"));
  // The stock's table as the office's schema steps leave it.
  for (const char* step : {"/cashier/schema/002_caixa_selos.sql", "/seal_program/schema/002_selos_digitais.sql",
                           "/cashier/schema/055_caixa_selos_empenhos.sql"}) {
    QFile schema(SourceTree::path(step));
    if (!schema.open(QIODevice::ReadOnly)) qFatal("schema file %s not found", step);
    db.exec(QString::fromUtf8(schema.readAll()));
  }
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

// With the free-seal index ignored, the server reads the program's
// statements through the other keys, as if that index were not there.
void ignoreFreeIndex(DbConnection& db, bool ignored) {
  db.exec(QStringLiteral("ALTER TABLE caixa_selos_estoque ALTER INDEX ix_caixa_selos_estoque_livres %1")
              .arg(ignored ? QStringLiteral("IGNORED") : QStringLiteral("NOT IGNORED")));
}

// Milliseconds of one reservation of three seals, given back after the clock stops.
double reserve(DbConnection& db, const SealHolder& holder) {
  QElapsedTimer t;
  t.start();
  const QStringList seals = Seals::reserveNext(db, 5, 3, holder);
  const double ms = t.nsecsElapsed() / 1e6;
  if (seals.size() != 3) qFatal("reservation found %d seals", int(seals.size()));
  if (Seals::release(db, 5, seals, holder) != 3) qFatal("the reservation was not given back");
  return ms;
}

// Milliseconds of the picker's list of the free seals.
double list(TCaixa_Selos_Selecionar& picker) {
  QElapsedTimer t;
  t.start();
  picker.Carregar();
  const double ms = t.nsecsElapsed() / 1e6;
  if (picker.ListNUMERO->count() != kRows - kUsed) qFatal("list found %d seals", picker.ListNUMERO->count());
  return ms;
}

// The plan of the reservation's read as the program sends it.
QString plan(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral("EXPLAIN SELECT id, selo FROM caixa_selos_estoque"
                                             " WHERE tipo = 5 AND UTILIZADO IS NULL AND EMPENHO IS NULL"
                                             " ORDER BY selo LIMIT 3"));
  return QStringLiteral("key=%1 type=%2 rows=%3 extra=%4")
      .arg(r.text(0, r.columnIndex(u"key")), r.text(0, r.columnIndex(u"type")), r.text(0, r.columnIndex(u"rows")),
           r.text(0, r.columnIndex(u"Extra")));
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  buildStock(db);
  ignoreFreeIndex(db, false);  // a run stopped half-way may have left it ignored
  SetDefaultConnection(&db);
  SealHolder holder;
  holder.key = QStringLiteral("bench");
  holder.usuario = QStringLiteral("bench");
  TCaixa_Selos_Selecionar picker;
  picker.SELO = 5;
  std::printf("plan as the program sends it: %s\n", qPrintable(plan(db)));
  ignoreFreeIndex(db, true);
  std::printf("plan with the free-seal index ignored: %s\n", qPrintable(plan(db)));
  ignoreFreeIndex(db, false);
  std::vector<double> a, b, la, lb;
  for (int i = 0; i < kRounds; ++i) {
    // The order within a round changes every round; after each change of the
    // index a call outside the clock lets the server open the table anew.
    for (const bool ignored : {i % 2 == 1, i % 2 == 0}) {
      ignoreFreeIndex(db, ignored);
      reserve(db, holder);
      (ignored ? b : a).push_back(reserve(db, holder));
      (ignored ? lb : la).push_back(list(picker));
    }
  }
  ignoreFreeIndex(db, false);
  SetDefaultConnection(nullptr);
  std::printf("reserve 3 seals (Seals::reserveNext): %.3f ms; free-seal index ignored %.3f ms, ratio %.1f\n",
              median(a), median(b), median(b) / median(a));
  std::printf("picker list of %d free seals (Carregar): %.3f ms; free-seal index ignored %.3f ms, ratio %.1f\n",
              kRows - kUsed, median(la), median(lb), median(lb) / median(la));
  return 0;
}
