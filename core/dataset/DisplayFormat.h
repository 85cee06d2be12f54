#pragma once
// Numbers as the office's displays write them: ',' before the decimals and
// '.' between thousands.
#include <QString>

namespace DisplayFormat {
// A display format of the "#,##0.00" family: '0' a digit, '#' an optional
// digit, the first '.' the decimal point, ',' thousands grouping, quoted or
// other characters literal; up to three ';'-separated sections for
// positive, negative and zero values.
QString formatFloat(const QString& format, double value);
// The general number format: up to 15 significant digits, no grouping.
QString general(double value);
}  // namespace DisplayFormat
