// Ledrano: the office's main program.
#include <QApplication>

#include "cashier/Caixa_Selos_Cadastro_Unit.h"
#include "cashier/charging/uAtd_Faturado.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/sase/uAtd_SASE.h"
#include "cashier/uAtd_Caixa.h"
#include "clients/ClientsModule.h"
#include "core/data/MappingModule.h"
#include "core/data/ModelConfig.h"
#include "core/frame/AppState.h"
#include "core/frame/Startup.h"
#include "core/kernel/UiHooks.h"
#include "core/login/LoginWindows.h"
#include "core/login/sist_Login_Unit.h"
#include "core/ui/AppStyle.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/usFormTransparent.h"
#include "core/update/sist_Update_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"
#include "protest/record/TiposDeTitulo.h"
#include "protest/register/Protesto_Unit.h"
#include "protest_exchange/Protesto_Remessas_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Eletronica_Remessa_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Unit.h"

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
  InstallDialogKit();
  InstallLoginWindows();
  InstallUpdateService();
  InstallSealWindows();
  InstallAttendanceWindows();
  InstallChargingWindows();
  InstallSaseWindows();
  // The login tells the attendance desk which cash register the user has open.
  LoginSeams::LoadUserCashRegister = CarregarCaixaUsuario;
  InstallClientLookups();
  InstallReportWindows();
  InstallProtestWindows();
  InstallProtestExchangeWindows();
  InstallDistributionWindows();
  // Remittances name their titles' kinds from the register's table.
  SetDistributionEspecieNome(GetEspecieNome);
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
