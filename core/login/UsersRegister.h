#pragma once
// The users register's rules apart from its window: the pick lists, the
// list query (never the stored passwords), saving a user and changing a
// password, and the permissions a user holds.
#include <QString>
#include <QStringList>

class DbConnection;

// One user as the register edits it (q_identidade is not edited here).
struct UserRecord {
  int id = 0;  // 0: a new user
  QString mf, nome, nick, funcao, nivel;
  QString q_nacionalidade, q_estado_civil, q_profissao, q_cpf_cnpj, q_endereco;
};

namespace UsersRegister {
// The office setting that holds the password every new user receives.
inline const QString kDefaultPasswordCode = QStringLiteral("CADUSRSEN");
// The permission that opens the register (consult right) to a user who is not MASTER.
inline const QString kPermissionCode = QStringLiteral("SISCT10001");

QStringList Funcoes();
QStringList Niveis();
QStringList Nacionalidades();
QStringList EstadosCivis();
QStringList FormasTratamento();

// Every column but senha, by name.
QString ListSQL();
QString DefaultPasswordMessage(const QString& defaultPassword);

// Inserts a new user (with the default password in the salted form) or
// updates an existing one (its password untouched); texts go in upper case.
// Returns the user's id.
int SaveUser(DbConnection& db, const UserRecord& user, const QString& defaultPassword);

enum class PasswordChange { Changed, OldMismatch };
// The old password must be the user's; an unknown nick is a mismatch too.
PasswordChange ChangePassword(DbConnection& db, const QString& nick, const QString& oldPassword,
                              const QString& newPassword);

// The permission codes stored for the user, in code order.
QStringList ReadPermissionCodes(DbConnection& db, int usuarioId);
bool IsMaster(DbConnection& db, int usuarioId);
}  // namespace UsersRegister
