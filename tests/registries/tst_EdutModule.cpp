// The eDUT web client comes from its module, opened on the first client only:
// before it the process holds no browser engine, and the client made is the
// web one (not the stand-in that says the module is missing). This test does
// not link the module; it finds it as the program does.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/edut/IEdutClient.h"

namespace {
bool engineLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) qFatal("no /proc/self/maps");
  return maps.readAll().contains("libQt6WebEngineCore");
}
}  // namespace

class TestEdutModule : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), params_));
    InstallDialogKit();
    DialogScript::setModalLoop(true);
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void theWebClientIsOpenedOnFirstUse() {
    QVERIFY(!engineLoaded());
    SetEdutClientFactory(nullptr);
    std::unique_ptr<IEdutClient> client = NewEdutClient();
    QVERIFY(client);
    QVERIFY(engineLoaded());
    // No address set: the web client stops before any page, and says so.
    QVERIFY(!client->Login());
    QCOMPARE(client->Status(), QStringLiteral("Endereço do eDUT não configurado."));
    QVERIFY(!client->rejected());
    client.reset();
    // A second client comes from the module already open.
    client = NewEdutClient();
    QVERIFY(!client->Login());
    QCOMPARE(client->Status(), QStringLiteral("Endereço do eDUT não configurado."));
  }
  // The engine opened after the application (as in the program, which asks
  // for no shared graphics contexts at start) still loads pages: a server
  // that is not there fails every sign-in attempt, nothing hangs or crashes.
  void theEngineOpenedLateLoadsPages() {
    DefaultConnection().exec(
        QStringLiteral("REPLACE INTO sistema_cadastro (CODIGO, VALOR) VALUES ('RTDDUTURL', 'https://127.0.0.1:9/')"));
    ClearCadastroCache();
    std::unique_ptr<IEdutClient> client = NewEdutClient();
    QVERIFY(!client->Login());
    QCOMPARE(client->Status(), QStringLiteral("Não foi possivel efetuar conexão."));
    QVERIFY(!client->rejected());
  }

 private:
  QTemporaryDir dir_;
  DbParams params_;
  std::unique_ptr<Tsist_DModule> dm_;
};

int main(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
  // Chromium refuses to start its sandbox as root.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-proxy-server");
  QApplication app(argc, argv);
  TestEdutModule tc;
  return QTest::qExec(&tc, argc, argv);
}

#include "tst_EdutModule.moc"
