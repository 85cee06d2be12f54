// The eDUT client of a run: the browser-driven one of the web module, opened
// on the first run only, so that the program starts without the browser
// engine; tests put their own factory in its place.
#include <dlfcn.h>

#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>

#include "core/data/CadastroCache.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/edut/EdutAddresses.h"
#include "registries/edut/EdutWebModule.h"
#include "registries/edut/IEdutClient.h"

namespace EdutAddresses {
Addresses fromSettings() {
  Addresses a;
  a.base = baseOf(GetCadastroValue(QString::fromLatin1(kBase)));
  a.nacional = baseOf(GetCadastroValue(QString::fromLatin1(kNacional)));
  return a;
}
}  // namespace EdutAddresses

// Qt's shared graphics context (exported by Qt GUI, declared in its private headers).
QOpenGLContext* qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

// The web engine draws with the application's shared graphics context and
// fails without one. Qt::AA_ShareOpenGLContexts would make it at start, which
// costs some 50 ms on a desktop display for every start; made here instead,
// on first use, before the engine is loaded (as the engine itself does when
// it is linked).
void shareGraphicsContexts() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || qt_gl_global_share_context()) return;
  auto* context = new QOpenGLContext;  // lives as long as the engine: to the end of the process
  context->create();
  qt_gl_set_global_share_context(context);
}

// Stands for the web client when its module cannot be opened: every sign-in
// fails and says why, so the import and the batch sender stop as for a
// server out of reach.
class UnavailableClient : public IEdutClient {
 public:
  explicit UnavailableClient(QString why) : status_(std::move(why)) {}
  void setUsuario(const QString&) override {}
  void setSenha(const QString&) override {}
  bool Login() override { return false; }
  bool Listar() override { return false; }
  bool listingComplete() const override { return false; }
  bool Get(int) override { return false; }
  bool Registrar(int, int, const QString&) override { return false; }
  QString Status() const override { return status_; }
  QList<TDut>& Duts() override { return duts_; }
  bool rejected() const override { return false; }

 private:
  QString status_;
  QList<TDut> duts_;
};

struct Module {
  EdutWebModule::Entry entry = nullptr;
  QString error;
};

// Opened once and never closed: its clients and the browser engine live
// until the process ends. Next to the program first (an office install),
// then through the program's run path and LD_LIBRARY_PATH (the build tree).
// dlopen is called from here, not through QLibrary, so that the run path
// searched is the program's own.
const Module& module() {
  static const Module m = [] {
    Module r;
    shareGraphicsContexts();
    void* h = nullptr;
    if (QCoreApplication::instance()) {
      const QByteArray beside =
          QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(EdutWebModule::kFileName)).toLocal8Bit();
      h = dlopen(beside.constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!h) h = dlopen(EdutWebModule::kFileName, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      r.error = QString::fromLocal8Bit(dlerror());
      return r;
    }
    r.entry = reinterpret_cast<EdutWebModule::Entry>(dlsym(h, EdutWebModule::kEntry));
    if (!r.entry) r.error = QString::fromLocal8Bit(dlerror());
    return r;
  }();
  return m;
}

std::unique_ptr<IEdutClient> makeWebClient() {
  const Module& m = module();
  if (!m.entry) return std::make_unique<UnavailableClient>(QStringLiteral("Módulo do eDUT indisponível: ") + m.error);
  EdutWebModule::Host host;
  host.showMessage = &ShowMessageBox;
  return std::unique_ptr<IEdutClient>(m.entry(host, EdutAddresses::fromSettings()));
}

EdutClientFactory g_factory = &makeWebClient;

}  // namespace

std::unique_ptr<IEdutClient> NewEdutClient() { return g_factory(); }
void SetEdutClientFactory(EdutClientFactory factory) { g_factory = factory ? factory : &makeWebClient; }
