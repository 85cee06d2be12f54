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
// Sets the user's password and the proof of it; false when the nick does not
// exist. The database keeps the proof's verifier and changes it only against
// the current password's proof (a user that has none yet receives it).
bool SetPassword(DbConnection& db, const QString& nick, const QString& currentPassword,
                 const QString& typedPassword);

// The proof of a typed password under a salt (32 hex digits): 64 hex digits
// of Argon2id. The database's routines that write levels and rights check the
// acting MASTER's proof against the SHA-256 they keep; the password itself
// never reaches the server.
QString Proof(const QString& typedPassword, const QString& salt);
// A new random salt for Proof.
QString NewProofSalt();
// The proof the user logged in on this desk showed (empty for anyone else).
QString SessionProof(int usuarioId);

// Rights of one user for one code ("S"/"N" each); MASTER users hold every right.
struct Rights {
  bool consultar = false, cadastrar = false, editar = false, excluir = false;
  bool has(int direito) const;
};
Rights ReadRights(DbConnection& db, int usuarioId, const QString& codigo);
// Direct writes of the rights, for the database administrator's own tools:
// the program's account may not write them.
void GrantRights(DbConnection& db, int usuarioId, const QString& codigo, const Rights& rights);
void RevokeRights(DbConnection& db, int usuarioId, const QString& codigo);
// The statement that grants (or revokes) through the database's guard, as
// the acting user, who must be a MASTER logged in on this desk.
QString GuardedRightsSQL(DbConnection& db, int actingUserId, int usuarioId, const QString& codigo,
                         const Rights& rights, bool revoke);
// The statement that gives the user a level through the database's guard, as
// the acting user (an unchanged level needs nobody).
QString GuardedLevelSQL(DbConnection& db, int actingUserId, const QString& usuarioId, const QString& nivel);
}  // namespace UserAuth

// True when `nick` with this password exists and holds right `direito`
// (0 consult … 3 delete) of permission `codigo`. Takes the typed password:
// the stored form is salted, so a precomputed key cannot be compared.
bool CheckUserRight(const QString& codigo, const QString& nick, int direito, const QString& typedPassword,
                    DbConnection* db = nullptr);
