#pragma once
// Money as the office's programs always kept it: a fixed-point amount with
// four decimal places in a 64-bit integer (1 unit = 0,0001).
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <concepts>
#include <cstdint>
#include <optional>

// Arithmetic that leaves the 64-bit range, and conversions into it, throw
// Exception instead of wrapping around.
class Money {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Money() = default;
  static constexpr Money fromUnits(int64_t units) { Money m; m.units_ = units; return m; }
  static constexpr Money fromInteger(int64_t whole) {
    int64_t u = 0;
    if (__builtin_mul_overflow(whole, kScale, &u)) outOfRange();
    return fromUnits(u);
  }
  // Nearest unit, ties to even, as a double is turned into the currency type.
  // NaN, infinities and values beyond the type throw (see tryFromDouble).
  static Money fromDouble(double value);
  // As fromDouble, or nothing for NaN, infinities and values beyond the type.
  static std::optional<Money> tryFromDouble(double value);
  // The exact value of the double rounded once to `decimals` places (0..4),
  // halves away from zero, as a display with that many decimals shows it;
  // nothing for NaN, infinities and values beyond the type.
  static std::optional<Money> fromDoubleRounded(double value, int decimals);
  // Plain decimal text with '.' as separator ("-1234.5", "0.0001", "12"); more than
  // four decimals round to the nearest unit. Blanks around are allowed.
  static std::optional<Money> parseDecimal(QStringView text);
  // An amount as the office types and shows it: "R$ 1.234,56", "-5,5", "R$ -7",
  // "-R$ 0,10". With a ',' it is the decimal separator and '.' groups thousands;
  // without one a single '.' is the decimal separator ("9.876" is 9,876).
  // More than four decimals round to the nearest unit; nothing for other text.
  static std::optional<Money> parseBrazilian(QStringView text);

  constexpr int64_t units() const { return units_; }
  double toDouble() const { return double(units_) / double(kScale); }
  // Whole part and the four decimals as a non-negative number.
  constexpr int64_t wholePart() const { return units_ / kScale; }
  // "1234.5600"-style text with the given number of decimals (0..4), '.' separator.
  QString toDecimalText(int decimals = 2) const;
  // "1.234,56"-style text: ',' before the decimals and, when `thousands`, '.'
  // between groups of three; rounded halves away from zero, as amounts are shown.
  QString toBrazilianText(int decimals = 2, bool thousands = true) const;
  // Rounded to `decimals` places (0..4), halves away from zero.
  Money rounded(int decimals) const;
  constexpr Money abs() const { return units_ < 0 ? -*this : *this; }
  // The four decimals alone, as a non-negative number of units.
  constexpr int64_t fractionUnits() const {
    const int64_t r = units_ % kScale;
    return r < 0 ? -r : r;
  }
  constexpr bool isNegative() const { return units_ < 0; }

  constexpr Money operator-() const {
    int64_t u = 0;
    if (__builtin_sub_overflow(int64_t(0), units_, &u)) outOfRange();
    return fromUnits(u);
  }
  constexpr Money operator+(Money o) const {
    int64_t u = 0;
    if (__builtin_add_overflow(units_, o.units_, &u)) outOfRange();
    return fromUnits(u);
  }
  constexpr Money operator-(Money o) const {
    int64_t u = 0;
    if (__builtin_sub_overflow(units_, o.units_, &u)) outOfRange();
    return fromUnits(u);
  }
  constexpr Money& operator+=(Money o) { return *this = *this + o; }
  constexpr Money& operator-=(Money o) { return *this = *this - o; }
  // A count of any integer type ("Money * 3" as well as "* int64_t(n)").
  template <std::integral I>
  constexpr Money operator*(I k) const {
    int64_t u = 0;
    if (__builtin_mul_overflow(units_, k, &u)) outOfRange();
    return fromUnits(u);
  }
  // Product rounded to the nearest unit, ties to even.
  Money operator*(double k) const;
  constexpr auto operator<=>(const Money&) const = default;
  constexpr bool isZero() const { return units_ == 0; }

 private:
  [[noreturn]] static void outOfRange();
  int64_t units_ = 0;
};

Q_DECLARE_METATYPE(Money)
