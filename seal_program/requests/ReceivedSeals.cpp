/*
 * Lists received seals in two steps: one function builds the statement and collects its values,
 * the other runs it and turns each record into a ReceivedSeal. Conditions and their parameters are
 * added together, so an optional filter left blank leaves neither behind.
 */
#include "seal_program/requests/ReceivedSeals.h"

namespace SealProgram {

QString ReceivedSealsSql(const ReceivedSealFilter& f, TParams& params) {
  QString sql = QStringLiteral("select id, codigo, serie, validador from db_selos where codigo = :tipo");
  params.insert(QStringLiteral("tipo"), f.tipo);
  if (!f.solicitacao.trimmed().isEmpty()) {
    sql += QStringLiteral(" and db_selos_solicitacao_id in (select id from db_selos_solicitacao where serial = :serial)");
    params.insert(QStringLiteral("serial"), f.solicitacao);
  }
  // One end alone is ignored rather than read as an open range; between includes both ends.
  if (!f.serieInicial.trimmed().isEmpty() && !f.serieFinal.trimmed().isEmpty()) {
    sql += QStringLiteral(" and serie between :inicial and :final");
    params.insert(QStringLiteral("inicial"), f.serieInicial);
    params.insert(QStringLiteral("final"), f.serieFinal);
  }
  return sql + QStringLiteral(" order by codigo, serie");
}

std::vector<ReceivedSeal> ListReceivedSeals(TDModule& dm, const ReceivedSealFilter& f) {
  TParams params;
  const QString sql = ReceivedSealsSql(f, params);
  auto q = dm.NewQuery();
  q->setSQL(sql);
  // Binds just what the builder collected, so a new filter there needs no change here.
  for (auto it = params.cbegin(); it != params.cend(); ++it) q->setParam(it.key(), it.value());
  q->open();
  std::vector<ReceivedSeal> out;
  for (; !q->eof(); q->next())
    out.push_back({q->field(0).asInteger(), q->field(1).asInteger(),
                   q->field(2).asString() + QLatin1Char('-') + q->field(3).asString()});
  return out;
}

}  // namespace SealProgram
