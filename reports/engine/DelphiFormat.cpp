/*
 * Turns numbers, dates and variants into Brazilian-style text from Delphi pattern strings, and
 * reads such numbers back. formatFloat picks one section of its pattern and hands it to
 * formatSection, which rounds through fixedParts and groups through groupThousands; the %f, %n and
 * %m conversions of format share these helpers. toText is the route without a pattern, and %s uses
 * it too. No state is kept between calls, and the separators are put in by hand, so the system
 * locale plays no part in them.
 */
#include "reports/engine/DelphiFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Indexed by month() - 1, so January must stay first.
const QStringList kMonths = {QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
                             QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
                             QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
                             QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro")};
const QStringList kShortMonths = {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"),
                                  QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
                                  QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"),
                                  QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")};
// Sunday comes first because Qt's dayOfWeek() runs from 1 for Monday to 7 for Sunday and
// formatDateTime indexes with dayOfWeek() % 7: Sunday gives 0, Saturday 6.
const QStringList kDays = {QStringLiteral("domingo"),       QStringLiteral("segunda-feira"),
                           QStringLiteral("terça-feira"),   QStringLiteral("quarta-feira"),
                           QStringLiteral("quinta-feira"),  QStringLiteral("sexta-feira"),
                           QStringLiteral("sábado")};
const QStringList kShortDays = {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
                                QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
                                QStringLiteral("sáb")};

// Expects bare digits, without sign or decimals. A dot goes in wherever the digits still to come
// are a multiple of three: "1234567" has n = 7, so dots fall at i = 1 and i = 4, giving
// "1.234.567".
QString groupThousands(const QString& digits) {
  QString out;
  const int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char('.');
    out += digits[i];
  }
  return out;
}

// Fixed notation of |value| with exactly `decimals` decimals, split in parts.
void fixedParts(double value, int decimals, QString& intPart, QString& fracPart) {
  // The sign is dropped here, so callers put the minus back themselves. With zero decimals there
  // is no dot and fracPart stays empty; 2.5 with two decimals gives "2" and "50".
  const QString s = QString::number(std::fabs(value), 'f', decimals);
  const int dot = int(s.indexOf(QLatin1Char('.')));
  intPart = dot < 0 ? s : s.left(dot);
  fracPart = dot < 0 ? QString() : s.mid(dot + 1);
}

// Splits the section into prefix, number pattern and suffix, then fills the pattern. "R$ #,##0.00"
// with 1234.5 has the prefix "R$ ", at least one integer digit and exactly two decimals, so it
// prints "R$ 1.234,50". The sign of value is ignored; formatFloat deals with it.
QString formatSection(const QString& section, double value) {
  // Literal text outside the placeholders, quotes removed.
  QString prefix, suffix, body;
  // A section holds one number: the first character that is no placeholder closes the body, and
  // whatever follows goes to the suffix, zeros included.
  bool inBody = false, bodyDone = false;
  for (int i = 0; i < section.size(); ++i) {
    const QChar c = section[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // A quote left open takes the rest of the section as literal text.
      const int end = int(section.indexOf(c, i + 1));
      const QString lit = section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1);
      (inBody || bodyDone ? suffix : prefix) += lit;
      if (inBody) bodyDone = true, inBody = false;
      i = end < 0 ? int(section.size()) : end;
      continue;
    }
    const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') ||
                             c == QLatin1Char(',');
    if (placeholder && !bodyDone) {
      inBody = true;
      body += c;
    } else {
      if (inBody) bodyDone = true, inBody = false;
      (bodyDone ? suffix : prefix) += c;
    }
  }
  const int dot = int(body.indexOf(QLatin1Char('.')));
  const QString intPattern = dot < 0 ? body : body.left(dot);
  const QString fracPattern = dot < 0 ? QString() : body.mid(dot + 1);
  // A comma anywhere before the decimal point only switches grouping on; its position does not
  // matter.
  const bool thousands = intPattern.contains(QLatin1Char(','));
  const int minInt = int(intPattern.count(QLatin1Char('0')));
  const int minFrac = int(fracPattern.count(QLatin1Char('0')));
  // Rounding is done at the largest number of decimals, then optional zeros are cut. "0.0##"
  // allows one to three: 1.5 becomes "500", then "5", and prints "1,5".
  const int maxFrac = minFrac + int(fracPattern.count(QLatin1Char('#')));
  QString ip, fp;
  fixedParts(value, maxFrac, ip, fp);
  while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0'))) fp.chop(1);
  // Without a 0 in the integer pattern a zero integer part is left out: 0.5 under "#.00" prints
  // ",50".
  if (ip == QLatin1String("0") && minInt == 0) ip.clear();
  while (ip.size() < minInt) ip.prepend(QLatin1Char('0'));
  // Grouping comes after the padding, so padded zeros are grouped as well: 5 under "0,000" prints
  // "0.005".
  if (thousands) ip = groupThousands(ip);
  QString out = ip;
  if (!fp.isEmpty()) out += QLatin1Char(',') + fp;
  // A section of pure text, such as a quoted word for zero, prints no digits.
  if (body.isEmpty()) out.clear();
  return prefix + out + suffix;
}

}  // namespace

