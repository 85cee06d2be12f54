/*
 * Keeps each category list as one static, built on first call and shared by reference.
 */
#include "registries/RegistrationKinds.h"

namespace RegistrationKinds {

const QStringList& rtdTipos() {
  static const QStringList l{QStringLiteral("DIVERSOS"), QStringLiteral("eDUT"), QStringLiteral("NOTIFICAÇÃO")};
  return l;
}

const QStringList& rpjTipos() {
  static const QStringList l{QStringLiteral("ESTATUTO"), QStringLiteral("REGISTRO"), QStringLiteral("AVERBAÇÃO")};
  return l;
}

// Index 2 ties this to the order in rtdTipos.
QString notificacao() { return rtdTipos().at(2); }

}  // namespace RegistrationKinds
