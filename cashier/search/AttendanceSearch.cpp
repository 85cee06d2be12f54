/*
 * Turns a search request into one select over the attendances, and also numbers a budget,
 * refreshes a payment state and marks found text in a document. For a search, condition() builds
 * the where clause, statement() puts it into the template and search() runs it. The two updating
 * functions take SQL from PaymentStates, run it as one unit and read the answer from the last
 * result that holds a row. No function keeps state between calls.
 */
#include "cashier/search/AttendanceSearch.h"

#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "cashier/attendance/PaymentStates.h"
#include "core/db/DbConnection.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Exceptions.h"

namespace AttendanceSearch {

namespace {
// The order must match the enum Place, because placeOf() casts the index of the name: CLIENTE is
// at index 2, which is Place::Cliente.
const QStringList kPlaces = {QStringLiteral("CAIXA"), QStringLiteral("ATENDIMENTO"), QStringLiteral("CLIENTE"),
                             QStringLiteral("CPF/CNPJ"), QStringLiteral("OBSERVAÇÃO")};

QString dateLiteral(const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

// The number as the desk shows it ("20261216.0042") is searched as stored.
QString storedNumber(const QString& typed) {
  // Only eight digits, a dot and four digits are rewritten: "20261216.0042" becomes
  // "202612160042". Other text is passed on trimmed.
  static const QRegularExpression shown(QStringLiteral("^(\\d{8})\\.(\\d{4})$"));
  const QString t = typed.trimmed();
  const QRegularExpressionMatch m = shown.match(t);
  return m.hasMatch() ? m.captured(1) + m.captured(2) : t;
}
}  // namespace

QStringList placeNames() { return kPlaces; }

std::optional<Place> placeOf(const QString& name) {
  const int i = int(kPlaces.indexOf(name));
  if (i < 0) return std::nullopt;
  return Place(i);
}

// Debit and valid payments are read per attendance by its own index, so the
// lines and the payments never multiply each other's rows.
const QString kTemplate = QStringLiteral(
    "select a.id, a.atendimento, a.data, c.nick as usuario, a.cliente, a.cliente_cpf_cnpj, a.observacao,\r"
    "  (select ifnull(sum(\r"
    "     ifnull(b.valor_emolumento,0)+ifnull(b.valor_fermoju,0)+ifnull(b.valor_ferc,0)\r"
    "    +ifnull(b.valor_faadep,0)+ifnull(b.valor_frmmp,0)+ifnull(b.valor_iss,0)\r"
    "    -ifnull(b.dlegal_emolumento,0)-ifnull(b.dlegal_fermoju,0)-ifnull(b.dlegal_ferc,0)\r"
    "    -ifnull(b.dlegal_faadep,0)-ifnull(b.dlegal_frmmp,0)-ifnull(b.dlegal_iss,0)\r"
    "    -ifnull(b.ato_valor_desc,0)),0)\r"
    "   from caixa_mov_itens b where b.indice = a.id) as vr_debito,\r"
    "  (select ifnull(sum(p.pg_valor),0) from caixa_mov_pgto p\r"
    "   where p.indice = a.id and p.extorno_caixa_id is null and p.extorno_data is null) as vr_pago\r"
    "from caixa_mov_atendimento a\r"
    "left join sistema_usuarios c on c.id = a.usuario_id\r"
    "xxxwherexxx\r"
    "order by a.id desc");

// Each place yields a clause that begins with where, so the period can follow with "and"; a blank
// cash register therefore gives 1=1. The period stops before the day after r.ate: 2026-03-01 to
// 2026-03-31 becomes >= '2026-03-01' and < '2026-04-01'.
QString condition(DbConnection& db, const Request& r) {
  QString where;
  switch (r.place) {
    case Place::Caixa: {
      const QString v = r.value.trimmed();
      if (v.isEmpty()) {
        where = QStringLiteral("where 1=1");
        break;
      }
      bool ok = false;
      // The parsed number, not the typed text, goes into the SQL, so this branch needs no quoting.
      // Zero, negative numbers and other text are refused.
      const qint64 caixa = v.toLongLong(&ok);
      if (!ok || caixa < 1) throw Exception(QStringLiteral("Número de caixa inválido."));
      // The attendances whose payments went through that cash register:
      // taken on it, or reversed on it.
      where = QStringLiteral("where a.id in (select p.indice from caixa_mov_pgto p where p.caixa_id = %1 "
                             "or p.extorno_caixa_id = %1)")
                  .arg(caixa);
      break;
    }
    case Place::Atendimento:
      where = QStringLiteral("where a.atendimento = ") + db.quote(storedNumber(r.value));
      break;
    case Place::Cliente:
      where = QStringLiteral("where a.cliente like ") + db.quote(DbConnection::likePattern(r.value) + u'%');
      break;
    case Place::CpfCnpj: {
      // A valid document is stored with its mask; other input as it was typed.
      const QString masked = FormatCpfCnpj(r.value);
      where = QStringLiteral("where a.cliente_cpf_cnpj = ") + db.quote(masked.isEmpty() ? r.value.trimmed() : masked);
      break;
    }
    // The pattern is open at both ends here, while the client's name above is matched from its
    // start.
    case Place::Observacao:
      where = QStringLiteral("where a.observacao like ") +
              db.quote(u'%' + DbConnection::likePattern(r.value) + u'%');
      break;
  }
  // A stored time of day on the last date still lies within the period.
  where += QStringLiteral(" and (a.data >= ") + dateLiteral(r.de) + QStringLiteral(" and  a.data < ") +
           dateLiteral(r.ate.addDays(1)) + QStringLiteral(")");
  return where;
}

QString statement(DbConnection& db, const Request& r) {
  QString sql = kTemplate;
  return sql.replace(QStringLiteral("xxxwherexxx"), condition(db, r));
}

DbResult search(DbConnection& db, const Request& r) { return db.query(statement(db, r)); }

// The date is moved before the number is given, because that update applies only while the
// attendance has none. An update returns no columns, so the results are searched from the end for
// the last one holding a row.
QString gerarAtendimento(DbConnection& db, int id, bool moveToToday) {
  QString sql;
  if (moveToToday)
    sql = QStringLiteral("update caixa_mov_atendimento set data = date(now()) where id = '%1' "
                         "and (atendimento is null or atendimento = '');\r")
              .arg(id);
  sql += PaymentStates::numberSql(id);
  const std::vector<DbResult> res = db.executeUnit(sql);
  for (auto it = res.rbegin(); it != res.rend(); ++it)
    if (it->hasColumns() && it->rowCount() > 0) return it->isNull(0, 0) ? QString() : it->text(0, 0);
  return QString();
}

// The zero put in front makes an empty text read as 0, while "3" becomes "03" and still reads as
// 3.
int verificarPagamento(DbConnection& db, int id) {
  const std::vector<DbResult> res = db.executeUnit(PaymentStates::updateSql(id));
  for (auto it = res.rbegin(); it != res.rend(); ++it)
    if (it->hasColumns() && it->rowCount() > 0) return (QStringLiteral("0") + it->text(0, 0)).toInt();
  return 0;
}

QString numeroTexto(const QString& atendimento) { return QStringLiteral("Atendimento n. ") + atendimento; }

QString pagamentoTexto(int id, const QString& atendimento, int status) {
  return QStringLiteral("Identificador n. ") + QString::number(id) + QStringLiteral("\rAtendimento n. ") + atendimento +
         QStringLiteral("\rStatus PGTO: ") + PaymentStates::name(status);
}

// Compared as yyyyMMdd text, which sorts by day: "20260309" comes before "20260310". Today, a
// later day and an invalid date give false.
bool precisaMoverData(const QDate& data, const QDate& hoje) {
  return data.isValid() && data.toString(QStringLiteral("yyyyMMdd")) < hoje.toString(QStringLiteral("yyyyMMdd"));
}

// Resetting the whole document first removes an earlier mark, and this happens even for an empty
// text. Merging touches only colour and weight, so other formatting such as italics stays.
int destacarObservacao(QTextDocument& document, const QString& text) {
  QTextCursor all(&document);
  all.select(QTextCursor::Document);
  QTextCharFormat plain;
  plain.setForeground(Qt::black);
  plain.setFontWeight(QFont::Normal);
  all.mergeCharFormat(plain);
  if (text.isEmpty()) return -1;
  const QTextCursor hit = document.find(text);
  if (hit.isNull()) return -1;
  QTextCharFormat mark;
  mark.setForeground(Qt::red);
  mark.setFontWeight(QFont::Bold);
  QTextCursor c(hit);
  c.mergeCharFormat(mark);
  return hit.selectionStart();
}

}  // namespace AttendanceSearch