namespace DelphiFormat {

// An absent or empty second or third section falls back to the first. A negative value with its
// own section is passed as its magnitude and gets no automatic minus: -5 prints "(5)" under
// "0;(0)" and "-5" under "0".
QString formatFloat(const QString& pattern, double value) {
  const QStringList sections = pattern.split(QLatin1Char(';'));
  if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) return formatSection(sections[2], 0);
  if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) return formatSection(sections[1], -value);
  QString out = formatSection(sections[0], value);
  // A negative value shows its sign unless it rounds to zero.
  if (value < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")))) out.prepend(QLatin1Char('-'));
  return out;
}

// Reads the pattern from left to right; each branch takes a whole run of one letter, in either
// case, and advances i itself, which is why the loop has no step.
QString formatDateTime(const QString& p, const QDateTime& v) {
  // A null date (or a value that is no date) prints as nothing.
  if (!v.isValid() || !v.date().isValid()) return QString();
  const QDate d = v.date();
  const QTime t = v.time();
  QString out;
  // Tells minutes from months for the letter m. It is set by an hour and survives only ":",
  // blanks, quoted text and am/pm, so mm is minutes in "hh:mm" and the month in "dd/mm".
  bool lastWasHour = false;
  for (int i = 0; i < p.size();) {
    const QChar c = p[i].toLower();
    auto run = [&](QChar ch) {
      int n = 0;
      while (i + n < p.size() && p[i + n].toLower() == ch) ++n;
      return n;
    };
    if (p[i] == QLatin1Char('"') || p[i] == QLatin1Char('\'')) {
      const int end = int(p.indexOf(p[i], i + 1));
      out += p.mid(i + 1, (end < 0 ? p.size() : end) - i - 1);
      i = end < 0 ? int(p.size()) : end + 1;
      continue;
    }
    // Tested before the single letters, or the "m" of "am/pm" would be read as a month.
    if (p.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
      out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
      i += 5;
      continue;
    }
    if (c == QLatin1Char('d')) {
      const int n = run(c);
      if (n == 1) out += QString::number(d.day());
      else if (n == 2) out += QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
      else if (n == 3) out += kShortDays[d.dayOfWeek() % 7];
      else if (n == 4) out += kDays[d.dayOfWeek() % 7];
      else out += d.toString(QStringLiteral("dd/MM/yyyy"));
      i += n;
      lastWasHour = false;
    } else if (c == QLatin1Char('m')) {
      const int n = run(c);
      // Three or more m's name the month even right after an hour.
      if (lastWasHour && n <= 2) {
        out += n == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
      } else if (n == 1) out += QString::number(d.month());
      else if (n == 2) out += QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
      else if (n == 3) out += kShortMonths[d.month() - 1];
      else out += kMonths[d.month() - 1];
      i += n;
      lastWasHour = false;
    } else if (c == QLatin1Char('y')) {
      const int n = run(c);
      out += n <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QLatin1Char('0')) : QString::number(d.year());
      i += n;
    } else if (c == QLatin1Char('h')) {
      const int n = run(c);
      out += n == 1 ? QString::number(t.hour()) : QStringLiteral("%1").arg(t.hour(), 2, 10, QLatin1Char('0'));
      i += n;
      lastWasHour = true;
      continue;
    } else if (c == QLatin1Char('n')) {
      const int n = run(c);
      out += n == 1 ? QString::number(t.minute()) : QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
      i += n;
    } else if (c == QLatin1Char('s')) {
      const int n = run(c);
      out += n == 1 ? QString::number(t.second()) : QStringLiteral("%1").arg(t.second(), 2, 10, QLatin1Char('0'));
      i += n;
    } else if (c == QLatin1Char('z')) {
      const int n = run(c);
      out += n == 1 ? QString::number(t.msec()) : QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
      i += n;
    } else if (c == QLatin1Char('c')) {
      out += v.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
      ++i;
    } else {
      out += p[i];
      ++i;
      // i has already moved on, so p[i - 1] is the character just copied.
      if (p[i - 1] != QLatin1Char(':') && p[i - 1] != QLatin1Char(' ')) lastWasHour = false;
      continue;
    }
    if (c != QLatin1Char('h')) lastWasHour = false;
  }
  return out;
}

