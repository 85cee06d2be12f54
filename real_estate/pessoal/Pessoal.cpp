/*
 * Searches the client register for the personal index and creates index records on demand.
 * Localizar runs the one statement that BuscaSql assembles, with Padrao supplying the name
 * pattern, and turns its rows into PessoalLinha values. The historico id in such a row is what
 * GerarFicha takes to find the version's record, or to create and number it under a row lock.
 */
#include "real_estate/pessoal/Pessoal.h"

#include "core/db/WriteRetry.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/NumberText.h"

namespace Pessoal {
QString MensagemGerarFicha() {
  return QStringLiteral("Cliente sem ficha de indicador pessoal. Deseja gerar ficha agora?");
}

// Empty text becomes "%" and matches every stored name; "SILVA" becomes "SILVA%", a prefix search,
// while "%SILVA%" stays a search inside the name.
QString Padrao(const QString& texto) { return texto.contains(QLatin1Char('%')) ? texto : texto + QLatin1Char('%'); }

// Each branch yields client ids and the union drops repeats, so a client found by both name and
// document gives one row. The name branch reads all versions, so a former name finds the client
// too.
QString BuscaSql(DbConnection& db, const QString& texto) {
  QStringList ramos;
  ramos << QStringLiteral("select distinct b.db_sist_cliente_id as cliente from db_sist_cliente_historico b "
                          "where b.nomeCompleto like %1")
               .arg(db.quote(Padrao(texto)));
  // An invalid document formats to nothing, which must not match the
  // clients stored without one.
  const QString doc = FormatCpfCnpj(texto);
  if (!doc.isEmpty())
    ramos << QStringLiteral("select a.id from db_sist_cliente a where a.cpfcnpj = %1").arg(db.quote(doc));
  if (IsValidInteger(texto))
    ramos << QStringLiteral("select b.db_sist_cliente_id from db_ri_05_pessoal c join db_sist_cliente_historico b "
                            "on b.id = c.db_sist_cliente_historico_id where c.numero = %1")
                 .arg(texto.trimmed().toInt());
  // The highest historico id of a client counts as its latest version. The left join keeps clients
  // whose latest version has no record yet.
  return QStringLiteral("select c.id, c.numero, a.cpfcnpj, h.nomeCompleto, h.id as db_sist_cliente_historico_id "
                        "from (%1) m join db_sist_cliente a on a.id = m.cliente "
                        "join db_sist_cliente_historico h on h.id = (select max(v.id) from db_sist_cliente_historico v "
                        "where v.db_sist_cliente_id = a.id) "
                        "left join db_ri_05_pessoal c on c.db_sist_cliente_historico_id = h.id "
                        "order by h.nomeCompleto, h.id")
      .arg(ramos.join(QStringLiteral(" union ")));
}

QList<PessoalLinha> Localizar(DbConnection& db, const QString& texto) {
  const DbResult r = db.query(BuscaSql(db, texto));
  QList<PessoalLinha> out;
  out.reserve(r.rowCount());
  for (int i = 0; i < r.rowCount(); ++i)
    out.append({r.text(i, 0).toInt(), r.text(i, 1).toInt(), r.text(i, 2), r.text(i, 3), r.text(i, 4).toInt()});
  return out;
}

int GerarFicha(DbConnection& db, int historicoId) {
  if (historicoId <= 0) throw Exception(QStringLiteral("Versão de cliente inválida."));
  return WriteRetry::run(db, [&]() -> int {
    // The counters row first: desks making records take turns, so the look
    // for an existing record below sees every record committed before.
    const DbResult n =
        db.query(QStringLiteral("select ultimo + 1 from db_ri_numeracao where serie = 'PESSOAL' for update"));
    if (n.rowCount() == 0) throw Exception(QStringLiteral("Numeração do indicador pessoal não encontrada."));
    const DbResult e =
        db.query(QStringLiteral("select id from db_ri_05_pessoal where db_sist_cliente_historico_id = %1").arg(historicoId));
    // Returning here leaves the counter untouched, so asking again for the same version uses up no
    // number.
    if (e.rowCount() > 0) return e.text(0, 0).toInt();
    // With ultimo at 41, the new record gets 42 and the counter is set to 42.
    const int numero = n.text(0, 0).toInt();
    db.execute(QStringLiteral("update db_ri_numeracao set ultimo = %1 where serie = 'PESSOAL'").arg(numero));
    db.execute(QStringLiteral("insert into db_ri_05_pessoal (numero, db_sist_cliente_historico_id) values (%1, %2)")
                .arg(numero)
                .arg(historicoId));
    return int(db.lastInsertId());
  });
}
}  // namespace Pessoal
