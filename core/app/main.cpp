// Ledrano: the office's main program.
#include <QApplication>
#include <QMainWindow>

#include "core/data/MappingModule.h"
#include "core/data/ModelConfig.h"
#include "core/data/sist_DModule_Unit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Ledrano 16.2"));
  TDModule::GetInstance();
  int rc = 0;
  {
    Tsist_DModule dmodule;
    if (qEnvironmentVariableIsSet("LEDRANO_EXIT_AFTER_START")) {
      rc = dmodule.DATABASE.isConnected() ? 0 : 1;
    } else {
      QMainWindow w;
      w.setWindowTitle(QApplication::applicationName());
      w.showMaximized();
      rc = app.exec();
    }
  }
  TDModule::FreeInstance();
  TModelConfig::FreeInstance();
  return rc;
}
