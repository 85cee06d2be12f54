// The search form of the registers (Tsist_KernelPQ over a record editor's
// data set) filling a page of 25,000, 100,000 and 1,000,000 rows after a
// title click has sorted its data set by the name (in the office's locale):
// the search button with an empty box, as a clerk presses it, timed from the
// press to the shown grid (the count, the page statement, the fill, the sort
// and the pager). Beside it, in alternated pairs, the mariadb client sends
// the same two statements on the same character set and writes the rows to
// /dev/null (its start and connect, a run of "SELECT 1", taken off). Both
// wait for the server's sort of the whole table, whatever the page's size, so
// the form's fill of the rows it holds (CarregarDataSet, to the shown grid)
// is also timed alone. Medians; the ratio at each size and the fill's cost
// per row, whose growth from the smallest page to the largest shows the fill
// linear.
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_search_fill
//   scripts/db stop var/bench
// The table of 1,000,000 rows in `ledrano_bench_fill` is built once and
// reused; LEDRANO_BENCH_REBUILD=1 builds it again.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/AppStyle.h"
#include "tests/common/SearchFormHost.h"

namespace {
constexpr int kRows = 1000000;
constexpr double kGoal = 2.0;
const char kSchema[] = "ledrano_bench_fill";

struct Size {
  int rows;
  int rounds;
};
constexpr Size kSizes[] = {{25000, 7}, {100000, 7}, {1000000, 5}};

void buildTable(DbConnection& db) {
  if (BenchClient::reusable(db, kSchema, QStringLiteral("SELECT COUNT(*) FROM tb_fill"), kRows)) return;
  std::printf("building the table of %d rows...\n", kRows);
  std::fflush(stdout);
  // Names with the office's accents, in an order unlike the id's.
  db.exec(QStringLiteral("DROP TABLE IF EXISTS tb_fill;"
                         "CREATE TABLE tb_fill (id INT AUTO_INCREMENT PRIMARY KEY, numero INT, nome VARCHAR(60),"
                         " cpf_cnpj VARCHAR(18), data DATE, valor DECIMAL(15,2), situacao VARCHAR(10))"
                         " ENGINE=InnoDB DEFAULT CHARSET=latin1;"
                         "INSERT INTO tb_fill (numero, nome, cpf_cnpj, data, valor, situacao)"
                         " SELECT seq, concat(elt(1 + seq % 6, 'JOSÉ', 'MARIA', 'JOÃO', 'ANTÔNIO', 'ÂNGELA', 'LUÍS'),"
                         " ' DEVEDOR ', (seq * 7919) % 1000003), lpad(seq, 11, '0'),"
                         " '2026-12-14' - interval (seq % 3000) day, seq / 7, 'ABERTO' FROM seq_1_to_%1;"
                         "ANALYZE TABLE tb_fill;"
                         // The data module's lookup lists, empty.
                         "CREATE TABLE IF NOT EXISTS sistema_msgedom (codigo VARCHAR(10), str1 VARCHAR(60),"
                         " str2 VARCHAR(60), str3 VARCHAR(60), str4 VARCHAR(60))")
              .arg(kRows));
}

// The office's config.ini, pointing at the bench schema, for the data module.
QString writeConfig(const QTemporaryDir& dir, const DbParams& p) {
  const QString path = dir.filePath(QStringLiteral("config.ini"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(QStringLiteral("[SISTEMA]\nSRV_IP=%1\nSRV_PORT=%2\nSRV_BD=%3\nSRV_USER=%4\nSRV_PASS=%5\n")
              .arg(p.server, p.port, QLatin1String(kSchema), p.userName, p.password)
              .toUtf8());
  return path;
}

// A register window over the bench table, shown.
struct Register : SearchFormHost {
  explicit Register(DbConnection& db)
      : SearchFormHost(QStringLiteral("frmBenchFill"), QStringLiteral("tb_fill"), [&db](TClientDataSet& d) {
          const DbResult shape = db.query(QStringLiteral("SELECT * FROM tb_fill LIMIT 0"));
          for (int c = 0; c < shape.columnCount(); ++c)
            d.addField(shape.column(c).name, TClientDataSet::fieldTypeOf(shape.column(c)));
        }) {
    pq->setGeometry(0, 0, 1200, 700);
    window.resize(1200, 700);
    window.show();
    QApplication::processEvents();
  }
};

// One press of the search button, until the grid has been painted.
double search(Register& r) {
  QElapsedTimer t;
  t.start();
  r.pq->PnPesquisarClick(r.pq->PnPesquisar);
  QApplication::processEvents();
  return double(t.nsecsElapsed()) / 1e6;
}

// The form's fill of the rows its query holds, until the grid has been painted.
double fill(Register& r) {
  QElapsedTimer t;
  t.start();
  r.pq->CarregarDataSet();
  QApplication::processEvents();
  return double(t.nsecsElapsed()) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  // As the program does at start-up (core/app/main.cpp).
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InstallPortuguese(app);
  UiHooks::setExceptionBox([](const std::exception& e) { std::fprintf(stderr, "message: %s\n", e.what()); });
  DbParams p;
  p.server = qEnvironmentVariable("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = qEnvironmentVariable("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = qEnvironmentVariable("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = qEnvironmentVariable("LEDRANO_TEST_DB_PASSWORD");
  {
    DbConnection admin(QStringLiteral("bench"));
    admin.setParams(p);
    admin.open();
    buildTable(admin);
  }
  QTemporaryDir dir;
  Tsist_DModule dm(writeConfig(dir, p));
  Register reg(dm.DATABASE);
  const QString schema = QString::fromLatin1(kSchema);

  // The clerk picks the name, searches a first page and clicks its title.
  reg.selectColumn(QStringLiteral("nome"));
  dm.LIMITE = 100;
  search(reg);
  reg.pq->DBGridTitleClick(reg.column(QStringLiteral("nome")), false);
  if (reg.ds->sortKeys().size() != 1) qFatal("the title click did not sort the data set");

  std::printf("%9s %7s %12s %12s %7s %12s %12s  %s\n", "rows", "rounds", "search ms", "client ms", "ratio", "fill ms",
              "fill us/row", "first row");
  std::vector<double> perRow;
  double ratioAtLargest = 0;
  for (const Size& size : kSizes) {
    dm.LIMITE = size.rows;
    std::vector<double> ours, full, base, fills;
    for (int i = 0; i < size.rounds; ++i) {
      // The order within a pair changes every round, so a drift of the load
      // falls on both sides alike.
      const bool formFirst = i % 2 == 0;
      if (formFirst) ours.push_back(search(reg));
      // The two statements the search sent, as the form last sent them.
      const QString sql = SearchSql::countStatement(QStringLiteral("tb_fill"), QStringLiteral("1=1")) +
                          QStringLiteral(";\n") + reg.pq->Qry->sql();
      base.push_back(BenchClient::once(p.server, p.port, p.userName, p.password, schema, QStringLiteral("SELECT 1")).ms);
      full.push_back(BenchClient::once(p.server, p.port, p.userName, p.password, schema, sql).ms);
      if (!formFirst) ours.push_back(search(reg));
      fills.push_back(fill(reg));
      if (reg.ds->recordCount() != size.rows || reg.pq->LimitTOTAL != kRows)
        qFatal("the form holds %d rows of %d", reg.ds->recordCount(), reg.pq->LimitTOTAL);
    }
    reg.ds->first();
    const double form = BenchClient::median(ours);
    const double client = BenchClient::median(full) - BenchClient::median(base);
    const double filled = BenchClient::median(fills);
    perRow.push_back(filled * 1000.0 / size.rows);
    ratioAtLargest = form / client;
    std::printf("%9d %7d %12.1f %12.1f %7.2f %12.1f %12.3f  %s\n", size.rows, size.rounds, form, client, form / client,
                filled, perRow.back(), qPrintable(reg.ds->fieldByName(QStringLiteral("nome"))->asString()));
  }
  std::printf("page statement: %s\n", qPrintable(QString(reg.pq->Qry->sql()).replace(u'\r', u' ')));
  std::printf("fill's cost per row at %d rows over that at %d rows: %.2f, at %d over %d: %.2f   (linear: near 1)\n",
              kSizes[2].rows, kSizes[0].rows, perRow[2] / perRow[0], kSizes[2].rows, kSizes[1].rows, perRow[2] / perRow[1]);
  std::printf("time ratio form/client at %d rows: %.2f   (goal <= %.1f)\n", kSizes[2].rows, ratioAtLargest, kGoal);
  return 0;
}
