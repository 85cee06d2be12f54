#pragma once
// Who may log in and what they may do: the login lookup, the rights store
// behind the authorisation dialog, and the password change.
#include <QString>
#include <optional>

class DbConnection;

struct LoggedUser {
  int id = 0;
  QString nick;  // as stored, not as typed
};

// The four basic rights of a permission code.
enum class UserRight { Consultar = 0, Cadastrar = 1, Editar = 2, Excluir = 3 };

namespace UserAuth {
// The user whose nick (database collation: any letter case) and password
// match; a value stored in the historic transform is rewritten in the salted
// form on success.
std::optional<LoggedUser> Login(DbConnection& db, const QString& nick, const QString& typedPassword);
// Whether the password is the user's (no upgrade).
bool CheckPassword(DbConnection& db, const QString& nick, const QString& typedPassword);
// Sets the user's password; false when the nick does not exist.
bool SetPassword(DbConnection& db, const QString& nick, const QString& typedPassword);

// Rights of one user for one code ("S"/"N" each); MASTER users hold every right.
struct Rights {
  bool consultar = false, cadastrar = false, editar = false, excluir = false;
  bool has(int direito) const;
};
Rights ReadRights(DbConnection& db, int usuarioId, const QString& codigo);
void GrantRights(DbConnection& db, int usuarioId, const QString& codigo, const Rights& rights);
void RevokeRights(DbConnection& db, int usuarioId, const QString& codigo);
// The statements of GrantRights and RevokeRights, for a script that writes more.
QString GrantRightsSQL(DbConnection& db, int usuarioId, const QString& codigo, const Rights& rights);
QString RevokeRightsSQL(DbConnection& db, int usuarioId, const QString& codigo);
}  // namespace UserAuth

// True when `nick` with this password exists and holds right `direito`
// (0 consult … 3 delete) of permission `codigo`. Takes the typed password:
// the stored form is salted, so a precomputed key cannot be compared.
bool CheckUserRight(const QString& codigo, const QString& nick, int direito, const QString& typedPassword,
                    DbConnection* db = nullptr);
