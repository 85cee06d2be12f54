/*
 * Reads and writes the rows of caixa_mov, where a register counts as open while data_fechamento is
 * null. openCode finds a user's open register and open inserts a new one; totals gathers the
 * figures that the caller then hands to close. close stores those figures as given and does not
 * work them out again.
 */
#include "cashier/attendance/CashRegister.h"

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/RecordKey.h"

namespace CashRegister {

namespace {
// Reads the first row only, so the caller must know there is one; text that does not parse counts
// as zero.
Money money(const DbResult& r, int col) {
  const std::optional<Money> m = Money::parseDecimal(r.text(0, col));
  return m ? *m : Money();
}
QString number(Money m) { return QLatin1Char('\'') + m.toDecimalText(4) + QLatin1Char('\''); }
}  // namespace

QString openCode(DbConnection& db, int usuarioId) {
  const DbResult r = db.query(
      QStringLiteral("select concat(if(date(data_abertura) = date(now()), 'H', 'P'), lpad(id, 6, '000000'))\n"
                     "from caixa_mov\nwhere data_fechamento is null and usuario_id = %1\norder by id limit 1")
          .arg(usuarioId));
  // The suffix is added in both cases: register 12 opened today gives H000012X000000, of which
  // kindOf and numberOf read the first seven characters, and no register leaves X000000.
  return (r.rowCount() ? r.text(0, 0) : QString()) + QStringLiteral("X000000");
}

int open(DbConnection& db, int usuarioId, Money inicial) {
  // Drawn before the insert, so the row can be found by it even when the unit hands back no rows.
  const QString chave = NewRecordKey();
  const std::vector<DbResult> res = db.executeUnit(
      QStringLiteral("insert into caixa_mov set\n chave = %1\n,data_abertura = now()\n,usuario_id = %2\n,vrs_inicial = %3;\n"
                     "select id from caixa_mov where chave = %1;")
          .arg(db.quote(chave), QString::number(usuarioId), number(inicial)));
  if (!res.empty() && res.back().rowCount()) return res.back().text(0, 0).toInt();
  const DbResult r = db.query(QStringLiteral("select id from caixa_mov where chave = %1").arg(db.quote(chave)));
  if (!r.rowCount()) throw Exception(QStringLiteral("Caixa não encontrado após a abertura."));
  return r.text(0, 0).toInt();
}

Totals totals(DbConnection& db, int id) {
  const QString n = QString::number(id);
  // A payment taken and reversed on the same register is in neither sum: the third column skips
  // reversed ones, the fifth those taken here.
  const DbResult r = db.query(QStringLiteral(
      "select\n"
      " (select ifnull(vrs_inicial,0) from caixa_mov where id = %1)\n"
      ",(select ifnull(sum(ifnull(valor_emolumento,0)+ifnull(valor_fermoju,0)+ifnull(valor_ferc,0)"
      "+ifnull(valor_faadep,0)+ifnull(valor_frmmp,0)+ifnull(valor_iss,0)),0) from caixa_mov_itens where caixa_id = %1)\n"
      ",(select ifnull(sum(pg_valor),0) from caixa_mov_pgto where caixa_id = %1"
      " and extorno_caixa_id is null and extorno_data is null)\n"
      ",(select ifnull(sum(dp_valor),0) from caixa_despesas where caixa_id = %1 and pg_data is not null)\n"
      ",(select ifnull(sum(pg_valor),0) from caixa_mov_pgto where extorno_caixa_id = %1 and caixa_id <> %1)")
                                  .arg(n));
  Totals t;
  // The first column is null only when no such register exists, as ifnull turns a missing opening
  // balance into 0.
  if (!r.rowCount() || r.isNull(0, 0)) throw Exception(QStringLiteral("Caixa %1 não encontrado.").arg(id, 6, 10, QLatin1Char('0')));
  t.inicial = money(r, 0);
  t.servicos = money(r, 1);
  t.entrada = money(r, 2);
  t.saida = money(r, 3) + money(r, 4);
  return t;
}

// The null test in the update lets only the first closing write; a later one changes no row,
// returns false and keeps the stored figures. row_count() must directly follow the update it
// reports on.
bool close(DbConnection& db, int id, const Totals& t) {
  const std::vector<DbResult> res = db.executeUnit(
      QStringLiteral("update caixa_mov set\n data_fechamento = now()\n,vrs_entrada = %2\n,vrs_saida = %3\n"
                     ",vrs_saldo = %4\nwhere id = %1 and data_fechamento is null;\nselect row_count();")
          .arg(QString::number(id), number(t.entrada), number(t.saida), number(t.saldo())));
  if (res.empty() || !res.back().rowCount()) return true;  // found committed after a lost connection
  return res.back().text(0, 0).toInt() > 0;
}

}  // namespace CashRegister
