#include "core/kernel/Money.h"

#include <cfenv>
#include <cmath>

Money Money::fromDouble(double value) {
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  return fromUnits(static_cast<int64_t>(std::nearbyint(value * double(kScale))));
}

std::optional<Money> Money::parseDecimal(QStringView text) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  qsizetype i = 0;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    ++i;
  }
  int64_t whole = 0;
  int digits = 0;
  for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
    if (whole > (INT64_MAX / kScale - 9) / 10) return std::nullopt;
    whole = whole * 10 + (text[i].unicode() - u'0');
  }
  int64_t frac = 0;
  int fracDigits = 0;
  bool roundUp = false;
  bool exactHalf = true;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    for (; i < text.size() && text[i].isDigit(); ++i) {
      const int d = text[i].unicode() - u'0';
      if (fracDigits < 4) {
        frac = frac * 10 + d;
      } else if (fracDigits == 4) {
        roundUp = d >= 5;
        exactHalf = d == 5;
      } else if (d != 0) {
        exactHalf = false;
      }
      ++fracDigits;
      ++digits;
    }
  }
  if (i != text.size() || digits == 0) return std::nullopt;
  for (int k = fracDigits; k < 4; ++k) frac *= 10;
  int64_t units = whole * kScale + frac;
  if (roundUp && !(exactHalf && fracDigits > 4 && (units % 2) == 0)) ++units;
  return fromUnits(negative ? -units : units);
}

QString Money::toDecimalText(int decimals) const {
  decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
  const Money r = rounded(decimals);
  const int64_t a = r.units_ < 0 ? -r.units_ : r.units_;
  QString s = QString::number(a / kScale);
  if (decimals > 0) {
    QString f = QStringLiteral("%1").arg(a % kScale, 4, 10, QLatin1Char('0'));
    s += QLatin1Char('.') + f.left(decimals);
  }
  if (r.units_ < 0) s.prepend(QLatin1Char('-'));
  return s;
}

Money Money::rounded(int decimals) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  int64_t step = 1;
  for (int k = decimals; k < 4; ++k) step *= 10;
  const int64_t a = units_ < 0 ? -units_ : units_;
  int64_t q = (a + step / 2) / step * step;
  return fromUnits(units_ < 0 ? -q : q);
}

Money Money::operator*(double k) const {
  return fromUnits(static_cast<int64_t>(std::nearbyint(double(units_) * k)));
}
