/*
 * Converts, parses, rounds and prints amounts counted in whole units of 1/10000. Input from
 * doubles and text is brought to a 64-bit unit count, and what does not fit comes back as nothing
 * or, in fromDouble and the operators, as an exception from outOfRange. parseBrazilian rewrites
 * its text into the plain form and leaves the number to parseDecimal; toBrazilianText likewise
 * starts from toDecimalText. Two rounding rules live side by side: ties to even on entry through
 * fromDouble, parseDecimal and the product with a double, halves away from zero in
 * fromDoubleRounded and rounded.
 */
#include "core/kernel/Money.h"

#include <QList>

#include <algorithm>

#include <cfenv>
#include <cmath>

#include "core/kernel/Exceptions.h"

namespace {
bool asciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A scaled value that has been rounded to a whole number, if it fits.
std::optional<int64_t> fitting(double scaled) {
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
    return std::nullopt;
  // The callers have already applied nearbyint, so the cast drops no fraction.
  return static_cast<int64_t>(scaled);
}
}  // namespace

void Money::outOfRange() { throw Exception(QStringLiteral("Valor fora do limite do tipo moeda.")); }

Money Money::fromDouble(double value) {
  const std::optional<Money> m = tryFromDouble(value);
  if (!m) outOfRange();
  return *m;
}

// The product with 10000 is what gets rounded: 0.03125 gives 312.5 and so 312 units, where
// fromDoubleRounded with four decimals gives 313.
std::optional<Money> Money::tryFromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  const std::optional<int64_t> u = fitting(std::nearbyint(value * double(kScale)));
  if (!u) return std::nullopt;
  return fromUnits(*u);
}

std::optional<Money> Money::fromDoubleRounded(double value, int decimals) {
  if (!std::isfinite(value)) return std::nullopt;
  decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
  int64_t step = 1;  // units per last kept decimal
  for (int k = decimals; k < 4; ++k) step *= 10;
  const int64_t perWhole = kScale / step;  // 10^decimals
  // |value| = m * 2^e exactly, m a 53-bit integer; the rounding works on that
  // exact value, never on a product already rounded by the floating point.
  int e = 0;
  const double frac = std::frexp(std::fabs(value), &e);
  // frexp returns a fraction from 0.5 up to 1 (or 0 for zero), so scaling by 2^53 gives a whole
  // number with no bits lost.
  const auto m = static_cast<unsigned __int128>(std::ldexp(frac, 53));
  e -= 53;
  unsigned __int128 steps = 0;  // |value| * 10^decimals, rounded
  // Below 2^67, since m is under 2^53 and perWhole at most 10000, so 128 bits hold it.
  const unsigned __int128 scaled = m * static_cast<unsigned __int128>(perWhole);
  if (e >= 0) {
    if (e > 63) return std::nullopt;
    steps = scaled << e;
    // Shifting back reveals bits pushed off the top, which would otherwise pass as a small amount.
    if ((steps >> e) != scaled) return std::nullopt;
  } else if (-e >= 120) {
    steps = 0;  // far below half a step
  } else {
    const unsigned __int128 denom = static_cast<unsigned __int128>(1) << -e;
    steps = scaled >> -e;
    // The bits shifted out are the fraction in units of 1/denom; it is at least one half when it
    // is no smaller than what is missing to denom.
    const unsigned __int128 rest = scaled & (denom - 1);
    if (rest >= denom - rest) ++steps;  // halves away from zero
  }
  const unsigned __int128 units = steps * static_cast<unsigned __int128>(step);
  // Dividing back detects a product that wrapped around. The cap at INT64_MAX also makes the
  // negation below free of overflow.
  if (units / static_cast<unsigned __int128>(step) != steps || units > static_cast<unsigned __int128>(INT64_MAX))
    return std::nullopt;
  const auto u = static_cast<int64_t>(units);
  return fromUnits(value < 0 ? -u : u);
}

