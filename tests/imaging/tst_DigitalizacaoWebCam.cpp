// The webcam window on the fake camera: the device and size remembered in
// config.ini [WEBCAM], a device no longer present, a camera that cannot
// start, and Enter accepting the frame shown.
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "FocusKeys.h"
#include "TestDatabase.h"
#include "core/LoginFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "imaging/camera/FakeVideoBackend.h"
#include "imaging/camera/TVideoImage.h"
#include "imaging/windows/sist_DigitalizacaoWebCam_Unit.h"

namespace {
constexpr uint32_t kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
std::shared_ptr<FakeVideoBackend> cameras() {
  return std::make_shared<FakeVideoBackend>(std::vector<FakeVideoBackend::Device>{
      {QStringLiteral("Balcão"), {{640, 480, kYUY2, 0}, {320, 240, kYUY2, 0}}},
      {QStringLiteral("Documentos"), {{160, 120, kYUY2, 0}, {80, 60, MakeFourCC('I', '4', '2', '0'), 0}}},
  });
}
}  // namespace

class tst_DigitalizacaoWebCam : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  IniFile& ini() { return *sist_DModule->ConfigIni; }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    InstallDialogKit();
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void theRememberedDeviceAndSizeAreTakenAndChangesKept() {
    ini().writeString(QStringLiteral("WEBCAM"), QStringLiteral("DRIVER"), QStringLiteral("Documentos"));
    ini().writeInteger(QStringLiteral("WEBCAM"), QStringLiteral("INDEX"), 1);
    auto backend = cameras();
    Tsist_DigitalizacaoWebCam w(backend);
    QCOMPARE(w.cbDispositivos->currentText(), QStringLiteral("Documentos"));
    QCOMPARE(w.cbResolucoes->count(), 2);
    QCOMPARE(w.cbResolucoes->currentText(), QStringLiteral("160*120  (YUY2)"));
    QCOMPARE(w.VideoImage->VideoWidth(), 160);
    // Another size, chosen in the list: applied and remembered.
    w.cbResolucoes->setCurrentIndex(0);
    emit w.cbResolucoes->activated(0);
    QCOMPARE(w.VideoImage->VideoWidth(), 80);
    ini().reload();
    QCOMPARE(ini().readInteger(QStringLiteral("WEBCAM"), QStringLiteral("INDEX"), -1), 0);
    w.cbDispositivos->setCurrentIndex(0);
    emit w.cbDispositivos->activated(0);
    // The device's own format until a size is chosen.
    QCOMPARE(w.VideoImage->VideoWidth(), 640);
    ini().reload();
    QCOMPARE(ini().readString(QStringLiteral("WEBCAM"), QStringLiteral("DRIVER"), QString()), QStringLiteral("Balcão"));
  }

  void aDeviceNoLongerPresentSelectsNoneAndStartsTheFirst() {
    ini().writeString(QStringLiteral("WEBCAM"), QStringLiteral("DRIVER"), QStringLiteral("Câmera antiga"));
    ini().writeInteger(QStringLiteral("WEBCAM"), QStringLiteral("INDEX"), 0);
    Tsist_DigitalizacaoWebCam w(cameras());
    QCOMPARE(w.cbDispositivos->currentIndex(), -1);
    QVERIFY(w.VideoImage->VideoRunning());
    QCOMPARE(w.VideoImage->VideoWidth(), 320);  // the first device's first size
  }

  void aCameraThatCannotStartSaysSoAndGivesNoPage() {
    auto none = std::make_shared<FakeVideoBackend>();
    Tsist_DigitalizacaoWebCam w(none);
    // The error box comes once the window is up; then the window is closed.
    DialogScript::push([](QDialog& d) {
      DialogScript::push([](QDialog& box) { QTest::keyClick(FocusKeys::focused(), Qt::Key_Return); Q_UNUSED(box); });
      QTRY_VERIFY_WITH_TIMEOUT(DialogScript::shown().size() >= 2, 5000);
      d.reject();
    });
    ShowModalDimmed(&w);
    QVERIFY(DialogScript::texts().contains(QStringLiteral("Could not start video (Error 1)")));
    QVERIFY(!w.Resultado);
  }

  void enterAcceptsTheFrameShown() {
    ini().writeString(QStringLiteral("WEBCAM"), QStringLiteral("DRIVER"), QStringLiteral("Balcão"));
    ini().writeInteger(QStringLiteral("WEBCAM"), QStringLiteral("INDEX"), 0);
    auto backend = cameras();
    Tsist_DigitalizacaoWebCam w(backend);
    DialogScript::push([&](QDialog&) {
      // A frame arrives on the streaming thread and is shown.
      QTRY_VERIFY_WITH_TIMEOUT(
          [&] {
            std::thread t([&] { backend->push(); });
            t.join();
            QTest::qWait(20);
            return !w.FImage.isNull();
          }(),
          5000);
      QTest::keyClick(FocusKeys::focused(), Qt::Key_Return);
    });
    ShowModalDimmed(&w);
    QVERIFY(w.Resultado);
    QCOMPARE(w.FImage.size(), QSize(320, 240));
    QCOMPARE(backend->running(), 0);  // the stream stopped on closing
  }
};

QTEST_MAIN(tst_DigitalizacaoWebCam)
#include "tst_DigitalizacaoWebCam.moc"
