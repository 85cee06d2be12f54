#pragma once
// The distribution protocol: days since 1 January 2000, office, number and
// two mod-11 check values, as in 07305.02.0000000123.91.
#include <QDate>
#include <QString>

namespace DistributionProtocol {
struct CheckValues {
  int first = 0;   // 0 to 10
  int second = 0;  // 0 to 10
};
// The check values of the seventeen digits (days, office, number). Throws
// Exception when the text is not seventeen digits.
CheckValues checkValues(const QString& digits17);
// The check part: the first character of the first value's text, then the
// second value's text (two or three characters).
QString checkPart(const QString& digits17);
// The whole protocol. Throws Exception for an invalid date, a date before
// 2000 or past five digits of days, an office outside 0-99 or a number past
// ten digits.
QString compose(const QDate& date, int office, qint64 number);
// The widest protocol compose gives for offices below 100.
constexpr int kMaxLength = 23;
}  // namespace DistributionProtocol
