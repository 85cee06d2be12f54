// Ledrano: the office's main program.
#include <QApplication>

#include "core/app/Modules.h"
#include "core/data/MappingModule.h"
#include "core/data/ModelConfig.h"
#include "core/frame/AppState.h"
#include "core/frame/Startup.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/AppStyle.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/usFormTransparent.h"

namespace {
// Unhandled errors of event handlers end in the standard error box and the program goes on.
class LedranoApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      UiHooks::showException(e);
    }
    return false;
  }
};
}  // namespace

int main(int argc, char** argv) {
  // Named time zone: without TZ the C library looks at /etc/localtime on disk
  // for every local date-time it converts (every DATETIME value read).
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  LedranoApplication app(argc, argv);
  // The mapping layer's connection module comes first and keeps a failure silent.
  TDModule::GetInstance();
  QApplication::setQuitOnLastWindowClosed(false);
  InstallLedranoLook(app);
  InstallModules();
  int rc = 0;
  {
    LedranoProgram program;
    if (StartLedrano(program) && !TerminateRequested()) rc = app.exec();
    StopLedrano(program);
  }
  TsFormTransparente::FreeInstance();
  TDModule::FreeInstance();
  TModelConfig::FreeInstance();
  return rc;
}
