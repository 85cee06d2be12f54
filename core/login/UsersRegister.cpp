#include "core/login/UsersRegister.h"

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

int SaveUser(DbConnection& db, const UserRecord& u, const QString& defaultPassword) {
  TQrySCRIPT s(&db);
  if (u.id == 0) {
    s.setSQL(QStringLiteral(
        "insert into sistema_usuarios (mf, nome, nick, senha, funcao, nivel, q_nacionalidade, q_estado_civil,"
        " q_profissao, q_cpf_cnpj, q_endereco)\n"
        "values (:mf, :nome, :nick, :senha, :funcao, :nivel, :q_nacionalidade, :q_estado_civil,"
        " :q_profissao, :q_cpf_cnpj, :q_endereco)"));
    s.setParam(QStringLiteral("senha"), PasswordHash::make(defaultPassword));
  } else {
    s.setSQL(QStringLiteral(
        "update sistema_usuarios set mf = :mf, nome = :nome, nick = :nick, funcao = :funcao, nivel = :nivel,"
        " q_nacionalidade = :q_nacionalidade, q_estado_civil = :q_estado_civil, q_profissao = :q_profissao,"
        " q_cpf_cnpj = :q_cpf_cnpj, q_endereco = :q_endereco\n"
        "where id = :id"));
    s.setParam(QStringLiteral("id"), u.id);
  }
  // An empty field is stored as null, as an untouched bound control leaves it.
  auto put = [&](const char* name, const QString& v) {
    s.setParam(QLatin1String(name), v.isEmpty() ? QVariant() : QVariant(v.toUpper()));
  };
  put("mf", u.mf);
  put("nome", u.nome);
  put("nick", u.nick);
  put("funcao", u.funcao);
  put("nivel", u.nivel);
  put("q_nacionalidade", u.q_nacionalidade);
  put("q_estado_civil", u.q_estado_civil);
  put("q_profissao", u.q_profissao);
  put("q_cpf_cnpj", u.q_cpf_cnpj);
  put("q_endereco", u.q_endereco);
  s.execute();
  return u.id == 0 ? int(db.lastInsertId()) : u.id;
}

PasswordChange ChangePassword(DbConnection& db, const QString& nick, const QString& oldPassword,
                              const QString& newPassword) {
  if (!UserAuth::CheckPassword(db, nick, oldPassword)) return PasswordChange::OldMismatch;
  UserAuth::SetPassword(db, nick, newPassword);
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
  return !q.isEmpty() &&
         q.field(0).asString().trimmed().compare(QStringLiteral("MASTER"), Qt::CaseInsensitive) == 0;
}

}  // namespace UsersRegister
