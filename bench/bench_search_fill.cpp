// The search form's fill of a page of 100,000 rows, as it runs after a title
// click (the data set sorted by the name): every row appended and posted into
// the editor's data set. Beside it, on the same query and character set, the
// mariadb client reading the rows to /dev/null (its start and connect taken
// off, as our side runs on an open connection). Medians, ratios of time and
// of memory; the fill is also run at 25,000 and 50,000 rows to show it linear.
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_search_fill
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
constexpr int kRuns = 5;
constexpr double kGoal = 2.0;

struct Fill {
  double ms = 0;
  long rssKiB = 0;
  QString firstName;
  quint64 comparisons = 0;
};

// The form's fill: append, copy every column into the field of its name, post.
Fill fill(DbConnection& db, const QString& sql) {
  const long before = BenchClient::selfRssKiB();
  QElapsedTimer t;
  t.start();
  TQryCONSULTA q(&db);
  q.setSQL(sql);
  q.open();
  TClientDataSet ds(QStringLiteral("tb_fill"));
  for (int c = 0; c < q.fieldCount(); ++c)
    ds.addField(q.result().column(c).name, TClientDataSet::fieldTypeOf(q.result().column(c)));
  ds.createDataSet();
  ds.setSort({{QStringLiteral("nome"), false}}, QStringLiteral("result_order1"));
  ds.disableControls();
  for (q.first(); !q.eof(); q.next()) {
    ds.append();
    for (int c = 0; c < q.fieldCount(); ++c) ds.field(c)->setValue(q.field(c).value());
    ds.post();
  }
  ds.first();
  ds.enableControls();
  Fill f;
  f.ms = double(t.nsecsElapsed()) / 1e6;
  f.rssKiB = BenchClient::selfRssKiB() - before;
  f.firstName = ds.fieldByName(QStringLiteral("nome"))->asString();
  f.comparisons = ds.sortComparisons();
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  // As the program does at start-up (core/app/main.cpp).
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = qEnvironmentVariable("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = qEnvironmentVariable("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = qEnvironmentVariable("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = qEnvironmentVariable("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  db.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS ledrano_bench_fill; USE ledrano_bench_fill;"
                         "DROP TABLE IF EXISTS tb_fill;"
                         "CREATE TABLE tb_fill (id INT AUTO_INCREMENT PRIMARY KEY, numero INT, nome VARCHAR(60),"
                         " cpf_cnpj VARCHAR(18), data DATE, valor DECIMAL(15,2), situacao VARCHAR(10)) ENGINE=InnoDB;"
                         "INSERT INTO tb_fill (numero, nome, cpf_cnpj, data, valor, situacao)"
                         " SELECT seq, concat('DEVEDOR ', (seq * 7919) % 100003), lpad(seq, 11, '0'),"
                         " '2026-12-14' - interval (seq % 3000) day, seq / 7, 'ABERTO' FROM seq_1_to_100000"));
  std::printf("%8s %12s %14s %14s  %s\n", "rows", "fill ms", "ms per 1k rows", "comparisons", "first row");
  for (int n : {25000, 50000, 100000}) {
    std::vector<double> ms;
    Fill last;
    for (int i = 0; i < kRuns; ++i) {
      last = fill(db, QStringLiteral("select * from tb_fill limit %1").arg(n));
      ms.push_back(last.ms);
    }
    const double m = BenchClient::median(ms);
    std::printf("%8d %12.1f %14.2f %14llu  %s\n", n, m, m / (n / 1000.0), (unsigned long long)last.comparisons,
                qPrintable(last.firstName));
  }
  const QString sql = QStringLiteral("select * from tb_fill");
  std::vector<double> ms;
  long rss = 0;
  for (int i = 0; i < kRuns; ++i) {
    const Fill f = fill(db, sql);
    ms.push_back(f.ms);
    rss = std::max(rss, f.rssKiB);
  }
  const BenchClient::Run cli =
      BenchClient::query(p.server, p.port, p.userName, p.password, QStringLiteral("ledrano_bench_fill"), sql, kRuns);
  const double ours = BenchClient::median(ms);
  std::printf("fill of 100,000 rows sorted by a title click: %.1f ms (goal < 1000 ms)\n", ours);
  std::printf("mariadb client, same rows to /dev/null (net):  %.1f ms, peak %ld KiB\n", cli.ms, cli.maxRssKiB);
  std::printf("time ratio fill/client:   %.2f   (goal <= %.1f)\n", ours / cli.ms, kGoal);
  std::printf("memory ratio fill/client: %.2f   (goal <= %.1f; ours %ld KiB more resident)\n",
              double(rss) / double(cli.maxRssKiB), kGoal, rss);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench_fill"));
  return 0;
}
