/*
 * Reads dates typed as day/month with an optional year, and asks the database whether a day is a
 * holiday. Validity checks and extraction share one parser, which writes its result only on
 * success. An ISO date is therefore rearranged into the slashed form and parsed a second time.
 */
#include "core/kernel/Dates.h"

#include <QRegularExpression>

#include "core/db/sist_KernelDB_Unit.h"

namespace {

// Two-digit years fall within the 100 years that start 50 years back.
constexpr int kTwoDigitYearWindow = 50;

bool strToDate(const QString& text, QDate& out) {
  static const QRegularExpression re(QStringLiteral("^(\\d{1,4})/(\\d{1,4})(?:/(\\d{1,4}))?$"));
  const QRegularExpressionMatch m = re.match(text.trimmed());
  if (!m.hasMatch()) return false;
  const int day = m.captured(1).toInt();
  const int month = m.captured(2).toInt();
  int year = QDate::currentDate().year();
  const QString y = m.captured(3);
  if (!y.isEmpty()) {
    year = y.toInt();
    if (y.size() <= 2) {
      // In 2025 the window starts at 1975, so both years begin at 1900: "80" gives 1980 and stays,
      // while "30" gives 1930, falls below 1975 and becomes 2030.
      const int centuryBase = QDate::currentDate().year() - kTwoDigitYearWindow;
      year += centuryBase / 100 * 100;
      if (year < centuryBase) year += 100;
    }
  }
  if (year < 1) return false;
  const QDate d(year, month, day);
  if (!d.isValid()) return false;
  out = d;
  return true;
}

}  // namespace

bool IsHoliday(const QDate& date, DbConnection* connection) {
  // No calendar day to look up.
  if (!date.isValid()) return false;
  TQryCONSULTA q(connection);
  q.setSQL(QStringLiteral("SELECT count(id)\r"
                          "FROM SISTEMA_CALENDARIO_FERIADOS\r"
                          "WHERE DATA=:D\r"
                          "   OR (DIA=DAY(:D)\r"
                          "  AND MES=MONTH(:D))"));
  q.setParam(QStringLiteral("D"), date);
  const QString count = ReopenQuery(&q);
  return count != QLatin1String("0");
}

bool IsValidDate(const QString& Text) {
  QDate d;
  return strToDate(Text, d);
}

QDate ExtractDate(const QString& Prefix, const QString& Text) {
  const QString s = Text.mid(Prefix.size()).trimmed();
  QDate d;
  if (strToDate(s, d)) return d;
  // Picked by position only: "2024-03-15 10:00" becomes "15/03/2024", with the time ignored.
  const QString iso = s.mid(8, 2) + QLatin1Char('/') + s.mid(5, 2) + QLatin1Char('/') + s.mid(0, 4);
  if (strToDate(iso, d)) return d;
  return QDate::currentDate();
}
