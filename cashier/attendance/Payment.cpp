/*
 * Builds and runs the SQL that takes payment lines for an attendance, and checks a line before it
 * is taken. Amounts are compared as whole cents, so fractions below a cent cannot make a covered
 * debt look open. One function writes the script as text and another runs it as one unit, then
 * reads the new payment state from the last result.
 */
#include "cashier/attendance/Payment.h"

#include "core/db/DbConnection.h"
#include "core/kernel/NumberText.h"

namespace Payment {

namespace {
QString dateLiteral(const QDate& d) {
  return d.isValid() ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')
                     : QStringLiteral("null");
}
// The shortest decimal text of the amount, with a comma.
QString shortText(Money m) {
  // Trailing zeros go only after a point was found, or 100 would lose its own: 12.50 becomes 12,5
  // and 100.00 becomes 100.
  QString t = m.rounded(2).toDecimalText(2);
  if (t.contains(QLatin1Char('.'))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  return t.replace(QLatin1Char('.'), QLatin1Char(','));
}
}  // namespace

// Rounding to two places first makes the units a multiple of 100, so the division drops nothing:
// 12.34 is 123400 units, or 1234 cents.
int64_t cents(Money m) { return m.rounded(2).units() / 100; }

Money total(const std::vector<Line>& lines) {
  Money t;
  for (const Line& l : lines) t += l.valor;
  return t;
}

Money alreadyPaid(DbConnection& db, int attendanceId) {
  const DbResult r = db.query(QStringLiteral("select ifnull(sum(pg_valor),0) from caixa_mov_pgto where indice = %1"
                                             " and extorno_caixa_id is null and extorno_data is null")
                                  .arg(attendanceId));
  const std::optional<Money> m = r.rowCount() ? Money::parseDecimal(r.text(0, 0)) : std::nullopt;
  return m ? *m : Money();
}

QString checkLine(const QString& forma, const QString& destino, Money valor, Money pago, Money devido) {
  if (forma.trimmed().isEmpty()) return QStringLiteral("Forma de Pagamento inválida!");
  if (destino.trimmed().isEmpty()) return QStringLiteral("Destino inválido!");
  if (cents(valor) <= 0) return QStringLiteral("Valor inválido!");
  // With 70.00 paid and 100.00 due, 30.00 passes (7000 + 3000 = 10000) and 30.01 is refused.
  if (cents(pago) + cents(valor) > cents(devido))
    return QStringLiteral("Valor não pode ser maior que o débito!\rDebito:") + shortText(devido) +
           QStringLiteral("\rPago:") + shortText(pago + valor);
  return QString();
}

QString buildScript(DbConnection& db, int atd, int caixa, const std::vector<Line>& lines) {
  const QString a = QString::number(atd), c = QString::number(caixa);
  QStringList out;
  // The attendance row first, as every unit of an attendance takes it.
  out << QStringLiteral("select id into @pgto_atd from caixa_mov_atendimento where id = %1 for update;").arg(a);
  for (const Line& l : lines)
    out << QStringLiteral("insert caixa_mov_pgto set indice=%1,pg_origem = %2,pg_destino = %3,pg_forma = %4"
                          ",pg_forma_documento = %5,pg_vencimento = %6,pg_data = %7,pg_valor = '%8',caixa_id = %9;")
               .arg(a, db.quote(l.origem), db.quote(l.destino), db.quote(l.forma), db.quote(l.documento),
                    dateLiteral(l.vencimento), dateLiteral(l.data), l.valor.rounded(2).toDecimalText(2), c);
  out << QStringLiteral("update caixa_mov_itens set\r caixa_id = %1\r where indice = %2;").arg(c, a);
  // This select must stay last: record reads the new state from the final result.
  out << QStringLiteral("select caixa_mov_itens_pgto_update(%1);").arg(a);
  return out.join(QStringLiteral("\r\n"));
}

int record(DbConnection& db, int atd, int caixa, const std::vector<Line>& lines) {
  const std::vector<DbResult> res = db.executeUnit(buildScript(db, atd, caixa, lines));
  // No result or no row gives 0, which is none of the PaymentStates codes.
  if (res.empty() || !res.back().rowCount()) return 0;
  return res.back().text(0, 0).toInt();
}

}  // namespace Payment
