/*
 * Turns lists of fee terms into one MySQL expression that prices a title inside the query that
 * reads it. The factories describe single terms, termSql translates one term into a subquery or
 * column, and sql adds up a list's terms. Each list function builds its list on the first call and
 * hands out the same object afterwards. The lists' conditions name the alias t directly, so a
 * query using them must give tb_protesto that alias.
 */
#include "protest/worklist/FeeTerms.h"

#include <QStringList>

// The date names the title column whose day selects the price row; a banded act also selects it by
// the title's protested value. An empty condition means the term applies to every title.
FeeTerm FeeTerm::act(const QString& code, const QString& date, bool banded, const QString& when) {
  FeeTerm f;
  f.kind = Kind::Act;
  f.code = code;
  f.date = date;
  f.banded = banded;
  f.when = when;
  return f;
}

FeeTerm FeeTerm::setting(const QString& code, const QString& when) {
  FeeTerm f;
  f.kind = Kind::Setting;
  f.code = code;
  f.when = when;
  return f;
}

// The code names the setting that holds the amount; the date is what termSql compares with the
// common start date.
FeeTerm FeeTerm::bankCharge(const QString& code, const QString& date, const QString& when) {
  FeeTerm f;
  f.kind = Kind::BankCharge;
  f.code = code;
  f.date = date;
  f.when = when;
  return f;
}

FeeTerm FeeTerm::column(const QString& expr, const QString& when) {
  FeeTerm f;
  f.kind = Kind::Column;
  // For this kind the code field carries a column name or SQL expression, not a fee code.
  f.code = expr;
  f.when = when;
  return f;
}

namespace {
// Codes and column names of the lists are constants of this file, never
// user input, so they are written into the SQL as they stand.
QString settingNumber(const QString& code) {
  // Settings are text with a decimal comma, so '12,50' becomes 12.5000; a missing setting counts
  // as 0.
  return QStringLiteral("IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c "
                        "WHERE c.CODIGO = '") +
         code + QStringLiteral("' LIMIT 1), 0)");
}

QString settingDate(const QString& code) {
  // Both date spellings are tried because the setting is free text. A missing or unreadable date
  // gives NULL, and the comparison in termSql then charges nothing.
  return QStringLiteral("(SELECT COALESCE(STR_TO_DATE(c.VALOR, '%d/%m/%Y'), STR_TO_DATE(c.VALOR, '%Y-%m-%d')) "
                        "FROM sistema_cadastro c WHERE c.CODIGO = '") +
         code + QStringLiteral("' LIMIT 1)");
}

QString iss(const FeeTermList& list) {
  // The list's own default stands in only when the rate setting has no row. It is pasted in as
  // SQL, so it must be a number with a decimal point, such as 0.05.
  return QStringLiteral("IFNULL((SELECT CAST(REPLACE(c.VALOR, ',', '.') AS DECIMAL(19,4)) FROM sistema_cadastro c "
                        "WHERE c.CODIGO = 'CADGRLISS' LIMIT 1), ") +
         list.issDefault + u')';
}

QString col(const QString& t, const QString& expr) {
  // Plain column names get the title's alias; expressions stay as written.
  bool plain = !expr.isEmpty();
  for (QChar c : expr)
    if (!(c.isLetterOrNumber() || c == u'_')) plain = false;
  // "data" becomes "t.data", while "CURDATE()" contains parentheses and is left alone.
  return plain ? t + u'.' + expr : expr;
}
}  // namespace

