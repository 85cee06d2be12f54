/*
 * Looks the user up with the login as a bound parameter and hands over the row only when the typed
 * password verifies against its stored hash.
 */
#include "seal_program/login/SealLogin.h"

#include "core/kernel/PasswordHash.h"
#include "seal_program/entity/ContainerFactory.h"

namespace SealProgram {

std::unique_ptr<Tdb_sist_usuario> CheckLogin(const QString& login, const QString& typedPassword) {
  TPage<Tdb_sist_usuario> users = TContainerFactory::db_sist_usuario()->FindWhere(
      QStringLiteral("db_sist_usuario.login = :login"), {{QStringLiteral("login"), login}});
  if (users.rows.empty() || login.isEmpty()) {
    PasswordHash::spendVerifyWork(typedPassword);
    return nullptr;
  }
  std::unique_ptr<Tdb_sist_usuario> user = std::move(users.rows.front());
  const QString stored = user->senha.value_or(QString());
  // An account without a stored password admits nobody, and an empty typed password never reaches
  // verify.
  if (stored.isEmpty() || typedPassword.isEmpty() || !PasswordHash::verify(typedPassword, stored)) return nullptr;
  return user;
}

}  // namespace SealProgram
