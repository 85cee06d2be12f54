// Ledrano2019: the office's seal program.
#include <QApplication>

#include "core/kernel/UiHooks.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "seal_program/ui/SealStart.h"
#include "seal_program/ui/frmPrincipal.h"

namespace {
// Unhandled errors of event handlers end in the standard error box and the program goes on.
class SealApplication : public QApplication {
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
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  SealApplication app(argc, argv);
  if (!SealProgram::StartSealProgram(app)) {
    SealProgram::StopSealProgram();
    return 1;
  }
  int rc = 0;
  {
    SealProgram::TfrmPrincipal principal;
    principal.show();
    rc = app.exec();
  }
  SealProgram::StopSealProgram();
  return rc;
}
