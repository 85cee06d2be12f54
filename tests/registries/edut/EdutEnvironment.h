#pragma once
// What every eDUT test needs before the browser engine starts: a home of its
// own whose NSS database trusts a test authority, the engine's sandbox off
// when the tests run as root, and the certificate that authority issued for
// the loopback stand-in.
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QtTest>

#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/edut/EdutAddresses.h"
#include "registries/edut/RTD_eDUT_Unit.h"
#include "tests/registries/edut/EdutStub.h"

namespace EdutEnvironment {

struct Pki {
  testhttp::TestCertificate ca, server;
  QTemporaryDir home;
};

inline Pki& pki() {
  static Pki p;
  return p;
}

// Call first thing in main.
inline void prepare() {
  Pki& p = pki();
  if (!p.home.isValid() || !p.ca.make("IP:127.0.0.1", "Ledrano eDUT Teste CA") ||
      !p.server.makeSignedBy("IP:127.0.0.1", p.ca))
    qFatal("eDUT test certificates");
  qputenv("HOME", p.home.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", (p.home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", (p.home.path() + QStringLiteral("/.cache")).toLocal8Bit());
  if (!edutstub::trustInHome(p.home.path(), p.ca)) qFatal("certutil could not trust the test authority");
  // Chromium refuses to start its sandbox as root.
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-proxy-server");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The clients the tests make themselves get the kernel's message box as the program's do.
  TDutWB::setMessageRoutine(&ShowMessageBox);
}

inline const testhttp::TestCertificate& serverCertificate() { return pki().server; }

inline EdutAddresses::Addresses addresses(const edutstub::Server& s) {
  EdutAddresses::Addresses a;
  a.base = EdutAddresses::baseOf(s.base());
  return a;
}

// Forgets the browser's sign-in; the stand-in also starts a new session.
inline void signOut() { TDutWB::profile()->cookieStore()->deleteAllCookies(); }

}  // namespace EdutEnvironment

#define EDUT_TEST_MAIN(TestObject)                   \
  int main(int argc, char** argv) {                  \
    EdutEnvironment::prepare();                      \
    QApplication app(argc, argv);                    \
    app.setAttribute(Qt::AA_Use96Dpi, true);         \
    TestObject tc;                                   \
    QTEST_SET_MAIN_SOURCE_PATH                       \
    return QTest::qExec(&tc, argc, argv);            \
  }
