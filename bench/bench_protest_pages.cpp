// The pages of the registered lists (the protest register, tb_protesto, and
// the distribution register, tb_pt_distribuicao) on 1,000,000 rows each, as
// the register controller sends them: every order column's page 1, last page,
// next page after a row with values and after a row with a null there (the
// nullable dates' first pages), the prior page from a row with a null there,
// and every prefix search, through ListCatalog.
// A keyset page must seek its boundary as an index range, not walk the index.
// Each page is timed with its rows read (median of runs) and its plan checked. The
// protest register's "Data Limite" column is read per row from the
// calendar's day, which carries its date plus three business days; its page 1
// is timed beside the same page with the column as the business-day numbers
// gave it (three key reads), as one call of the stored function per row, as
// the former day-by-day function and without the column, in alternated runs;
// the page's own columns are timed beside every column of the title (what
// the list read before). Goal:
// every page <= 5 ms.
//
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_protest_pages
//   scripts/db stop var/bench
// The schema `ledrano_bench_pages` is built once (a few minutes: its indexes are added after the rows) and reused;
// LEDRANO_BENCH_REBUILD=1 builds it again.
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/controller/ListCatalog.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "protest/register/ProtestoListas.h"
#include "protest_exchange/distribution/DistribuicaoListas.h"

namespace {
constexpr int kRows = 1000000;
constexpr int kRuns = 7;
constexpr double kGoalMs = 5.0;
const char kSchema[] = "ledrano_bench_pages";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

bool filled(DbConnection& db) {
  try {
    db.exec(QStringLiteral("USE %1").arg(QLatin1String(kSchema)));
    return db.query(QStringLiteral("SELECT COUNT(*) FROM tb_protesto")).text(0, 0).toInt() == kRows &&
           db.query(QStringLiteral("SELECT COUNT(*) FROM tb_pt_distribuicao")).text(0, 0).toInt() == kRows;
  } catch (const EDatabaseError&) {
    return false;
  }
}

// The plain (non-unique) secondary indexes of a table as "ADD KEY ..." clauses,
// read from its definition. Filling the table without them and adding them back
// in one statement builds each index by sorting instead of row by row through a
// small buffer pool (about ten times faster on 1M rows and sixty indexes).
QStringList plainIndexes(DbConnection& db, const QString& table) {
  const QString ddl = db.query(QStringLiteral("SHOW CREATE TABLE %1").arg(table)).text(0, 1);
  QStringList keys;
  for (QString line : ddl.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.endsWith(QLatin1Char(','))) line.chop(1);
    if (line.startsWith(QLatin1String("KEY ")) || line.startsWith(QLatin1String("FULLTEXT KEY ")))
      keys << QStringLiteral("ADD ") + line;
  }
  return keys;
}

QString keyName(const QString& clause) {
  const qsizetype a = clause.indexOf(QLatin1Char('`'));
  return clause.mid(a, clause.indexOf(QLatin1Char('`'), a + 1) - a + 1);
}

