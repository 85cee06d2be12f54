#pragma once
// The users register's rules apart from its window: the pick lists, the
// list query (never the stored passwords), saving a user and changing a
// password, and the permissions a user holds.
#include <QList>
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

// The place of a level in the order NIVEL2 < NIVEL1 < MASTER; 0 for none.
int LevelRank(const QString& nivel);
// Why the acting user may not give the user this level (empty: may). Only a
// MASTER sets or changes a level, and nobody raises their own.
QString LevelChangeRefusal(const QString& actingLevel, int actingUserId, int userId, const QString& storedLevel,
                           const QString& newLevel);
QString GrantRefusal(const QString& actingLevel);

// A grant or revocation made in the window, written with the user.
struct PermissionChange {
  QString codigo;
  bool revoke = false;
  bool consultar = false, cadastrar = false, editar = false, excluir = false;
};

// What keeps the user from being saved as typed, read against the stored
// users: a name and a nick are needed, the nick must be free, and the level
// and the grants are the acting user's to give.
struct UserProblem {
  enum class Field { None, Nome, Nick, Nivel, Permissoes };
  Field field = Field::None;  // None: the user may be saved
  QString message;
};
UserProblem CheckUser(DbConnection& db, const UserRecord& user, int actingUserId,
                      const QList<PermissionChange>& changes = {});

// Inserts a new user (with the default password in the salted form) or
// updates an existing one (its password untouched); texts go in upper case.
// The grants of an existing user go in the same transaction. The level and
// the grants are written by the database's guard as the acting user, who
// must be a MASTER logged in on this desk (UserAuth::Login) to change them;
// an unchanged level needs nobody (0). Returns the user's id.
int SaveUser(DbConnection& db, const UserRecord& user, const QString& defaultPassword, int actingUserId = 0,
             const QList<PermissionChange>& changes = {});

enum class PasswordChange { Changed, OldMismatch };
// The old password must be the user's; an unknown nick is a mismatch too.
PasswordChange ChangePassword(DbConnection& db, const QString& nick, const QString& oldPassword,
                              const QString& newPassword);

// The permission codes stored for the user, in code order.
QStringList ReadPermissionCodes(DbConnection& db, int usuarioId);
bool IsMaster(DbConnection& db, int usuarioId);
}  // namespace UsersRegister
