/*
 * Lists a sector's clients and prices their pending acts from the SQL rows that the connection
 * returns. Both queries are preceded by the same head of SQL variables, which they read. Each act
 * row names its kind, the kind gives the fee rule, and the rule selects the function that turns
 * one or two catalogue rows into six amounts. Those functions keep no state between calls.
 */
#include "cashier/charging/PendingActs.h"

#include "core/db/DbConnection.h"
#include "core/db/DbResult.h"

namespace Charging {

namespace {
using i128 = __int128;

Money cents(i128 num, i128 den) { return RoundToCents(num, den); }

Money sum(Money a, Money b) { return a + b; }

FeeAmounts add(const FeeAmounts& x, const FeeAmounts& y) {
  return {sum(x.emolumento, y.emolumento), sum(x.fermoju, y.fermoju), sum(x.selo, y.selo),
          sum(x.faadep, y.faadep),         sum(x.frmmp, y.frmmp),     sum(x.iss, y.iss)};
}

// An absent column and a NULL both count as zero. Text that parseDecimal refuses goes through a
// double, so 1.5e3 gives 1500 and text that is no number gives zero.
Money moneyOf(const DbResult& r, int row, const QString& col) {
  const int c = r.columnIndex(col);
  if (c < 0 || r.isNull(row, c)) return Money();
  const QString t = r.text(row, c);
  if (auto m = Money::parseDecimal(t)) return *m;
  // Document values kept as floating point may come in exponent form.
  return Money::fromDouble(t.toDouble());
}

// A NULL id means the join matched no catalogue row. That is reported as nullopt, so callers can
// tell it from a row whose fees are zero.
std::optional<CatalogueRow> catalogueOf(const DbResult& r, int row, const QString& alias) {
  const int idc = r.columnIndex(alias + QStringLiteral("_id"));
  if (idc < 0 || r.isNull(row, idc)) return std::nullopt;
  auto m = [&](const char* name) { return moneyOf(r, row, alias + QLatin1Char('_') + QLatin1String(name)); };
  CatalogueRow c;
  c.codigo = r.text(row, r.columnIndex(alias + QStringLiteral("_codigo"))).toLongLong();
  c.fees.valor_emolumento = m("valor_emolumento");
  c.fees.valor_fermoju = m("valor_fermoju");
  c.fees.valor_ferc = m("valor_ferc");
  c.fees.aliquota_faadep = m("aliquota_faadep");
  c.fees.aliquota_iss = m("aliquota_iss");
  c.fees.aliquota_frmmp = m("aliquota_frmmp");
  c.fees.acrescimo_inicial = m("acrescimo_inicial");
  c.fees.acrescimo_intervalo = m("acrescimo_intervalo");
  c.fees.acrescimo_valor = m("acrescimo_valor");
  c.fees.acrescimo_maximo = m("acrescimo_maximo");
  return c;
}

// Without a client @apresentante stays unset, so a null pointer suits only queries that do not
// compare names.
QString batchHead(DbConnection& db, const QDate& limit, const QString* client) {
  QString s = LimitDateStatement(limit);
  if (client) s += QStringLiteral("set @apresentante = trim(%1);\r").arg(db.quote(*client));
  return s;
}
}  // namespace

FeeAmounts PlainFees(const FeeRow& row) {
  FeeRow plain = row;
  plain.acrescimo_valor = Money();
  return ComputeFees(plain, Money(), 0);
}

FeeAmounts CertificateFees(const FeeRow& row, int extra) {
  // Each additional page is a surcharge per unit: FERMOJU takes 5 % of it and
  // every tax its own rate on the whole emolument, as at the desk.
  FeeRow perPage = row;
  perPage.acrescimo_intervalo = Money();
  return ComputeFees(perPage, Money(), extra > 0 ? extra : 0);
}

FeeAmounts ValueBandFees(const FeeRow& row, Money documento) {
  const i128 V = row.acrescimo_valor.units();
  const i128 I = row.acrescimo_intervalo.units();
  const i128 N = row.acrescimo_inicial.units();
  const i128 M = row.acrescimo_maximo.units();
  // The capped surcharge as a fraction; none without a step width.
  i128 num = 0, den = 1;
  // The surcharge is proportional, not per whole step: a document of 1550.00 with start 1000.00,
  // step 100.00 and value 2.00 gives 550 * 2 / 100 = 11.00. A maximum of 8.00 would cut it to
  // 8.00.
  if (I != 0) {
    num = (i128(documento.units()) - N) * V;
    den = I;
    // The cap test below multiplies M by den instead of dividing, which keeps its direction only
    // when den is positive.
    if (den < 0) num = -num, den = -den;
    if (num > M * den) num = M, den = 1;
  }
  const Money s = cents(num, den);
  FeeAmounts out;
  const Money base = row.valor_emolumento + s;
  out.emolumento = cents(base.units(), 1);
  // A twentieth of the surcharge before rounding is added over the common denominator den * 20, so
  // rounding happens once: 3.00 plus 11.00 / 20 gives 3.55.
  out.fermoju = cents(i128(row.valor_fermoju.units()) * den * 20 + num, den * 20);
  out.selo = cents(row.valor_ferc.units(), 1);
  // Both factors are in Money units, so one scale is divided out of the product. Rates are
  // fractions: 0.05 on a base of 60.00 gives 3.00.
  auto rate = [&](Money r) { return cents(i128(base.units()) * r.units(), Money::kScale); };
  out.faadep = rate(row.aliquota_faadep);
  out.frmmp = rate(row.aliquota_frmmp);
  out.iss = rate(row.aliquota_iss);
  return out;
}

std::optional<FeeAmounts> AuthenticityFees(const std::optional<FeeRow>& own, const std::optional<FeeRow>& search) {
  if (!own || !search) return std::nullopt;
  return add(PlainFees(*own), PlainFees(*search));
}

QStringList ListClients(DbConnection& db, Sector s, const QDate& limit) {
  QStringList out;
  const QString sql = ClientListSql(s);
  if (sql.isEmpty()) return out;
  const DbResult r = db.query(batchHead(db, limit, nullptr) + sql);
  for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0).trimmed();
  if (s == Sector::Notas) out << kTodos;
  return out;
}