namespace FeeTerms {
// Every kind yields a number and never NULL, which sql relies on: one NULL term would make the
// whole sum NULL.
QString termSql(const FeeTerm& f, const FeeTermList& list, const QString& t) {
  QString v;
  switch (f.kind) {
    case FeeTerm::Kind::Act: {
      // The rates are fractions of valor_emolumento, and each share is rounded to cents by itself.
      // With 10.08 and three rates of 0.05, each share is 0.504, so 0.50, and together they add
      // 1.50, not 1.51.
      const QString issPart = f.noIss ? QString()
                                      : QStringLiteral(" + ROUND(IFNULL(a.valor_emolumento, 0) * ") + iss(list) +
                                            QStringLiteral(", 2)");
      v = QStringLiteral("IFNULL((SELECT IFNULL(a.valor_emolumento, 0) + IFNULL(a.valor_fermoju, 0) + "
                         "IFNULL(a.valor_ferc, 0) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_faadep, 0), "
                         "2) + ROUND(IFNULL(a.valor_emolumento, 0) * IFNULL(a.aliquota_frmmp, 0), 2)") +
          issPart + QStringLiteral(" FROM caixa_atos a WHERE a.referencia = '") + f.code +
          QStringLiteral("' AND a.uf = 'CE' AND ") + col(t, f.date) +
          QStringLiteral(" BETWEEN a.data_inicial AND a.data_final");
      // Both band limits are inclusive. Without this test the protested value plays no part in
      // choosing the row.
      if (f.banded)
        v += QStringLiteral(" AND ") + t +
             QStringLiteral(".tit_valorprotestado BETWEEN a.acrescimo_inicial AND a.acrescimo_final");
      // A scalar subquery may return only one row, so where several match the lowest id wins. No
      // match, or a title date that is NULL, gives 0.
      v += QStringLiteral(" ORDER BY a.id LIMIT 1), 0)");
      break;
    }
    case FeeTerm::Kind::Setting:
      v = settingNumber(f.code);
      break;
    case FeeTerm::Kind::BankCharge:
      // The start day itself is already charged: with an amount of 3.20, a title dated that day
      // pays 3.20 and one dated the day before pays 0.
      v = QStringLiteral("IF(") + settingDate(QStringLiteral("PRTBLTDTI")) + QStringLiteral(" <= ") + col(t, f.date) +
          QStringLiteral(", ") + settingNumber(f.code) + QStringLiteral(", 0)");
      break;
    case FeeTerm::Kind::Column:
      v = QStringLiteral("IFNULL(") + col(t, f.code) + QStringLiteral(", 0)");
      break;
  }
  // The condition wraps the finished term, so one that is false or NULL yields 0 instead of
  // dropping the row from the query.
  if (!f.when.isEmpty()) v = QStringLiteral("IF(") + f.when + QStringLiteral(", ") + v + QStringLiteral(", 0)");
  return v;
}

QString sql(const FeeTermList& list, const QString& t) {
  QStringList parts;
  for (const FeeTerm& f : list.terms) parts << termSql(f, list, t);
  // The parentheses let callers place the sum inside a larger expression; an empty list still
  // gives valid SQL.
  QString s = parts.isEmpty() ? QStringLiteral("0") : QStringLiteral("(") + parts.join(QStringLiteral("\n + ")) + u')';
  // Settings can carry four decimals, so the total is rounded once at the end: 1.2345 + 2.3412 =
  // 3.5757 becomes 3.58.
  if (list.roundTotal) s = QStringLiteral("ROUND(") + s + QStringLiteral(", 2)");
  return s;
}

namespace {
const QString kEdital = QStringLiteral("t.ap_notforma = 'EDITAL'");
const QString kEletronico = QStringLiteral("t.proc_eletronico = 'SIM'");
// IFNULL makes a title without a value count as not electronic. The two conditions therefore
// exclude each other and cover every title; a plain <> would leave NULL titles in neither.
const QString kNaoEletronico = QStringLiteral("IFNULL(t.proc_eletronico, '') <> 'SIM'");
// A title without a sending date makes this NULL, and the term adds nothing.
const QString kNar = QStringLiteral("t.ap_notar_envio >= t.data");
}  // namespace

// Repeated codes are separate charges, so they must not be merged: with XX1006 at 10.00, an
// electronic title pays it twice (20.00) and any other three times (30.00). DSTPRT also depends on
// the presenter's DV_DT flag, matched by document number.
const FeeTermList& noPrazoCustas() {
  // The static is initialised once, even with several threads, and lives until the program ends,
  // so references and pointers to it stay valid.
  static const FeeTermList l = [] {
    FeeTermList l;
    l.name = QStringLiteral("noPrazoCustas");
    l.terms = {
        FeeTerm::act(QStringLiteral("PRTAPT"), QStringLiteral("data"), true),
        FeeTerm::act(QStringLiteral("PRTEDT"), QStringLiteral("ap_notdata"), true, kEdital),
        FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false),
        FeeTerm::act(QStringLiteral("XX6012"), QStringLiteral("data"), false),
        FeeTerm::setting(QStringLiteral("PRTAPTNAR"), kNar),
        FeeTerm::bankCharge(QStringLiteral("PRTBLTTRR"), QStringLiteral("data")),
        FeeTerm::bankCharge(QStringLiteral("PRTBLTTRP"), QStringLiteral("data")),
        FeeTerm::column(QStringLiteral("proc_ds_vrsvalor"), kEletronico),
        FeeTerm::act(QStringLiteral("DSTPRT"), QStringLiteral("data"), true,
                     kNaoEletronico + QStringLiteral(" AND EXISTS (SELECT 1 FROM tb_protesto_apresentantes p WHERE "
                                                     "p.CPF_CNPJ = t.apres_cpf_cnpj AND p.DV_DT = 'SIM')")),
        FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false, kNaoEletronico),
        FeeTerm::act(QStringLiteral("XX1003"), QStringLiteral("data"), false),
        FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false),
    };
    return l;
  }();
  return l;
}

