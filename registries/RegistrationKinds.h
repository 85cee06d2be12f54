#pragma once
// The categories of registration of the title and entity registries, in the
// order their windows list them.
#include <QStringList>

namespace RegistrationKinds {

// RTD: "DIVERSOS", "eDUT", "NOTIFICAÇÃO".
const QStringList& rtdTipos();
// RPJ: "ESTATUTO", "REGISTRO", "AVERBAÇÃO".
const QStringList& rpjTipos();
// The RTD category of a notification, which takes no book reference.
QString notificacao();

}  // namespace RegistrationKinds
