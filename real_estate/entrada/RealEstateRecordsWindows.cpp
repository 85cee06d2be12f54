/*
 * Makes the windows of this area known to the rest of the program. Each is registered with
 * ModuleForms under its class name together with a function that creates it, so registering builds
 * no window. The entry data is also hooked into TalaoJanelas.
 */
#include "real_estate/entrada/RealEstateRecordsWindows.h"

#include "core/frame/ModuleForms.h"
#include "real_estate/entrada/RI_00_Talao_02_Entrada_Unit.h"
#include "real_estate/logradouros/RI_99_Logradouros_Busca_Unit.h"
#include "real_estate/logradouros/RI_99_Logradouros_Cadastro_Unit.h"
#include "real_estate/pessoal/RI_05_Pessoal_Busca_Unit.h"
#include "real_estate/real/RI_04_Real_Cadastro_Unit.h"
#include "real_estate/real/RI_04_Real_Entrada_Unit.h"
#include "real_estate/talao/TalaoRelatorio.h"

void InstallRealEstateRecordsWindows() {
  ModuleForms::registerDialog(QStringLiteral("TRI_00_Talao_02_Entrada"), [] { return new TRI_00_Talao_02_Entrada; });
  ModuleForms::registerDialog(QStringLiteral("TRI_04_Real_Entrada"), [] { return new TRI_04_Real_Entrada; });
  ModuleForms::registerDialog(QStringLiteral("TRI_04_Real_Cadastro"), [] { return new TRI_04_Real_Cadastro; });
  ModuleForms::registerDialog(QStringLiteral("TRI_05_Pessoal_Busca"), [] { return new TRI_05_Pessoal_Busca; });
  ModuleForms::registerDialog(QStringLiteral("TRI_99_Logradouros_Busca"), [] { return new TRI_99_Logradouros_Busca; });
  ModuleForms::registerDialog(QStringLiteral("TRI_99_Logradouros_Cadastro"),
                              [] { return new TRI_99_Logradouros_Cadastro; });
  // This hook goes through the static Encaminhar, not the registered factory, because the dialog
  // has to be loaded with a book before it is shown, and the caller needs to know whether it was
  // saved.
  TalaoJanelas::Encaminhar = [](int talaoId) { return TRI_00_Talao_02_Entrada::Encaminhar(talaoId); };
}
