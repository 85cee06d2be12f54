// The search form's fill of a page of 100,000 rows, as it runs after a title
// click (the data set sorted by the name, in the office's locale): every row
// appended and posted into the editor's data set. Beside it, on the same query
// and character set, the mariadb client reading the rows to /dev/null (its
// start and connect taken off, as our side runs on an open connection).
// Memory on both sides is the peak above the connected process: the client's
// peak less that of a "SELECT 1" run, ours measured in a fresh process of this
// program (peak less the resident size before the fill, after a small fill has
// loaded the libraries). Medians, ratios of time and of memory; the fill is
// also run at 25,000 and 50,000 rows to show it linear.
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_search_fill
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/AppStyle.h"

namespace {
constexpr int kRuns = 5;
constexpr double kGoal = 2.0;

struct Fill {
  double ms = 0;
  QString firstName;
  quint64 comparisons = 0;
};

// The form's fill: append, copy every column into the field of its name, post.
Fill fill(DbConnection& db, const QString& sql) {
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
  f.firstName = ds.fieldByName(QStringLiteral("nome"))->asString();
  f.comparisons = ds.sortComparisons();
  return f;
}

// The client's peak resident memory, in KiB, from GNU time: the kernel's peak
// of a process counts what its parent had when it was started, so the client
// is started by that small program, not by this benchmark.
long clientPeakKiB(const DbParams& p, const QString& schema, const QString& sql) {
  QProcess time;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MYSQL_PWD"), p.password);  // never on the command line
  time.setProcessEnvironment(env);
  time.setStandardOutputFile(QProcess::nullDevice());
  time.start(QStringLiteral("/usr/bin/time"),
             {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("mariadb"), QStringLiteral("--host=") + p.server,
              QStringLiteral("--port=") + p.port, QStringLiteral("--user=") + p.userName, QStringLiteral("--batch"),
              QStringLiteral("--skip-column-names"), QStringLiteral("--default-character-set=latin1"), schema,
              QStringLiteral("-e"), sql});
  time.waitForFinished(-1);
  return time.readAllStandardError().trimmed().split('\n').last().toLong();
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toLong();
  return 0;
}

// In a fresh process: the peak memory of one fill above the process before it.
long memoryOfFill(DbConnection& db, const QString& sql) {
  fill(db, QStringLiteral("select * from tb_fill limit 1000"));
  const long before = statusKiB("VmRSS");
  {
    // From here the peak counts anew.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  }
  fill(db, sql);
  return statusKiB("VmHWM") - before;
}
}  // namespace

int main(int argc, char** argv) {
  // As the program does at start-up (core/app/main.cpp).
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  QCoreApplication app(argc, argv);
  InstallPortuguese(app);
  const bool memoryChild = argc > 1 && qstrcmp(argv[1], "--memory-of-fill") == 0;
  DbParams p;
  p.server = qEnvironmentVariable("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = qEnvironmentVariable("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = qEnvironmentVariable("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = qEnvironmentVariable("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  if (memoryChild) {
    db.exec(QStringLiteral("USE ledrano_bench_fill"));
    std::printf("%ld\n", memoryOfFill(db, QStringLiteral("select * from tb_fill")));
    return 0;
  }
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
  // Side by side: a fill, then the client, so both see the same load.
  std::vector<double> ms, cliMs, cliBase;
  long cliPeak = 0, cliBasePeak = 0;
  const QString schema = QStringLiteral("ledrano_bench_fill");
  for (int i = 0; i < kRuns; ++i) {
    ms.push_back(fill(db, sql).ms);
    const BenchClient::Run base = BenchClient::once(p.server, p.port, p.userName, p.password, schema, QStringLiteral("SELECT 1"));
    const BenchClient::Run full = BenchClient::once(p.server, p.port, p.userName, p.password, schema, sql);
    cliBase.push_back(base.ms);
    cliMs.push_back(full.ms);
  }
  for (int i = 0; i < 3; ++i) {
    cliBasePeak = std::max(cliBasePeak, clientPeakKiB(p, schema, QStringLiteral("SELECT 1")));
    cliPeak = std::max(cliPeak, clientPeakKiB(p, schema, sql));
  }
  std::vector<double> ourKiB;
  for (int i = 0; i < 3; ++i) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-of-fill")});
    child.waitForFinished(-1);
    ourKiB.push_back(child.readAllStandardOutput().trimmed().toDouble());
  }
  const double ours = BenchClient::median(ms);
  const double cli = BenchClient::median(cliMs) - BenchClient::median(cliBase);
  const double ourMem = BenchClient::median(ourKiB);
  const long cliMem = cliPeak - cliBasePeak;
  std::printf("fill of 100,000 rows sorted by a title click: %.1f ms (goal < 1000 ms), peak +%.0f KiB\n", ours, ourMem);
  std::printf("mariadb client, same rows to /dev/null (net):  %.1f ms, peak +%ld KiB (%ld less %ld)\n", cli, cliMem,
              cliPeak, cliBasePeak);
  std::printf("time ratio fill/client:   %.2f   (goal <= %.1f)\n", ours / cli, kGoal);
  std::printf("memory ratio fill/client: %.2f   (goal <= %.1f)\n", ourMem / double(cliMem), kGoal);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench_fill"));
  return 0;
}
