/*
 * Runs the script functions that templates call by name. The declarations give the designer its
 * list, and the dispatcher compares the lowercased name, converts the loosely typed arguments and
 * passes them to the kernel's date, word and holiday routines. Only the text lookup is done here.
 * A new function needs an entry in both places.
 */
#include "reports/runner/ReportFunctions.h"

#include <QDateTime>
#include <QRegularExpression>

#include "core/kernel/Dates.h"
#include "core/kernel/Letters.h"
#include "core/kernel/Words.h"

namespace ReportFunctions {
namespace {
QDate dateOf(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QDate) return v.toDate();
  if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().date();
  const QString t = v.toString().trimmed();
  // Only the first 10 characters count, so a time after the date is ignored. Day first is tried
  // before year first; a text that fits neither may still be a number.
  QDate d = QDate::fromString(t.left(10), QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) {
    // A date-time number of the script: days since 30/12/1899.
    bool ok = false;
    const double days = v.toDouble(&ok);
    // The fraction, which is the time of day, is cut off: 45000.75 gives day 45000, 15/03/2023. A
    // value that is no number either leaves the date invalid.
    if (ok) d = QDate(1899, 12, 30).addDays(qint64(days));
  }
  return d;
}
// Besides a real boolean, only "true" (any case) and "1" count as true; any other text or number
// is false.
bool boolOf(const QVariant& v) {
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  const QString t = v.toString().trimmed().toLower();
  return t == QLatin1String("true") || t == QLatin1String("1");
}
}  // namespace

const QList<Declaration>& declarations() {
  static const QList<Declaration> list = {
      {QStringLiteral("DataPorExtenso"), QStringLiteral("function DataPorExtenso(const _data: TDateTime): string;"),
       QStringLiteral("Data por extenso")},
      {QStringLiteral("NumeroPorExtenso"),
       QStringLiteral("function NumeroPorExtenso(const Valor: Double; Moeda: Boolean = False): string;"),
       QStringLiteral("Número por extenso")},
      {QStringLiteral("Feriado"), QStringLiteral("function Feriado(Data:TDateTime):boolean;"), QStringLiteral("Feriado")},
      {QStringLiteral("UpCaseFirst"), QStringLiteral("function UpCaseFirst(const _s: string): string;"),
       QStringLiteral("UpCaseFirst")},
      {QStringLiteral("Ordinal"), QStringLiteral("function Ordinal(Valor:Integer): String;"), QStringLiteral("Ordinal")},
      {QStringLiteral("UpCaseFirstAll"), QStringLiteral("function UpCaseFirstAll(const _s: string): string;"),
       QStringLiteral("UpCaseFirstAll")},
      {QStringLiteral("ReadTXT"), QStringLiteral("function ReadTXT(const Texto: string; Campo:string): string;"),
       QStringLiteral("ReadTXT")},
  };
  return list;
}

QVariant ReadTXT(const QString& texto, const QString& campo) {
  // "\r\n" comes first in the pattern so that it counts as one break and not two.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  const QString sep = QStringLiteral("§§§");
  for (const QString& line : texto.split(breaks)) {
    const int at = line.indexOf(sep);
    // A line without the separator has an empty key, so only an empty campo matches it, with an
    // empty result.
    const QString key = at < 0 ? QString() : line.left(at);
    if (key.compare(campo, Qt::CaseInsensitive) == 0) return at < 0 ? QString() : line.mid(at + sep.size());
  }
  return QVariant();
}

QVariant call(const QString& methodName, const QVariantList& p, DbConnection* db) {
  const QString m = methodName.toLower();
  // A missing argument reads as an invalid value, so a short call doesn't index past the list.
  auto arg = [&](int i) { return i < p.size() ? p.at(i) : QVariant(); };
  if (m == QLatin1String("dataporextenso")) return DateInWords(dateOf(arg(0)));
  // The script passes the number first and the currency flag second; AmountInWords takes them the
  // other way round. Without a second argument the flag is false.
  if (m == QLatin1String("numeroporextenso")) return AmountInWords(p.size() > 1 && boolOf(arg(1)), arg(0).toDouble());
  if (m == QLatin1String("feriado")) return IsHoliday(dateOf(arg(0)), db);
  if (m == QLatin1String("upcasefirst")) return CapitalizeWord(arg(0).toString());
  if (m == QLatin1String("ordinal")) return OrdinalInWords(arg(0).toInt());
  if (m == QLatin1String("upcasefirstall")) return ProperCaseName(arg(0).toString());
  if (m == QLatin1String("readtxt")) return ReadTXT(arg(0).toString(), arg(1).toString());
  return QStringLiteral("erro");
}
}  // namespace ReportFunctions
