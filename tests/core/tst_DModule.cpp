// The data module: config.ini, its connection and start-up work, the
// settings cache and record keys, and the mapping layer's own connection.
#include <QtTest>

#include "TestDatabase.h"
#include "core/data/CadastroCache.h"
#include "core/data/MappingModule.h"
#include "core/data/ModelConfig.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Letters.h"
#include "core/kernel/RecordKey.h"
#include "core/kernel/UiHooks.h"

namespace {
// Each call overwrites the same config.ini in the directory, so a test has to write its own body
// before it builds an IniFile or a module on the path. The body is stored as Latin-1, one byte for
// each accented letter.
QString writeIni(const QString& dir, const QString& body) {
  const QString path = dir + QStringLiteral("/config.ini");
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(body.toLatin1());
  return path;
}
// The extra text lands at the end of the [SISTEMA] section, so it can add keys to it but must
// bring its own line ends. The arguments are filled in by a single arg call, which leaves a
// percent sign inside a password alone.
QString sistema(const DbParams& p, const QString& extra = QString()) {
  return QStringLiteral("[SISTEMA]\r\nSRV_IP=%1\r\nSRV_PORT=%2\r\nSRV_BD=%3\r\nSRV_USER=%4\r\nSRV_PASS=%5\r\n%6")
      .arg(p.server, p.port, p.database, p.userName, p.password, extra);
}
}  // namespace

class TestDModule : public QObject {
  Q_OBJECT
  DbParams params_;
  QTemporaryDir dir_;
  // Holds what the message box hook received. It is emptied before each test and each data row, so
  // a count in one test never includes texts of another.
  QStringList messages_;

 private slots:
  // Runs once, before the first test. The schema made here is shared by the tests of this class,
  // so a test that removes rows others need has to put them back.
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    UiHooks::setMessageBox([this](const QString& t) { messages_ << t; });
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() { messages_.clear(); }

