/*
 * Checks and stores users on behalf of an acting user, and answers questions about stored levels
 * and permission codes. CheckUser is meant to run first: it reads the levels from the database,
 * passes them to the refusal rules and reports the first obstacle with the field it belongs to.
 * SaveUser does not repeat those tests; it builds one SQL script and runs it in a transaction,
 * leaving levels and grants to the guard statements that UserAuth supplies. Nicks are stored and
 * looked up in upper case, which ties the duplicate check, the insert and the final id lookup
 * together.
 */
#include "core/login/UsersRegister.h"

#include "core/kernel/Exceptions.h"

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/PasswordHash.h"
#include "core/login/UserAuth.h"

namespace UsersRegister {

QStringList Funcoes() {
  return {QStringLiteral("DIGITADOR"),  QStringLiteral("ATENDENTE"),  QStringLiteral("ESCREVENTE"),
          QStringLiteral("SUBSTITUTO"), QStringLiteral("SUBSTITUTA"), QStringLiteral("TABELIÃO"),
          QStringLiteral("TABELIÃ")};
}

QStringList Niveis() { return {QStringLiteral("MASTER"), QStringLiteral("NIVEL1"), QStringLiteral("NIVEL2")}; }

QStringList Nacionalidades() {
  // BRASILEIRA stands first, outside the alphabetical order of the rest. Entries must be in upper
  // case, because SaveUser stores texts that way and the window looks for a stored value by exact
  // match; a mixed-case entry would show up a second time in the list.
  return QStringLiteral(
             "BRASILEIRA|AFEGÃ|AMERICANA|ANGOLANA|ARGELINA|ARGENTINA|AUSTRALIANA|CABO-VERDIANA|CANADIANA|"
             "CHILENA|CHINESA|COLOMBIANA|CUBANA|GUINEENSE|HOLANDESA|INDIANA|INDONESA|INGLESA|IRANIANA|"
             "IRAQUIANA|ISRAELITA|JAPONESA|JORDANA|KOSOVAR|LIBANESA|LÍBIA|LITUANA|LUXEMBURGUESA|MARROQUINA|"
             "MEXICANA|MOÇAMBICANA|MONTENEGRINA|NEOZELANDESA|NIGERIANA|NORTE-COREANA|NORUEGUESA|PAQUISTANESA|"
             "POLACA|PORTUGUESA|QUENIANA|ROMENA|RUANDESA|RUSSA|SANTOMENSE|SENEGALESA|SÍRIA|SOMALÍ|SUDANESA|"
             "SUECA|SUÍÇA|SUL-AFRICANA|SUL-COREANA|TAILANDESA|TIMORENSE|TUNISINA|TURCA|UCRANIANA|VENEZUELANA|"
             "VIETNAMITA")
      .split(QLatin1Char('|'));
}

QStringList EstadosCivis() {
  return {QStringLiteral("SOLTEIRO"), QStringLiteral("CASADO"), QStringLiteral("SEPARADO"),
          QStringLiteral("DIVORCIADO"), QStringLiteral("VIÚVO")};
}

QStringList FormasTratamento() { return {QStringLiteral("SR"), QStringLiteral("SRA")}; }

QString ListSQL() {
  return QStringLiteral(
      "select id, chave, mf, nome, nick, funcao, nivel, q_nacionalidade, q_estado_civil, q_profissao,"
      " q_identidade, q_cpf_cnpj, q_endereco from sistema_usuarios order by nome");
}

QString DefaultPasswordMessage(const QString& defaultPassword) {
  return QStringLiteral("Senha padrão \"%1\", a mesma deverá ser trocada!").arg(defaultPassword);
}

int LevelRank(const QString& nivel) {
  // Spaces and letter case do not count, so " master " ranks 3. An empty or unknown level ranks 0,
  // below NIVEL2, and therefore passes no MASTER test.
  const QString n = nivel.trimmed().toUpper();
  if (n == QLatin1String("MASTER")) return 3;
  if (n == QLatin1String("NIVEL1")) return 2;
  if (n == QLatin1String("NIVEL2")) return 1;
  return 0;
}

QString LevelChangeRefusal(const QString& actingLevel, int actingUserId, int userId, const QString& storedLevel,
                           const QString& newLevel) {
  // An unchanged level ends the checks at once, so a user who is not MASTER can still edit other
  // data. A new user with no level chosen passes here too, as empty equals empty.
  if (newLevel.trimmed().compare(storedLevel.trimmed(), Qt::CaseInsensitive) == 0) return QString();
  // Tested before the MASTER rule so that the message fits the case: user 5 at NIVEL2 picking
  // NIVEL1 compares 2 > 1 and is told about raising oneself. Id 0 is a user not stored yet and
  // cannot be the acting one. Lowering one's own level goes on to the next test, which a MASTER
  // passes.
  if (userId != 0 && userId == actingUserId && LevelRank(newLevel) > LevelRank(storedLevel))
    return QStringLiteral("Nenhum usuário pode elevar o próprio nível de permissão!");
  if (LevelRank(actingLevel) != 3) return QStringLiteral("Somente um usuário MASTER pode alterar o nível de permissão!");
  return QString();
}

QString GrantRefusal(const QString& actingLevel) {
  if (LevelRank(actingLevel) != 3) return QStringLiteral("Somente um usuário MASTER pode conceder permissões!");
  return QString();
}

namespace {
// An id that is not stored gives an empty level, which ranks 0, so an unknown acting user is
// refused any level change or grant.
QString levelOf(DbConnection& db, int id) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select nivel from sistema_usuarios where id = :id"));
  q.setParam(QStringLiteral("id"), id);
  q.open();
  return q.isEmpty() ? QString() : q.field(0).asString();
}
}  // namespace

