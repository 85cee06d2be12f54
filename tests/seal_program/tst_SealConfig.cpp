// The seal program's settings, start and data module: what config.ini must
// name before anything connects, the protected password, the SQL mode of
// every session, the write routine and the SQL log.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "SourceTree.h"
#include "FailureOf.h"
#include "TestDatabase.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/OfficeKey.h"
#include "core/ui/DialogScript.h"
#include "seal_program/data/DModule.h"
#include "seal_program/entity/ContainerFactory.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/ui/SealStart.h"

using namespace SealProgram;

namespace {
// Truncate makes a second call replace the whole file, so a shorter body leaves nothing of the
// earlier one behind. QVERIFY returns from this helper alone: a failed open marks the test as
// failed, while the calling test runs on.
void writeFile(const QString& path, const QByteArray& body) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(body);
}

// A file that cannot be opened reads as empty, just like an empty one. A caller that must tell the
// two apart checks QFile::exists first.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The settings file of these parameters, with extra lines after them.
QString writeConfig(const QString& dir, const DbParams& p, const QString& password, const QString& extra = QString()) {
  // The password is a parameter of its own, and p.password is not used, so a test can store a
  // protected or a wrong one with otherwise valid parameters.
  const QString path = dir + QStringLiteral("/config.ini");
  // The five values and the extra lines go in with a single arg() call, which fills all places in
  // one pass; a password containing "%1" would therefore stay as it is. The extra text comes last,
  // so it may open a section of its own, such as [SD]. The file is Latin-1.
  writeFile(path, QStringLiteral("[SISTEMA]\r\nSRV_IP=%1\r\nSRV_PORT=%2\r\nSRV_BD=%3\r\nSRV_USER=%4\r\nSRV_PASS=%5\r\n%6")
                      .arg(p.server, p.port, p.database, p.userName, password, extra)
                      .toLatin1());
  return path;
}

// Both singletons must go before the path changes, because a living instance would keep the old
// settings. The data module goes first, then the settings. Nothing is read here: the next
// GetInstance works from the new path. A TDModule reference taken before this call must not be
// used after it.
void useConfig(const QString& path) {
  TDModule::FreeInstance();
  TModelConfig::FreeInstance();
  TModelConfig::SetFileName(path);
}
}  // namespace

// The tests share one schema and mostly one folder, so each writes the settings it needs and
// switches to them with useConfig. Fixtures and cross-checks go through a separate administrator
// connection, which leaves the program's own connection in the state under test.
class tst_SealConfig : public QObject {
  Q_OBJECT
  DbParams admin_;
  // The account the seal program itself connects with; admin_ prepares rows, reads them back and
  // ends sessions.
  DbParams program_;
  // The config.ini in here is overwritten by each writeConfig on this folder. Tests that need a
  // missing settings file, or an office key beside it, make a folder of their own.
  QTemporaryDir dir_;

  // The question goes through the data module's own connection because the mode belongs to a
  // session; another connection would report its own.
  QString sessionSqlMode() { return TDModule::GetInstance().FDConnection1().query(QStringLiteral("select @@sql_mode")).text(0, 0); }