void build(DbConnection& db) {
  std::printf("building %s with %d rows in each register...\n", kSchema, kRows);
  std::fflush(stdout);
  QElapsedTimer clock;
  clock.start();
  SchemaLoader::createSchema(db, QLatin1String(kSchema), SourceTree::root(), true);
  const QStringList tables = {QStringLiteral("tb_protesto"), QStringLiteral("tb_pt_distribuicao")};
  QList<QStringList> kept;
  for (const QString& t : tables) {
    kept << plainIndexes(db, t);
    QStringList drops;
    for (const QString& k : kept.last()) drops << QStringLiteral("DROP KEY ") + keyName(k);
    if (!drops.isEmpty()) db.exec(QStringLiteral("ALTER TABLE %1 %2").arg(t, drops.join(QStringLiteral(", "))));
  }
  // Names, documents, dates and states repeat as in an office's register.
  for (int from = 1; from <= kRows; from += 100000) {
    const QString range = QStringLiteral("seq_%1_to_%2").arg(from).arg(from + 99999);
    db.exec(QStringLiteral(
                "INSERT INTO tb_protesto (chave, numero, data, situacao, tit_numero, tit_venc, tit_valor,"
                " tit_valorprotestado, dev_nome, dev_cpf_cnpj, apres_nome, apres_cpf_cnpj, cred_nome, ced_nome,"
                " ap_notdata, pg_data, dv_data, st_data, pt_data, ca_data, proc_ds_protocolo) "
                "SELECT CONCAT('k', seq), seq, '2010-01-01' + INTERVAL (seq % 5000) DAY,"
                " ELT(1 + seq % 5, 'APONTADO', 'PAGO', 'PROTESTADO', 'RETIRADO', 'SUSTADO'),"
                " CONCAT(CHAR(65 + seq % 26), seq % 977), DATE_FORMAT('2010-01-01' + INTERVAL (seq % 900) DAY, '%d/%m/%Y'),"
                " (seq * 37) % 100000 / 100, (seq * 41) % 100000 / 100,"
                " CONCAT(CHAR(65 + seq % 26), ' DEVEDOR ', (seq * 7919) % 200011), LPAD((seq * 13) % 999991, 11, '0'),"
                " CONCAT(CHAR(65 + seq % 7), ' BANCO ', seq % 50), LPAD(seq % 50, 14, '0'),"
                " CONCAT(CHAR(65 + seq % 11), ' CREDOR ', seq % 400), CONCAT(CHAR(65 + seq % 13), ' CEDENTE ', seq % 300),"
                " '2010-01-01' + INTERVAL (seq % 5000) DAY,"
                " IF(seq % 4 = 0, '2011-01-01' + INTERVAL (seq % 4000) DAY, NULL),"
                " IF(seq % 6 = 0, '2011-01-01' + INTERVAL (seq % 4000) DAY, NULL),"
                " IF(seq % 9 = 0, '2011-01-01' + INTERVAL (seq % 4000) DAY, NULL),"
                " IF(seq % 5 = 2, '2011-01-01' + INTERVAL (seq % 4000) DAY, NULL),"
                " IF(seq % 7 = 0, '2012-01-01' + INTERVAL (seq % 4000) DAY, NULL), seq FROM %1")
                .arg(range));
    db.exec(QStringLiteral(
                "INSERT INTO tb_pt_distribuicao (id, chave, proc_protocolo, proc_ds_zadodovu, proc_ds_data, tit_numero,"
                " tit_dtvencimento, tit_vr_total, apres_nome, apres_cpf_cnpj, dev_nome, dev_cpf_cnpj, ced_nome) "
                "SELECT seq, CONCAT('k', seq), LPAD(seq * 31, 15, '0'), 1 + seq % 4, '2010-01-01' + INTERVAL (seq % 5000) DAY,"
                " CONCAT(CHAR(65 + seq % 26), seq % 977), '2010-01-01' + INTERVAL (seq % 900) DAY, (seq * 37) % 100000 / 100,"
                " CONCAT(CHAR(65 + seq % 7), ' BANCO ', seq % 50), LPAD(seq % 50, 14, '0'),"
                " CONCAT(CHAR(65 + seq % 26), ' DEVEDOR ', (seq * 7919) % 200011), LPAD((seq * 13) % 999991, 11, '0'),"
                " CONCAT(CHAR(65 + seq % 13), ' CEDENTE ', seq % 300) FROM %1")
                .arg(range));
  }
  std::printf("rows in %.0f s, adding %lld indexes back...\n", clock.elapsed() / 1000.0,
              static_cast<long long>(kept[0].size() + kept[1].size()));
  std::fflush(stdout);
  for (int i = 0; i < tables.size(); ++i)
    if (!kept[i].isEmpty()) db.exec(QStringLiteral("ALTER TABLE %1 %2").arg(tables[i], kept[i].join(QStringLiteral(", "))));
  db.exec(QStringLiteral("ANALYZE TABLE tb_protesto, tb_pt_distribuicao"));
  std::printf("built in %.0f s\n", clock.elapsed() / 1000.0);
}

