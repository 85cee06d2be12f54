#pragma once
// The fees of a protest title as SQL: each window sums a list of fee terms
// over the act catalogue and the office settings, computed by the database on
// the title's row. The lists are data, one per window and purpose, kept as
// the windows sum them; their differences (which acts, at which date, banded
// or not, the ISS default, the bank-charge date rule) stay visible here.
#include <QList>
#include <QString>

struct FeeTerm {
  enum class Kind {
    Act,         // fee(code) of the act catalogue at `date`
    Setting,     // the numeric value of the setting `code`
    BankCharge,  // the setting `code` when the date of "PRTBLTDTI" is on or before `date`
    Column,      // a column (or expression) of the title
  };
  Kind kind = Kind::Act;
  QString code;
  QString date;         // SQL expression of the date (a title column, "CURDATE()")
  bool banded = false;  // the act's value band holds tit_valorprotestado
  QString when;         // SQL condition on the title row; empty: always
  bool noIss = false;   // this act is summed without ISS

  static FeeTerm act(const QString& code, const QString& date, bool banded, const QString& when = QString());
  static FeeTerm setting(const QString& code, const QString& when = QString());
  static FeeTerm bankCharge(const QString& code, const QString& date, const QString& when = QString());
  static FeeTerm column(const QString& expr, const QString& when = QString());
};

struct FeeTermList {
  QString name;
  QList<FeeTerm> terms;
  // The ISS rate used when "CADGRLISS" has no row (SQL literal).
  QString issDefault = QStringLiteral("0");
  // Round the sum to two decimals.
  bool roundTotal = false;
};

namespace FeeTerms {
// The SQL expression of the list's sum over the title row of alias `t`.
QString sql(const FeeTermList& list, const QString& t = QStringLiteral("t"));
// One term's expression (exposed for its tests).
QString termSql(const FeeTerm& term, const FeeTermList& list, const QString& t = QStringLiteral("t"));

// Deadline window: all fees of a title (Custas).
const FeeTermList& noPrazoCustas();
// Boleto remittance: the fees added to the protested value (vr_total).
const FeeTermList& boletoCustas();
// Transfers to presenters: distribution part and fees paid at presentation.
const FeeTermList& repasseDistribuicao();
const FeeTermList& repasseCustasPagas();
// CRA returns: costs of a return, of a protest and of an irregular title.
const FeeTermList& retornoDevolucao();
const FeeTermList& retornoProtesto();
const FeeTermList& retornoIrregular();
// Every list above, in that order.
QList<const FeeTermList*> todas();
}  // namespace FeeTerms
