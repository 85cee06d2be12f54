// The import of a CNIB order file of 100,000 new orders (one person with one
// property each) next to LOAD DATA INFILE of the same letters and asset lines,
// both into empty tables of one schema, each run on a connection already open.
// Prints the medians and the ratio.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_cnib_import
//   scripts/db stop var/bench
// The schema `ledrano_bench_cnib` is created afresh on every run.
#include "tests/common/SourceTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/db/DbConnection.h"
#include "real_estate/oficios/CnibImport.h"

namespace {
// Also the row count each table must hold after every run, since each order brings one letter and
// one asset line.
constexpr int kOrders = 100000;
constexpr int kRounds = 3;
const char kSchema[] = "ledrano_bench_cnib";

// A variable that is set but empty counts as unset and gives the default.
QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

// Sorts its own copy, so the caller's rounds keep their order. With three rounds it picks index 1,
// the middle one; an even count would give the upper of the two middle values.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Pads to seven digits, so order 42 becomes 20240510.1000.0000042 and every order up to kOrders
// has a number of its own and of equal length.
QString prot(int i) { return QStringLiteral("20240510.1000.%1").arg(i, 7, 10, QLatin1Char('0')); }

// One loop feeds all three files, so order i carries the same protocol, process, person and
// property on both sides of the comparison. The files are flushed and closed when the QFile
// objects go out of scope, before the server is asked to read them.
void writeFiles(const QString& xml, const QString& letters, const QString& lines) {
  QFile x(xml), l(letters), b(lines);
  x.open(QIODevice::WriteOnly);
  l.open(QIODevice::WriteOnly);
  b.open(QIODevice::WriteOnly);
  x.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ARQUIVO>\n");
  for (int i = 1; i <= kOrders; ++i) {
    const QString p = prot(i);
    // Here %1 is the protocol and %2 the counter; in the two tab-separated rows below it is the
    // other way round.
    x.write(QStringLiteral("<ORDEM><PROTOCOLOINDISPONIBILIDADE>%1</PROTOCOLOINDISPONIBILIDADE><NUMERODOPROCESSO>PROC-%1"
                           "</NUMERODOPROCESSO><DATAPEDIDO>10/05/2024 14:30:00</DATAPEDIDO><NOMEINSTITUICAO>TRIBUNAL"
                           "</NOMEINSTITUICAO><FORUMVARA>1A VARA</FORUMVARA><TELEFONE>86 3222-0000</TELEFONE><EMAIL>"
                           "vara@tj.jus.br</EMAIL><USUARIO>JUIZ</USUARIO><INDISPONIBILIDADE><INDIVIDUO><NOME>PESSOA %2"
                           "</NOME><CPFCNPJ>000.000.001-91</CPFCNPJ><IMOVEIS><MATRICULA>M%2</MATRICULA></IMOVEIS>"
                           "</INDIVIDUO></INDISPONIBILIDADE></ORDEM>\n")
                .arg(p)
                .arg(i)
                .toUtf8());
    // The twelve fields follow the column list of the first LOAD DATA in main, so a change to one
    // needs the same change in the other. The date is already in SQL form here, while the XML
    // carries it as 10/05/2024 with a time.
    l.write(QStringLiteral("%1\tK%1\tINDISPONIBILIDADE\tCNIB\t%2\tPROC-%2\t2024-05-10\tTRIBUNAL\t1A VARA\t86 3222-0000\t"
                           "vara@tj.jus.br\tJUIZ\n")
                .arg(i)
                .arg(p)
                .toUtf8());
    // Nine fields for the second LOAD DATA; the two empty ones land in cidade_descricao and
    // zona_nome.
    b.write(QStringLiteral("%1\t%2\tPROC-%2\tIMÓVEL\tPESSOA %1\t000.000.001-91\t\t\tM%1\n").arg(i).arg(p).toUtf8());
  }
  x.write("</ARQUIVO>\n");
}

void emptyTables(DbConnection& db) {
  db.exec(QStringLiteral("TRUNCATE SISTEMA_OFICIOS_BENS; TRUNCATE SISTEMA_OFICIOS"));
}

// The table name goes into the SQL unquoted, so pass only fixed names.
int count(DbConnection& db, const char* table) {
  return db.query(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).text(0, 0).toInt();
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  DbConnection db(QStringLiteral("bench"));
  db.setParams(p);
  db.open();
  db.exec(QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET latin1; USE %1")
              .arg(QLatin1String(kSchema)));
  for (const char* file : {"/core/schema/020_unidades_gravadas.sql", "/real_estate/schema/150_oficios.sql"}) {
    QFile f(SourceTree::path(file));
    if (!f.open(QIODevice::ReadOnly)) qFatal("schema file %s not found", file);
    db.exec(QString::fromUtf8(f.readAll()));
  }
  // The schema did not exist at the first connect. Naming it in the parameters and opening again
  // makes it the session's default database from the start, without relying on the earlier USE.
  p.database = QString::fromLatin1(kSchema);
  db.close();
  db.setParams(p);
  db.open();

  // The server reads LOAD DATA INFILE files itself: put them where it may.
  QString dir = db.query(QStringLiteral("SELECT IFNULL(@@secure_file_priv, '')")).text(0, 0);
  QTemporaryDir tmp;
  // When secure_file_priv names a directory, the server loads files only from there; when it is
  // empty, the temporary directory serves.
  if (dir.isEmpty()) dir = tmp.path();
  const QString xml = tmp.filePath(QStringLiteral("ordens.xml"));
  const QString letters = QDir(dir).filePath(QStringLiteral("ledrano_bench_oficios.tsv"));
  const QString lines = QDir(dir).filePath(QStringLiteral("ledrano_bench_bens.tsv"));
  // Written once, outside the timed part, and reused by every round.
  writeFiles(xml, letters, lines);

  std::vector<double> imp, load;
  for (int round = 0; round < kRounds; ++round) {
    emptyTables(db);
    QElapsedTimer t;
    t.start();
    const CnibImport::Result r = CnibImport::run(db, xml);
    // The clock is read before the row counts, so checking costs neither side any time.
    // Nanoseconds over 1e6 give milliseconds.
    imp.push_back(double(t.nsecsElapsed()) / 1e6);
    if (!r.ok || count(db, "SISTEMA_OFICIOS") != kOrders || count(db, "SISTEMA_OFICIOS_BENS") != kOrders)
      qFatal("import failed: %s", qPrintable(r.msg));

    emptyTables(db);
    t.restart();
    // Both loads and their COMMIT lie inside the timed span. No FIELDS or LINES clause is given
    // because the files use the server's defaults, tab and newline. The two-argument arg fills
    // both markers in one pass, so a percent sign in the first path cannot be taken for a marker.
    db.exec(QStringLiteral("START TRANSACTION;"
                           "LOAD DATA INFILE %1 INTO TABLE SISTEMA_OFICIOS CHARACTER SET utf8mb4 (id, chave, tipo, origem, "
                           "numero, processo, data, instituicao, reparticao, telefone, email, funcionario);"
                           "LOAD DATA INFILE %2 INTO TABLE SISTEMA_OFICIOS_BENS CHARACTER SET utf8mb4 (indice, numero, "
                           "processo, tipo, pessoa_nome, pessoa_cpfcnpj, cidade_descricao, zona_nome, matricula_cnpj);"
                           "COMMIT")
                .arg(db.quote(letters), db.quote(lines)));
    load.push_back(double(t.nsecsElapsed()) / 1e6);
    if (count(db, "SISTEMA_OFICIOS") != kOrders || count(db, "SISTEMA_OFICIOS_BENS") != kOrders) qFatal("LOAD DATA failed");
  }
  // These two may lie outside the temporary directory, which removes only its own contents.
  QFile::remove(letters);
  QFile::remove(lines);
  const double a = median(imp), b = median(load);
  // A ratio above 1 means the import is slower: 3000 ms against 1500 ms prints 2.00.
  std::printf("%d orders: import %.0f ms, LOAD DATA INFILE %.0f ms, ratio %.2f (medians of %d)\n", kOrders, a, b, a / b,
              kRounds);
  db.exec(QStringLiteral("DROP DATABASE %1").arg(QLatin1String(kSchema)));
  return 0;
}
