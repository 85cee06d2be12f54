#pragma once
// Number and date formatting as report authors know it from the designer's
// scripts, with the Brazilian settings (decimal ",", thousands ".",
// dd/mm/yyyy, R$).
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace DelphiFormat {
// FormatFloat: "#,##0.00", "0.000", "00000", sections "pos;neg;zero", quoted literals.
QString formatFloat(const QString& pattern, double value);
// FormatDateTime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz am/pm c, quoted literals.
QString formatDateTime(const QString& pattern, const QDateTime& value);
// Format with one argument: %d %s %f %n %m %g %x, with width, "-" and precision.
QString format(const QString& pattern, const QVariant& value);
// Default text of a value: FloatToStr, DateToStr, DateTimeToStr, "True"/"False".
QString toText(const QVariant& value);
QString floatToStr(double value);
// StrToFloat: "," as the decimal separator ("." accepted when there is no ","); false when not a number.
bool strToFloat(const QString& text, double& value);
}  // namespace DelphiFormat
