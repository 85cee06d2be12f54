/*
 * Carries an expense between the texts of a form and the table caixa_despesas. A form goes through
 * check before save, which writes it by way of assignments and returns the id. In the other
 * direction load reads a row, editRefusal decides whether it may be changed and formOf turns it
 * back into form texts.
 */
#include "cashier/finance/Expenses.h"

#include "core/db/DbConnection.h"
#include "core/kernel/Dates.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/NumberText.h"
#include "core/kernel/RecordKey.h"

namespace Expenses {

namespace {
// A missing or invalid date is written as SQL null, so callers need no case of their own for it.
QString dateLiteral(const std::optional<QDate>& d) {
  if (!d || !d->isValid()) return QStringLiteral("null");
  return QLatin1Char('"') + d->toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('"');
}
// Rounding here gives check and assignments the same amount. A value below half a cent becomes
// zero and is refused instead of being stored as 0.00.
std::optional<Money> amountOf(const QString& text) {
  const std::optional<Money> m = Money::parseBrazilian(text);
  if (!m) return std::nullopt;
  return m->rounded(2);
}
// Reads the first row; a null or unreadable amount counts as zero.
Money money(const DbResult& r, int col) {
  const std::optional<Money> m = r.isNull(0, col) ? std::nullopt : Money::parseDecimal(r.text(0, col));
  return m ? *m : Money();
}
QDate date(const DbResult& r, int col) { return r.isNull(0, col) ? QDate() : DbText::toDate(r.text(0, col)); }
QString shownDate(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
}  // namespace

// Has three outcomes: nullopt for an empty mask such as "__/__/____", an invalid QDate for text
// that is no date, and otherwise the date. Callers need the first two apart, because a payment
// date may be left out but not mistyped.
std::optional<QDate> maskedDate(const QString& text) {
  QString digits = text;
  digits.remove(QLatin1Char('_')).remove(QLatin1Char('/')).remove(QLatin1Char(' '));
  if (digits.isEmpty()) return std::nullopt;
  if (!IsValidDate(text.trimmed())) return QDate();
  return ExtractDate(QString(), text.trimmed());
}

std::optional<Refusal> check(const Form& f) {
  const std::optional<QDate> venc = maskedDate(f.vencimento);
  if (!venc || !venc->isValid()) return Refusal{QStringLiteral("Data de vencimento inválida!"), QString()};
  const std::optional<QDate> pg = maskedDate(f.pgData);
  if (pg && !pg->isValid()) return Refusal{QStringLiteral("Data de pagamento inválida!"), QString()};
  // A payment date marks the expense as paid, and that makes the receipt and the source of the
  // money mandatory.
  if (pg) {
    if (f.pgDocumento.trimmed().isEmpty())
      return Refusal{QStringLiteral("É obrigatório a identificação do comprovante!"),
                     QStringLiteral("dsp_dbtPgtoComprovante")};
    if (f.pgLocal.trimmed().isEmpty())
      return Refusal{QStringLiteral("É obrigatório identificação a fonte de recurso!"), QStringLiteral("dsp_dbtPgtoFonte")};
  }
  // A negative value would put money into the register through an expense.
  const std::optional<Money> v = amountOf(f.valor);
  if (!v || v->units() <= 0) return Refusal{QStringLiteral("Valor inválido!"), QString()};
  return std::nullopt;
}

// Builds the set list shared by insert and update. Entries after the first bring their own comma,
// so the key can be appended or left out. The data column takes the server's current day on
// updates too.
QString assignments(DbConnection& db, const Form& f, int caixaId, const QString& chave) {
  QStringList a{
      QStringLiteral("data = date(now())"),
      QStringLiteral(",dp_tipo = ") + db.quote(f.tipo),
      QStringLiteral(",dp_descricao = ") + db.quote(f.descricao),
      QStringLiteral(",dp_documento = ") + db.quote(f.documento),
      QStringLiteral(",dp_vencimento = ") + dateLiteral(maskedDate(f.vencimento)),
      QStringLiteral(",dp_valor = '") + amountOf(f.valor).value_or(Money()).toDecimalText(2) + QLatin1Char('\''),
      QStringLiteral(",dp_diario = ") + db.quote(f.diario),
      QStringLiteral(",dp_contabio = ") + db.quote(f.dedutivel),
      QStringLiteral(",pg_data = ") + dateLiteral(maskedDate(f.pgData)),
      QStringLiteral(",pg_documento = ") + db.quote(f.pgDocumento),
      QStringLiteral(",pg_local = ") + db.quote(f.pgLocal),
      QStringLiteral(",caixa_id = ") + QString::number(caixaId),
  };
  if (!chave.isEmpty()) a << QStringLiteral(",chave = ") + db.quote(chave);
  return a.join(QLatin1Char('\r'));
}

// An id above 0 updates that row, which also assigns it to caixaId; otherwise a row is inserted
// and its new id returned. The form should have passed check, as an unreadable amount would be
// stored as zero here.
int save(DbConnection& db, const Form& f, int caixaId) {
  if (f.id > 0) {
    db.executeUnit(QStringLiteral("update caixa_despesas set \r ") + assignments(db, f, caixaId, QString()) +
                   QStringLiteral("\r where id = ") + QString::number(f.id) + QLatin1Char(';'));
    return f.id;
  }
  QString chave;
  const std::vector<DbResult> res = db.executeUnit([&] {
    // Made inside the callback, so the statement gets a new key whenever it is built. The outer
    // variable keeps the latest one for the lookup below.
    chave = NewRecordKey();
    return QStringLiteral("insert into caixa_despesas set \r ") + assignments(db, f, caixaId, chave) +
           QStringLiteral(";\rselect id from caixa_despesas where chave = ") + db.quote(chave) + QLatin1Char(';');
  });
  // The last result belongs to the select, which finds the new id by the key.
  if (!res.empty() && res.back().rowCount()) return res.back().text(0, 0).toInt();
  // The unit committed but its answer was lost with the connection.
  const DbResult r = db.query(QStringLiteral("select id from caixa_despesas where chave = ") + db.quote(chave));
  if (!r.rowCount()) throw Exception(QStringLiteral("Despesa não encontrada após a gravação."));
  return r.text(0, 0).toInt();
}

// The column numbers below follow the order of the select list, so a column inserted in the middle
// shifts those after it.
std::optional<Row> load(DbConnection& db, int id) {
  const DbResult r = db.query(
      QStringLiteral("select\r id\r,data\r,dp_tipo\r,dp_descricao\r,dp_documento\r,dp_vencimento\r,dp_valor\r"
                     ",dp_diario\r,dp_contabio\r,pg_data\r,pg_documento\r,pg_local\r,caixa_id\r"
                     "from caixa_despesas\rwhere id = ") +
      QString::number(id));
  if (!r.rowCount()) return std::nullopt;
  Row o;
  o.id = r.text(0, 0).toInt();
  o.data = date(r, 1);
  o.tipo = r.text(0, 2);
  o.descricao = r.text(0, 3);
  o.documento = r.text(0, 4);
  o.vencimento = date(r, 5);
  o.valor = money(r, 6);
  o.diario = r.text(0, 7);
  o.dedutivel = r.text(0, 8);
  o.pgData = date(r, 9);
  o.pgDocumento = r.text(0, 10);
  o.pgLocal = r.text(0, 11);
  o.caixaId = r.isNull(0, 12) ? 0 : r.text(0, 12).toInt();
  return o;
}

// An empty text means the expense may be edited. It is refused when it is both paid and on another
// register; an unpaid one can be edited from a different register.
QString editRefusal(const Row& r, int caixaId) {
  if (r.caixaId != caixaId && r.pgData.isValid()) return QStringLiteral("Despesa não pertence ao caixa atual!");
  return QString();
}

Form formOf(const Row& r) {
  Form f;
  f.id = r.id;
  f.tipo = r.tipo;
  f.descricao = r.descricao;
  f.documento = r.documento;
  // An unset date becomes an empty text, which maskedDate reads back as not given.
  f.vencimento = shownDate(r.vencimento);
  f.valor = FormatMoney(r.valor);
  f.diario = r.diario;
  f.dedutivel = r.dedutivel;
  f.pgData = shownDate(r.pgData);
  f.pgDocumento = r.pgDocumento;
  f.pgLocal = r.pgLocal;
  return f;
}

}  // namespace Expenses
