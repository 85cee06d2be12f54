// Reads 100,000 rows of a wide table through the database layer and through
// the mariadb command-line client on the same query, and prints the ratio.
//   LEDRANO_TEST_DB_PORT=… LEDRANO_TEST_DB_PASSWORD=… build/bench/bench_db_read
// (scripts/db start var/bench 3319 gives a server; its password is in var/bench.admin.)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

int main(int argc, char** argv) {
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
                         " '2026-12-14' - interval (seq % 3000) day, now(), repeat('observação ', 5), 'ATIVO', seq"
                         " FROM seq_1_to_%1").arg(rows));
  const QString sql = QStringLiteral("select * from wide");

  QElapsedTimer t;
  t.start();
  TQryCONSULTA q(&db);
  q.setSQL(sql);
  q.open();
  qint64 checksum = 0;
  for (q.first(); !q.eof(); q.next()) {
    for (int c = 0; c < q.fieldCount(); ++c) checksum += q.field(c).asString().size();
  }
  const double layerMs = t.nsecsElapsed() / 1e6;

  t.restart();
  QProcess cli;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("MYSQL_PWD"), p.password);
  cli.setProcessEnvironment(env);
  cli.start(QStringLiteral("mariadb"), {QStringLiteral("-h") + p.server, QStringLiteral("-P") + p.port,
                                        QStringLiteral("-u") + p.userName, QStringLiteral("--batch"),
                                        QStringLiteral("--skip-column-names"), QStringLiteral("ledrano_bench"),
                                        QStringLiteral("-e"), sql});
  cli.setStandardOutputFile(QProcess::nullDevice());
  cli.waitForFinished(-1);
  const double cliMs = t.nsecsElapsed() / 1e6;

  std::printf("rows: %d  checksum: %lld\n", q.recordCount(), (long long)checksum);
  std::printf("layer (fetch + every value as text): %.1f ms\n", layerMs);
  std::printf("mariadb client (to /dev/null):        %.1f ms\n", cliMs);
  std::printf("ratio layer/client: %.2f\n", layerMs / cliMs);
  db.exec(QStringLiteral("DROP DATABASE ledrano_bench"));
  return 0;
}
