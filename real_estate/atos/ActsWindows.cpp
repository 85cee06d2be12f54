// The acts, certificate and finalisation windows take the places the process
// list keeps for them.
#include "core/frame/ModuleForms.h"
#include "real_estate/atos/RI_00_Talao_Atos_Unit.h"
#include "real_estate/certidoes/RI_00_Talao_Certidoes_Unit.h"
#include "real_estate/finalizar/RI_00_Talao_00_Finalizar_Unit.h"
#include "real_estate/talao/TalaoRelatorio.h"

// Fills the two TalaoJanelas function slots and registers three dialogs under their class names,
// each with a factory that builds a new one per call. It must run before the process list calls
// those slots or a dialog is asked for by name.
void InstallRealEstateActsWindows() {
  TalaoJanelas::LancarAtos = [](int protocoloId) { TRI_00_Talao_Atos::Lancar(protocoloId); };
  TalaoJanelas::EmitirCertidao = [](const QString& atendimento) { return TRI_00_Talao_Certidoes::New(atendimento); };
  ModuleForms::registerDialog(QStringLiteral("TRI_00_Talao_Atos"), [] { return new TRI_00_Talao_Atos; });
  ModuleForms::registerDialog(QStringLiteral("TRI_00_Talao_Certidoes"), [] { return new TRI_00_Talao_Certidoes; });
  ModuleForms::registerDialog(QStringLiteral("TRI_00_Talao_00_Finalizar"), [] { return new TRI_00_Talao_00_Finalizar; });
}
