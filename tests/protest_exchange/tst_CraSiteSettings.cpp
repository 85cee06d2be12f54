// The addresses of the CRA site and of the exchange come from the office's settings.
#include <QtTest>

#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/kernel/UiHooks.h"
#include "protest_exchange/CraSite.h"

// The slots run in the order they are declared and share one database, so the test that expects
// empty addresses has to stay ahead of the one that writes them.
class tst_CraSiteSettings : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  // Texts sent to the message box hook. The list is not cleared between tests, so each isEmpty
  // check covers the run up to that point.
  QStringList shown_;

  // An update changes only a row that exists: a code without a row in sistema_cadastro would stay
  // unset here without an error.
  void setValue(const QString& code, const QString& value) {
    dm_->DATABASE.exec(QStringLiteral("update sistema_cadastro set VALOR = %1 where CODIGO = %2")
                           .arg(dm_->DATABASE.quote(value), dm_->DATABASE.quote(code)));
    // The update goes straight to the table by SQL, so values read earlier have to be dropped
    // before the next read.
    ClearCadastroCache();
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    UiHooks::setMessageBox([this](const QString& text) { shown_ << text; });
  }
  void cleanupTestCase() {
    // The hook captures this, so it is taken out while the object still exists.
    UiHooks::setMessageBox(nullptr);
    dm_.reset();
    TestDatabase::dropSchema();
  }

  void newOfficeHasTheCodesWithoutAddresses() {
    const CraSiteAddresses a = ReadCraSiteAddresses();
    QVERIFY2(shown_.isEmpty(), qPrintable(shown_.join('\n')));
    QVERIFY(a.craSite.isEmpty());
    QVERIFY(a.exchange.isEmpty());
    QVERIFY(!a.exchangeAllowsPlainHttp);
    QString failure;
    try {
      TProtestoCRA::New(a)->Login();
    } catch (const Exception& e) {
      failure = e.message();
    }
    // Only the end of the message is compared, so text may come before it.
    QVERIFY2(failure.endsWith(QStringLiteral("O endereço do site da CRA (PRTCRAEND) não está configurado.")),
             qPrintable(failure));
  }

  void configuredAddressesAreRead_data() {
    QTest::addColumn<QString>("plainHttp");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("SIM") << "SIM" << true;
    QTest::newRow("sim with blanks") << " sim " << true;
    QTest::newRow("NÃO") << "NÃO" << false;
    QTest::newRow("empty") << "" << false;
  }
  void configuredAddressesAreRead() {
    QFETCH(QString, plainHttp);
    QFETCH(bool, allowed);
    // The blanks around the address are deliberate: the read must return it trimmed.
    setValue("PRTCRAEND", " https://cra.example ");
    setValue("DSPTRCEND", "http://troca.example");
    setValue("DSPTRCHTP", plainHttp);
    const CraSiteAddresses a = ReadCraSiteAddresses();
    QCOMPARE(a.craSite, QStringLiteral("https://cra.example"));
    QCOMPARE(a.exchange, QStringLiteral("http://troca.example"));
    QCOMPARE(a.exchangeAllowsPlainHttp, allowed);
    QCOMPARE(a.http.readTimeoutMs, 10000);
    QVERIFY(shown_.isEmpty());
  }
};

QTEST_MAIN(tst_CraSiteSettings)
#include "tst_CraSiteSettings.moc"
