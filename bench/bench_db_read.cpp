// Reads 100,000 rows of a wide table through the database layer and through
// the mariadb command-line client, side by side on the same query and the
// same character set (latin1, as the program's connection), and prints the
// medians and the ratio. Neither side's process start or connect is timed:
// ours runs on an open connection, the client's start and connect (a run of
// "SELECT 1") is subtracted. The client writes to /dev/null itself; our side
// turns every value into text and sums the lengths, so both consume the rows.
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_db_read [rows]
// (scripts/db start var/bench 3319 gives a server; scripts/db password var/bench its password.)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
constexpr int kRuns = 7;
constexpr double kGoal = 1.2;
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
  const int rows = argc > 1 ? atoi(argv[1]) : 100000;
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  db.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS ledrano_bench; USE ledrano_bench;"
                         "DROP TABLE IF EXISTS wide;"
                         "CREATE TABLE wide (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), nome VARCHAR(200),"
                         " cpf_cnpj VARCHAR(18), endereco VARCHAR(200), bairro VARCHAR(80), cidade VARCHAR(80),"
                         " uf CHAR(2), cep VARCHAR(9), valor DECIMAL(15,4), emolumentos DECIMAL(15,4),"
                         " dia DATE, registro DATETIME, obs TEXT, situacao VARCHAR(20), numero INT) ENGINE=InnoDB"));
  db.exec(QStringLiteral("INSERT INTO wide (chave, nome, cpf_cnpj, endereco, bairro, cidade, uf, cep, valor, emolumentos,"
                         " dia, registro, obs, situacao, numero)"
                         " SELECT concat('k', seq), concat('CLIENTE NÚMERO ', seq), lpad(seq, 11, '0'),"
                         " concat('RUA DAS FLORES, ', seq), 'CENTRO', 'SÃO PAULO', 'SP', '01000-000', seq / 7, seq / 13,"
                         " '2026-12-14' - interval (seq % 3000) day, '2026-12-14 10:00:00' - interval seq minute,"
                         " repeat('observação ', 5), 'ATIVO', seq"
                         " FROM seq_1_to_%1").arg(rows));
  const QString sql = QStringLiteral("select * from wide");

  std::vector<double> ours;
  qint64 checksum = 0;
  int read = 0;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    t.start();
    TQryCONSULTA q(&db);
    q.setSQL(sql);
    q.open();
    qint64 sum = 0;
    for (q.first(); !q.eof(); q.next())
      for (int c = 0; c < q.fieldCount(); ++c) sum += q.field(c).asString().size();
    ours.push_back(double(t.nsecsElapsed()) / 1e6);
    checksum = sum;
    read = q.recordCount();
  }
  const BenchClient::Run cli = BenchClient::query(p.server, p.port, p.userName, p.password,
                                                  QStringLiteral("ledrano_bench"), sql, kRuns);
  const double layerMs = BenchClient::median(ours);
  std::printf("rows: %d  text checksum: %lld  runs: %d each, medians\n", read, (long long)checksum, kRuns);
  std::printf("layer (fetch + every value as text):          %8.1f ms\n", layerMs);
  std::printf("mariadb client (latin1, to /dev/null, net):   %8.1f ms\n", cli.ms);
  std::printf("ratio layer/client: %.2f   (goal <= %.1f)\n", layerMs / cli.ms, kGoal);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench"));
  return 0;
}
