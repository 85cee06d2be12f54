/*
 * Turns numbers and date-times into text from format strings. For a number, the format is split
 * into sections, the one matching the value's sign or zero is parsed into digit counts and literal
 * text, and the digits are built from the absolute value, with the sign added last. For a
 * date-time, the format is rewritten letter by letter into Qt's own and handed to a Brazilian
 * Portuguese locale.
 */
#include "core/dataset/DisplayFormat.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace DisplayFormat {

namespace {
struct Section {
  QString prefix, suffix;
  int minInt = 0;
  int minFrac = 0;
  int maxFrac = 0;
  bool grouping = false;
  bool hasDigits = false;
};

// Splits at ';' outside quotes.
QStringList sections(const QString& format) {
  // The quotes stay in the pieces because parse needs them. The result has at least one entry,
  // even for an empty format, so callers may read the first unchecked.
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      cur += c;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
      cur += c;
    } else if (c == u';') {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  out << cur;
  return out;
}

// Literal text goes to the prefix until a placeholder or the decimal point is met, then to the
// suffix. "#,##0.00" gives minInt 1, minFrac 2, maxFrac 2 and grouping.
Section parse(const QString& s) {
  Section sec;
  bool inFraction = false;
  QChar quote;
  for (QChar c : s) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      else (sec.hasDigits ? sec.suffix : sec.prefix) += c;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
    } else if (c == u'0' || c == u'#') {
      if (!sec.suffix.isEmpty()) continue;  // placeholders after literal text are not supported
      sec.hasDigits = true;
      if (inFraction) {
        ++sec.maxFrac;
        // The last '0' sets the minimum, so "0.0#" shows one to two decimals and "0.#0" exactly
        // two.
        if (c == u'0') sec.minFrac = sec.maxFrac;
      } else if (c == u'0') {
        ++sec.minInt;
      }
    } else if (c == u'.' && !inFraction && sec.suffix.isEmpty()) {
      inFraction = true;
      sec.hasDigits = true;
    } else if (c == u',' && !inFraction && sec.suffix.isEmpty()) {
      sec.grouping = true;
    } else {
      (sec.hasDigits ? sec.suffix : sec.prefix) += c;
    }
  }
  return sec;
}

// Expects a value that is not negative. With "#,##0.00", 1234.5 becomes "1234.50", is split at the
// dot and joined again as "1.234,50".
QString digits(const Section& sec, double value) {
  QString fixed = QString::number(value, 'f', sec.maxFrac);
  QString whole = fixed, frac;
  const qsizetype dot = fixed.indexOf(u'.');
  if (dot >= 0) {
    whole = fixed.left(dot);
    frac = fixed.mid(dot + 1);
  }
  while (frac.size() > sec.minFrac && frac.endsWith(u'0')) frac.chop(1);
  // Without a '0' before the point a zero whole part vanishes: ".00" shows 0.5 as ",50".
  if (whole == QStringLiteral("0") && sec.minInt == 0) whole.clear();
  while (whole.size() < sec.minInt) whole.prepend(u'0');
  // Runs after the padding, so added zeros are grouped too: "0,000" turns 7 into "0007", then
  // "0.007".
  if (sec.grouping) {
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u'.');
  }
  return frac.isEmpty() ? whole : whole + u',' + frac;
}
}  // namespace

QString formatFloat(const QString& format, double value) {
  if (format.isEmpty()) return general(value);
  const QStringList secs = sections(format);
  int index = 0;
  if (value < 0 && secs.size() >= 2 && !secs[1].isEmpty()) index = 1;
  const Section first = parse(secs[0]);
  Section sec = index == 1 ? parse(secs[1]) : first;
  // Zero is judged at the decimals shown: with "0.00", -0.004 scales to -0.4 in size 0.4, rounds
  // to 0 and is written "0,00" without a minus.
  const double rounded = std::abs(value) * std::pow(10.0, sec.maxFrac);
  const bool isZero = std::llround(rounded) == 0;
  if (isZero && secs.size() >= 3 && !secs[2].isEmpty()) {
    sec = parse(secs[2]);
    index = 2;
  }
  QString body = digits(sec, std::abs(value));
  // A negative section brings its own marks, so the minus is added only when the first section
  // serves a negative value.
  const bool minus = value < 0 && index == 0 && !isZero;
  return (minus ? QStringLiteral("-") : QString()) + sec.prefix + body + sec.suffix;
}

QString formatDateTime(const QString& format, const QDateTime& value) {
  // Translated into Qt's format letters, literals quoted.
  QString qt;
  bool afterHour = false;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i].toLower();
    qsizetype run = 1;
    while (i + run < format.size() && format[i + run].toLower() == c) ++run;
    if (c == u'"' || c == u'\'') {
      const qsizetype end = format.indexOf(format[i], i + 1);
      const QString lit = format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
      qt += u'\'' + QString(lit).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
      i = end < 0 ? format.size() : end + 1;
      // Skips the reset of afterHour below, so in "hh'h'mm" the "mm" still means minutes.
      continue;
    }
    switch (c.unicode()) {
      case 'd':
        qt += QString(std::min<qsizetype>(run, 4), u'd');
        break;
      case 'y':
        qt += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        break;
      case 'h':
        qt += run >= 2 ? QStringLiteral("hh") : QStringLiteral("h");
        afterHour = true;
        i += run;
        // Bypasses the reset at the loop's end, which would clear the flag just set.
        continue;
      case 'n':
        qt += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
        break;
      case 'm':
        if (afterHour && run <= 2) qt += run >= 2 ? QStringLiteral("mm") : QStringLiteral("m");
        else qt += QString(std::min<qsizetype>(run, 4), u'M');
        break;
      case 's':
        qt += run >= 2 ? QStringLiteral("ss") : QStringLiteral("s");
        break;
      default:
        // Other letters are quoted, or Qt could read them as format codes of its own.
        if (c.isLetter()) qt += u'\'' + format.mid(i, run) + u'\'';
        else qt += format.mid(i, run);
    }
    if (c != u' ' && c != u':') afterHour = false;
    i += run;
  }
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, qt);
}

QString general(double value) {
  if (value == 0) return QStringLiteral("0");
  QString t = QString::number(value, 'g', 15);
  t.replace(u'.', u',');
  // "e+" must be replaced first: 1e20 is written "1e+20" and becomes "1E20"; the second pass
  // handles negative exponents.
  return t.replace(QStringLiteral("e+"), QStringLiteral("E")).replace(u'e', u'E');
}

}  // namespace DisplayFormat