  // A number below 100 and a text that is no number both end at 100, while 250 is kept.
  void limiteHasAFloorOf100_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("limite");
    QTest::newRow("50") << QStringLiteral("50") << 100;
    QTest::newRow("abc") << QStringLiteral("abc") << 100;
    QTest::newRow("250") << QStringLiteral("250") << 250;
    // A null text tells the test to leave the key out of the file altogether, which is not the
    // same as an empty value.
    QTest::newRow("missing") << QString() << 100;
  }
  void limiteHasAFloorOf100() {
    QFETCH(QString, value);
    QFETCH(int, limite);
    // Section and key are written in lower case when a value is given, so these rows also show
    // that the lookup ignores case.
    IniFile ini(writeIni(dir_.path(), value.isNull() ? QStringLiteral("[SISTEMA]\r\n")
                                                     : QStringLiteral("[sistema]\r\nlimite=%1\r\n").arg(value)));
    QCOMPARE(Tsist_DModule::limiteFrom(ini), limite);
  }

  void missingKeysGiveTheDefaults() {
    IniFile ini(dir_.path() + QStringLiteral("/nao_existe.ini"));
    const DbParams p = Tsist_DModule::connectionParams(ini);
    QCOMPARE(p.server, QStringLiteral("127.0.0.1"));
    QCOMPARE(p.port, QStringLiteral("3308"));
    QCOMPARE(p.database, QStringLiteral("ledrano_v4"));
    QCOMPARE(p.userName, QStringLiteral("root"));
    QVERIFY(p.password.isEmpty());
    // Reading settings from a file that does not exist must not create it.
    QVERIFY(!QFile::exists(dir_.path() + QStringLiteral("/nao_existe.ini")));
  }

  // Covers lookups that ignore case even for accented letters, values in quotes, and a write that
  // leaves the other bytes of the file as they were.
  void iniKeepsWindowsSemantics() {
    const QString path = writeIni(dir_.path(), QStringLiteral("; comentário\r\n[IMRESSÃO]\r\nFonte=Arial\r\n\r\n[Outra]\r\nA=1\r\n"));
    {
      // The inner block closes the file before IniFile opens it. The bytes are written raw, so the
      // accented letters are single Latin-1 bytes whatever the encoding of this source.
      QFile f(path);
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      f.write("; coment\xe1rio\r\n[IMRESS\xc3O]\r\nFonte=Arial\r\n\r\n[Outra]\r\nA=\"1\"\r\n");
    }
    IniFile ini(path);
    QCOMPARE(ini.readString(QStringLiteral("imressão"), QStringLiteral("FONTE"), QString()), QStringLiteral("Arial"));
    // The file holds the value in quotes, which are taken off on reading; otherwise the text would
    // be no number and the default 0 would come back.
    QCOMPARE(ini.readInteger(QStringLiteral("OUTRA"), QStringLiteral("a"), 0), 1);
    // A new key goes after the last key of its section and before the blank line that closes it.
    // The comment, the quotes and the next section stay byte for byte.
    QVERIFY(ini.writeString(QStringLiteral("IMRESSÃO"), QStringLiteral("Tamanho"), QStringLiteral("9")));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("; coment\xe1rio\r\n[IMRESS\xc3O]\r\nFonte=Arial\r\nTamanho=9\r\n\r\n[Outra]\r\nA=\"1\"\r\n"));
  }

  void startsAgainstTheDatabaseAndLoadsTheLookupLists() {
    TQryCONSULTA* none = nullptr;
    Q_UNUSED(none);
    // Building the module connects and loads the lists, so the ini file has to be complete by now.
    // LIMITE=50 is raised to 100 on this path too.
    Tsist_DModule dm(writeIni(dir_.path(), sistema(params_, QStringLiteral("LIMITE=50\r\n"))));
    QVERIFY(dm.DATABASE.isConnected());
    QCOMPARE(dm.LIMITE, 100);
    QCOMPARE(dm.UsuarioID, 0);
    QVERIFY(dm.ListaEstadoCivil.contains(QStringLiteral("CASADO")));
    QVERIFY(dm.ListaEstadoCivil2.contains(QStringLiteral("VIÚVA")));
    QVERIFY(dm.ListaPais.contains(QStringLiteral("BRASILEIRO")));
    QVERIFY(dm.ListaPais2.contains(QStringLiteral("BRASILEIRA")));
    QVERIFY(!dm.ListaProfissao.isEmpty());
    QVERIFY(dm.ListaTipoEndereco.contains(QStringLiteral("RUA")));
    // Each list holds its values once, in alphabetical order (accents aside, as the collation sorts).
    for (const QStringList* list : {&dm.ListaEstadoCivil, &dm.ListaEstadoCivil2, &dm.ListaPais, &dm.ListaProfissao}) {
      QStringList expected = *list;
      expected.removeDuplicates();
      // The accents are removed on both sides of the comparison. The sort is stable, so two values
      // that differ only in accents or case pass in whichever order the server gave them.
      std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return RemoveAccents(a).toUpper() < RemoveAccents(b).toUpper();
      });
      QCOMPARE(*list, expected);
    }
    QVERIFY(dm.ListaEstadoCivil.size() >= 4);
    // These are settings of the session, not of the server, so they are asked through the module's
    // own connection.
    const DbResult r = dm.DATABASE.query(QStringLiteral("select @@sql_mode, @@character_set_client, @@collation_connection"));
    QCOMPARE(r.text(0, 0), QString());
    QCOMPARE(r.text(0, 1), QStringLiteral("latin1"));
    QCOMPARE(r.text(0, 2), QStringLiteral("latin1_swedish_ci"));
    // Code that takes the default connection works on the module's session and gets the settings
    // checked above.
    QCOMPARE(&DefaultConnection(), &dm.DATABASE);
  }

  void emptyCodeGivesAnEmptyList() {
    // The rows must be gone before the module is built, because its constructor loads the lists. A
    // connection of its own makes that possible.
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(params_);
    admin.exec(QStringLiteral("delete from sistema_msgedom where codigo = 'QEND'"));
    Tsist_DModule dm(writeIni(dir_.path(), sistema(params_)));
    QVERIFY(dm.ListaTipoEndereco.isEmpty());
    QVERIFY(!dm.ListaPais.isEmpty());
    // Puts a row back for the code, since the schema outlives this test.
    admin.exec(QStringLiteral("insert into sistema_msgedom (codigo, str1) values ('QEND', 'RUA')"));
  }

  // The settings belong to a server session and vanish with it. After a reconnect they have to be
  // sent again, or the connection would go on with the server's defaults.
  void reconnectRunsTheSessionSettingsAgain() {
    Tsist_DModule dm(writeIni(dir_.path(), sistema(params_)));
    QStringList asked;
    UiHooks::setAskYesNo([&](const QString& t) {
      asked << t;
      return true;
    });
    // A connection cannot be used to look at its own sudden loss, so a second one ends the
    // module's session by its thread id. The next query of the module finds the loss, asks once,
    // reconnects and still returns its result.
    DbConnection killer(QStringLiteral("killer"));
    killer.setParams(params_);
    killer.exec(QStringLiteral("KILL CONNECTION %1").arg(dm.DATABASE.threadId()));
    const DbResult r = dm.DATABASE.query(QStringLiteral("select @@sql_mode, @@character_set_client"));
    // The hook refers to a local list, and a failing QCOMPARE returns from the function at once,
    // so the hook is taken out before the comparisons.
    UiHooks::setAskYesNo(nullptr);
    QCOMPARE(asked, QStringList{QStringLiteral("Conexão perdida. Tentar reconectar?")});
    QCOMPARE(r.text(0, 0), QString());
    QCOMPARE(r.text(0, 1), QStringLiteral("latin1"));
  }

  void unreachableDatabaseIsReportedAndStartUpGoesOn() {
    DbParams p = params_;
    p.port = QStringLiteral("1");
    QStringList errors;
    // A question would be stored in messages_, so the empty list checked below proves that neither
    // a question nor a message box appeared.
    UiHooks::setAskYesNo([this](const QString& t) {
      messages_ << t;
      return false;
    });
    UiHooks::setExceptionBox([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    Tsist_DModule dm(writeIni(dir_.path(), sistema(p)));
    UiHooks::setExceptionBox(nullptr);
    UiHooks::setAskYesNo(nullptr);
    // The failure reaches the exception box once, and the constructor still returns, leaving a
    // module without connection and with empty lists.
    QCOMPARE(errors.size(), 1);
    // A server that was never reached is not a lost connection: nothing is asked.
    QVERIFY(messages_.isEmpty());
    QVERIFY(!dm.DATABASE.isConnected());
    QVERIFY(dm.ListaPais.isEmpty());
  }

  void settingsAreCachedAndMissingCodesAnnounced() {
    Tsist_DModule dm(writeIni(dir_.path(), sistema(params_)));
    // Three cases: a plain value, a blank VALOR with a text in STREAM, and a row where both are
    // empty.
    dm.DATABASE.exec(QStringLiteral("delete from sistema_cadastro;"
                                    "insert into sistema_cadastro (CODIGO, VALOR, STREAM) values"
                                    " ('CADGRLRZO', 'Cartório Único', null),"
                                    " ('CADBRANCO', '   ', _binary 'texto do stream'),"
                                    " ('CADVAZIO', '  ', null)"));
    QCOMPARE(GetCadastroValue(QStringLiteral("CADGRLRZO")), QStringLiteral("Cartório Único"));
    dm.DATABASE.exec(QStringLiteral("update sistema_cadastro set VALOR = 'mudou' where CODIGO = 'CADGRLRZO'"));
    // The table already says 'mudou', but the first read was kept, so a change made directly in
    // the table shows only after ClearCadastroCache.
    QCOMPARE(GetCadastroValue(QStringLiteral("CADGRLRZO")), QStringLiteral("Cartório Único"));
    // A VALOR of blanks counts as empty, and the text comes from STREAM instead.
    QCOMPARE(GetCadastroValue(QStringLiteral("CADBRANCO")), QStringLiteral("texto do stream"));
    // The row exists, so an empty setting gives an empty text and no message.
    QCOMPARE(GetCadastroValue(QStringLiteral("CADVAZIO")), QString());
    QCOMPARE(GetCadastroValue(QStringLiteral("CADGRLRZO")), QStringLiteral("Cartório Único"));
    ClearCadastroCache();
    QCOMPARE(GetCadastroValue(QStringLiteral("CADGRLRZO")), QStringLiteral("mudou"));
    QVERIFY(messages_.isEmpty());

    // A missing code is announced once a session, also after the cache is
    // emptied, and asked of the database on every read.
    QCOMPARE(GetCadastroValue(QStringLiteral("CADNENHUM")), QString());
    QCOMPARE(GetCadastroValue(QStringLiteral("CADNENHUM")), QString());
    ClearCadastroCache();
    QCOMPARE(GetCadastroValue(QStringLiteral("CADNENHUM")), QString());
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(messages_[0], QStringLiteral("    ATENÇÃO\r\r    A configuração de código CADNENHUM não está gravada neste "
                                          "banco de dados.\r\rERRO:#CAD000001@CADNENHUM"));
    // A code the program knows names the setting and gives its default.
    QCOMPARE(GetCadastroValue(QStringLiteral("PRTAPTSEL")), QStringLiteral("NÃO"));
    QCOMPARE(GetCadastroValue(QStringLiteral("PRTAPTSEL")), QStringLiteral("NÃO"));
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_[1], QStringLiteral("    ATENÇÃO\r\r    A configuração \"Selar Apontamento\" (DADOS FINANCEIROS, "
                                          "página Protesto de Títulos), código PRTAPTSEL, não está gravada neste banco de "
                                          "dados. Até ser gravada, vale \"NÃO\".\r\rERRO:#CAD000001@PRTAPTSEL"));
    // The earlier reads found no row, and that outcome was not cached, so the new row is seen
    // without emptying the cache.
    dm.DATABASE.exec(QStringLiteral("insert into sistema_cadastro (CODIGO, VALOR) values ('PRTAPTSEL', 'SIM')"));
    QCOMPARE(GetCadastroValue(QStringLiteral("PRTAPTSEL")), QStringLiteral("SIM"));
    // Since the last ClearCadastroCache only PRTAPTSEL was found in the table. Missing codes and
    // defaults handed out for them leave no row here.
    QCOMPARE(dm.ClientDS_Cadastro.rows().size(), size_t(1));
    // A code is a constant of the program, but quoting keeps even an odd one harmless.
    QCOMPARE(GetCadastroValue(QStringLiteral("X\" or \"1\"=\"1")), QString());
  }

  // Year, month, day, hour, minute and second take one character each, followed by three digits of
  // milliseconds. Values 0 to 9 are digits, 10 to 35 are a to z, and from 36 on capitals. So
  // 2026-12-14 13:45:50.123 gives q, c, e, d, J, O and 123.
  void recordKeysFollowTheAlphabet_data() {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("2026-12-14") << QDateTime(QDate(2026, 12, 14), QTime(13, 45, 50, 123)) << QStringLiteral("qcedJO123");
    QTest::newRow("2026-03-01") << QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 4)) << QStringLiteral("q31957004");
    // The year character has 36 values, so 2036 starts again at 0, the same character as 2000.
    QTest::newRow("2036") << QDateTime(QDate(2036, 1, 1), QTime(0, 0)) << QStringLiteral("011000000");
    QTest::newRow("2000") << QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59, 999)) << QStringLiteral("0cvnXX999");
    QTest::newRow("2035") << QDateTime(QDate(2035, 1, 1), QTime(0, 0)) << QStringLiteral("z11000000");
  }
  void recordKeysFollowTheAlphabet() {
    QFETCH(QDateTime, when);
    QFETCH(QString, prefix);
    int calls = 0;
    // The picker gets the number of choices and returns an index. Its first call returns 0 and the
    // second the last index, which pins the two final characters to 0 and X, the ends of the
    // range.
    const QString key = RecordKey::make(when, [&](int n) {
      ++calls;
      return calls == 1 ? 0 : n - 1;
    });
    QCOMPARE(key.size(), 11);
    QCOMPARE(key.left(9), prefix);
    QCOMPARE(key.right(2), QStringLiteral("0X"));
    QCOMPARE(NewRecordKey().size(), 11);
  }

  // The two readers of config.ini differ: the mapping layer turns a port that is no number into
  // 3306 and leaves a missing database name empty, while connectionParams hands on the text 'abc'
  // as it stands.
  void mappingConnectionHasItsOwnDefaults() {
    const QString path = writeIni(dir_.path(), QStringLiteral("[SISTEMA]\r\nSRV_USER=%1\r\nSRV_PASS=%2\r\nSRV_PORT=abc\r\n")
                                                   .arg(params_.userName, params_.password));
    TModelConfig c(path);
    QCOMPARE(c.Port(), 3306);
    QCOMPARE(c.DataBase(), QString());
    QCOMPARE(c.Hostname(), QStringLiteral("127.0.0.1"));
    IniFile ini(path);
    QCOMPARE(Tsist_DModule::connectionParams(ini).port, QStringLiteral("abc"));
  }

  void mappingConnectionFailsSilentlyAndReopensOnUse() {
    // Nothing listens on 3306 here, so the start-up connect fails quietly.
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(writeIni(dir_.path(), QStringLiteral("[SISTEMA]\r\nSRV_PORT=1\r\n")));
    TDModule& m = TDModule::GetInstance();
    QVERIFY(!m.DataBase().isConnected());
    auto q = m.NewQuery();
    q->setSQL(QStringLiteral("select 1"));
    // Opening a query tries the connection again, and this time the failure reaches the caller as
    // EDatabaseError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q->open());
    TDModule::FreeInstance();

    // The module has been freed just before, so the next GetInstance builds a new one from the
    // working parameters.
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(writeIni(dir_.path(), sistema(params_)));
    TDModule& ok = TDModule::GetInstance();
    QVERIFY(ok.DataBase().isConnected());
    const DbResult r = ok.DataBase().query(QStringLiteral("select count(*) from sistema_msgedom"));
    QVERIFY(r.text(0, 0).toInt() > 0);
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
  }
};

QTEST_GUILESS_MAIN(TestDModule)
#include "tst_DModule.moc"
