/*
 * Serves the attendance list page by page, resuming from the (data, id) key of the last row
 * instead of an offset. First counts the matches and resets the stack of page starts; Next pushes
 * onto that stack, Previous pops it, and both then go through read, which loads the rows and adds
 * their totals with one grouped query. First has to run before the others: until then the stack is
 * empty and last_ unset, so both return nothing.
 */
#include "seal_program/requests/AttendanceListing.h"

#include <QHash>

#include "seal_program/entity/ContainerFactory.h"

namespace SealProgram {

QString SituacaoCaption(int situacao) {
  if (situacao == 0) return QStringLiteral("PENDENTE");
  if (situacao == 1) return QStringLiteral("FINALIZADO");
  return QString();
}

void FinishAttendance(TDModule& dm, int id) {
  dm.ExecuteSQL(QStringLiteral("update caixa_mov_atendimento set situacao = 1 where id = :id"), {{QStringLiteral("id"), id}});
}

QString ClientePattern(const QString& typed) {
  return typed.contains(QLatin1Char('%')) ? typed : typed + QLatin1Char('%');
}

// Each term is wrapped in ifnull because one NULL operand would turn the whole sum NULL: a line
// with emolumento 10, discount 2 and the rest NULL gives 8.
QString LineTotalSql() {
  return QStringLiteral(
      "ifnull(valor_emolumento,0) + ifnull(valor_fermoju,0) + ifnull(valor_ferc,0) + ifnull(valor_faadep,0)"
      " + ifnull(valor_frmmp,0) + ifnull(valor_iss,0) - ifnull(dlegal_emolumento,0) - ifnull(dlegal_fermoju,0)"
      " - ifnull(dlegal_ferc,0) - ifnull(dlegal_faadep,0) - ifnull(dlegal_frmmp,0) - ifnull(dlegal_iss,0)"
      " - ifnull(ato_valor_desc,0)");
}

AttendanceListing::AttendanceListing(TDModule& dm, AttendanceFilter filter) : dm_(dm), filter_(std::move(filter)) {}

// A number that is not blank wins outright, and dates and client are then ignored. The trim only
// tests for blankness; the number itself is bound as typed.
QString AttendanceListing::Condition(TParams& params) const {
  if (!filter_.atendimento.trimmed().isEmpty()) {
    params.insert(QStringLiteral("atendimento"), filter_.atendimento);
    return QStringLiteral("caixa_mov_atendimento.atendimento = :atendimento");
  }
  // The day of data between the two dates, as a range the date index serves.
  params.insert(QStringLiteral("inicio"), QDateTime(filter_.inicial, QTime(0, 0)));
  // Exclusive upper bound at the next midnight, so a final date of 31 March still takes in a row
  // of 31 March 23:59.
  params.insert(QStringLiteral("fim"), QDateTime(filter_.final.addDays(1), QTime(0, 0)));
  QString where = QStringLiteral("caixa_mov_atendimento.data >= :inicio and caixa_mov_atendimento.data < :fim");
  if (!filter_.cliente.trimmed().isEmpty()) {
    params.insert(QStringLiteral("cliente"), ClientePattern(filter_.cliente));
    where += QStringLiteral(" and caixa_mov_atendimento.cliente like :cliente");
  }
  return where;
}

std::vector<AttendanceRow> AttendanceListing::First() {
  TParams params;
  const QString where = Condition(params);
  count_ = dm_.OpenCriteria(QStringLiteral("select count(*) from caixa_mov_atendimento where ") + where, params)
               .text(0, 0)
               .toInt();
  starts_.clear();
  starts_.push_back(std::nullopt);
  return read(std::nullopt);
}

std::vector<AttendanceRow> AttendanceListing::Next() {
  if (!HasNext() || !last_) return {};
  // The end of the page just read becomes the start of the next; with 250 rows this happens twice,
  // then Page() is 2 of 3 pages and HasNext is false.
  starts_.push_back(last_);
  return read(last_);
}

std::vector<AttendanceRow> AttendanceListing::Previous() {
  if (!HasPrevious()) return {};
  // Dropping the current page's start leaves the earlier one on top; read then moves last_ back
  // too, so a later Next continues from there.
  starts_.pop_back();
  return read(starts_.back());
}

std::vector<AttendanceRow> AttendanceListing::read(const std::optional<Key>& after) {
  TParams params;
  QString where = Condition(params);
  if (after) {
    // The page after the last row read, without walking an offset.
    where += QStringLiteral(
        " and (caixa_mov_atendimento.data > :apos_data or"
        " (caixa_mov_atendimento.data = :apos_data and caixa_mov_atendimento.id > :apos_id))");
    params.insert(QStringLiteral("apos_data"), after->data);
    params.insert(QStringLiteral("apos_id"), after->id);
  }
  // The order has to match the key comparison above; id settles rows with equal data, which could
  // otherwise be skipped or repeated at a page border.
  const TPage<Tcaixa_mov_atendimento> page = TContainerFactory::caixa_mov_atendimento()->FindWhere(
      where, params, QStringLiteral("caixa_mov_atendimento.data, caixa_mov_atendimento.id"));
  std::vector<AttendanceRow> rows;
  rows.reserve(page.size());
  QStringList ids;
  TParams idParams;
  for (const auto& a : page.rows) {
    AttendanceRow r;
    r.id = a->id.value_or(0);
    r.atendimento = a->atendimento.value_or(QString());
    r.data = a->data ? a->data->date() : QDate();
    r.situacao = a->situacao.value_or(0);
    r.solicitante = a->cliente.value_or(QString());
    const QString name = QStringLiteral("i%1").arg(rows.size());
    ids << QLatin1Char(':') + name;
    idParams.insert(name, r.id);
    rows.push_back(r);
  }
  // Without rows the list would be an invalid "in ()", and last_ would have no row to take its key
  // from.
  if (!page.rows.empty()) {
    last_ = Key{page.rows.back()->data.value_or(QDateTime()), page.rows.back()->id.value_or(0)};
    // "Valor R$": what each attendance costs, as the desk totals it.
    const DbResult totals = dm_.OpenCriteria(QStringLiteral("select indice, sum(%1) from caixa_mov_itens where indice in (%2)"
                                                            " group by indice")
                                                 .arg(LineTotalSql(), ids.join(QStringLiteral(", "))),
                                             idParams);
    QHash<int, Money> byId;
    for (int i = 0; i < totals.rowCount(); ++i)
      byId.insert(totals.text(i, 0).toInt(), Money::parseDecimal(totals.text(i, 1)).value_or(Money()));
    for (AttendanceRow& r : rows) r.valorTotal = byId.value(r.id);
  }
  return rows;
}

}  // namespace SealProgram
