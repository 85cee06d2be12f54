/*
 * Checks typed passwords against the stored hash, keeps a proof of the password typed at login,
 * and reads and changes the rights of users. Login leaves the user's id and proof in one session
 * for the whole process, and the guarded statements send that proof to the database procedures
 * with the acting user. They therefore carry a proof only for the user who has logged in here, and
 * SetPassword must renew it when that user's password changes. The functions ending in SQL only
 * build text; the caller runs it.
 */
#include "core/login/UserAuth.h"

#include <openssl/rand.h>
#include <sodium.h>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/PasswordHash.h"

namespace UserAuth {

namespace {
struct StoredUser {
  int id = 0;
  QString nick;
  QString senha;
  QString nivel;
};

std::optional<StoredUser> readUser(DbConnection& db, const QString& nick) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("SELECT ID, NICK, SENHA, NIVEL FROM SISTEMA_USUARIOS WHERE NICK = :nick"));
  q.setParam(QStringLiteral("nick"), nick);
  q.open();
  if (q.isEmpty()) return std::nullopt;
  StoredUser u;
  u.id = q.fieldByName(QStringLiteral("ID")).asInteger();
  u.nick = q.fieldByName(QStringLiteral("NICK")).asString();
  u.senha = q.fieldByName(QStringLiteral("SENHA")).asString();
  u.nivel = q.fieldByName(QStringLiteral("NIVEL")).asString();
  return u;
}

// Replaces only the hash. The proof stays valid, because the password it was derived from is the
// same.
void storePassword(DbConnection& db, int id, const QString& typed) {
  TQrySCRIPT s(&db);
  s.setSQL(QStringLiteral("UPDATE SISTEMA_USUARIOS SET SENHA = :senha WHERE ID = :id"));
  s.setParam(QStringLiteral("senha"), PasswordHash::make(typed));
  s.setParam(QStringLiteral("id"), id);
  s.execute();
}

// The user logged in on this desk and the proof of the password typed then.
struct Session {
  // 0 means that nobody has logged in; SessionProof relies on it.
  int id = 0;
  // Stays empty when no proof could be set at login.
  QString proof;
};
Session& session() {
  static Session s;
  return s;
}

QString storedSalt(DbConnection& db, int id) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select sal from sistema_usuarios_prova where usuario_id = :id"));
  q.setParam(QStringLiteral("id"), id);
  q.open();
  // An empty salt means that the user has no proof yet, and the callers branch on it.
  return q.isEmpty() ? QString() : q.field(0).asString();
}

QString sqlOrNull(DbConnection& db, const QString& text) {
  // A missing value must reach the procedures as null, not as a quoted empty text.
  return text.isEmpty() ? QStringLiteral("null") : db.quote(text);
}

// The statement that sets the user's proof, shown the current one (none when
// the user has no salt yet).
QString setProofSQL(DbConnection& db, const QString& userId, const QString& currentProof, const QString& salt,
                    const QString& proof) {
  // One arg call fills all the places at once, so a "%2" inside a quoted value is not mistaken for
  // a place.
  return QStringLiteral("call ledrano_usuario_prova(%1, %2, %3, %4)")
      .arg(userId, sqlOrNull(db, currentProof), db.quote(salt), db.quote(proof));
}

// The proof of the password just verified; a user without one receives it.
QString sessionProofAtLogin(DbConnection& db, int id, const QString& typed) {
  // With a stored salt the proof is simply derived again. Without one, a new salt and proof are
  // stored, with null as the current proof.
  QString salt = storedSalt(db, id);
  if (!salt.isEmpty()) return Proof(typed, salt);
  salt = NewProofSalt();
  const QString proof = Proof(typed, salt);
  try {
    ExecInTransaction(setProofSQL(db, QString::number(id), QString(), salt, proof), &db);
  } catch (const EDatabaseError&) {
    // Another desk gave the user one a moment ago.
    salt = storedSalt(db, id);
    // The same password with the salt now stored gives the same proof the other desk stored. If
    // there is still no salt, the login goes on with an empty proof.
    return salt.isEmpty() ? QString() : Proof(typed, salt);
  }
  return proof;
}
}  // namespace

