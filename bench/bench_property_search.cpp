// The property search of a receipt book on 300,000 property records over
// 30,000 streets of two dated names each: one equality search per field, a
// "contém" on the street name and "Derivações" (every record of a street that
// has, or had, the name). Beside the street-name search, the same statement
// kept off the name index, so the gain of the index shows. Every statement runs through the program's
// database layer with its rows read; medians are printed with EXPLAIN.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   export LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_property_search
//   scripts/db stop var/bench
// The records are built once in the schema `ledrano_bench_imoveis` and reused;
// LEDRANO_BENCH_REBUILD=1 builds them again.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchClient.h"
#include "core/db/DbConnection.h"
#include "real_estate/real/RealEntrada.h"
#include "tests/common/SourceTree.h"

namespace {
// Both sizes go into the SQL below as row counts. 300,000 records over 30,000 streets gives ten
// records for each street name id that the records point to.
constexpr int kStreets = 30000;
constexpr int kRecords = 300000;
const char kSchema[] = "ledrano_bench_imoveis";

// An empty variable counts as unset, so it yields the default too. Without a default the result is
// a null string, which is how an empty password reaches the connection.
QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

// The path is taken from the root of the source tree, and the whole file goes to the server in one
// exec. A file that can't be opened throws, so the build doesn't go on to fill tables that were
// not created.
void runFile(DbConnection& db, const char* file) {
  QFile f(SourceTree::path(file));
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("cannot read ") + QString::fromLatin1(file));
  db.exec(QString::fromUtf8(f.readAll()));
}

void build(DbConnection& db) {
  // The statements after this call name their tables without a schema, so they act on the schema
  // that is current on the connection once it returns.
  if (BenchClient::reusable(db, kSchema, QStringLiteral("SELECT COUNT(*) FROM db_ri_04_real"), kRecords)) return;
  std::printf("building %d records...\n", kRecords);
  // The recursive counters below add one row per step, so 300,000 records take almost as many
  // iterations. A lower limit would end the count early and leave the table short.
  db.exec(QStringLiteral("SET max_recursive_iterations = 1000000"));
  std::fflush(stdout);
  // Records hold the id of a street name and names hold the id of a street, so the tables go in
  // that order, the dependent one first.
  db.exec(QStringLiteral("DROP TABLE IF EXISTS db_ri_04_real, db_ri_99_logradouros_items, db_ri_99_logradouros, "
                         "db_ri_numeracao"));
  // This has no IF NOT EXISTS: a rebuild relies on the drop above having removed the table.
  db.exec(QStringLiteral("CREATE TABLE db_ri_numeracao (serie VARCHAR(20) NOT NULL, ultimo INT NOT NULL DEFAULT 0, "
                         "PRIMARY KEY (serie)) ENGINE=InnoDB"));
  runFile(db, "/real_estate/schema/160_ri_logradouros.sql");
  runFile(db, "/real_estate/schema/161_ri_real.sql");
  // Street ids are set to 1 to 30,000 explicitly because the names are made from them: street 777
  // becomes RUA ANTIGA 777 and RUA NOVA 777. The district is id % 200, so BAIRRO 77 covers 150
  // streets.
  db.exec(QStringLiteral(
              "INSERT INTO db_ri_99_logradouros (id, numero, cep) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
              "SELECT i + 1 FROM n WHERE i < %1) SELECT i, i, '60000000' FROM n")
              .arg(kStreets));
  // Each street had an old name and has a new one.
  db.exec(QStringLiteral("INSERT INTO db_ri_99_logradouros_items (indice, data, nome, bairro) "
                         "SELECT id, '1950-01-01', CONCAT('RUA ANTIGA ', id), CONCAT('BAIRRO ', id % 200) "
                         "FROM db_ri_99_logradouros"));
  db.exec(QStringLiteral("INSERT INTO db_ri_99_logradouros_items (indice, data, nome, bairro) "
                         "SELECT id, '1990-01-01', CONCAT('RUA NOVA ', id), CONCAT('BAIRRO ', id % 200) "
                         "FROM db_ri_99_logradouros"));
  // The name id is 1 + (i % 30000) * 2 + (i % 2): record 1 gets 4, record 2 gets 5, record 3 gets
  // 8 and record 30,000 gets 1, so the ids stay within 1 to 60,000. The blank in "i % 2" matters,
  // since arg() would take "%2" as a placeholder.
  db.exec(QStringLiteral(
              "INSERT INTO db_ri_04_real (numero, matricula_zona, matricula_numero, situacao, "
              "logradouro_db_ri_99_logradouro_item_id, logradouro_numero, cad_municipal, cad_cartografia, cad_ccir, "
              "cad_nirf, loteamento_nome, comp_descricao, area_terreno_m2) "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "SELECT i, '1', i, 'ATIVO', 1 + (i % %2) * 2 + (i % 2), CONCAT(i % 900, 'A'), CONCAT('M', i), "
              "CONCAT('C', i), CONCAT('R', i), CONCAT('N', i), CONCAT('JARDIM ', i % 400), CONCAT('ED. ', i % 5000), "
              "i / 100 FROM n")
              .arg(kRecords)
              .arg(kStreets));
  // Refreshes the index statistics after the bulk inserts, so the plans chosen and printed later
  // rest on the filled tables.
  db.exec(QStringLiteral("ANALYZE TABLE db_ri_04_real, db_ri_99_logradouros_items, db_ri_99_logradouros"));
}