UserProblem CheckUser(DbConnection& db, const UserRecord& u, int actingUserId, const QList<PermissionChange>& changes) {
  using F = UserProblem::Field;
  if (u.nome.trimmed().isEmpty()) return {F::Nome, QStringLiteral("Informe o nome do usuário!")};
  if (u.nick.trimmed().isEmpty()) return {F::Nick, QStringLiteral("Informe o usuário de acesso ao sistema!")};
  TQryCONSULTA q(&db);
  // The user's own row is left out, otherwise saving without changing the nick would report it as
  // taken. The search uses upper case because that is how SaveUser stores it.
  q.setSQL(QStringLiteral("select id from sistema_usuarios where nick = :nick and id <> :id"));
  q.setParam(QStringLiteral("nick"), u.nick.toUpper());
  q.setParam(QStringLiteral("id"), u.id);
  q.open();
  if (!q.isEmpty()) return {F::Nick, QStringLiteral("O usuário \"%1\" já está cadastrado!").arg(u.nick.toUpper())};
  // The acting level is read again here and not taken from the caller, so a level changed since
  // login counts. A new user has no stored level, which makes any level chosen for it a change.
  const QString acting = levelOf(db, actingUserId);
  const QString stored = u.id == 0 ? QString() : levelOf(db, u.id);
  const QString level = LevelChangeRefusal(acting, actingUserId, u.id, stored, u.nivel);
  if (!level.isEmpty()) return {F::Nivel, level};
  if (!changes.isEmpty() && !GrantRefusal(acting).isEmpty()) return {F::Permissoes, GrantRefusal(acting)};
  return {};
}