// The same value feeds each specifier in the pattern. A specifier is read as "%", an optional "-",
// width, "." and precision, then the conversion letter.
QString format(const QString& p, const QVariant& value) {
  QString out;
  for (int i = 0; i < p.size(); ++i) {
    if (p[i] != QLatin1Char('%')) {
      out += p[i];
      continue;
    }
    if (i + 1 < p.size() && p[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    int j = i + 1;
    bool left = false;
    if (j < p.size() && p[j] == QLatin1Char('-')) left = true, ++j;
    // Width and precision are bounded: a template must not ask for gigabytes.
    constexpr int kMaxWidth = 1024;
    // Precision -1 means none was given, which differs from 0: "%f" prints two decimals, "%.0f"
    // none.
    int width = 0, precision = -1;
    while (j < p.size() && p[j].isDigit()) width = std::min(kMaxWidth, width * 10 + p[j++].digitValue());
    if (j < p.size() && p[j] == QLatin1Char('.')) {
      precision = 0;
      ++j;
      while (j < p.size() && p[j].isDigit()) precision = std::min(kMaxWidth, precision * 10 + p[j++].digitValue());
    }
    // A specifier cut off by the end of the pattern is dropped; the text before it stays.
    if (j >= p.size()) break;
    const QChar conv = p[j].toLower();
    QString piece;
    const double number = value.toDouble();
    // llround has no usable result beyond the 64-bit range, so NaN, infinities and huge values
    // count as 0. Halves round away from zero: 2.5 gives 3.
    const qlonglong whole = std::isfinite(number) && std::fabs(number) < 9.2e18 ? qlonglong(std::llround(number)) : 0;
    QString ip, fp;
    switch (conv.unicode()) {
      case 'd':
        piece = QString::number(whole);
        // Precision is a minimum of digits and the sign is not counted: "%.3d" with -5 gives
        // "-005".
        if (precision > 0) {
          const bool neg = piece.startsWith(QLatin1Char('-'));
          if (neg) piece.remove(0, 1);
          while (piece.size() < precision) piece.prepend(QLatin1Char('0'));
          if (neg) piece.prepend(QLatin1Char('-'));
        }
        break;
      case 'x': piece = QString::number(qlonglong(std::trunc(std::isfinite(number) && std::fabs(number) < 9.2e18 ? number : 0)), 16).toUpper(); break;
      case 's':
        piece = toText(value);
        if (precision >= 0) piece = piece.left(precision);
        break;
      case 'f':
      case 'n':
      case 'm':
        fixedParts(number, precision < 0 ? 2 : std::min(precision, 64), ip, fp);
        // 1234.5 prints as "1234,50" with %f, "1.234,50" with %n and "R$ 1.234,50" with %m.
        if (conv != QLatin1Char('f')) ip = groupThousands(ip);
        piece = fp.isEmpty() ? ip : ip + QLatin1Char(',') + fp;
        if (conv == QLatin1Char('m')) piece.prepend(QStringLiteral("R$ "));
        // Runs after the currency prefix, so the minus leads: "-R$ 5,00". A value that rounds to
        // zero gets none.
        if (number < 0 && piece.contains(QRegularExpression(QStringLiteral("[1-9]")))) piece.prepend(QLatin1Char('-'));
        break;
      case 'g':
      case 'e':
        piece = QString::number(number, conv.toLatin1(), precision < 0 ? 15 : std::min(precision, 64)).replace(QLatin1Char('.'), QLatin1Char(','));
        break;
      // An unknown conversion is copied as written, from the "%" to its letter.
      default: piece = p.mid(i, j - i + 1);
    }
    // Width only pads; a longer text is not cut.
    if (piece.size() < width) piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
    out += piece;
    i = j;
  }
  return out;
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints "0,3". Exponents come
// out in capitals, as in "1E+20".
QString floatToStr(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  QString s = QString::number(value, 'g', 15);
  if (s.contains(QLatin1Char('e'))) s = s.toUpper();
  return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString toText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return floatToStr(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      // A date-time at exactly midnight prints as a plain date.
      if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
      return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
  }
}

// With a comma present the dots are taken as thousands separators: "1.234,56" reads as 1234.56,
// while "1.234" alone reads as 1.234. value is overwritten even when the result is false.
bool strToFloat(const QString& text, double& value) {
  QString t = text.trimmed();
  if (t.contains(QLatin1Char(','))) t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  value = t.toDouble(&ok);
  return ok;
}

}  // namespace DelphiFormat