// The time covers the query and the reading of every cell as text, not the server's work alone.
// Each call overwrites *rows.
double runMs(DbConnection& db, const QString& sql, int* rows) {
  QElapsedTimer t;
  t.start();
  const DbResult r = db.query(sql);
  // Being volatile, the sum must really be stored, so the cell reads can't be optimised away.
  static volatile qint64 sink = 0;
  for (int i = 0; i < r.rowCount(); ++i)
    for (int c = 0; c < r.columnCount(); ++c) sink = sink + r.text(i, c).size();
  *rows = r.rowCount();
  return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's vector keeps its order. It needs at least one value; an even
// count gives the upper of the two middle ones, the third of four.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Prints the plan and returns true when a stored table is read with access type ALL; other access
// types don't count.
bool explain(DbConnection& db, const QString& label, const QString& sql) {
  const DbResult ex = db.query(QStringLiteral("EXPLAIN ") + sql);
  bool fullScan = false;
  std::printf("EXPLAIN %s:\n", qPrintable(label));
  for (int i = 0; i < ex.rowCount(); ++i) {
    const QString table = ex.text(i, ex.columnIndex(u"table"));
    const QString type = ex.text(i, ex.columnIndex(u"type"));
    std::printf("  %-6s %-8s key=%-45s rows=%s\n", qPrintable(table), qPrintable(type),
                qPrintable(ex.text(i, ex.columnIndex(u"key"))), qPrintable(ex.text(i, ex.columnIndex(u"rows"))));
    // Names such as <derived2> stand for intermediate results of the query itself, and reading
    // those whole is no table scan.
    if (type == QLatin1String("ALL") && !table.startsWith(u'<')) fullScan = true;
  }
  return fullScan;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The port has no default, so a run without it stops here before connecting.
  if (qgetenv("LEDRANO_TEST_DB_PORT").isEmpty()) {
    std::fprintf(stderr, "set LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD (see the top of bench_property_search.cpp)\n");
    return 2;
  }
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT");
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  p.connectTimeoutSeconds = 30;
  p.readTimeoutSeconds = 600;
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  const int runs = env("LEDRANO_BENCH_RUNS", QStringLiteral("15")).toInt();
  try {
    db.open();
    // Applies to this session, and comes before the build so that the inserts and the searches run
    // under the same mode.
    db.exec(QStringLiteral("set sql_mode=\"\""));
    build(db);
    struct Case {
      const char* campo;
      const char* operador;
      const char* valor;
      bool derivacoes;
    };
    // Expected sizes follow from the build: M4242 belongs to one record, JARDIM 12 to 750 (300,000
    // / 400) and ED. 12 to 60 (300,000 / 5,000). "NOVA 2999" is contained in 11 street names, 2999
    // and 29990 to 29999.
    const Case cases[] = {{"Indicador", "igual", "123456", false},      {"Matrícula", "igual", "123456", false},
                          {"Denominação", "igual", "RUA NOVA 777", false}, {"Denominação", "igual", "RUA ANTIGA 777", true},
                          {"Bairro", "igual", "BAIRRO 77", false},        {"Cad. Municipal", "igual", "M4242", false},
                          {"Cartografia", "igual", "C4242", false},       {"CCIR", "igual", "R4242", false},
                          {"NIRF", "igual", "N4242", false},              {"Loteamento", "igual", "JARDIM 12", false},
                          {"Complemento", "igual", "ED. 12", false},      {"Denominação", "contém", "NOVA 2999", false}};
    // Gathers the verdict of the equality searches. In the loop explain() stands left of the ||,
    // so its plan is still printed after an earlier search has set the flag.
    bool fullScan = false;
    std::printf("%-16s %-8s %-18s %5s %8s %12s\n", "field", "operator", "value", "deriv", "rows", "search ms");
    for (const Case& c : cases) {
      const QString campo = QString::fromUtf8(c.campo);
      // Each case must be one Condicao accepts, as its result is dereferenced at once. The
      // statement is built outside the timed runs.
      const QString sql = RealEntrada::BuscaSql(*RealEntrada::Condicao(
          db, campo, QString::fromUtf8(c.operador), QString::fromUtf8(c.valor), c.derivacoes));
      std::vector<double> ms;
      int rows = 0;
      for (int i = 0; i < runs; ++i) ms.push_back(runMs(db, sql, &rows));
      std::printf("%-16s %-8s %-18s %5s %8d %12.2f\n", c.campo, c.operador, c.valor, c.derivacoes ? "yes" : "no", rows,
                  median(ms));
      // "contém" compares anywhere in the text and reads the names whole.
      if (QString::fromUtf8(c.operador) == QLatin1String("igual"))
        fullScan = explain(db, campo + (c.derivacoes ? QStringLiteral(" + Derivações") : QString()), sql) || fullScan;
    }
    // The street-name search side by side with the same statement kept off the name index.
    const QString mine = RealEntrada::BuscaSql(*RealEntrada::Condicao(db, QStringLiteral("Denominação"),
                                                                      QStringLiteral("igual"),
                                                                      QStringLiteral("RUA NOVA 777"), false));
    QString scan = mine;
    // The replacement matches the join's exact text, alias included. If BuscaSql words it
    // differently nothing is replaced, and both sides time the same statement with a ratio near 1.
    scan.replace(QStringLiteral("left join db_ri_99_logradouros_items c on"),
                 QStringLiteral("left join db_ri_99_logradouros_items c ignore index (ix_db_ri_99_logradouros_items_nome) on"));
    std::vector<double> a, b;
    int ra = 0, rb = 0;
    for (int i = 0; i < runs; ++i) a.push_back(runMs(db, mine, &ra));
    // Three runs are enough for a middle value and keep the slower statement from dominating the
    // benchmark's duration.
    for (int i = 0; i < 3; ++i) b.push_back(runMs(db, scan, &rb));
    // An index hint may change the speed but not the rows. A difference is only printed; the exit
    // code depends on the full-scan flag.
    if (ra != rb) std::printf("row counts differ: %d and %d\n", ra, rb);
    std::printf("\nDenominação igual: program %.2f ms, without the name index %.2f ms, ratio %.1f (%d rows)\n",
                median(a), median(b), median(b) / median(a), ra);
    std::printf("%s\n", fullScan ? "FULL SCAN of a table" : "every equality search read through an index");
    return fullScan ? 1 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