std::optional<Money> Money::parseBrazilian(QStringView text) {
  text = text.trimmed();
  bool negative = false;
  bool signSeen = false;
  // Called before and after the currency symbol, so "-R$ 5" and "R$ -5" both work while "-R$ -5"
  // fails on the second sign. A missing sign is no failure.
  auto takeSign = [&]() -> bool {
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
      if (signSeen) return false;
      signSeen = true;
      negative = text[0] == u'-';
      text = text.mid(1).trimmed();
    }
    return true;
  };
  if (!takeSign()) return std::nullopt;
  if (text.startsWith(u"R$")) text = text.mid(2).trimmed();
  if (!takeSign()) return std::nullopt;
  if (text.isEmpty()) return std::nullopt;

  QString plain;
  const qsizetype comma = text.indexOf(u',');
  if (comma < 0) {
    // Without a comma the text goes on unchanged: "1.234" is read as 1.2340, and "1.234.567" fails
    // in parseDecimal at the second point.
    plain = text.toString();
  } else {
    const QStringView whole = text.left(comma);
    const QStringView frac = text.mid(comma + 1);
    if (whole.isEmpty() && frac.isEmpty()) return std::nullopt;
    // Thousands points must split the whole part into proper groups of three.
    if (whole.contains(u'.')) {
      const auto groups = whole.split(u'.');
      for (qsizetype g = 0; g < groups.size(); ++g) {
        const qsizetype len = groups[g].size();
        // The first group may have one to three digits, the others exactly three: "1.234,5"
        // passes, "12.34,5" and "1..234,5" do not.
        if (g == 0 ? (len < 1 || len > 3) : len != 3) return std::nullopt;
      }
    }
    if (frac.contains(u'.') || frac.contains(u',')) return std::nullopt;
    for (QChar c : whole)
      if (c != u'.') plain += c;
    plain += u'.';
    plain += frac.toString();
  }
  // parseDecimal would accept a second sign here; the sign was already taken.
  if (plain.startsWith(u'-') || plain.startsWith(u'+')) return std::nullopt;
  // A separator alone is no amount, whichever separator it is.
  if (std::none_of(plain.cbegin(), plain.cend(), asciiDigit)) return std::nullopt;
  if (plain.startsWith(u'.')) plain.prepend(u'0');
  std::optional<Money> m = parseDecimal(plain);
  if (!m) return std::nullopt;
  return negative ? -*m : *m;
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
  // Only ASCII digits: other scripts' digits would read as huge values.
  for (; i < text.size() && asciiDigit(text[i]); ++i, ++digits) {
    // Keeps the next step within 64 bits. The largest whole part let through is 922337203685469,
    // and that times 10000 plus four decimals and a round-up still fits.
    if (whole > (INT64_MAX / kScale - 9) / 10) return std::nullopt;
    whole = whole * 10 + (text[i].unicode() - u'0');
  }
  int64_t frac = 0;
  int fracDigits = 0;
  bool roundUp = false;
  bool exactHalf = true;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    for (; i < text.size() && asciiDigit(text[i]); ++i) {
      const int d = text[i].unicode() - u'0';
      if (fracDigits < 4) {
        frac = frac * 10 + d;
      } else if (fracDigits == 4) {
        // The fifth decimal decides the rounding; later digits matter only for telling an exact
        // half from a little more.
        roundUp = d >= 5;
        exactHalf = d == 5;
      } else if (d != 0) {
        exactHalf = false;
      }
      ++fracDigits;
      ++digits;
    }
  }
  // Anything left over makes the text invalid. Digits on either side of the point are enough, so
  // "5." and ".5" pass and "." does not.
  if (i != text.size() || digits == 0) return std::nullopt;
  for (int k = fracDigits; k < 4; ++k) frac *= 10;
  int64_t units = whole * kScale + frac;
  // An exact half goes to the even unit: 0.00005 becomes 0 units, 0.00015 becomes 2, and 0.000051
  // becomes 1 because it is past the half.
  if (roundUp && !(exactHalf && fracDigits > 4 && (units % 2) == 0)) ++units;
  return fromUnits(negative ? -units : units);
}

QString Money::toDecimalText(int decimals) const {
  decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
  // Rounding first lets the carry reach the whole part: 1.995 with two decimals prints as "2.00".
  // The decimals are then simply cut from the four-digit text.
  const Money r = rounded(decimals);
  const int64_t a = r.abs().units_;
  QString s = QString::number(a / kScale);
  if (decimals > 0) {
    QString f = QStringLiteral("%1").arg(a % kScale, 4, 10, QLatin1Char('0'));
    s += QLatin1Char('.') + f.left(decimals);
  }
  // The sign comes from the rounded amount, so -0.001 with two decimals prints as "0.00" without a
  // minus.
  if (r.units_ < 0) s.prepend(QLatin1Char('-'));
  return s;
}

QString Money::toBrazilianText(int decimals, bool thousands) const {
  const QString plain = toDecimalText(decimals);
  const bool negative = plain.startsWith(u'-');
  const QStringView digits = QStringView(plain).mid(negative ? 1 : 0);
  const qsizetype point = digits.indexOf(u'.');
  const QStringView whole = point < 0 ? digits : digits.left(point);
  QString out;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    // Counts the digits still to come, so "1234567" gets its points before the 2 and before the 5.
    if (thousands && i > 0 && (whole.size() - i) % 3 == 0) out += u'.';
    out += whole[i];
  }
  if (point >= 0) {
    out += u',';
    out += digits.mid(point + 1);
  }
  if (negative) out.prepend(u'-');
  return out;
}

Money Money::rounded(int decimals) const {
  if (decimals >= 4) return *this;
  if (decimals < 0) decimals = 0;
  int64_t step = 1;
  for (int k = decimals; k < 4; ++k) step *= 10;
  // Working on the magnitude makes halves move away from zero on both sides: -12350 units at two
  // decimals give 12400 and then -12400.
  const int64_t a = abs().units_;
  int64_t up = 0;
  if (__builtin_add_overflow(a, step / 2, &up)) outOfRange();
  const int64_t q = up / step * step;
  return fromUnits(units_ < 0 ? -q : q);
}

// Goes through a double, which holds unit counts exactly only up to 2^53; integer factors use the
// exact template instead. A NaN or infinite product throws.
Money Money::operator*(double k) const {
  const std::optional<int64_t> u = fitting(std::nearbyint(double(units_) * k));
  if (!u) outOfRange();
  return fromUnits(*u);
}