// The function the column used before the calendar: a holiday query for every day stepped over.
const char kStepByStep[] =
    "CREATE OR REPLACE FUNCTION bench_IncDiaUtil_passo(d DATE, n INT) RETURNS DATE READS SQL DATA "
    "BEGIN DECLARE r DATE DEFAULT d; DECLARE falta INT DEFAULT IFNULL(n, 0); "
    "IF d IS NULL THEN RETURN NULL; END IF; "
    "WHILE falta > 0 DO SET r = DATE_ADD(r, INTERVAL 1 DAY); "
    "IF DAYOFWEEK(r) NOT IN (1, 7) AND NOT EXISTS (SELECT 1 FROM sistema_calendario_feriados f "
    "WHERE f.data = r OR (f.data IS NULL AND f.mes = MONTH(r) AND f.dia = DAY(r))) THEN SET falta = falta - 1; END IF; "
    "END WHILE; RETURN r; END";
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qgetenv("LEDRANO_TEST_DB_PORT").isEmpty()) {
    std::fprintf(stderr, "set LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD (see the top of bench_protest_pages.cpp)\n");
    return 2;
  }
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT");
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  p.readTimeoutSeconds = 3600;
  p.writeTimeoutSeconds = 3600;
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  try {
    db.open();
    if (!qgetenv("LEDRANO_BENCH_REBUILD").isEmpty() || !filled(db)) build(db);
    // A schema built by an earlier checkout takes the steps added since.
    else SchemaLoader::updateSchema(db, QLatin1String(kSchema), SourceTree::root());
    db.exec(QStringLiteral("USE %1").arg(QLatin1String(kSchema)));
    db.exec(QString::fromLatin1(kStepByStep));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  // The list's column beside one stored function call per row and the former
  // day-by-day function, page 1 of the number order, alternated.
  const QList<ListCatalog::Statement> protesto = ListCatalog::PageStatements(ProtestoListas::Registro(), 100, kRows);
  const ListCatalog::Statement now = protesto.first();
  // LEDRANO_BENCH_SHOW=text: print the statements of the pages whose name holds it, for a look by hand.
  if (const QString show = env("LEDRANO_BENCH_SHOW"); !show.isEmpty()) {
    for (const ListCatalog::RegisterList& list : {ProtestoListas::Registro(), DistribuicaoListas::Registro()})
      for (const ListCatalog::Statement& s : ListCatalog::PageStatements(list, 100, kRows))
        if (s.list.contains(show)) std::printf("-- %s\n%s;\n", qPrintable(s.list), qPrintable(QString(s.sql).replace(u'\r', u'\n')));
    return 0;
  }
  const qsizetype from = now.sql.indexOf(QStringLiteral("IF(ap_notdata IS NULL"));
  const qsizetype to = now.sql.indexOf(QStringLiteral(" as \"ap_datalimite\""));
  if (from < 0 || to < from || !now.sql.mid(from, to - from).contains(QStringLiteral("sistema_funcoes_IncDiaUtil("))) {
    std::fprintf(stderr, "the register's statement no longer computes the column\n");
    return 1;
  }
  const QString column = now.sql.mid(from, to - from);
  ListCatalog::Statement function = now;
  function.sql.replace(from, to - from, QStringLiteral("sistema_funcoes_IncDiaUtil(ap_notdata, 3)"));
  ListCatalog::Statement before = now;
  before.sql.replace(from, to - from, QStringLiteral("bench_IncDiaUtil_passo(ap_notdata, 3)"));
  // The column as the business-day numbers gave it: three key reads per row.
  ListCatalog::Statement numbered = now;
  numbered.sql.replace(from, to - from,
                       QStringLiteral("IF(ap_notdata IS NULL, NULL, COALESCE((SELECT b.data FROM sistema_calendario_dias a"
                                      " JOIN sistema_calendario_anos y ON y.ano = a.ano"
                                      " JOIN sistema_calendario_dias b ON b.util = 1"
                                      " AND b.ano = IF(a.ordem + 3 <= y.uteis, a.ano, a.ano + 1)"
                                      " AND b.ordem = IF(a.ordem + 3 <= y.uteis, a.ordem + 3, a.ordem + 3 - y.uteis)"
                                      " WHERE a.data = tb_protesto.ap_notdata), sistema_funcoes_IncDiaUtil(ap_notdata, 3)))"));
  // The page without the column at all: what the column costs.
  ListCatalog::Statement without = now;
  without.sql.replace(from, to - from, QStringLiteral("ap_notdata"));
  std::vector<double> a, f, t, b, w;
  for (int i = 0; i < 3 * kRuns; ++i) {
    if (i < kRuns) a.push_back(ListCatalog::PageMilliseconds(db, before, 1));
    if (i < kRuns) f.push_back(ListCatalog::PageMilliseconds(db, function, 1));
    t.push_back(ListCatalog::PageMilliseconds(db, numbered, 1));
    b.push_back(ListCatalog::PageMilliseconds(db, now, 1));
    w.push_back(ListCatalog::PageMilliseconds(db, without, 1));
  }
  for (auto* v : {&a, &f, &t, &b, &w}) std::sort(v->begin(), v->end());
  std::printf("tb_protesto page 1 with \"Data Limite\": day by day %.2f ms, function per row %.2f ms,"
              " three key reads per row %.2f ms, list's column %.2f ms, without the column %.2f ms\n",
              a[a.size() / 2], f[f.size() / 2], t[t.size() / 2], b[b.size() / 2], w[w.size() / 2]);
  // The page's own columns beside every column of the title (as the list
  // read before), alternated, on page 1 and the last page of three orders;
  // both read the same rows in the same order.
  const qsizetype listFrom = now.sql.indexOf(QStringLiteral("SELECT ")) + 7;
  const auto wide = [&](ListCatalog::Statement s) {
    s.sql.replace(listFrom, from - listFrom, QStringLiteral("*, "));
    return s;
  };
  for (const ListCatalog::Statement& s : protesto) {
    if (!s.list.endsWith(QLatin1String(", page 1")) && !s.list.endsWith(QLatin1String(", last page"))) continue;
    if (!s.list.contains(QLatin1String(" numero,")) && !s.list.contains(QLatin1String(" data,")) &&
        !s.list.contains(QLatin1String(" dev_nome,")))
      continue;
    const ListCatalog::Statement all = wide(s);
    const DbResult x = db.query(s.sql), y = db.query(all.sql);
    bool same = x.rowCount() == y.rowCount();
    for (int r = 0; same && r < x.rowCount(); ++r)
      same = x.text(r, x.columnIndex(u"id")) == y.text(r, y.columnIndex(u"id"));
    std::vector<double> n, w;
    for (int i = 0; i < kRuns; ++i) {
      w.push_back(ListCatalog::PageMilliseconds(db, all, 1));
      n.push_back(ListCatalog::PageMilliseconds(db, s, 1));
    }
    std::sort(n.begin(), n.end());
    std::sort(w.begin(), w.end());
    std::printf("%-40s every column (%d) %.2f ms, the page's columns (%d) %.2f ms%s\n", qPrintable(s.list),
                y.columnCount(), w[w.size() / 2], x.columnCount(), n[n.size() / 2], same ? "" : "  ROWS DIFFER");
    if (!same) return 1;
  }
  // All give the same dates.
  const qsizetype nFrom = numbered.sql.indexOf(QStringLiteral("IF(ap_notdata IS NULL"));
  const QString numberedColumn = numbered.sql.mid(nFrom, numbered.sql.indexOf(QStringLiteral(" as \"ap_datalimite\"")) - nFrom);
  const DbResult diff = db.query(
      QStringLiteral("SELECT COUNT(*) FROM (SELECT numero FROM tb_protesto ORDER BY numero DESC LIMIT 20000) x"
                     " JOIN tb_protesto USING (numero)"
                     " WHERE NOT (%1 <=> bench_IncDiaUtil_passo(tb_protesto.ap_notdata, 3))"
                     " OR NOT (%2 <=> bench_IncDiaUtil_passo(tb_protesto.ap_notdata, 3))"
                     " OR NOT (sistema_funcoes_IncDiaUtil(tb_protesto.ap_notdata, 3) <=> bench_IncDiaUtil_passo(tb_protesto.ap_notdata, 3))")
          .arg(column, numberedColumn));
  std::printf("dates that differ from day by day over 20,000 rows: %s\n", qPrintable(diff.text(0, 0)));

  std::printf("goal: every page <= %.0f ms with its rows read, no full scan or filesort\n", kGoalMs);
  std::printf("%-60s %9s  %s\n", "page", "median ms", "plan");
  int failures = diff.text(0, 0) == QLatin1String("0") ? 0 : 1;
  double worst = 0;
  for (const ListCatalog::RegisterList& list : {ProtestoListas::Registro(), DistribuicaoListas::Registro()}) {
    for (const ListCatalog::Statement& s : ListCatalog::PageStatements(list, 100, kRows)) {
      const double ms = ListCatalog::PageMilliseconds(db, s, kRuns);
      const QString problems = ListCatalog::PlanProblems(db, s);
      const bool ok = problems.isEmpty() && ms <= kGoalMs;
      failures += ok ? 0 : 1;
      worst = std::max(worst, ms);
      std::printf("%-60s %9.2f  %s%s\n", qPrintable(s.list), ms, problems.isEmpty() ? "index" : qPrintable(problems),
                  ms <= kGoalMs ? "" : "  (over goal)");
      std::fflush(stdout);
    }
  }
  std::printf("slowest page %.2f ms; %s\n", worst, failures ? "some pages miss the goal" : "every page meets the goal");
  return failures ? 1 : 0;
}
