#pragma once
// Numbers as the office's displays write them: ',' before the decimals and
// '.' between thousands.
#include <QDateTime>
#include <QString>

namespace DisplayFormat {
// A display format of the "#,##0.00" family: '0' a digit, '#' an optional
// digit, the first '.' the decimal point, ',' thousands grouping, quoted or
// other characters literal; up to three ';'-separated sections for
// positive, negative and zero values.
QString formatFloat(const QString& format, double value);
// A date and time display format as the office's windows write them
// ("dd/mm/yyyy", "hh:nn", "dd/mm/yyyy hh:mm:ss"): "m" is the month unless it
// follows an hour, "n" the minutes; names of months and days in Portuguese.
QString formatDateTime(const QString& format, const QDateTime& value);
// The general number format: up to 15 significant digits, no grouping.
QString general(double value);
}  // namespace DisplayFormat
