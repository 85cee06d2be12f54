// The power-of-attorney finalisation's proposal and the register's list on a
// large book: 500,000 acts over 5,000 books. The proposal (largest book as a
// number, its last leaf, the largest act number) is timed as the program
// reads it, through the book-number index, beside the same reading with the
// book cast from its text, which reads every row. The list's first page by
// date is timed through its order index and beside it with the index ignored.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_procuracao
//   scripts/db stop var/bench
// The table is built once in the schema `ledrano_bench_procuracao`; LEDRANO_BENCH_REBUILD=1 builds it again.
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/db/DbConnection.h"
#include "notes/procuracao/ProcuracaoFinalizacao.h"
#include "notes/procuracao/ProcuracaoPesquisa.h"

namespace {
constexpr int kRows = 500000;
constexpr int kRounds = 21;
const char kSchema[] = "ledrano_bench_procuracao";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

void build(DbConnection& db) {
  if (BenchClient::reusable(db, kSchema, QStringLiteral("SELECT COUNT(*) FROM tb_notas_procuracao"), kRows)) return;
  std::printf("building %d powers of attorney...\n", kRows);
  std::fflush(stdout);
  db.exec(QStringLiteral("DROP TABLE IF EXISTS tb_notas_procuracao, tb_notas_proc_partes, tb_notas_proc_modelos, "
                         "tb_notas_proc_impressao, tb_notas_autografo"));
  db.exec(QStringLiteral("CREATE TABLE tb_notas_autografo (id INT AUTO_INCREMENT PRIMARY KEY, cpf_cnpj VARCHAR(18))"));
  QFile schema(SourceTree::path("/notes/schema/080_notas_procuracao.sql"));
  if (!schema.open(QIODevice::ReadOnly)) qFatal("schema file not found");
  db.exec(QString::fromUtf8(schema.readAll()));
  // 100 acts of 3 leaves per book; books written with five digits.
  db.exec(QStringLiteral("INSERT INTO tb_notas_procuracao (numero, data, livro, folhaI, folhaf, descricao) "
                         "SELECT seq, '2000-01-01' + INTERVAL (seq div 60) DAY, LPAD(1 + (seq - 1) div 100, 5, '0'), "
                         "1 + ((seq - 1) % 100) * 3, 3 + ((seq - 1) % 100) * 3, CONCAT('Procuração ', seq) "
                         "FROM seq_1_to_%1;"
                         "ANALYZE TABLE tb_notas_procuracao;")
              .arg(kRows));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class F>
double timed(F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    QElapsedTimer t;
    t.start();
    f();
    ms.push_back(t.nsecsElapsed() / 1e6);
  }
  return median(ms);
}

void consume(const DbResult& r, int& sink) {
  for (int i = 0; i < r.rowCount(); ++i) sink += r.text(i, 0).size();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3399"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  build(db);
  int sink = 0;
  UltimaPaginacao u;
  const double indexed = timed([&] { u = LerUltimaPaginacao(db); });
  const double cast = timed([&] {
    const DbResult r = db.query(QStringLiteral(
        "select l.livro, (select max(f.folhaf) from tb_notas_procuracao f where cast(f.livro as unsigned) = l.livro), "
        "(select max(numero) from tb_notas_procuracao) "
        "from (select max(cast(livro as unsigned)) as livro from tb_notas_procuracao) l"));
    consume(r, sink);
  });
  std::printf("proposal: book %d leaf %d act %d\n", u.livro, u.folhaf, u.numero);
  std::printf("proposal through the book-number index: %8.3f ms median\n", indexed);
  std::printf("proposal with the book cast from text:   %8.3f ms median (%.1fx)\n", cast, cast / indexed);

  const QString page = SqlPesquisaPagina(db, QStringLiteral("data"), std::nullopt, 0, 50);
  QString unindexed = page;
  unindexed.replace(QStringLiteral("force index for order by (ix_tb_notas_procuracao_data)"),
                    QStringLiteral("ignore index (ix_tb_notas_procuracao_data)"));
  const double listIndexed = timed([&] { consume(db.query(page), sink); });
  const double listScan = timed([&] { consume(db.query(unindexed), sink); });
  std::printf("list page by date through its index: %8.3f ms median\n", listIndexed);
  std::printf("list page by date, index ignored:    %8.3f ms median (%.1fx)\n", listScan, listScan / listIndexed);
  const DbResult plan = db.query(QStringLiteral("explain ") + page);
  for (int i = 0; i < plan.rowCount(); ++i)
    std::printf("plan: %s %s %s\n", qPrintable(plan.text(i, plan.columnIndex(u"table"))),
                qPrintable(plan.text(i, plan.columnIndex(u"type"))), qPrintable(plan.text(i, plan.columnIndex(u"key"))));
  std::printf("(%d)\n", sink % 10);
  return 0;
}
