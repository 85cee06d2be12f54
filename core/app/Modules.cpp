/*
 * Runs the installers of the program's modules one after another and joins modules that would
 * otherwise need to know each other. Two links are made directly here: the login gets the
 * cashier's function for loading a user's cash register, and the distribution windows get the
 * function that names a title's kind.
 */
#include "core/app/Modules.h"

#include "cashier/Caixa_Selos_Cadastro_Unit.h"
#include "cashier/charging/uAtd_Faturado.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/sase/uAtd_SASE.h"
#include "cashier/uAtd_Caixa.h"
#include "clients/ClientsModule.h"
#include "core/login/LoginWindows.h"
#include "core/login/sist_Login_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/update/sist_Update_Unit.h"
#include "imaging/windows/sist_Digitalizacao_Unit.h"
#include "notes/autografo/Notas_Autografo_Unit.h"
#include "notes/procuracao/Notas_Procuracao_Unit.h"
#include "protest/record/TiposDeTitulo.h"
#include "protest/register/Protesto_Unit.h"
#include "protest_exchange/Protesto_Remessas_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Eletronica_Remessa_Unit.h"
#include "protest_exchange/distribution/Distribuicao_Unit.h"
#include "real_estate/atos/RI_00_Talao_Atos_Unit.h"
#include "real_estate/entrada/RealEstateRecordsWindows.h"
#include "real_estate/module/RI_00_Talao_00_Principal_Unit.h"
#include "real_estate/oficios/sist_Oficio_Recebido_Unit.h"
#include "registries/civil/PN_Nascimento_Unit.h"
#include "registries/edut/RTD_B_SVR_Unit.h"
#include "registries/rtd/RTD_B_Integral_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

// The gallery calls this after creating the QApplication and before building the main window, so
// the windows are installed before any is opened by name. Nothing is caught here: an installer
// that throws leaves those after it uncalled.
void InstallModules() {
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
  InstallRealEstateWindows();
  InstallRealEstateRecordsWindows();
  InstallRealEstateActsWindows();
  // Remittances name their titles' kinds from the register's table.
  SetDistributionEspecieNome(GetEspecieNome);
  InstallCivilRegisterWindows();
  InstallEdutWindows();
  InstallOficioWindows();
  InstallRegistriesRtdWindows();
  InstallNotesProcuracaoWindows();
  InstallImagingWindows();
  InstallAutografoWindows();
}
