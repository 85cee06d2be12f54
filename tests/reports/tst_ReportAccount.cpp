// The report account from a plain client: it reads the office's tables but
// not the users' password hashes nor the protected credentials, logs in from
// the program account's hosts only and has the server's time limit on every
// statement.
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestDatabase.h"
#include "core/data/ProtectedSettings.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/IniFile.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// Proves the rights of the report account by logging in with it and running statements against a
// real server. An administrator connection builds a new schema, seeds it and creates the account,
// whose credentials are then read back from a temporary ini file. Each test opens its own
// connection as that account and compares the server's error code, or the rows it returns, with
// what is expected. The fixture must finish ReportAccount::ensure before any of them runs, since
// the login does not work without it.
class TestReportAccount : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> admin_;
  QTemporaryDir dir_;
  std::unique_ptr<IniFile> ini_;

  // Opens a new connection with the administrator's parameters, replacing just the user and
  // password. The credentials are read from the ini file on each call, so a login also proves that
  // the file and the server agree. The caller owns the connection.
  std::unique_ptr<DbConnection> reportDesk() {
    const ReportAccount::Credentials c = ReportAccount::fromIni(*ini_);
    DbParams p = params_;
    p.userName = c.user;
    p.password = c.password;
    auto db = std::make_unique<DbConnection>(QStringLiteral("relatorios"));
    db->setParams(p);
    db->open();
    return db;
  }
  // Turns a statement into the server's error code, with 0 meaning that it ran. Exceptions other
  // than EDatabaseError pass through and fail the test.
  static unsigned refusal(DbConnection& db, const QString& sql) {
    try {
      db.query(sql);
    } catch (const EDatabaseError& e) {
      return e.code();
    }
    return 0;
  }
  // The server keeps one account per user and host, so the same name may return several rows. A
  // set makes the comparison independent of their order.
  QSet<QString> hosts() {
    const DbResult r = admin_->query(QStringLiteral("select host from mysql.user where user = %1")
                                         .arg(admin_->quote(ReportAccount::userNameFor(params_.database))));
    QSet<QString> out;
    for (int i = 0; i < r.rowCount(); ++i) out.insert(r.text(i, 0));
    return out;
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    admin_ = std::make_unique<DbConnection>(QStringLiteral("admin"));
    admin_->setParams(params_);
    // The table needs a row with a hash, so that a refusal in the tests comes from missing rights
    // over real content.
    admin_->exec(QStringLiteral("insert into sistema_usuarios (nick, nome, senha, nivel)"
                                " values ('ANA', 'Ana', 'hash-da-senha', 'NIVEL2')"));
    admin_->exec(QStringLiteral("replace into sistema_cadastro (CODIGO, VALOR) values ('CADGRLRZO', 'CARTÓRIO ÚNICO')"));
    admin_->exec(ProtectedSettings::storeStatement(*admin_, QStringLiteral("PRTCRASNH"), QStringLiteral("ENC1:cifrado")));
    ini_ = std::make_unique<IniFile>(dir_.filePath(QStringLiteral("config.ini")));
    // An account left by an earlier version, open to every host.
    admin_->exec(QStringLiteral("CREATE USER IF NOT EXISTS %1@'%' IDENTIFIED BY 'antiga'")
                     .arg(admin_->quote(ReportAccount::userNameFor(params_.database))));
    ReportAccount::ensure(*admin_, params_.database, *ini_);
  }
  void cleanupTestCase() {
    // The account lives outside the schema, so dropping the schema would leave it on the server.
    // hosts() still needs the administrator connection, which is why that one closes afterwards.
    ReportAccount::drop(*admin_, params_.database);
    QVERIFY(hosts().isEmpty());
    admin_.reset();
    TestDatabase::dropSchema();
  }

  // 0 means allowed, 1142 is the server's refusal for a table and 1143 its refusal for a single
  // column. The users table is readable column by column, so queries that leave senha out succeed.
  void readsTheTablesButNotThePasswordHashes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<unsigned>("code");
    QTest::newRow("users without hashes") << "select id, nick, nivel from sistema_usuarios" << 0u;
    QTest::newRow("settings") << "select count(*) from sistema_cadastro" << 0u;
    QTest::newRow("the hash") << "select senha from sistema_usuarios" << 1143u;
    // The star expands to senha as well, so the whole statement is refused instead of returning
    // the other columns.
    QTest::newRow("every column") << "select * from sistema_usuarios" << 1142u;
    // Using the hash in a condition would reveal it through the rows that match, so the right is
    // needed there too.
    QTest::newRow("the hash in a condition") << "select id from sistema_usuarios where senha like 'h%'" << 1143u;
    QTest::newRow("a write") << "update sistema_cadastro set valor = 'x'" << 1142u;
    QTest::newRow("the credentials") << "select valor from sistema_cadastro_protegido" << 1142u;
    QTest::newRow("the credentials in a subquery")
        << "select valor from sistema_cadastro where codigo = (select max(codigo) from sistema_cadastro_protegido)" << 1142u;
    // Counting names no column and still needs a right on the table, so even the number of
    // credentials stays hidden.
    QTest::newRow("the credentials' codes") << "select count(*) from sistema_cadastro_protegido" << 1142u;
    QTest::newRow("the proofs' verifiers") << "select verificador from sistema_usuarios_prova" << 1142u;
  }
  void readsTheTablesButNotThePasswordHashes() {
    QFETCH(QString, sql);
    QFETCH(unsigned, code);
    auto db = reportDesk();
    QCOMPARE(refusal(*db, sql), code);
  }

  void readsTheOrdinarySettingsButNoCredential() {
    auto db = reportDesk();
    QCOMPARE(db->query(QStringLiteral("select VALOR from sistema_cadastro where CODIGO = 'CADGRLRZO'")).text(0, 0),
             QStringLiteral("CARTÓRIO ÚNICO"));
    // Looks for credentials both by code and by the prefix of an encrypted value. The one stored
    // in initTestCase carries both marks and must not appear in the ordinary table.
    const DbResult among = db->query(QStringLiteral("select CODIGO from sistema_cadastro"
                                                    " where CODIGO in ('DSPCRASNH', 'PRTCRASNH', 'RTDDUTPAS') or VALOR like 'ENC1:%'"));
    QCOMPARE(among.rowCount(), 0);
    // The office's own data set of every report.
    QCOMPARE(db->query(TRelatorio::CadastroSQL()).text(0, 0), QStringLiteral("CARTÓRIO ÚNICO"));
  }

  void logsInFromTheProgramAccountsHostsWithATimeLimit() {
    // The comparison is exact, so the '%' entry created in initTestCase must be gone as well as
    // the two local ones present.
    QCOMPARE(hosts(), (QSet<QString>{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}));
    auto db = reportDesk();
    // The server counts this limit in seconds: 300 is five minutes.
    QCOMPARE(db->query(QStringLiteral("select @@max_statement_time")).text(0, 0).toDouble(), 300.0);
  }

  void tablesAddedLaterAreReadAfterTheNextSchemaRun() {
    admin_->exec(QStringLiteral("create table tst_nova (id int primary key)"));
    // Rights are given table by table, so a new table starts out refused.
    QCOMPARE(refusal(*reportDesk(), QStringLiteral("select count(*) from tst_nova")), 1142u);
    const ReportAccount::Credentials before = ReportAccount::fromIni(*ini_);
    // Running ensure again keeps the password, so clients already holding the ini file can still
    // log in.
    QCOMPARE(ReportAccount::ensure(*admin_, params_.database, *ini_).password, before.password);
    QCOMPARE(refusal(*reportDesk(), QStringLiteral("select count(*) from tst_nova")), 0u);
    // The second run must add the new table without opening the protected one.
    QCOMPARE(refusal(*reportDesk(), QStringLiteral("select count(*) from sistema_cadastro_protegido")), 1142u);
  }
};

QTEST_GUILESS_MAIN(TestReportAccount)
#include "tst_ReportAccount.moc"
