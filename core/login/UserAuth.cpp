#include "core/login/UserAuth.h"

#include "core/db/sist_KernelDB_Unit.h"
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

void storePassword(DbConnection& db, int id, const QString& typed) {
  TQrySCRIPT s(&db);
  s.setSQL(QStringLiteral("UPDATE SISTEMA_USUARIOS SET SENHA = :senha WHERE ID = :id"));
  s.setParam(QStringLiteral("senha"), PasswordHash::make(typed));
  s.setParam(QStringLiteral("id"), id);
  s.execute();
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
  if (PasswordHash::needsUpgrade(u->senha)) storePassword(db, u->id, typed);
  return LoggedUser{u->id, u->nick};
}

bool CheckPassword(DbConnection& db, const QString& nick, const QString& typed) {
  const auto u = readUser(db, nick);
  if (!u) {
    PasswordHash::spendVerifyWork(typed);
    return false;
  }
  return PasswordHash::verify(typed, u->senha);
}

bool SetPassword(DbConnection& db, const QString& nick, const QString& typed) {
  const auto u = readUser(db, nick);
  if (!u) return false;
  storePassword(db, u->id, typed);
  return true;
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
  q.setSQL(QStringLiteral("select u.nivel, p.consultar, p.cadastrar, p.editar, p.excluir\n"
                          "from sistema_usuarios u\n"
                          "left join sistema_usuarios_permissoes p on p.usuario_id = u.id and p.codigo = :codigo\n"
                          "where u.id = :id"));
  q.setParam(QStringLiteral("codigo"), codigo);
  q.setParam(QStringLiteral("id"), usuarioId);
  q.open();
  Rights r;
  if (q.isEmpty()) return r;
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
  return UserAuth::ReadRights(c, q.field(0).asInteger(), codigo).has(direito);
}
