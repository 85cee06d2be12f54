#pragma once
// The seal program's login: the user of that login, whose stored password
// form (the kernel's password hash) the typed password verifies against.
// The password never reaches SQL nor the SQL log.
#include <QString>
#include <memory>

#include "seal_program/entity/Entities.h"

namespace SealProgram {

// The user, with its client version, or nothing for an unknown login or a
// wrong password (both take the same verifying work).
std::unique_ptr<Tdb_sist_usuario> CheckLogin(const QString& login, const QString& typedPassword);

}  // namespace SealProgram