// The changes are written only when u.id is not 0; for a new user they are ignored. The caller is
// expected to have shown the problems CheckUser finds before coming here.
int SaveUser(DbConnection& db, const UserRecord& u, const QString& defaultPassword, int actingUserId,
             const QList<PermissionChange>& changes) {
  // A new user never starts without a password, whatever the settings hold.
  if (u.id == 0 && defaultPassword.trimmed().isEmpty())
    throw Exception(QStringLiteral("A senha padrão dos novos usuários não está configurada. "
                                   "Informe-a nas configurações antes de cadastrar o usuário."));
  // An empty field is stored as null, as an untouched bound control leaves it.
  auto v = [&](const QString& text) { return text.isEmpty() ? QStringLiteral("null") : db.quote(text.toUpper()); };
  // The level is the database's guard's to write, never a plain column.
  const QString values = QStringLiteral("mf = %1, nome = %2, nick = %3, funcao = %4, q_nacionalidade = %5,"
                                        " q_estado_civil = %6, q_profissao = %7, q_cpf_cnpj = %8, q_endereco = %9")
                             .arg(v(u.mf), v(u.nome), v(u.nick), v(u.funcao), v(u.q_nacionalidade), v(u.q_estado_civil),
                                  v(u.q_profissao), v(u.q_cpf_cnpj), v(u.q_endereco));
  QString script;
  if (u.id == 0) {
    // The new user's proof is that of the default password, until it is changed.
    const QString salt = UserAuth::NewProofSalt();
    // The order matters: the insert creates the id, the variable keeps it before a later insert
    // can replace last_insert_id(), and the proof and level statements then refer to it. The arg
    // call belongs to the "call" literal alone, so a percent sign in the user's texts is not taken
    // for a placeholder.
    script += QStringLiteral("insert into sistema_usuarios set ") + values + QStringLiteral(", senha = ") +
              db.quote(PasswordHash::make(defaultPassword)) + QStringLiteral(";\n") +
              QStringLiteral("set @ledrano_novo_usuario = last_insert_id();\n") +
              QStringLiteral("call ledrano_usuario_prova(@ledrano_novo_usuario, null, %1, %2);\n")
                  .arg(db.quote(salt), db.quote(UserAuth::Proof(defaultPassword, salt))) +
              UserAuth::GuardedLevelSQL(db, actingUserId, QStringLiteral("@ledrano_novo_usuario"), u.nivel) +
              QStringLiteral(";\n");
  } else {
    const QString id = QString::number(u.id);
    script += QStringLiteral("update sistema_usuarios set ") + values + QStringLiteral(" where id = ") + id +
              QStringLiteral(";\n") + UserAuth::GuardedLevelSQL(db, actingUserId, id, u.nivel) + QStringLiteral(";\n");
    // Changes go into the script in the order they were made, so two entries for the same code are
    // run one after the other, the newest last.
    for (const PermissionChange& c : changes) {
      UserAuth::Rights r;
      r.consultar = c.consultar;
      r.cadastrar = c.cadastrar;
      r.editar = c.editar;
      r.excluir = c.excluir;
      script += UserAuth::GuardedRightsSQL(db, actingUserId, u.id, c.codigo, r, c.revoke) + QStringLiteral(";\n");
    }
  }
  ExecInTransaction(script, &db);
  if (u.id != 0) return u.id;
  // The script returns no id, so the new row is found by its nick, in upper case as inserted. The
  // result is 0 when no such row is found.
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select id from sistema_usuarios where nick = :nick"));
  q.setParam(QStringLiteral("nick"), u.nick.toUpper());
  q.open();
  return q.isEmpty() ? 0 : q.field(0).asInteger();
}

PasswordChange ChangePassword(DbConnection& db, const QString& nick, const QString& oldPassword,
                              const QString& newPassword) {
  // The old password is checked first so that a mismatch gets its own answer. It is passed on as
  // well, since replacing the stored proof needs the current one.
  if (!UserAuth::CheckPassword(db, nick, oldPassword)) return PasswordChange::OldMismatch;
  UserAuth::SetPassword(db, nick, oldPassword, newPassword);
  return PasswordChange::Changed;
}

QStringList ReadPermissionCodes(DbConnection& db, int usuarioId) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select codigo from sistema_usuarios_permissoes where usuario_id = :id order by codigo"));
  q.setParam(QStringLiteral("id"), usuarioId);
  q.open();
  QStringList out;
  for (q.first(); !q.eof(); q.next()) out << q.field(0).asString();
  return out;
}

bool IsMaster(DbConnection& db, int usuarioId) {
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select nivel from sistema_usuarios where id = :id"));
  q.setParam(QStringLiteral("id"), usuarioId);
  q.open();
  // An id that is not stored counts as not MASTER.
  return !q.isEmpty() &&
         q.field(0).asString().trimmed().compare(QStringLiteral("MASTER"), Qt::CaseInsensitive) == 0;
}

}  // namespace UsersRegister
