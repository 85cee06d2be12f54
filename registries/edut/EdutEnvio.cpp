/*
 * Finds the eDUT registrations still to be sent, sends the ticked ones through an IEdutClient and
 * marks them as concluded. The list from lista is handed to processar, which shrinks it as items
 * are accepted, so what remains is what was not sent. Sign-in uses the credentials that
 * salvarCredenciais stores.
 */
#include "registries/edut/EdutEnvio.h"

#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlParams.h"
#include "core/db/WriteRetry.h"
#include "registries/edut/IEdutClient.h"

namespace EdutEnvio {

QList<Item> lista(DbConnection& db) {
  const DbResult r = db.query(QStringLiteral(
      "SELECT id, numero, data, cecaf, LEFT(selo, 9) FROM tb_rtd_b_registro"
      " WHERE tipo = 'eDUT' AND cecaf_status IN ('PENDENTE', '[P] ENVIAR') AND cecaf > 0 AND cecaf IS NOT NULL"
      " ORDER BY id"));
  QList<Item> out;
  for (int i = 0; i < r.rowCount(); ++i) {
    Item it;
    it.id = r.text(i, 0).toInt();
    it.numero = r.text(i, 1).toInt();
    it.data = QDate::fromString(r.text(i, 2), Qt::ISODate);
    it.cecaf = r.text(i, 3).toInt();
    it.selo = r.text(i, 4);
    out << it;
  }
  return out;
}

// Goes by transfer number, not by id, so registrations sharing the number change together.
void concluir(DbConnection& db, int cecaf) {
  WriteRetry::run(db, [&] {
    db.exec(QStringLiteral("UPDATE tb_rtd_b_registro SET cecaf_status = 'CONCLUIDO' WHERE cecaf = %1").arg(cecaf));
  });
}

Resultado processar(DbConnection& db, IEdutClient& client, QList<Item>& itens) {
  client.setUsuario(GetCadastroValue(QStringLiteral("RTDDUTUSE")));
  client.setSenha(GetCadastroSecret(QStringLiteral("RTDDUTPAS"), db, ProtectedSettings::keyPath()));
  // The client's rejected() separates refused credentials from other sign-in failures; the list is
  // untouched in both cases.
  if (!client.Login()) return client.rejected() ? Resultado::SenhaRecusada : Resultado::SemConexao;
  for (qsizetype i = 0; i < itens.size();) {
    const Item& it = itens.at(i);
    // A refused item stays in the list and the loop goes on, so Processado does not mean that
    // everything was sent.
    if (it.SN && client.Registrar(it.cecaf, it.numero, it.selo)) {
      concluir(db, it.cecaf);
      // The next item slides into position i, so i is not advanced. The reference it is no longer
      // valid after this.
      itens.removeAt(i);
    } else {
      ++i;
    }
  }
  return Resultado::Processado;
}

void salvarCredenciais(DbConnection& db, const QString& usuario, const QString& senha) {
  const QString pas = QStringLiteral("RTDDUTPAS");
  WriteRetry::run(db, [&] {
    db.exec(SqlParams::bind(QStringLiteral("INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('RTDDUTUSE', :v) ON DUPLICATE KEY UPDATE VALOR = VALUES(VALOR)"),
                            {{QStringLiteral("v"), usuario}}, db));
    if (!senha.isEmpty())
      // Credentials live in the protected table, out of the report account's reach.
      db.exec(ProtectedSettings::storeStatement(db, pas, ProtectedSettings::protect(pas, senha)));
  });
  // Cleared after the write, so that the next read of the settings cannot bring back the old user.
  ClearCadastroCache();
}

}  // namespace EdutEnvio
