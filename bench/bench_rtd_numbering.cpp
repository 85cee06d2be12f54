// The RTD numbering and personal index on a book of 1,000,000 registrations
// (every tenth one "not registered", the last 50 rows unnumbered) with
// 2,000,000 parties: the proposal's plain read beside the save's locked read
// and a whole locked save, and the personal index's first page and a name
// search. Every statement runs through the program's database layer with its
// rows read; medians of several runs are printed with EXPLAIN of each read.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   export LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_rtd_numbering
//   scripts/db stop var/bench
// The book is built once in the schema `ledrano_bench_rtd` and reused;
// LEDRANO_BENCH_REBUILD=1 builds it again, LEDRANO_BENCH_ROWS sets its size.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchClient.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/RecordKey.h"
#include "registries/rtd/RTD_D_Pessoal_Unit.h"
#include "registries/rtd/RtdNumbering.h"
#include "tests/common/SourceTree.h"

namespace {
const char kSchema[] = "ledrano_bench_rtd";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

QString file(const char* path) {
  QFile f(SourceTree::path(path));
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("cannot read %1").arg(QString::fromLatin1(path)));
  return QString::fromUtf8(f.readAll());
}

void build(DbConnection& db, int rows) {
  if (BenchClient::reusable(db, kSchema, QStringLiteral("SELECT COUNT(*) FROM tb_rtd_b_registro"), rows)) return;
  std::printf("building a book of %d registrations...\n", rows);
  db.exec(QStringLiteral("DROP TABLE IF EXISTS tb_rtd_b_registro, tb_rpj_b_registro, tb_rtd_b_registro_partes, "
                         "tb_rtd_b_registro_ocorrencia, sistema_cadastro"));
  db.exec(QStringLiteral("CREATE TABLE sistema_cadastro (CODIGO VARCHAR(20) PRIMARY KEY, VALOR TEXT)"));
  db.exec(file("/registries/schema/001_registros.sql"));
  db.exec(file("/registries/schema/040_rtd_notificacoes.sql"));
  db.exec(file("/registries/schema/111_rtd_registro.sql"));
  // Numbers 1.. in id order with a "not registered" row every tenth, and an
  // unnumbered tail the proposal has to step over.
  db.exec(QStringLiteral(
              "INSERT INTO tb_rtd_b_registro (id, numero, livro, folhai, folhaf, data, tipo, natureza) "
              "SELECT seq, IF(seq MOD 10 = 0 OR seq > %1 - 50, NULL, seq - seq DIV 10), LPAD((seq - 1) DIV 300 + 1, 5, '0'), "
              "LPAD((seq - 1) MOD 300 + 1, 3, '0'), LPAD((seq - 1) MOD 300 + 1, 3, '0'), CURDATE(), 'DIVERSOS', 'CONTRATO' "
              "FROM seq_1_to_%1")
              .arg(rows));
  db.exec(QStringLiteral("INSERT INTO tb_rtd_b_registro_partes (indice, nome, cpf_cnpj, figura, participacao) "
                         "SELECT (seq + 1) DIV 2, CONCAT('PESSOA ', LPAD(seq MOD 700000, 6, '0')), "
                         "IF(seq MOD 3 = 0, '', LPAD(seq MOD 700000, 11, '0')), 'COMPRADOR', 100 FROM seq_1_to_%1")
              .arg(rows * 2));
  db.exec(QStringLiteral("ANALYZE TABLE tb_rtd_b_registro, tb_rtd_b_registro_partes"));
}

double medianMs(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    work();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void explain(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(QStringLiteral("EXPLAIN ") + sql);
  for (int i = 0; i < r.rowCount(); ++i) {
    QStringList cols;
    for (int c = 0; c < r.columnCount(); ++c) cols << r.text(i, c);
    std::printf("    EXPLAIN %s\n", qPrintable(cols.join(QStringLiteral(" | "))));
  }
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3306"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db;
  db.setParams(p);
  const int rows = env("LEDRANO_BENCH_ROWS", QStringLiteral("1000000")).toInt();
  try {
    build(db, rows);
    RtdNumbering n(db, QStringLiteral("tb_rtd_b_registro"));
    const QString last = QStringLiteral(
        "SELECT id, numero, IFNULL(livro, 1), IFNULL(folhaf, 0), tipo, natureza FROM tb_rtd_b_registro WHERE numero IS NOT "
        "NULL ORDER BY id DESC LIMIT 1");
    const int runs = 21;
    const double plain = medianMs(runs, [&] { n.last(false); });
    const double locked = medianMs(runs, [&] { WriteRetry::run(db, [&] { n.last(true); db.rollbackTransaction(); }); });
    std::printf("proposal read (plain)           %8.3f ms\n", plain);
    std::printf("locked read in its transaction  %8.3f ms   ratio %.2f\n", locked, locked / plain);
    explain(db, last);
    const double save = medianMs(runs, [&] {
      n.saveNew(n.propose(), 1, [&](const RtdNumbering::Position& pos, QString* chave) {
        *chave = NewRecordKey();
        return QStringList{QStringLiteral("INSERT INTO tb_rtd_b_registro SET chave = %1, numero = %2, livro = '%3', folhai = "
                                          "'%4', folhaf = '%4', data = CURDATE()")
                               .arg(db.quote(*chave))
                               .arg(pos.numero)
                               .arg(pos.livro)
                               .arg(pos.folhai)};
      });
    });
    std::printf("whole locked save               %8.3f ms\n", save);
    const QString page = QString(TRTD_D_Pessoal::ListSQL())
                             .replace(QStringLiteral("<%WHERE%>"), QStringLiteral("ORDER BY nome, ID DESC")) +
                         QStringLiteral(" LIMIT 0,100");
    const QString search = QString(TRTD_D_Pessoal::ListSQL())
                               .replace(QStringLiteral("<%WHERE%>"),
                                        QStringLiteral("WHERE nome LIKE 'PESSOA 0123%' ORDER BY nome, ID DESC")) +
                           QStringLiteral(" LIMIT 0,100");
    std::printf("personal index first page       %8.3f ms\n", medianMs(runs, [&] { db.query(page).rowCount(); }));
    explain(db, page);
    std::printf("personal index name search      %8.3f ms\n", medianMs(runs, [&] { db.query(search).rowCount(); }));
    explain(db, search);
    const double person = medianMs(runs, [&] {
      TRTD_D_Pessoal::Registros(db, QStringLiteral("PESSOA 012345"), QStringLiteral("00000012345"));
    });
    std::printf("a person's registrations        %8.3f ms\n", person);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
