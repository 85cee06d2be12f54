/*
 * Rewrites a formatted amount after each key: the separators and the unit are stripped, the key is
 * added to or chopped from the remaining digits, and these are read as a scaled integer and
 * formatted again. No state is kept between keys, so the displayed text itself carries the amount.
 * A key that is not accepted, or digits that cannot be read, give back the old text with changed
 * left false.
 */
#include "core/kernel/TypedAmount.h"

namespace TypedAmount {

std::optional<Kind> kindFromName(const QString& name) {
  const QString up = name.toUpper();
  if (up.contains(QLatin1String("VRS")) || up.contains(QLatin1String("VALOR")) || name.contains(QLatin1String("VR_")))
    return Kind::Money;
  if (up.contains(QLatin1String("_M2"))) return Kind::Area;
  if (up.contains(QLatin1String("_M_"))) return Kind::Length;
  return std::nullopt;
}

QString emptyText(Kind kind) {
  switch (kind) {
    case Kind::Money: return QStringLiteral("R$ 0,00");
    case Kind::Area: return QStringLiteral("0,0000 m²");
    case Kind::Length: return QStringLiteral("0,0000 m");
  }
  return QString();
}

QString unit(Kind kind) {
  switch (kind) {
    case Kind::Area: return QStringLiteral(" m²");
    case Kind::Length: return QStringLiteral(" m");
    default: return QString();
  }
}

int caretFor(Kind kind, const QString& text) {
  const int n = int(text.size()) - int(unit(kind).size());
  return n < 0 ? 0 : n;
}

QString formatScaled(qint64 value, int decimals) {
  const bool negative = value < 0;
  // Adding 1 before the negation keeps the smallest qint64 from overflowing; it is put back once
  // the value is unsigned.
  quint64 a = negative ? quint64(-(value + 1)) + 1 : quint64(value);
  quint64 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  QString whole = QString::number(a / scale);
  // Dots go in from the right: "1234567" gets one at 4, then at 1, giving "1.234.567".
  for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char('.'));
  QString out = whole;
  if (decimals > 0) out += QLatin1Char(',') + QStringLiteral("%1").arg(a % scale, decimals, 10, QLatin1Char('0'));
  return negative ? QLatin1Char('-') + out : out;
}

namespace {
// Digits read as a number; nullopt when they are not a number or too long.
std::optional<qint64> readNumber(const QString& s) {
  const QString t = s.trimmed();
  // Any 18 digits fit a qint64; 19 may not.
  if (t.isEmpty() || t.size() > 18) return std::nullopt;
  bool ok = false;
  const qint64 v = t.toLongLong(&ok);
  if (!ok || v < 0) return std::nullopt;
  return v;
}
}  // namespace

KeyResult moneyKey(const QString& text, QChar key, const MoneyOptions& options) {
  KeyResult r;
  r.text = text;
  r.caret = int(text.size());
  const bool isDigit = key >= u'0' && key <= u'9';
  const bool isBack = key == u'\b';
  const bool isMinus = options.minusFlipsSign && key == u'-';
  if (!isDigit && !isBack && !isMinus) return r;

  // An empty text starts from zero, so that "5" gives "R$ 0,05".
  const QString source = text.isEmpty() ? emptyText(Kind::Money) : text;
  bool negative = options.minusFlipsSign && source.contains(u'-');
  QString digits = source;
  for (QChar c : {QChar(u','), QChar(u'.'), QChar(u'R'), QChar(u'$')}) digits.remove(c);
  if (options.minusFlipsSign) digits.remove(u'-');
  if (isMinus) negative = !negative;
  else if (isBack) digits.chop(1);
  else digits.append(key);

  // The blank of "R$ " survives the removals. When it is all that is left, the trimmed probe is
  // empty and clears the text; untrimmed it counts as content, the reading fails and the old text
  // stays.
  const QString probe = options.trimBeforeReading ? digits.trimmed() : digits;
  if (probe.isEmpty()) {
    r.changed = true;
    r.text = QString();
    r.caret = 0;
    return r;
  }
  const auto n = readNumber(digits);
  if (!n) return r;  // not a number: the text stays, the key is dropped
  r.changed = true;
  // The sign lives only in the text, so "-" on a zero amount leaves no trace.
  r.text = QStringLiteral("R$ ") + formatScaled(negative ? -*n : *n, 2);
  r.caret = int(r.text.size());
  return r;
}

KeyResult measureKey(const QString& text, QChar key, Kind kind) {
  KeyResult r;
  r.text = text;
  r.caret = caretFor(kind, text);
  const bool isDigit = key >= u'0' && key <= u'9';
  const bool isBack = key == u'\b';
  if (!isDigit && !isBack) return r;
  const QString source = text.isEmpty() ? emptyText(kind) : text;
  QString digits;
  for (QChar c : source) {
    // The "²" of the unit lies outside '0' to '9' and is not taken for a digit.
    if (c >= u'0' && c <= u'9') digits += c;
  }
  if (isBack) digits.chop(1);
  else digits.append(key);
  QString number;
  if (!digits.isEmpty()) {
    const auto n = readNumber(digits);
    if (!n) return r;
    number = formatScaled(*n, 4);
  }
  r.changed = true;
  r.text = number + unit(kind);
  r.caret = int(number.size());
  return r;
}

}  // namespace TypedAmount