std::optional<LoggedUser> Login(DbConnection& db, const QString& nick, const QString& typed) {
  const auto u = readUser(db, nick);
  if (!u) {
    // The answer takes as long as for a nick that exists.
    PasswordHash::spendVerifyWork(typed);
    return std::nullopt;
  }
  if (!PasswordHash::verify(typed, u->senha)) return std::nullopt;
  // Only after verify has succeeded is the typed password known to be the right one, so the new
  // hash may be made from it here and not earlier.
  if (PasswordHash::needsUpgrade(u->senha)) storePassword(db, u->id, typed);
  // The proof is worked out before the assignment, so an exception on the way leaves the earlier
  // session as it was.
  session() = Session{u->id, sessionProofAtLogin(db, u->id, typed)};
  // Hands back the nick as stored, not as typed.
  return LoggedUser{u->id, u->nick};
}

// Unlike Login, this leaves both the session and the stored hash as they are.
bool CheckPassword(DbConnection& db, const QString& nick, const QString& typed) {
  const auto u = readUser(db, nick);
  if (!u) {
    PasswordHash::spendVerifyWork(typed);
    return false;
  }
  return PasswordHash::verify(typed, u->senha);
}

bool SetPassword(DbConnection& db, const QString& nick, const QString& current, const QString& typed) {
  const auto u = readUser(db, nick);
  if (!u) return false;
  // The old salt must be read before the update replaces it: the current password and this salt
  // rebuild the proof that the procedure is shown. Without an old salt, current is not used and
  // null is sent.
  const QString oldSalt = storedSalt(db, u->id);
  const QString salt = NewProofSalt();
  const QString proof = Proof(typed, salt);
  // Hash and proof must belong to the same password, so both statements go out in one call.
  ExecInTransaction(QStringLiteral("update sistema_usuarios set senha = %1 where id = %2;\n")
                            .arg(db.quote(PasswordHash::make(typed)))
                            .arg(u->id) +
                        setProofSQL(db, QString::number(u->id), oldSalt.isEmpty() ? QString() : Proof(current, oldSalt),
                                    salt, proof),
                    &db);
  // Comes after the statements, so that a failure does not leave the session with a proof the
  // database never took. Without this step the guarded statements would go on sending the old
  // proof until the next login.
  if (session().id == u->id) session().proof = proof;
  return true;
}

