// The client search on a register of 1,000,000 clients: name prefixes of 8,
// 400, 1,600 and 20,000 clients, an exact document and a "%" inside the name. Beside each, the same search written as one OR over the
// left join (which no index can serve), so the gain of the two-index form
// shows. Every statement runs through the program's database layer with its
// rows read; medians of several runs are printed with EXPLAIN of the search.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   export LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_client_search
//   scripts/db stop var/bench
// The register is built once in the schema `ledrano_bench_clientes` (a few
// minutes) and reused by later runs; LEDRANO_BENCH_REBUILD=1 builds it again.
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "clients/register/uSistClienteBusca.h"
#include "core/db/DbConnection.h"

namespace {
constexpr int kClients = 1000000;
const char kSchema[] = "ledrano_bench_clientes";

QString env(const char* name, const QString& def = QString())
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

// The client tables as the program installs them.
void createTables(DbConnection& db)
{
    QFile f(SourceTree::path("/clients/schema/001_clientes.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("cannot read the client schema"));
    db.exec(QString::fromUtf8(f.readAll()));
    QDir dir(SourceTree::path("/clients/schema"));
    for (const QString& name : dir.entryList({QStringLiteral("0*.sql")}, QDir::Files, QDir::Name)) {
        if (name == QLatin1String("001_clientes.sql"))
            continue;
        QFile more(dir.filePath(name));
        if (more.open(QIODevice::ReadOnly))
            db.exec(QString::fromUtf8(more.readAll()));
    }
}

void build(DbConnection& db)
{
    const bool rebuild = !qgetenv("LEDRANO_BENCH_REBUILD").isEmpty();
    db.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(QLatin1String(kSchema)));
    db.exec(QStringLiteral("USE %1").arg(QLatin1String(kSchema)));
    if (!rebuild) {
        try {
            // A build cut short leaves clients without their versions.
            if (db.query(QStringLiteral("SELECT COUNT(*) FROM db_sist_cliente")).text(0, 0).toInt() == kClients &&
                db.query(QStringLiteral("SELECT COUNT(*) FROM db_sist_cliente_historico")).text(0, 0).toInt() ==
                    kClients + kClients / 10)
                return;
        } catch (const EDatabaseError&) {
        }
    }
    std::printf("building %d clients...\n", kClients);
    std::fflush(stdout);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS db_sist_cliente_historico, db_sist_cliente, tb_digits"));
    createTables(db);
    // 50 first names x 50 x 50 surnames, each name held by 8 clients; one
    // client in ten has a second version.
    const QString first = QStringLiteral(
        "'ANA','ANTONIO','BEATRIZ','BRUNO','CARLOS','CLARA','DANIEL','DEBORA','EDUARDO','ELAINE','FABIO','FERNANDA',"
        "'GABRIEL','GISELE','HUGO','HELENA','IGOR','ISABEL','JOAO','JULIANA','KAIO','KARINA','LUCAS','LARISSA',"
        "'MARCOS','MARIA','NELSON','NATALIA','OTAVIO','OLGA','PAULO','PATRICIA','RAFAEL','RENATA','SERGIO','SANDRA',"
        "'TIAGO','TEREZA','ULISSES','URSULA','VITOR','VANESSA','WAGNER','WANDA','XAVIER','YARA','ZECA','ZULMIRA',"
        "'ALICE','ARTUR'");
    const QString last = QStringLiteral(
        "'SILVA','SOUZA','OLIVEIRA','SANTOS','LIMA','PEREIRA','FERREIRA','COSTA','RODRIGUES','ALMEIDA','NASCIMENTO',"
        "'ARAUJO','MELO','BARBOSA','RIBEIRO','MARTINS','CARVALHO','GOMES','ROCHA','DIAS','MOREIRA','CAVALCANTE',"
        "'MONTEIRO','MENDES','FREITAS','CARDOSO','TEIXEIRA','CORREIA','PINTO','VIEIRA','ANDRADE','NUNES','MOURA',"
        "'BEZERRA','FARIAS','BRAGA','CAMPOS','CASTRO','DUARTE','FONSECA','LOPES','MACHADO','NOGUEIRA','PIRES',"
        "'QUEIROZ','RAMOS','SALES','TAVARES','VASCONCELOS','XIMENES'");
    db.exec(QStringLiteral(
                "CREATE TABLE tb_digits (n INT NOT NULL PRIMARY KEY);"
                "INSERT INTO tb_digits VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9);"
                "INSERT INTO db_sist_cliente (id, chave, cpfCnpj) "
                "SELECT v + 1, CONCAT('{', LPAD(v, 36, '0'), '}'), CONCAT('DOC-', LPAD(v, 11, '0')) FROM "
                "(SELECT a.n + 10*b.n + 100*c.n + 1000*d.n + 10000*e.n + 100000*f.n AS v "
                "FROM tb_digits a, tb_digits b, tb_digits c, tb_digits d, tb_digits e, tb_digits f) s;"
                "INSERT INTO db_sist_cliente_historico (db_sist_cliente_id, data, nomeCompleto, genero) "
                "SELECT id, NOW(), CONCAT(ELT(1 + id % 50, %1), ' ', ELT(1 + (id DIV 50) % 50, %2), ' ', "
                "ELT(1 + (id DIV 2500) % 50, %2)), 'MASCULINO' FROM db_sist_cliente;"
                "INSERT INTO db_sist_cliente_historico (db_sist_cliente_id, data, nomeCompleto, genero) "
                "SELECT db_sist_cliente_id, NOW(), nomeCompleto, genero FROM db_sist_cliente_historico "
                "WHERE db_sist_cliente_id % 10 = 0;"
                "DROP TABLE tb_digits; ANALYZE TABLE db_sist_cliente, db_sist_cliente_historico;")
                .arg(first, last));
}

// The search as one condition over the left join.
QString plainSql(DbConnection& db, const QString& T)
{
    return QStringLiteral(
               "SELECT max(b.id) as id, a.cpfcnpj, b.nomeCompleto FROM db_sist_cliente a LEFT JOIN "
               "db_sist_cliente_historico b ON b.db_sist_cliente_id = a.id WHERE a.cpfcnpj = %1 OR "
               "b.nomeCompleto like %2 GROUP BY a.id ORDER BY b.nomeCompleto;")
        .arg(db.quote(T), db.quote(SistClienteBusca::Padrao(T)));
}

double runMs(DbConnection& db, const QString& sql, int* rows)
{
    QElapsedTimer t;
    t.start();
    const DbResult r = db.query(sql);
    // The rows are read as the list reads them.
    static volatile qint64 sink = 0;
    for (int i = 0; i < r.rowCount(); ++i)
        sink = sink + r.text(i, 0).toInt() + r.text(i, 1).size() + r.text(i, 2).size();
    *rows = r.rowCount();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qgetenv("LEDRANO_TEST_DB_PORT").isEmpty()) {
        std::fprintf(stderr, "set LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD (see the top of bench_client_search.cpp)\n");
        return 2;
    }
    DbParams p;
    p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
    p.port = env("LEDRANO_TEST_DB_PORT");
    p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
    p.password = env("LEDRANO_TEST_DB_PASSWORD");
    p.connectTimeoutSeconds = 30;
    DbConnection db(QStringLiteral("bench"));
    db.setParams(p);
    const int runs = env("LEDRANO_BENCH_RUNS", QStringLiteral("15")).toInt();
    try {
        db.open();
        db.exec(QStringLiteral("set sql_mode=\"\""));
        build(db);
        const QString cases[] = {QStringLiteral("MARIA SOUZA LIMA"), QStringLiteral("MARIA SOUZA"),
                                 QStringLiteral("MARIA S"), QStringLiteral("MARIA"), QStringLiteral("DOC-00000123456"),
                                 QStringLiteral("MAR%SOUZA LIMA")};
        std::printf("EXPLAIN of the search for \"MARIA SOUZA\":\n");
        const DbResult ex = db.query(QStringLiteral("EXPLAIN ") +
                                     SistClienteBusca::Sql(QStringLiteral("MARIA SOUZA"),
                                                           [&db](const QString& t) { return db.quote(t); }));
        bool fullScan = false;
        for (int i = 0; i < ex.rowCount(); ++i) {
            const QString table = ex.text(i, ex.columnIndex(u"table"));
            const QString type = ex.text(i, ex.columnIndex(u"type"));
            std::printf("  %-10s %-12s %-8s key=%-40s rows=%s\n", qPrintable(table),
                        qPrintable(ex.text(i, ex.columnIndex(u"select_type"))), qPrintable(type),
                        qPrintable(ex.text(i, ex.columnIndex(u"key"))), qPrintable(ex.text(i, ex.columnIndex(u"rows"))));
            if (type == QLatin1String("ALL") && !table.startsWith(u'<'))
                fullScan = true;
        }
        std::printf("%s\n\n", fullScan ? "FULL SCAN of a table" : "every table read through an index");
        std::printf("%-20s %8s %12s %12s %8s\n", "search", "rows", "search ms", "one-OR ms", "ratio");
        for (const QString& T : cases) {
            std::vector<double> mine, plain;
            int rows = 0, rowsPlain = 0;
            const QString sql = SistClienteBusca::Sql(T, [&db](const QString& t) { return db.quote(t); });
            const QString old = plainSql(db, T);
            for (int i = 0; i < runs; ++i)
                mine.push_back(runMs(db, sql, &rows));
            // The full scan takes seconds: three runs say enough.
            for (int i = 0; i < 3; ++i)
                plain.push_back(runMs(db, old, &rowsPlain));
            if (rows != rowsPlain)
                std::printf("  row counts differ: %d and %d\n", rows, rowsPlain);
            std::printf("%-20s %8d %12.2f %12.2f %8.1f\n", qPrintable(T), rows, median(mine), median(plain),
                        median(plain) / median(mine));
        }
        return fullScan ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
