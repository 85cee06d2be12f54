// The imaging settings on the real server: the seeded codes reach the
// controls, "Salvar" rewrites all seven in one transaction before the
// workstation's webcam choice, a failing script changes neither, and the
// scanner choice lists the SANE devices.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "TestDatabase.h"
#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/scan/TScanDevice.h"
#include "imaging/windows/sist_Digitalizacao_Config_Unit.h"

namespace {
// Reports two fixed device names, so the choice can be tested with no scanner attached. Acquire
// ends at once with NoSource and ignores its arguments.
class ListedScanners : public TScanDevice {
 public:
  QStringList Devices() override { return {QStringLiteral("test:0"), QStringLiteral("plustek:libusb:001:004")}; }
  ScanEnd Acquire(const QString&, const ScanOptions&, const ScanEvents&, const std::atomic<bool>&) override {
    return ScanEnd::NoSource;
  }
  QString LastDevice() const override { return QString(); }
};
}  // namespace

// All test functions share one schema and one ConfigIni: initTestCase makes them, and init resets
// only the dialog script. Qt Test runs the slots in the order declared, so the test of the seeded
// values has to stay ahead of the storing test, which changes the same rows.
class tst_DigitalizacaoConfig : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return sist_DModule->DATABASE; }
  // Reads VALOR straight from the table instead of through GetCadastroValue, so a cached value
  // cannot hide what was really stored.
  QString value(const char* code) {
    return LoginFixture::scalar(db(), QStringLiteral("select VALOR from sistema_cadastro where CODIGO = '%1'").arg(QLatin1String(code)));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    InstallDialogKit();
  }
  void cleanupTestCase() {
    // The data module goes first, so it is no longer there when its schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void theSeededSettingsReachTheControls() {
    Tsist_Digitalizacao_Config d;
    QCOMPARE(d.objectName(), QStringLiteral("sist_Digitalizacao_Config"));
    QVERIFY(!d.cbConfiguracoes->isChecked());
    QCOMPARE(d.edCor->value(), 1);
    QCOMPARE(d.tbPixel->value(), 995);
    QCOMPARE(d.tbCor->value(), 200);
    QCOMPARE(d.lbPixel->text(), QStringLiteral("Sensibilidade de Pixel [995]"));
    QCOMPARE(d.lbPixel->toolTip(), QStringLiteral("Porcentagem de preto!"));
    d.tbCor->setValue(230);
    QCOMPARE(d.lbCor->text(), QStringLiteral("Sensibilidade de Cor [230]"));
    QVERIFY(!d.cbWebcam->isChecked());
  }

  void storingWritesAllSevenAndThenTheWorkstation() {
    // Any row with a higher id than this was written by the save that follows.
    int before = LoginFixture::scalar(db(), QStringLiteral("select max(id) from sistema_cadastro")).toInt();
    Tsist_Digitalizacao_Config d;
    // Queued before ShowModalDimmed, since that call returns only once the dialog has closed; the
    // step works on the dialog while it is shown.
    DialogScript::push([](QDialog& shown) {
      auto& c = static_cast<Tsist_Digitalizacao_Config&>(shown);
      c.cbApagarBrancas->setChecked(true);
      c.cbUsarID->setChecked(true);
      c.cbWebcam->setChecked(true);
      c.tbPixel->setValue(990);
      c.edCor->setValue(2);
      DialogScript::click(c.btSalvar);
    });
    QCOMPARE(ShowModalDimmed(&d), int(QDialog::Accepted));
    QCOMPARE(value("DIGBRCDEL"), QStringLiteral("SIM"));
    QCOMPARE(value("DIGSCNUID"), QStringLiteral("SIM"));
    QCOMPARE(value("DIGSCNCFG"), QStringLiteral("NÃO"));
    QCOMPARE(value("DIGBRCPIX"), QStringLiteral("990"));
    QCOMPARE(value("DIGSCNCOR"), QStringLiteral("2"));
    // Every row was written again (REPLACE gives each a new id).
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_cadastro where CODIGO like 'DIG%' and id > %1")
                                            .arg(before))
                 .toInt(),
             7);
    // The cache was emptied: the next read is the stored value.
    QCOMPARE(GetCadastroValue(QStringLiteral("DIGBRCPIX")), QStringLiteral("990"));
    // Reads the file again, so the check sees what reached the disk and not a value held in
    // memory.
    sist_DModule->ConfigIni->reload();
    QCOMPARE(sist_DModule->ConfigIni->readString(QStringLiteral("DIGITALIZACAO"), QStringLiteral("WEBCAM"), QString()),
             QStringLiteral("SIM"));
    QVERIFY(DigitalizacaoConfig::WebcamWorkstation());
  }

  void aFailingScriptChangesNeitherSettingsNorWorkstation() {
    // The storing test leaves SIM and 990 behind; both stores are put back to the values expected
    // at the end.
    sist_DModule->ConfigIni->writeString(QStringLiteral("DIGITALIZACAO"), QStringLiteral("WEBCAM"), QStringLiteral("NÃO"));
    db().exec(QStringLiteral("update sistema_cadastro set VALOR = '995' where CODIGO = 'DIGBRCPIX'"));
    // The update above went past the cache, which could still hand the dialog the old value.
    ClearCadastroCache();
    // The last statement of the unit fails: DIGSCNCOR's value is too long for nothing but a trigger.
    db().exec(QStringLiteral("create trigger tg_falha before insert on sistema_cadastro for each row "
                             "begin if new.CODIGO = 'DIGSCNCOR' then signal sqlstate '45000' set message_text = 'falha'; end if; end"));
    Tsist_Digitalizacao_Config d;
    bool stayed = false;
    // The key for the error box is queued before the click, because the click comes back only
    // after that box is answered. The dialog must still be open then, and Cancel closes it so that
    // ShowModalDimmed can return.
    DialogScript::push([&](QDialog& shown) {
      auto& c = static_cast<Tsist_Digitalizacao_Config&>(shown);
      c.tbPixel->setValue(500);
      c.cbWebcam->setChecked(true);
      DialogScript::pushKey(Qt::Key_Return);  // the error box
      DialogScript::click(c.btSalvar);
      stayed = c.isVisible();
      DialogScript::click(c.btCancelar);
    });
    ShowModalDimmed(&d);
    // Dropped before the first check: a failing QVERIFY leaves the function, and the trigger would
    // stay to refuse later inserts of DIGSCNCOR.
    db().exec(QStringLiteral("drop trigger tg_falha"));
    QVERIFY(stayed);
    QVERIFY(DialogScript::texts().join(QLatin1Char('\n')).contains(QStringLiteral("falha")));
    // The trigger refuses DIGSCNCOR alone, so finding 995 here and not 500 shows that the settings
    // are stored together or not at all.
    QCOMPARE(value("DIGBRCPIX"), QStringLiteral("995"));
    sist_DModule->ConfigIni->reload();
    QCOMPARE(sist_DModule->ConfigIni->readString(QStringLiteral("DIGITALIZACAO"), QStringLiteral("WEBCAM"), QString()),
             QStringLiteral("NÃO"));
  }

  void theScannerIsChosenFromTheDevices() {
    Tsist_Digitalizacao_Config d;
    d.ScannerFactory = [] { return std::make_unique<ListedScanners>(); };
    QString options;
    // A failing check in here leaves only the lambda, not the test function; the comparison after
    // SelecionarScanner still runs.
    DialogScript::push([&](QDialog& ask) {
      // The options list shows both devices; the second is chosen.
      auto* combo = ask.findChild<QComboBox*>();
      QVERIFY(combo);
      QCOMPARE(combo->count(), 2);
      combo->setCurrentIndex(1);
      DialogScript::click(ask.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    });
    d.SelecionarScanner();
    // Index 1 is the second name, kept whole with its colons.
    QCOMPARE(DigitalizacaoConfig::ChosenScanner(), QStringLiteral("plustek:libusb:001:004"));
  }
};

QTEST_MAIN(tst_DigitalizacaoConfig)
#include "tst_DigitalizacaoConfig.moc"
