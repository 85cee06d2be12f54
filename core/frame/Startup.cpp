/*
 * Brings the program up step by step and takes it down in reverse, with LedranoProgram owning what
 * was built. The data module comes before the main window and outlives it.
 */
#include "core/frame/Startup.h"

#include <QApplication>

#include "core/data/sist_DModule_Unit.h"
#include "core/frame/AppState.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_FSplash_Unit.h"
#include "core/frame/sist_Principal_Chield_Unit.h"
#include "core/frame/sist_Principal_Unit.h"

// Defined here, where the types behind the unique_ptr members are complete.
LedranoProgram::LedranoProgram() = default;
LedranoProgram::~LedranoProgram() { StopLedrano(*this); }

bool StartLedrano(LedranoProgram& program, const QString& configPath) {
  QApplication::setApplicationName(QStringLiteral("Ledrano 16.2"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ledrano 16.2"));
  // Not among the built-in placeholders, so it must be registered before it is shown by name.
  ModuleForms::registerWindow(QStringLiteral("Tsist_Principal_Chield"), [] { return new Tsist_Principal_Chield(); });

  auto splash = std::make_unique<Tsist_FSplash>();
  splash->show();
  splash->repaint();
  QApplication::processEvents();

  program.dmodule = std::make_unique<Tsist_DModule>(configPath);

  // The data module stays in program here and is released by StopLedrano.
  if (TerminateRequested()) return false;
  splash->setStatus(QStringLiteral("Carregando formulários ..."));

  program.principal = std::make_unique<Tsist_Principal>();
  program.principal->ShowFormChild(QStringLiteral("TAtd_Principal"));
  program.principal->ShowFormChild(QStringLiteral("Tsist_Principal_Chield"));
  splash.reset();
  program.principal->show();
  if (ShowLoginSeam) ShowLoginSeam(*program.principal);
  return true;
}

void StopLedrano(LedranoProgram& program) {
  program.principal.reset();
  program.dmodule.reset();
}