const FeeTermList& boletoCustas() {
  static const FeeTermList l = [] {
    FeeTermList l;
    l.name = QStringLiteral("boletoCustas");
    l.terms = {
        FeeTerm::act(QStringLiteral("PRTAPT"), QStringLiteral("data"), true),
        FeeTerm::act(QStringLiteral("PRTEDT"), QStringLiteral("ap_notdata"), true, kEdital),
        FeeTerm::act(QStringLiteral("XX6012"), QStringLiteral("data"), true),
        FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), false),
        // The boleto's bank charges apply from the start date on, counted against today.
        FeeTerm::bankCharge(QStringLiteral("PRTBLTTRR"), QStringLiteral("CURDATE()")),
        FeeTerm::bankCharge(QStringLiteral("PRTBLTTRP"), QStringLiteral("CURDATE()")),
        FeeTerm::column(QStringLiteral("proc_ds_vrsvalor"), kEletronico),
        FeeTerm::act(QStringLiteral("DSTPRT"), QStringLiteral("data"), true, kNaoEletronico),
        FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), false, kNaoEletronico),
        FeeTerm::act(QStringLiteral("XX1003"), QStringLiteral("data"), false),
        FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false),
        FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), false),
    };
    return l;
  }();
  return l;
}

// An electronic title contributes just its stored proc_ds_vrsvalor. Any other contributes the
// DSTPRT price, plus XX1006 when custas_pago_pt is 'SIM': 15.00 and 10.00 give 25.00.
const FeeTermList& repasseDistribuicao() {
  static const FeeTermList l = [] {
    FeeTermList l;
    l.name = QStringLiteral("repasseDistribuicao");
    l.issDefault = QStringLiteral("0.05");
    l.roundTotal = true;
    l.terms = {
        FeeTerm::column(QStringLiteral("proc_ds_vrsvalor"), kEletronico),
        FeeTerm::act(QStringLiteral("DSTPRT"), QStringLiteral("data"), true, kNaoEletronico),
        FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false,
                     kNaoEletronico + QStringLiteral(" AND t.custas_pago_pt = 'SIM'")),
    };
    return l;
  }();
  return l;
}

// Each term hangs on a custas_pago flag of the title, so a title with none of them set to 'SIM'
// gives 0.00. Terms that also carry kNar or kEdital need both conditions to hold.
const FeeTermList& repasseCustasPagas() {
  static const FeeTermList l = [] {
    FeeTermList l;
    l.name = QStringLiteral("repasseCustasPagas");
    l.issDefault = QStringLiteral("0.05");
    l.roundTotal = true;
    const QString ap = QStringLiteral("t.custas_pago_ap = 'SIM'");
    const QString pt = QStringLiteral("t.custas_pago_pt = 'SIM'");
    FeeTerm protesto = FeeTerm::act(QStringLiteral("PRTPRT"), QStringLiteral("data"), true, pt);
    // Set before the term is copied into the list below; a later change would not reach it. With
    // valor_emolumento at 100.00 and a rate of 0.05, this leaves 5.00 out of the term.
    protesto.noIss = true;
    l.terms = {
        FeeTerm::act(QStringLiteral("PRTAPT"), QStringLiteral("data"), true, ap),
        FeeTerm::act(QStringLiteral("XX6012"), QStringLiteral("data"), false, ap),
        FeeTerm::bankCharge(QStringLiteral("PRTBLTTRR"), QStringLiteral("data"), ap),
        FeeTerm::setting(QStringLiteral("PRTAPTNAR"), QStringLiteral("t.custas_pago_ar = 'SIM' AND ") + kNar),
        FeeTerm::column(QStringLiteral("custas_vrsacrescimo"), QStringLiteral("t.custas_pago_dl = 'SIM'")),
        FeeTerm::act(QStringLiteral("PRTEDT"), QStringLiteral("ap_notdata"), true,
                     QStringLiteral("t.custas_pago_ed = 'SIM' AND ") + kEdital),
        protesto,
        FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false, pt),
    };
    return l;
  }();
  return l;
}