std::vector<PendingAct> ListActs(DbConnection& db, Sector s, const QDate& limit, const QString& client) {
  std::vector<PendingAct> out;
  const bool all = s == Sector::Notas && client == kTodos;
  const QString sql = ActListSql(s, all);
  if (sql.isEmpty()) return out;
  const QString name = client.trimmed();
  const DbResult r = db.query(batchHead(db, limit, all ? nullptr : &name) + sql);
  const std::vector<RowKind>& kinds = RowKinds(s);
  auto text = [&](int row, const char* col) { return r.text(row, r.columnIndex(QString::fromLatin1(col))); };
  for (int i = 0; i < r.rowCount(); ++i) {
    PendingAct a;
    a.servico = text(i, "servico");
    a.referencia = text(i, "referencia");
    a.cliente = text(i, "cliente").trimmed();
    a.cpf_cnpj = text(i, "cpf_cnpj");
    a.data = DbText::toDate(text(i, "data"));
    a.seloSerie = text(i, "seloSerie");
    a.vrDoc = moneyOf(r, i, QStringLiteral("vrDoc"));
    a.nOrdem = text(i, "nOrdem");
    a.id = text(i, "id").toLongLong();
    a.kind = text(i, "tipo_linha").toInt();
    // tipo_linha has to follow the order of RowKinds for this sector; at() throws on an index
    // outside it.
    const FeeRule rule = kinds.at(size_t(a.kind)).rule;
    const std::optional<CatalogueRow> own = catalogueOf(r, i, QStringLiteral("a"));
    if (own) a.codigo = own->codigo;
    // An act without its own catalogue row is left out, which also makes own-> valid in the cases
    // below. Authenticity acts stay listed with empty amounts, so their total() is zero.
    if (!own && rule != FeeRule::Authenticity) continue;
    switch (rule) {
      case FeeRule::Plain: a.amounts = PlainFees(own->fees); break;
      case FeeRule::Certificate: a.amounts = CertificateFees(own->fees, text(i, "extra").toInt()); break;
      case FeeRule::ValueBand: a.amounts = ValueBandFees(own->fees, a.vrDoc); break;
      case FeeRule::Authenticity: {
        const std::optional<CatalogueRow> search = catalogueOf(r, i, QStringLiteral("b"));
        a.amounts = AuthenticityFees(own ? std::optional<FeeRow>(own->fees) : std::nullopt,
                                     search ? std::optional<FeeRow>(search->fees) : std::nullopt);
        break;
      }
    }
    out.push_back(a);
  }
  return out;
}

}  // namespace Charging
