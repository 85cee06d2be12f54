/*
 * Builds the key one symbol at a time: six for year to second, three millisecond digits and two
 * random symbols. NewRecordKey supplies the clock and the generator, which make takes as
 * arguments.
 */
#include "core/kernel/RecordKey.h"

#include <QRandomGenerator>

namespace RecordKey {

QChar symbol(int i) {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  // Wraps any number into the alphabet, negatives too: -1 gives index 59, "X".
  return QLatin1Char(kAlphabet[(i % 60 + 60) % 60]);
}

QString make(const QDateTime& when, const std::function<int(int)>& random) {
  const QDate d = when.date();
  const QTime t = when.time();
  int year = d.year();
  if (year > 2000) year -= 2000;
  // 2024 becomes 24, symbol "o"; years outside 2001 to 2035 share "0".
  if (year > 35 || year == 2000) year = 0;
  QString k;
  k.reserve(11);
  k += symbol(year);
  k += symbol(d.month());
  k += symbol(d.day());
  k += symbol(t.hour());
  k += symbol(t.minute());
  k += symbol(t.second());
  k += QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
  k += symbol(random(60));
  k += symbol(random(60));
  return k;
}

}  // namespace RecordKey

QString NewRecordKey() {
  return RecordKey::make(QDateTime::currentDateTime(),
                         [](int n) { return int(QRandomGenerator::global()->bounded(n)); });
}
