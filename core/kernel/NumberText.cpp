/*
 * Stateless conversions between typed text, SQL literals, doubles and displayed amounts. The
 * readers pick out the digits that matter and ignore the rest, except IsValidInteger, which
 * accepts or refuses the text as a whole. digitsValue does the bounded reading for ParseCurrency,
 * ExtractInteger and IsValidInteger, each with its own limit.
 */
#include "core/kernel/NumberText.h"

#include <cmath>
#include <limits>

#include <QLocale>

#include "core/kernel/Exceptions.h"
#include "core/kernel/TextLayout.h"

namespace {
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The digits as a number; nothing when they exceed `limit`.
std::optional<int64_t> digitsValue(QStringView digits, int64_t limit) {
  int64_t v = 0;
  for (QChar c : digits) {
    v = v * 10 + (c.unicode() - u'0');
    // Checking after each digit keeps v small enough for the next multiplication, given limits no
    // larger than the 2^53 used here.
    if (v > limit) return std::nullopt;
  }
  return v;
}
}  // namespace

QString SQLDecimalOf(double value) {
  if (!std::isfinite(value)) throw Exception(QStringLiteral("Número inválido para o banco de dados."));
  if (value == 0) return QStringLiteral("0");  // also -0
  return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString ToSQLDecimal(const QString& Text) {
  QString whole;
  QString fraction;
  bool inFraction = false;
  bool negative = false;
  // Points are skipped like any other character, so "1.5" gives "15.0". Text without digits gives
  // "0.0".
  for (QChar c : Text) {
    if (c == u',')
      inFraction = true;
    else if (c == u'-')
      negative = true;
    else if (isDigit(c))
      (inFraction ? fraction : whole) += c;
  }
  if (whole.isEmpty()) whole = QStringLiteral("0");
  if (fraction.isEmpty()) fraction = QStringLiteral("0");
  return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + fraction;
}

double ParseCurrency(const QString& Text) {
  QString s = Text;
  const qsizetype comma = s.indexOf(u',');
  const qsizetype point = s.indexOf(u'.');
  // The two zeros guarantee two decimals before the cut: "5,5" becomes "5,500", then "5,50", then
  // 550 cents. Plain "12" becomes 1200 cents.
  s += QStringLiteral("00");
  if (comma >= 0)
    s.truncate(comma + 3);
  else if (point >= 0)
    s.truncate(point + 3);
  // What is left are the cents: "7.891,56" leaves 789156.
  QString digits = DigitsOnly(s);
  qsizetype lead = 0;
  while (lead < digits.size() && digits[lead] == u'0') ++lead;
  digits.remove(0, lead);
  // Up to 2^53 a double holds the cents exactly, so the division is the only step that rounds.
  if (const auto cents = digitsValue(digits, int64_t(1) << 53)) return double(*cents) / 100.0;
  // Beyond exact doubles the amount is as near as a double gets.
  return std::round(digits.toDouble()) / 100.0;
}

int ExtractInteger(const QString& Prefix, const QString& Text) {
  const QString part = Prefix.isEmpty() ? Text : Text.mid(Prefix.size());
  const QString digits = DigitsOnly(part);
  if (digits.isEmpty()) return 0;
  // Too large a number gives 0, the same result as no digits or a real zero, so callers cannot
  // tell these apart.
  return int(digitsValue(digits, std::numeric_limits<int>::max()).value_or(0));
}

bool IsValidInteger(const QString& Text) {
  qsizetype i = 0;
  while (i < Text.size() && Text[i] == u' ') ++i;
  bool negative = false;
  if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+')) negative = Text[i++] == u'-';
  const QStringView digits = QStringView(Text).mid(i);
  // Refuses empty text, blanks alone and a lone sign.
  if (digits.isEmpty()) return false;
  for (QChar c : digits)
    if (!isDigit(c)) return false;
  // The negative side reaches one further, to 2147483648; widening before the negation matters
  // because that value does not fit an int.
  const int64_t limit = negative ? -int64_t(std::numeric_limits<int>::min())
                                 : int64_t(std::numeric_limits<int>::max());
  return digitsValue(digits, limit).has_value();
}

QString FormatMoney(Money value) {
  const QString text = value.toBrazilianText(2, true);
  // The sign is taken from the rounded text, so -0.001 shows as "R$ 0,00".
  return text.startsWith(u'-') ? QStringLiteral("-R$ ") + text.mid(1)
                               : QStringLiteral("R$ ") + text;
}
