// Ledrano2019: the office's seal program.
#include <QApplication>

#include "core/kernel/UiHooks.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "seal_program/data/DModule.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/ui/SealStart.h"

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
  // The main window comes with the attendance frame; until then the program
  // proves its settings against the database and says where it stands.
  try {
    SealProgram::TDModule& dm = SealProgram::TDModule::GetInstance();
    dm.OnLineDB();
    const SealProgram::TModelConfig& c = SealProgram::TModelConfig::GetInstance();
    ShowMessageBox(QStringLiteral("    Ledrano2019\r\r    Conectado ao banco de dados %1 em %2:%3.\r\r"
                                  "    A janela principal do programa ainda não está disponível.")
                       .arg(c.DataBase(), c.Hostname())
                       .arg(c.Port()));
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    rc = 1;
  }
  SealProgram::StopSealProgram();
  return rc;
}
