/*
 * Brackets the program's run. The start sets up the look and the message boxes before it reads the
 * settings, so a settings problem can already be shown in the program's own box; the end releases
 * the two shared instances.
 */
#include "seal_program/ui/SealStart.h"

#include <QApplication>

#include "core/ui/AppStyle.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "seal_program/data/DModule.h"
#include "seal_program/model/ModelConfig.h"
#include "seal_program/ui/PrincipalStyles.h"

namespace SealProgram {

bool StartSealProgram(QApplication& app) {
  QApplication::setApplicationName(QStringLiteral("Ledrano2019"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ledrano2019"));
  TfrmPrincipalStyles::Install(app);
  // Qt's own dialogs (the folder picker) and dates in Portuguese.
  InstallPortuguese(app);
  InstallDialogKit();
  // An empty text means the settings are usable.
  const QString problem = TModelConfig::GetInstance().StartProblem();
  if (problem.isEmpty()) return true;
  ShowMessageBox(problem);
  return false;
}

void StopSealProgram() {
  TDModule::FreeInstance();
  TModelConfig::FreeInstance();
}

}  // namespace SealProgram