namespace {
// The terms are taken by value because each condition is extended here. The added test is joined
// with a bare AND, so a condition containing OR must bring its own parentheses. A title without a
// kind is charged like any other that is not "CDA".
FeeTermList retorno(const QString& name, QList<FeeTerm> terms) {
  FeeTermList l;
  l.name = name;
  l.roundTotal = true;
  // Titles of the kind "CDA" carry no costs in a return.
  for (FeeTerm& f : terms)
    f.when = f.when.isEmpty() ? QStringLiteral("IFNULL(t.tit_especie_sigla, '') <> 'CDA'")
                              : QStringLiteral("IFNULL(t.tit_especie_sigla, '') <> 'CDA' AND ") + f.when;
  l.terms = terms;
  return l;
}
}  // namespace

// Acts tied to dv_data use the prices in force on that day, the others those of the title's own
// date or, for PRTEDT, of ap_notdata. While dv_data is NULL its terms add 0. XX5023 is listed
// three times and counts three times.
const FeeTermList& retornoDevolucao() {
  static const FeeTermList l = retorno(
      QStringLiteral("retornoDevolucao"),
      {
          FeeTerm::setting(QStringLiteral("PRTAPTNAR"), kNar),
          FeeTerm::bankCharge(QStringLiteral("PRTBLTTRR"), QStringLiteral("data")),
          FeeTerm::act(QStringLiteral("PRTAPT"), QStringLiteral("data"), true),
          FeeTerm::act(QStringLiteral("XX6012"), QStringLiteral("data"), false),
          FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), true),
          FeeTerm::act(QStringLiteral("PRTEDT"), QStringLiteral("ap_notdata"), true, kEdital),
          FeeTerm::act(QStringLiteral("PRTDVL"), QStringLiteral("dv_data"), true),
          FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("dv_data"), false),
          FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), true),
          FeeTerm::act(QStringLiteral("XX1003"), QStringLiteral("dv_data"), false),
          FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("dv_data"), false),
          FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), true),
      });
  return l;
}

// Here pt_data selects the prices of PRTPRT, XX1006 and both XX5023 entries, so a price change
// between data and pt_data affects only those.
const FeeTermList& retornoProtesto() {
  static const FeeTermList l = retorno(
      QStringLiteral("retornoProtesto"),
      {
          FeeTerm::setting(QStringLiteral("PRTAPTNAR"), kNar),
          FeeTerm::bankCharge(QStringLiteral("PRTBLTTRR"), QStringLiteral("data")),
          FeeTerm::act(QStringLiteral("PRTAPT"), QStringLiteral("data"), true),
          FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("pt_data"), true),
          FeeTerm::act(QStringLiteral("XX6012"), QStringLiteral("data"), false),
          FeeTerm::act(QStringLiteral("PRTEDT"), QStringLiteral("ap_notdata"), true, kEdital),
          FeeTerm::act(QStringLiteral("PRTPRT"), QStringLiteral("pt_data"), true),
          FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("pt_data"), false),
          FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("pt_data"), true),
      });
  return l;
}

// No closing date is involved: every act except PRTEDT is priced by the title's own date. The bank
// charge keeps its own condition, and retorno puts the "CDA" test in front of it.
const FeeTermList& retornoIrregular() {
  static const FeeTermList l = retorno(
      QStringLiteral("retornoIrregular"),
      {
          FeeTerm::setting(QStringLiteral("PRTAPTNAR"), kNar),
          // For irregular titles the bank charge counts only for a notified title.
          FeeTerm::bankCharge(QStringLiteral("PRTBLTTRR"), QStringLiteral("data"),
                              QStringLiteral("IFNULL(t.ap_notforma, '') <> ''")),
          FeeTerm::act(QStringLiteral("PRTAPT"), QStringLiteral("data"), true),
          FeeTerm::act(QStringLiteral("XX6012"), QStringLiteral("data"), false),
          FeeTerm::act(QStringLiteral("PRTEDT"), QStringLiteral("ap_notdata"), true, kEdital),
          FeeTerm::act(QStringLiteral("XX1003"), QStringLiteral("data"), false),
          FeeTerm::act(QStringLiteral("XX1006"), QStringLiteral("data"), false),
          FeeTerm::act(QStringLiteral("XX5023"), QStringLiteral("data"), false),
      });
  return l;
}

// The pointers refer to the lists' static objects, so they must not be deleted. A new list appears
// here only if it is added by hand.
QList<const FeeTermList*> todas() {
  return {&noPrazoCustas(), &boletoCustas(), &repasseDistribuicao(), &repasseCustasPagas(),
          &retornoDevolucao(), &retornoProtesto(), &retornoIrregular()};
}
}  // namespace FeeTerms
