/*
 * Builds the SQL of the receipts list, the expense list and the payment reversal, and turns the
 * rows that come back into plain structs. list() runs listSql(), whose two halves come from
 * selectPart(), and the state text it reads is what actionFor() later compares to choose between
 * receiving and reversing. reverse() sends reversalSql() as one unit and picks the outcome from
 * the results that have columns. expenses() goes through expenseListSql() and expenseCondition().
 * No state is kept between calls; the caller brings the connection.
 */
#include "cashier/finance/Receipts.h"

#include <QStringList>

#include "cashier/attendance/PaymentStates.h"
#include "core/db/DbConnection.h"
#include "core/kernel/NumberText.h"

namespace Receipts {

namespace {
// One half of the union in listSql(). The condition must be a complete "where" line, because the
// date range is added after it with "and"; the caller then adds the state test and the "group by
// a.id". The join gives one row per item, so the value and the item count are aggregates over b,
// and an attendance without items yields no row.
QStringList selectPart(const QString& condition) {
  QStringList s{QStringLiteral("  select"), QStringLiteral("     a.id"), QStringLiteral("    ,case status_pgto")};
  // Turns the stored code into its PaymentStates name. actionFor() compares this text with the
  // same names, so both must keep using PaymentStates::name().
  for (int code = 1; code <= 9; ++code)
    s << QStringLiteral("      when %1 then '%2'").arg(code).arg(PaymentStates::name(code));
  s << QStringLiteral("      end as situacao") << QStringLiteral("    ,u.nick as usuario") << QStringLiteral("    ,a.cliente")
    << QStringLiteral("    ,a.cliente_cpf_cnpj") << QStringLiteral("    ,a.atendimento") << QStringLiteral("    ,a.observacao")
    << QStringLiteral("    ,round(sum(") << QStringLiteral("       ifnull(b.valor_emolumento,0)")
    << QStringLiteral("      +ifnull(b.valor_fermoju,0)") << QStringLiteral("      +ifnull(b.valor_ferc,0)")
    << QStringLiteral("      +ifnull(b.valor_iss,0)") << QStringLiteral("      +ifnull(b.valor_faadep,0)")
    << QStringLiteral("      +ifnull(b.valor_frmmp,0)") << QStringLiteral("      -ifnull(b.dlegal_emolumento,0)")
    << QStringLiteral("      -ifnull(b.dlegal_fermoju,0)") << QStringLiteral("      -ifnull(b.dlegal_ferc,0)")
    << QStringLiteral("      -ifnull(b.dlegal_iss,0)") << QStringLiteral("      -ifnull(b.dlegal_faadep,0)")
    << QStringLiteral("      -ifnull(b.dlegal_frmmp,0)") << QStringLiteral("      -ifnull(b.ato_valor_desc,0)")
    << QStringLiteral("    ),2) as valor") << QStringLiteral("    ,count(b.id) as itensQtde")
    << QStringLiteral("  from caixa_mov_atendimento a") << QStringLiteral("  join caixa_mov_itens b")
    << QStringLiteral("    on b.indice = a.id") << QStringLiteral("  left join sistema_usuarios u on u.id = a.usuario_id")
    << condition
    // The day as a range, so that the index on the date serves it.
    << QStringLiteral("    and a.data >= @data and a.data < @data + interval 1 day");
  return s;
}
// A null or unparsable amount becomes a zero Money, so one bad value doesn't stop the whole list.
Money money(const DbResult& r, int row, int col) {
  const std::optional<Money> m = r.isNull(row, col) ? std::nullopt : Money::parseDecimal(r.text(row, col));
  return m ? *m : Money();
}
QDate date(const DbResult& r, int row, int col) {
  return r.isNull(row, col) ? QDate() : DbText::toDate(r.text(row, col));
}
}  // namespace

int filterValue(bool pendentes, bool pagos) {
  if (pendentes && pagos) return 0;
  if (pagos) return 2;
  return 1;
}

QString listSql(int filtro) {
  // The two variables are set in the same text as the select that reads them. Today is the
  // database's date, not the workstation's.
  QStringList s{QStringLiteral("set @data = date(now());\rset @filtro = %1;").arg(filtro), QStringLiteral("select temp.*"),
                QStringLiteral("from (")};
  // The filter switches whole halves on and off: with 1 only this half yields rows, with 2 only
  // the next one, with 0 both. State 3 belongs to the second half and is left out here, so no
  // attendance comes twice.
  s << selectPart(QStringLiteral("  where @filtro in (0,1)"))
    << QStringLiteral("    and status_pgto in (1,2,4,5,6,7,8,9)") << QStringLiteral("  group by a.id")
    << QStringLiteral("union");
  s << selectPart(QStringLiteral("  where @filtro in (0,2)")) << QStringLiteral("    and status_pgto = 3")
    << QStringLiteral("  group by a.id");
  s << QStringLiteral(") as temp") << QStringLiteral("where (itensQtde > 0)") << QStringLiteral("order by id desc");
  return s.join(QLatin1Char('\r'));
}

std::vector<Receipt> list(DbConnection& db, int filtro) {
  const DbResult r = db.query(listSql(filtro));
  // Columns are found by name, so the order of the select list in selectPart() may change but its
  // aliases may not.
  const int cId = r.columnIndex(u"id"), cSit = r.columnIndex(u"situacao"), cAt = r.columnIndex(u"atendimento"),
            cUsu = r.columnIndex(u"usuario"), cCli = r.columnIndex(u"cliente"),
            cDoc = r.columnIndex(u"cliente_cpf_cnpj"), cQt = r.columnIndex(u"itensQtde"),
            cVal = r.columnIndex(u"valor");
  std::vector<Receipt> out;
  out.reserve(size_t(r.rowCount()));
  for (int i = 0; i < r.rowCount(); ++i) {
    Receipt x;
    x.id = r.text(i, cId).toInt();
    x.situacao = r.text(i, cSit);
    x.atendimento = r.text(i, cAt);
    x.usuario = r.text(i, cUsu);
    x.cliente = r.text(i, cCli);
    x.clienteCpfCnpj = r.text(i, cDoc);
    x.itensQtde = r.text(i, cQt).toInt();
    x.valor = money(r, i, cVal);
    out.push_back(x);
  }
  return out;
}

// Every state text other than these two, an empty one included, leads to receiving.
Action actionFor(const QString& situacao) {
  if (situacao == PaymentStates::name(PaymentStates::Pago) || situacao == PaymentStates::name(PaymentStates::Finalizado))
    return Action::Reverse;
  return Action::Receive;
}

QString captionFor(Action a) {
  return a == Action::Reverse ? QStringLiteral("Estornar[F6]") : QStringLiteral("Receber[F6]");
}

// The order of the statements matters: row_count() reports on the statement just before it, so
// nothing may come between it and the update. The first select stores into a variable and returns
// no columns, which leaves two results for reverse() to read: the number of lines reversed and the
// value of caixa_mov_itens_pgto_update.
QString reversalSql(int attendanceId, int caixaId) {
  const QString a = QString::number(attendanceId);
  // The attendance row first, as every unit of an attendance takes it.
  return QStringLiteral("select id into @estorno_atd from caixa_mov_atendimento where id = %2 for update;\r"
                        "update caixa_mov_pgto set extorno_caixa_id = %1, extorno_data = date(now())"
                        " where indice = %2 and extorno_caixa_id is null and extorno_data is null;\r"
                        "select row_count();\r"
                        "select caixa_mov_itens_pgto_update(%2);")
      .arg(QString::number(caixaId), a);
}

Reversal reverse(DbConnection& db, int attendanceId, int caixaId) {
  const std::vector<DbResult> res = db.executeUnit(reversalSql(attendanceId, caixaId));
  std::vector<const DbResult*> rows;
  // Only the two plain selects have columns; the locking select and the update are skipped here,
  // so rows[0] is the row count and rows[1] the state.
  for (const DbResult& r : res)
    if (r.hasColumns()) rows.push_back(&r);
  Reversal out;
  if (rows.size() >= 2 && rows[0]->rowCount() && rows[1]->rowCount()) {
    out.reversed = rows[0]->text(0, 0).toInt();
    out.state = rows[1]->text(0, 0).toInt();
    return out;
  }
  // Without both results the count can't be known, so reversed stays -1 and the state is read from
  // the attendance itself; 0 means that no such attendance was found.
  const DbResult s = db.query(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(attendanceId));
  out.state = s.rowCount() ? s.text(0, 0).toInt() : 0;
  return out;
}

QString detailsText(const Receipt& r) {
  return QStringLiteral("    Dados do atendimento:\r\r\rN.: ") + r.atendimento + QStringLiteral("\rCliente: ") + r.cliente +
         QStringLiteral("\rCPF/CNPJ: ") + r.clienteCpfCnpj + QStringLiteral("\rValor: ") + FormatMoney(r.valor);
}

// Both ends of a date range are included, so the same day twice selects that one day. An expense
// with a null date fails the comparison and is left out of that range. The number is sent as
// typed, trimmed and quoted, without being converted first.
QString expenseCondition(DbConnection& db, const ExpenseFilter& f) {
  auto d = [&](const QDate& x) { return db.quote(x.toString(QStringLiteral("yyyy-MM-dd"))); };
  switch (f.kind) {
    case Filter::Pagamento:
      return QStringLiteral("pg_data >= ") + d(f.de) + QStringLiteral(" and pg_data <= ") + d(f.ate);
    case Filter::Vencimento:
      return QStringLiteral("dp_vencimento >= ") + d(f.de) + QStringLiteral(" and dp_vencimento <= ") + d(f.ate);
    case Filter::Numero:
      break;
  }
  return QStringLiteral("id = ") + db.quote(f.numero.trimmed());
}

QString expenseListSql(DbConnection& db, const ExpenseFilter& f) {
  QString order;
  if (f.kind == Filter::Pagamento) order = QStringLiteral(" order by pg_data, id");
  else if (f.kind == Filter::Vencimento) order = QStringLiteral(" order by dp_vencimento, id");
  // expenses() reads these columns by position, from 0 for id to 8 for caixa_id; a column added or
  // moved here must be moved there too.
  return QStringLiteral("select id,data,dp_tipo,dp_descricao,dp_vencimento,dp_valor,pg_data,pg_documento,caixa_id "
                        "from caixa_despesas where 1 and ") +
         expenseCondition(db, f) + order;
}

std::vector<ExpenseLine> expenses(DbConnection& db, const ExpenseFilter& f) {
  const DbResult r = db.query(expenseListSql(db, f));
  std::vector<ExpenseLine> out;
  out.reserve(size_t(r.rowCount()));
  for (int i = 0; i < r.rowCount(); ++i) {
    ExpenseLine e;
    e.id = r.text(i, 0).toInt();
    e.data = date(r, i, 1);
    e.tipo = r.text(i, 2);
    e.descricao = r.text(i, 3);
    e.vencimento = date(r, i, 4);
    e.valor = money(r, i, 5);
    e.pgData = date(r, i, 6);
    e.pgDocumento = r.text(i, 7);
    // An expense without a register shows 0.
    e.caixaId = r.isNull(i, 8) ? 0 : r.text(i, 8).toInt();
    out.push_back(e);
  }
  return out;
}

}  // namespace Receipts
