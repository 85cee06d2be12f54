/*
 * Turns what is typed or configured for a question into normal values, by plain functions without
 * shared state. Option text becomes a list, a key becomes new money text through TypedAmount, and
 * a typed date becomes a full one, with today standing in for whatever is not a date.
 */
#include "core/ui/AskValuesLogic.h"

#include "core/kernel/TypedAmount.h"

#include <cmath>

namespace AskValues {

QString KindWord(TTipos kind) {
  static const char* const names[] = {"Texto", "Lista", "Opcoes", "Data",    "Hora",       "Selo",
                                      "Check", "Moeda", "Inteiro", "Logico", "Assinatura", "Senha"};
  // The enum value is the index, so the names must keep the order of TTipos.
  return QString::fromLatin1(names[int(kind)]);
}

QStringList ParseOptions(const QString& opcoes) {
  QString s = opcoes;
  s.replace(QLatin1Char(' '), QLatin1Char('_'));
  QStringList parts;
  int i = 0;
  const int n = int(s.size());
  if (n == 0) return parts;
  for (;;) {
    QString part;
    // A quote counts only as the first character of a part; inside, a doubled quote stands for
    // one. So "x,y",b gives x,y and b, and text after the closing quote is skipped up to the
    // comma.
    if (i < n && s[i] == QLatin1Char('"')) {
      ++i;
      while (i < n) {
        if (s[i] == QLatin1Char('"')) {
          if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
            part += QLatin1Char('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        part += s[i++];
      }
      while (i < n && s[i] != QLatin1Char(',')) ++i;
    } else {
      while (i < n && s[i] != QLatin1Char(',')) part += s[i++];
    }
    part.replace(QLatin1Char('_'), QLatin1Char(' '));
    parts << part.trimmed();
    if (i >= n) break;
    ++i;  // the comma
    // A comma at the very end adds no empty option, while one in the middle, as in a,,b, does.
    if (i >= n) break;
  }
  return parts;
}

QString FormatMoneyText(qint64 cents) { return QStringLiteral("R$ ") + TypedAmount::formatScaled(cents, 2); }

std::optional<QString> MoneyAfterKey(const QString& text, QChar key) {
  TypedAmount::MoneyOptions o;
  o.trimBeforeReading = true;
  const TypedAmount::KeyResult r = TypedAmount::moneyKey(text, key, o);
  // A key that would leave the text empty is also reported as no change.
  if (!r.changed || r.text.isEmpty()) return std::nullopt;
  return r.text;
}

QString NormalizeDate(const QString& typed, const QDate& today) {
  QString t = typed;
  t.remove(QLatin1Char('_'));
  const QStringList parts = t.trimmed().split(QLatin1Char('/'));
  QDate d;
  auto number = [](const QString& s, bool* ok) {
    const QString v = s.trimmed();
    *ok = !v.isEmpty() && v.size() <= 4;
    for (QChar c : v)
      if (!c.isDigit()) *ok = false;
    return *ok ? v.toInt() : 0;
  };
  if (parts.size() == 2 || parts.size() == 3) {
    bool okD = false, okM = false, okY = true;
    const int day = number(parts[0], &okD);
    const int month = number(parts[1], &okM);
    int year = today.year();
    if (parts.size() == 3) {
      year = number(parts[2], &okY);
      // Two-digit years fall in the fifty years around today.
      if (okY && parts[2].trimmed().size() <= 2) {
        // With today in 2025 the pivot is 1975: 80 becomes 1980, while 30 becomes 1930, lies below
        // the pivot and moves to 2030.
        const int pivot = today.year() - 50;
        year += pivot / 100 * 100;
        if (year < pivot) year += 100;
      }
    }
    if (okD && okM && okY) d = QDate(year, month, day);
  }
  if (!d.isValid()) d = today;
  return d.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace AskValues
