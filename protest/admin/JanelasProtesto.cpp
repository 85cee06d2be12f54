/*
 * Ties four window names to factory functions for ModuleForms; nothing is built here, since a
 * window comes into being only when its factory runs, and each run makes a new one with the
 * constructor's default arguments.
 */
#include "protest/admin/JanelasProtesto.h"

#include "core/frame/ModuleForms.h"
#include "protest/admin/Protesto_Administrativo_Unit.h"
#include "protest/certificates/Protesto_Certidoes_Unit.h"
#include "protest/transfers/Protesto_Repassar_Unit.h"

void InstallProtestoRepasseCertidoesAdministrativo() {
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Repassar"), [] { return new TProtesto_Repassar(); });
  ModuleForms::registerDialog(QStringLiteral("TProtesto_RepassarControle"), [] { return new TProtesto_RepassarControle(); });
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Certidoes"), [] { return new TProtesto_Certidoes(); });
  ModuleForms::registerDialog(QStringLiteral("TProtesto_Administrativo"), [] { return new TProtesto_Administrativo(); });
}