// Derives 32 bytes with Argon2id and writes them as 64 hex digits. The result depends only on the
// password and the salt, so it can be rebuilt at each login. The suffix and the lower-casing are
// part of the input: "Abc" and "ABC" give one proof. Changing either of them, or the two limits,
// would make the stored proofs unreachable.
QString Proof(const QString& typed, const QString& salt) {
  const QByteArray rawSalt = QByteArray::fromHex(salt.toLatin1());
  // sodium_init returns 1 when it has already run, so only a negative result is a failure. fromHex
  // skips characters that are not hex, so a damaged or empty salt shows by its length.
  if (sodium_init() < 0 || rawSalt.size() != crypto_pwhash_SALTBYTES)
    throw Exception(QStringLiteral("Não foi possível gerar a prova da senha."));
  const QByteArray pw = (typed + PasswordHash::kSuffix).toLower().toUtf8();
  unsigned char out[32];
  if (crypto_pwhash(out, sizeof out, pw.constData(), (unsigned long long)pw.size(),
                    reinterpret_cast<const unsigned char*>(rawSalt.constData()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw Exception(QStringLiteral("Não foi possível gerar a prova da senha."));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

QString NewProofSalt() {
  unsigned char raw[crypto_pwhash_SALTBYTES];
  // RAND_bytes reports success by 1 alone; after any other result the buffer must not be used.
  if (RAND_bytes(raw, sizeof raw) != 1) throw Exception(QStringLiteral("Não foi possível gerar a prova da senha."));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), sizeof raw).toHex());
}

QString SessionProof(int usuarioId) {
  // The test for ids above 0 keeps id 0 from matching a session in which nobody has logged in.
  return usuarioId > 0 && session().id == usuarioId ? session().proof : QString();
}

bool Rights::has(int direito) const {
  switch (direito) {
    case 0: return consultar;
    case 1: return cadastrar;
    case 2: return editar;
    case 3: return excluir;
    default: return false;
  }
}

Rights ReadRights(DbConnection& db, int usuarioId, const QString& codigo) {
  TQryCONSULTA q(&db);
  // The codigo is matched in the join, not in the where, so a user without rights for it still
  // gives a row and the level can be read.
  q.setSQL(QStringLiteral("select u.nivel, p.consultar, p.cadastrar, p.editar, p.excluir\n"
                          "from sistema_usuarios u\n"
                          "left join sistema_usuarios_permissoes p on p.usuario_id = u.id and p.codigo = :codigo\n"
                          "where u.id = :id"));
  q.setParam(QStringLiteral("codigo"), codigo);
  q.setParam(QStringLiteral("id"), usuarioId);
  q.open();
  Rights r;
  if (q.isEmpty()) return r;
  // A master has all four rights whatever the permissions table holds.
  if (q.field(0).asString().trimmed().compare(QStringLiteral("MASTER"), Qt::CaseInsensitive) == 0) {
    r.consultar = r.cadastrar = r.editar = r.excluir = true;
    return r;
  }
  auto yes = [&](int i) { return q.field(i).asString() == QLatin1String("S"); };
  r.consultar = yes(1);
  r.cadastrar = yes(2);
  r.editar = yes(3);
  r.excluir = yes(4);
  return r;
}

QString GrantRightsSQL(DbConnection& db, int usuarioId, const QString& codigo, const Rights& r) {
  auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
  // A second grant for the same user and codigo rewrites all four flags, so a right that is false
  // in r is withdrawn. This needs a unique key over the two columns.
  return QStringLiteral("insert into sistema_usuarios_permissoes"
                        " (usuario_id, codigo, consultar, cadastrar, editar, excluir)\n"
                        "values (%1, %2, %3, %4, %5, %6)\n"
                        "on duplicate key update consultar = values(consultar),"
                        " cadastrar = values(cadastrar), editar = values(editar), excluir = values(excluir)")
      .arg(usuarioId)
      .arg(db.quote(codigo), db.quote(sn(r.consultar)), db.quote(sn(r.cadastrar)), db.quote(sn(r.editar)),
           db.quote(sn(r.excluir)));
}

QString RevokeRightsSQL(DbConnection& db, int usuarioId, const QString& codigo) {
  return QStringLiteral("delete from sistema_usuarios_permissoes where usuario_id = %1 and codigo = %2")
      .arg(usuarioId)
      .arg(db.quote(codigo));
}

namespace {
QString actingSQL(DbConnection& db, int actingUserId) {
  // Makes two arguments in one text, the acting user and the proof. With user 7 logged in, 7 gives
  // his id and proof, 9 gives "9, null", and 0 gives "null, null".
  return QStringLiteral("%1, %2").arg(actingUserId > 0 ? QString::number(actingUserId) : QStringLiteral("null"),
                                      sqlOrNull(db, SessionProof(actingUserId)));
}
}  // namespace

QString GuardedRightsSQL(DbConnection& db, int actingUserId, int usuarioId, const QString& codigo, const Rights& r,
                         bool revoke) {
  auto sn = [&](bool b) { return db.quote(b ? QStringLiteral("S") : QStringLiteral("N")); };
  // The first place takes the two arguments of actingSQL, so the eight places make nine arguments.
  // The four flags are sent on a revoke too.
  return QStringLiteral("call ledrano_usuario_permissao(%1, %2, %3, %4, %5, %6, %7, %8)")
      .arg(actingSQL(db, actingUserId))
      .arg(usuarioId)
      .arg(db.quote(codigo), revoke ? QStringLiteral("1") : QStringLiteral("0"), sn(r.consultar), sn(r.cadastrar),
           sn(r.editar), sn(r.excluir));
}

QString GuardedLevelSQL(DbConnection& db, int actingUserId, const QString& usuarioId, const QString& nivel) {
  // An empty level is sent as null, any other in capitals.
  return QStringLiteral("call ledrano_usuario_nivel(%1, %2, %3)")
      .arg(actingSQL(db, actingUserId), usuarioId, sqlOrNull(db, nivel.toUpper()));
}

void GrantRights(DbConnection& db, int usuarioId, const QString& codigo, const Rights& r) {
  ExecInTransaction(GrantRightsSQL(db, usuarioId, codigo, r), &db);
}

void RevokeRights(DbConnection& db, int usuarioId, const QString& codigo) {
  ExecInTransaction(RevokeRightsSQL(db, usuarioId, codigo), &db);
}

}  // namespace UserAuth

bool CheckUserRight(const QString& codigo, const QString& nick, int direito, const QString& typedPassword,
                    DbConnection* db) {
  if (direito < 0 || direito > 3) return false;
  DbConnection& c = db ? *db : DefaultConnection();
  TQryCONSULTA q(&c);
  q.setSQL(QStringLiteral("SELECT ID, SENHA FROM SISTEMA_USUARIOS WHERE NICK = :nick"));
  q.setParam(QStringLiteral("nick"), nick);
  q.open();
  if (q.isEmpty() || !PasswordHash::verify(typedPassword, q.field(1).asString())) return false;
  // The rights are those of the nick whose password was typed, whoever is logged in on this desk.
  return UserAuth::ReadRights(c, q.field(0).asInteger(), codigo).has(direito);
}
