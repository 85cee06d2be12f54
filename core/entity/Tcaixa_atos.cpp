/*
 * Maps catalogue rows to objects and finds the row that prices an act. A caller sets code, date
 * and document value, then calls Load, which turns them into a condition, runs it through an
 * object set and moves the row found into this object. The query values survive the load, so one
 * object can serve several lookups.
 */
#include "core/entity/Tcaixa_atos.h"

#include "core/entity/TDBContainerFactory.h"

using namespace Entity;

Tcaixa_atos::Tcaixa_atos() {
  // Both date columns are NotNull, so a new object starts with today at midnight in each.
  data_inicial = QDateTime(QDate::currentDate(), QTime(0, 0));
  data_final = data_inicial;
}

// Built once, on the first call, and shared from then on. Each entry ties a column name to the
// member that holds it, so a new column needs both the member and an entry here.
const Table<Tcaixa_atos>& Tcaixa_atos::Mapping() {
  using T = Tcaixa_atos;
  static const Dictionary dateDict{QStringLiteral("Date"), QStringLiteral("!##/##/####;1;_"), QString()};
  static const Dictionary zero{QStringLiteral("0"), QString(), QString()};
  static const Table<T> t{
      QStringLiteral("caixa_atos"), QStringLiteral("id"), QString(),
      {
          {QStringLiteral("id"), Kind::Integer, 0, None, &T::id},
          {QStringLiteral("chave"), Kind::Text, 20, None, &T::chave},
          {QStringLiteral("data_inicial"), Kind::DateTime, 0, NotNull, &T::data_inicial, dateDict},
          {QStringLiteral("data_final"), Kind::DateTime, 0, NotNull, &T::data_final, dateDict},
          {QStringLiteral("uf"), Kind::Text, 2, None, &T::uf},
          {QStringLiteral("codigo"), Kind::Integer, 0, None, &T::codigo},
          {QStringLiteral("referencia"), Kind::Text, 6, None, &T::referencia},
          {QStringLiteral("setor"), Kind::Text, 30, None, &T::setor},
          {QStringLiteral("descricao"), Kind::Text, 200, None, &T::descricao},
          {QStringLiteral("descricao_abreviada"), Kind::Text, 40, None, &T::descricao_abreviada},
          {QStringLiteral("descricao_explicativa"), Kind::Memo, 0, None, &T::descricao_explicativa},
          {QStringLiteral("descricao_notas"), Kind::Memo, 0, None, &T::descricao_notas},
          {QStringLiteral("selo"), Kind::Integer, 0, None, &T::selo},
          {QStringLiteral("valor_ufir"), Kind::Money, 0, None, &T::valor_ufir, zero},
          {QStringLiteral("valor_emolumento"), Kind::Money, 0, None, &T::valor_emolumento, zero},
          {QStringLiteral("valor_fermoju"), Kind::Money, 0, None, &T::valor_fermoju, zero},
          {QStringLiteral("valor_ferc"), Kind::Money, 0, None, &T::valor_ferc, zero},
          {QStringLiteral("aliquota_faadep"), Kind::Money, 0, None, &T::aliquota_faadep, zero},
          {QStringLiteral("aliquota_iss"), Kind::Money, 0, None, &T::aliquota_iss, zero},
          {QStringLiteral("aliquota_frmmp"), Kind::Money, 0, None, &T::aliquota_frmmp, zero},
          {QStringLiteral("acrescimo_inicial"), Kind::Money, 0, None, &T::acrescimo_inicial, zero},
          {QStringLiteral("acrescimo_final"), Kind::Money, 0, None, &T::acrescimo_final, zero},
          {QStringLiteral("acrescimo_intervalo"), Kind::Money, 0, None, &T::acrescimo_intervalo, zero},
          {QStringLiteral("acrescimo_valor"), Kind::Money, 0, None, &T::acrescimo_valor, zero},
          {QStringLiteral("acrescimo_maximo"), Kind::Money, 0, None, &T::acrescimo_maximo, zero},
      }};
  return t;
}

// The code just picks a referencia, from its row with the lowest id; the row selected may carry
// another code of that group. With bands 0 to 1000 and 1001 to 2000 under one referencia, both
// valid on the date, a value of 1500 selects the second, whichever code was asked for.
QString Tcaixa_atos::LoadCondition(int codigo, const QDate& data, Money valorDocumento) {
  // Every value is a number or a date written by us, so the text is safe.
  return QStringLiteral(" (referencia = (select referencia from caixa_atos where codigo = '") +
         QString::number(codigo) + QStringLiteral("' order by id limit 1))\n and ('") +
         data.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("' between data_inicial and data_final)\n and ('") +
         valorDocumento.toDecimalText(4) + QStringLiteral("' between acrescimo_inicial and acrescimo_final)");
}

void Tcaixa_atos::Load() { Load(TDBContainerFactory::Connection()); }

void Tcaixa_atos::Load(DbConnection& connection) {
  TContainerObjectSet<Tcaixa_atos> container(connection, 1);
  // A value on the edge of two bands matches both: the lower band wins, so
  // that every desk charges the same fee for it.
  auto list = container.FindWhere(LoadCondition(FQueryCodigo, FQueryData, FQueryValorDocumento),
                                  QStringLiteral("acrescimo_inicial, id"));
  // The page size is one row, so this means that nothing matched; no exception is raised, and the
  // empty codigo is what tells the caller.
  if (list.size() != 1) {
    codigo.reset();
    return;
  }
  // The assignment below replaces the whole object, query values included, so they are kept aside
  // and put back.
  const int qc = FQueryCodigo;
  const QDate qd = FQueryData;
  const Money qv = FQueryValorDocumento;
  *this = std::move(*list.front());
  FQueryCodigo = qc;
  FQueryData = qd;
  FQueryValorDocumento = qv;
}