 private slots:
  void initTestCase() {
    admin_ = TestDatabase::freshSchema();
    program_ = TestDatabase::programParams(admin_);
    // An empty string is found in every text, so the later checks that neither the stored value
    // nor the log contains the password need one that is not empty.
    QVERIFY(!program_.password.isEmpty());
  }
  void cleanupTestCase() {
    // The program's connection has to be gone before the schema is dropped.
    useConfig(QString());
    DialogScript::disable();
    TestDatabase::dropSchema();
  }
  // Qt Test runs this before every test function and every data row. The tests count the dialogs
  // shown, so the script starts afresh each time. The monitor folder is set again because one test
  // points it at a place that cannot be written.
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    TDModule::SetMonitorFolder(dir_.path() + QStringLiteral("/privado"));
  }
  // This also runs after a failed test, so the next one never inherits a data module or settings.
  void cleanup() { useConfig(QString()); }

  // A settings file that does not name the database, or whose password does
  // not open, stops the program with its message before it connects.
  void startIsRefusedWithoutUsableSettings_data() {
    QTest::addColumn<QByteArray>("body");  // empty: no file at all
    QTest::addColumn<QString>("says");
    QTest::newRow("no file") << QByteArray() << QStringLiteral("Arquivo de configuração não encontrado");
    // The file can be read but has no [SISTEMA] section, so all three required names are reported
    // in one message.
    QTest::newRow("no section") << QByteArray("[ATENDIMENTO]\r\nGUICHE=1\r\n")
                                << QStringLiteral("[SISTEMA]: SRV_IP, SRV_BD, SRV_USER.");
    // The full stop right after SRV_USER matters: it shows that nothing else is listed, so an
    // empty SRV_PASS is not counted as missing.
    QTest::newRow("no account") << QByteArray("[SISTEMA]\r\nSRV_IP=127.0.0.1\r\nSRV_BD=ledrano_v4\r\nSRV_PASS=\r\n")
                                << QStringLiteral("[SISTEMA]: SRV_USER.");
    // SRV_IP holds a single space and SRV_BD nothing; both count as missing, while the account
    // that is given is left out of the list.
    QTest::newRow("blank values") << QByteArray("[SISTEMA]\r\nSRV_IP= \r\nSRV_BD=\r\nSRV_USER=ledrano\r\n")
                                  << QStringLiteral("[SISTEMA]: SRV_IP, SRV_BD.");
    // All names are present here, so the check gets as far as the ENC1: password, and the message
    // is about the key file that the new folder lacks.
    QTest::newRow("protected password without the key")
        << QByteArray("[SISTEMA]\r\nSRV_IP=127.0.0.1\r\nSRV_BD=x\r\nSRV_USER=y\r\nSRV_PASS=ENC1:AAAA\r\n")
        << QStringLiteral("Arquivo de chave do cartório não encontrado");
  }
  void startIsRefusedWithoutUsableSettings() {
    QFETCH(QByteArray, body);
    QFETCH(QString, says);
    // A new folder for each row guarantees that the first row finds no config.ini and the last one
    // no key file.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.ini");
    if (!body.isEmpty()) writeFile(path, body);
    useConfig(path);
    // The key is queued before the start because the message is modal: StartSealProgram does not
    // return until it has been answered.
    DialogScript::pushKey(Qt::Key_Return);
    QVERIFY(!StartSealProgram(*qobject_cast<QApplication*>(QCoreApplication::instance())));
    QCOMPARE(DialogScript::shown().size(), 1);
    QCOMPARE(DialogScript::shown().front().kind, QStringLiteral("message"));
    QVERIFY2(DialogScript::shown().front().answered, "the message is closed by Enter");
    QVERIFY2(DialogScript::shown().front().text.contains(says), qPrintable(DialogScript::shown().front().text));
    QVERIFY2(!TDModule::HasInstance(), "no connection is made");
    // Either the file was never created, as in the first row, or its bytes are still those the
    // test wrote.
    QVERIFY2(!QFile::exists(path) || readFile(path) == body, "the settings file is never written");
  }

  // The counterpart of the refusals: with complete settings the start succeeds silently and leaves
  // the connection for later.
  void completeSettingsStartWithoutConnecting() {
    useConfig(writeConfig(dir_.path(), program_, program_.password));
    QVERIFY(StartSealProgram(*qobject_cast<QApplication*>(QCoreApplication::instance())));
    QVERIFY(DialogScript::shown().isEmpty());
    // The data module comes with the first database use, not at start.
    QVERIFY(!TDModule::HasInstance());
  }

  void portIsANumberOr3306_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("port");
    QTest::newRow("abc") << QStringLiteral("SRV_PORT=abc\r\n") << 3306;
    QTest::newRow("missing") << QString() << 3306;
    // 65535 is the highest TCP port, so 70000 is a number but not a port and falls back to 3306
    // like "abc".
    QTest::newRow("out of range") << QStringLiteral("SRV_PORT=70000\r\n") << 3306;
    QTest::newRow("3310") << QStringLiteral("SRV_PORT=3310\r\n") << 3310;
  }
  void portIsANumberOr3306() {
    QFETCH(QString, line);
    QFETCH(int, port);
    const QString path = dir_.path() + QStringLiteral("/porta.ini");
    // The section and the names are in lower case on purpose: StartProblem stays empty below only
    // if they are matched without regard to case.
    writeFile(path, (QStringLiteral("[sistema]\r\nsrv_ip=h\r\nsrv_bd=b\r\nsrv_user=u\r\n") + line).toLatin1());
    // A settings object built directly from the path leaves the shared instance alone, so
    // useConfig is not needed.
    const TModelConfig c(path);
    QCOMPARE(c.Port(), port);
    QCOMPARE(c.ConnectionParams().port, QString::number(port));
    // An unusable port is replaced, not reported, so it does not keep the program from starting.
    QCOMPARE(c.StartProblem(), QString());
  }

  // The password stands in the file as the main program protects a credential,
  // and the seal program opens it with the office key beside the file.
  void protectedPasswordConnects() {
    QTemporaryDir dir;
    const QString key = dir.path() + QStringLiteral("/ledrano.key");
    QVERIFY(OfficeKey::create(key));
    // The name SRV_PASS goes into the protection together with the value and the key.
    const QString stored = OfficeKey::protect(program_.password, QStringLiteral("SRV_PASS"), OfficeKey::load(key));
    QVERIFY(!stored.contains(program_.password));
    useConfig(writeConfig(dir.path(), program_, stored));
    QCOMPARE(TModelConfig::GetInstance().StartProblem(), QString());
    // Going online proves that the password was really opened, since the file holds only its
    // protected form.
    QVERIFY(TDModule::GetInstance().OnLineDB());
    // The server answers with account@host; section() keeps what stands before the first @, so
    // "x@localhost" would give "x".
    QCOMPARE(TDModule::GetInstance().FDConnection1().query(QStringLiteral("select current_user()")).text(0, 0).section(u'@', 0, 0),
             program_.userName);

    // The same value under another key's lock does not open.
    QFile::remove(key);
    // A new key takes the old one's path, while config.ini still holds the value protected with
    // the first key. The file is found but does not fit.
    QVERIFY(OfficeKey::create(key));
    useConfig(dir.path() + QStringLiteral("/config.ini"));
    QVERIFY(TModelConfig::GetInstance().StartProblem().contains(QStringLiteral("chave do cartório")));
  }

  // Every session the seal program opens runs with the empty SQL mode: a read
  // on a fresh connection, the first write, and a reconnect after a loss.
  void sqlModeIsEmptyAfterEveryConnect() {
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(admin_);
    // This keeps the test meaningful: if the server's default were empty already, the empty modes
    // found below would prove nothing about the program.
    QVERIFY2(!admin.query(QStringLiteral("select @@sql_mode")).text(0, 0).isEmpty(), "the server's own mode is strict");
    useConfig(writeConfig(dir_.path(), program_, program_.password));
    TDModule& dm = TDModule::GetInstance();
    QVERIFY(!dm.FDConnection1().isConnected());
    // Creating the module has not connected it, so this read opens the first session and must find
    // the mode already set.
    QCOMPARE(dm.OpenCriteria(QStringLiteral("select @@sql_mode")).text(0, 0), QString());

    // Closing forces the write to open a session of its own. The id -1 belongs to no row, so no
    // data changes.
    dm.FDConnection1().close();
    dm.ExecuteSQL(QStringLiteral("update caixa_mov_atendimento set situacao = 1 where id = :id"), {{QStringLiteral("id"), -1}});
    QCOMPARE(sessionSqlMode(), QString());

    // The administrator ends the program's session on the server, found by its thread id. The
    // client is not told and notices only with its next statement.
    admin.exec(QStringLiteral("KILL CONNECTION %1").arg(dm.FDConnection1().threadId()));
    // A plain query reports the loss and does not reconnect by itself. OnLineDB then opens a new
    // session, where the mode has to be set again because it ended with the old one.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dm.FDConnection1().query(QStringLiteral("select 1")));
    QVERIFY(dm.OnLineDB());
    QCOMPARE(sessionSqlMode(), QString());
  }

  // A write reaches the server as one statement with its values bound, and a
  // server that cannot be reached gives the driver's error, sending nothing.
  void writesBindTheirValuesAndFailWithTheDriversError() {
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(admin_);
    admin.exec(QStringLiteral("insert into caixa_mov_atendimento (atendimento, cliente, situacao) values ('20261216W001', 'A', '0')"));
    useConfig(writeConfig(dir_.path(), program_, program_.password));
    // The text holds a quote, a backslash, a semicolon and a comment mark. Pasted into the
    // statement it would break out of its literal; bound, it must come back character for
    // character.
    const QString hostile = QStringLiteral("O'Brien\\'; drop table caixa_mov_itens; --");
    TDModule::GetInstance().ExecuteSQL(
        QStringLiteral("update caixa_mov_atendimento set cliente = :cliente, situacao = :situacao where atendimento = :numero"),
        {{QStringLiteral("cliente"), hostile}, {QStringLiteral("situacao"), 1}, {QStringLiteral("numero"), QStringLiteral("20261216W001")}});
    const DbResult r = admin.query(QStringLiteral("select cliente, situacao from caixa_mov_atendimento where atendimento = '20261216W001'"));
    QCOMPARE(r.text(0, 0), hostile);
    QCOMPARE(r.text(0, 1), QStringLiteral("1"));

    DbParams closed = program_;
    // Port 1 is used unless the test server itself listens there, in which case it is 2, so the
    // port is never the server's own.
    closed.port = QString::number(TestDatabase::serverParams().port.toInt() == 1 ? 2 : 1);
    useConfig(writeConfig(dir_.path(), closed, program_.password));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             TDModule::GetInstance().ExecuteSQL(QStringLiteral("update caixa_mov_atendimento set situacao = 0")));
    // The row keeps the 1 written above, so the failed update with 0 did not reach it. The
    // administrator's connection uses the real port and can still read.
    QCOMPARE(admin.query(QStringLiteral("select situacao from caixa_mov_atendimento where atendimento = '20261216W001'")).text(0, 0),
             QStringLiteral("1"));

    // A password the server refuses is told in Portuguese, with the account.
    useConfig(writeConfig(dir_.path(), program_, QStringLiteral("senha-errada")));
    const QString refused =
        failureOf([] { TDModule::GetInstance().ExecuteSQL(QStringLiteral("update caixa_mov_atendimento set situacao = 0")); });
    // The message has to name the server, the refused account and the setting to correct, so that
    // a user can act on it.
    QVERIFY2(refused.startsWith(QStringLiteral("O servidor de banco de dados em ")) &&
                 refused.contains(QStringLiteral("recusou a conta \"%1\"").arg(program_.userName)) &&
                 refused.contains(QStringLiteral("SRV_PASS")),
             qPrintable(refused));
  }

  // Without the setting nothing is logged anywhere.
  void sqlLogOnlyWhenAsked() {
    const QString folder = dir_.path() + QStringLiteral("/privado");
    // A log left by an earlier test would make the last check fail, so the folder is removed
    // first.
    QDir(folder).removeRecursively();
    useConfig(writeConfig(dir_.path(), program_, program_.password));
    // A mapped lookup is the kind of statement that is logged when the setting is on, so its
    // absence here means something.
    TContainerFactory::caixa_mov_atendimento()->Find();
    QVERIFY(!TDModule::GetInstance().Monitor());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/monitor.txt")));
  }

  // With the setting on, the mapping layer's statements are logged in a folder
  // of the user's own, in a format pinned by a golden file; writes are not
  // logged, nor any password; a new run starts the file empty.
  void sqlLogKeepsTheMappedStatements() {
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(admin_);
    // The ids are fixed because the log is compared as a whole. Users are deleted before the
    // client versions they refer to, and inserted after them. The user 'maria' has a version, so
    // the lookup below also has one to fill in.
    admin.exec(QStringLiteral(
        "delete from caixa_mov_atendimento; delete from db_sist_usuario; delete from db_sist_cliente_historico;"
        "insert into db_sist_cliente (id, cpfCnpj) values (9001, '123.456.789-09');"
        "insert into db_sist_cliente_historico (id, db_sist_cliente_id, nomeCompleto, cpfCnpj) values (7001, 9001, 'MARIA', '123.456.789-09');"
        "insert into db_sist_usuario (id, login, senha, db_sist_cliente_historico_id) values (5001, 'maria', 'x', 7001)"));
    const QString folder = dir_.path() + QStringLiteral("/privado");
    QDir(folder).removeRecursively();
    useConfig(writeConfig(dir_.path(), program_, program_.password, QStringLiteral("[SD]\r\nMONITOR=SIM\r\n")));
    TDModule& dm = TDModule::GetInstance();
    QVERIFY(dm.Monitor());
    const QString log = folder + QStringLiteral("/monitor.txt");
    QCOMPARE(dm.Monitor()->FileName(), log);

    // The lookups up to the update vary the kinds of value the log has to write: plain text,
    // moments, a quote and an accent inside text, a null integer, a number and a date.
    TContainerFactory::db_sist_usuario()->FindWhere(QStringLiteral("db_sist_usuario.login = :login"),
                                                    {{QStringLiteral("login"), QStringLiteral("maria")}});
    TContainerFactory::caixa_mov_atendimento()->FindWhere(
        QStringLiteral("caixa_mov_atendimento.data between :inicio and :fim and caixa_mov_atendimento.cliente like :cliente "
                       "and caixa_mov_atendimento.usuario_id = :usuario"),
        {{QStringLiteral("inicio"), QDateTime(QDate(2026, 12, 1), QTime(0, 0))},
         {QStringLiteral("fim"), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59))},
         {QStringLiteral("cliente"), QStringLiteral("SIL \"Sá\"%")},
         {QStringLiteral("usuario"), QVariant(QMetaType::fromType<int>())}});
    TContainerFactory::caixa_atos()->FindWhere(
        QStringLiteral("caixa_atos.codigo = :codigo and :hoje between caixa_atos.data_inicial and caixa_atos.data_final"),
        {{QStringLiteral("codigo"), 1001}, {QStringLiteral("hoje"), QDate(2026, 12, 16)}});
    // A lookup by the senha column is logged as a statement, but its value must not appear, as
    // checked below.
    TContainerFactory::db_sist_usuario()->FindWhere(QStringLiteral("db_sist_usuario.senha = :senha"),
                                                    {{QStringLiteral("senha"), QStringLiteral("senha-em-claro")}});
    // The update and the direct query that follows bypass the mapping layer's lookups, so neither
    // may show up in the log.
    dm.ExecuteSQL(QStringLiteral("update caixa_mov_itens set sd_selo_serie = :selo where id = :id"),
                  {{QStringLiteral("selo"), QStringLiteral("AAA000000-A1A1")}, {QStringLiteral("id"), 0}});
    const auto q = dm.NewQuery();
    q->setSQL(QStringLiteral("select 1 as consulta_direta"));
    q->open();

    const QByteArray written = readFile(log);
    const QString golden = SourceTree::testData("/monitor.txt");
    // With the variable set, the golden file is written just before it is read, so the comparison
    // passes by itself; the checks after it still judge the content.
    if (qEnvironmentVariableIsSet("LEDRANO_UPDATE_GOLDEN")) writeFile(golden, written);
    QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(readFile(golden)));
    QVERIFY(!written.contains(program_.password.toUtf8()));
    QVERIFY(!written.contains("senha-em-claro"));
    QVERIFY(!written.contains("update caixa_mov_itens"));
    QVERIFY(!written.contains("consulta_direta"));
    // Masking with these four bits must leave nothing: neither the group nor others may read or
    // write the log. The owner's bits are not judged.
    QCOMPARE(QFileInfo(log).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), QFile::Permissions());

    // The next run's log holds the next run's statements only.
    useConfig(writeConfig(dir_.path(), program_, program_.password, QStringLiteral("[SD]\r\nMONITOR=SIM\r\n")));
    // No row 42 is needed, since the statement is logged whether or not it finds one. The exact
    // comparison below allows only this entry: an empty line, the statement, then the bound value
    // with its type.
    TContainerFactory::caixa_atos()->Find(42);
    QCOMPARE(readFile(log), QByteArray("\nSELECT caixa_atos.id, caixa_atos.codigo, caixa_atos.descricao, "
                                       "caixa_atos.descricao_abreviada, caixa_atos.selo, caixa_atos.valor_emolumento, "
                                       "caixa_atos.valor_fermoju, caixa_atos.valor_ferc, caixa_atos.aliquota_faadep, "
                                       "caixa_atos.aliquota_iss, caixa_atos.aliquota_frmmp, caixa_atos.acrescimo_intervalo, "
                                       "caixa_atos.acrescimo_valor, caixa_atos.acrescimo_maximo FROM caixa_atos "
                                       "WHERE caixa_atos.id = :id\nid = \"42\" (Integer)\n"));
  }

  // A folder that cannot be written stops the first database use.
  void unwritableLogStopsTheFirstUse() {
    QTemporaryDir dir;
    // A plain file stands where the folder's parent should be, so creating the folder fails
    // whatever rights the user running the test has.
    const QString blocked = dir.path() + QStringLiteral("/arquivo");
    writeFile(blocked, "not a folder");
    TDModule::SetMonitorFolder(blocked + QStringLiteral("/privado"));
    useConfig(writeConfig(dir.path(), program_, program_.password, QStringLiteral("[SD]\r\nMONITOR=SIM\r\n")));
    QVERIFY_THROWS_EXCEPTION(Exception, TDModule::GetInstance());
    // The exception leaves no half-made instance behind, so a later use starts anew.
    QVERIFY(!TDModule::HasInstance());
  }
};

// StartSealProgram takes a QApplication, and QTEST_MAIN creates one only when the test is built
// with Qt Widgets; the casts in the tests rely on that.
QTEST_MAIN(tst_SealConfig)
#include "tst_SealConfig.moc"
