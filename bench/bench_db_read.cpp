// Reads 100,000 rows of a wide table through the database layer and through
// the mariadb command-line client on the same query and the same character set
// (latin1, as the program's connection), in alternated pairs (the order within
// a pair changes every round), and prints the medians and the ratio. Neither
// side's process start or connect is timed: ours runs on an open connection,
// the client's start and connect (a run of "SELECT 1") is subtracted. Both
// write every row as the client's --batch output does, tab-separated text
// lines, to /dev/null: the client itself, ours each value's text as the layer
// gives it. Once, outside the clock, both write to files that must be equal.
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_db_read [rows]
// (scripts/db start var/bench 3319 gives a server; scripts/db password var/bench its password.)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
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
                         " concat(repeat('observação ', 5), '– R$ 10 €'), 'ATIVO', seq"
                         " FROM seq_1_to_%1").arg(rows));
  const QString sql = QStringLiteral("select * from wide");
  const QString schema = QStringLiteral("ledrano_bench");

  // Ours: the query through the layer, every row written out as text.
  int read = 0;
  const auto ours = [&](const char* path) {
    QElapsedTimer t;
    t.start();
    {
      TQryCONSULTA q(&db);
      q.setSQL(sql);
      q.open();
      BenchClient::BatchWriter out(path);
      for (q.first(); !q.eof(); q.next()) {
        for (int c = 0; c < q.fieldCount(); ++c) out.value(q.field(c).asString());
        out.endRow();
      }
      read = q.recordCount();
    }
    return double(t.nsecsElapsed()) / 1e6;
  };

  // The same bytes on both sides.
  QTemporaryDir dir;
  const QByteArray oursPath = dir.filePath(QStringLiteral("ours.txt")).toLocal8Bit();
  const QByteArray clientPath = dir.filePath(QStringLiteral("client.txt")).toLocal8Bit();
  ours(oursPath.constData());
  BenchClient::once(p.server, p.port, p.userName, p.password, schema, sql, clientPath.constData());
  QFile a(QString::fromLocal8Bit(oursPath)), b(QString::fromLocal8Bit(clientPath));
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly)) qFatal("the outputs cannot be read");
  const QByteArray oursOut = a.readAll(), clientOut = b.readAll();
  if (oursOut != clientOut) qFatal("the outputs differ (%lld and %lld bytes)", qint64(oursOut.size()), qint64(clientOut.size()));

  std::vector<double> layer, full, base;
  for (int i = 0; i < kRuns; ++i) {
    const bool oursFirst = i % 2 == 0;
    if (oursFirst) layer.push_back(ours("/dev/null"));
    base.push_back(BenchClient::once(p.server, p.port, p.userName, p.password, schema, QStringLiteral("SELECT 1")).ms);
    full.push_back(BenchClient::once(p.server, p.port, p.userName, p.password, schema, sql).ms);
    if (!oursFirst) layer.push_back(ours("/dev/null"));
  }
  const double layerMs = BenchClient::median(layer);
  const double clientMs = BenchClient::median(full) - BenchClient::median(base);
  std::printf("rows: %d  output: %lld bytes on both sides  runs: %d alternated pairs, medians\n", read,
              qint64(oursOut.size()), kRuns);
  std::printf("layer (fetch + every row written as text):    %8.1f ms\n", layerMs);
  std::printf("mariadb client (latin1, --batch to /dev/null): %8.1f ms\n", clientMs);
  std::printf("ratio layer/client: %.2f   (goal <= %.1f)\n", layerMs / clientMs, kGoal);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench"));
  return 0;
}
