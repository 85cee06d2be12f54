/*
 * Builds the protocol text from a date, an office and a number. compose checks the ranges and pads
 * the parts to seventeen digits. checkPart turns the two values from checkValues into the text at
 * the end.
 */
#include "protest_exchange/distribution/DistributionProtocol.h"

#include "core/kernel/Exceptions.h"

namespace {
constexpr int kWeights[18] = {8, 7, 6, 5, 4, 3, 2, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};

int digitAt(const QString& s, int i) { return s.at(i).unicode() - '0'; }
}  // namespace

namespace DistributionProtocol {

CheckValues checkValues(const QString& digits17) {
  if (digits17.size() != 17)
    throw Exception(QStringLiteral("Protocolo inválido: ") + digits17);
  for (QChar c : digits17)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) throw Exception(QStringLiteral("Protocolo inválido: ") + digits17);
  CheckValues v;
  // The first value weighs the digits from the second weight on.
  int sum = 0;
  // For 07305.02.0000000123 the sum is 112, and 1120 % 11 gives 9.
  for (int k = 0; k < 17; ++k) sum += digitAt(digits17, k) * kWeights[k + 1];
  v.first = (10 * sum) % 11;
  // Only the first character of a first value of 10 enters the second sum.
  const QString extended = digits17 + QString::number(v.first);
  sum = 0;
  // The weights now start one place earlier, so the first value takes the last weight, 2: in the
  // same example the sum is 131, and 1310 % 11 gives 1.
  for (int k = 0; k < 18; ++k) sum += digitAt(extended, k) * kWeights[k];
  v.second = (10 * sum) % 11;
  return v;
}

QString checkPart(const QString& digits17) {
  const CheckValues v = checkValues(digits17);
  return QString::number(v.first).left(1) + QString::number(v.second);
}

QString compose(const QDate& date, int office, qint64 number) {
  if (!date.isValid()) throw Exception(QStringLiteral("Data de distribuição inválida."));
  const qint64 days = QDate(2000, 1, 1).daysTo(date);
  // arg pads but does not cut, so a larger value would break the fixed widths and the seventeen
  // digits checkValues requires.
  if (days < 0 || days > 99999 || office < 0 || office > 99 || number < 0 || number > 9999999999LL)
    throw Exception(QStringLiteral("Dados do protocolo fora dos limites."));
  const QString p1 = QStringLiteral("%1").arg(days, 5, 10, QLatin1Char('0'));
  const QString p2 = QStringLiteral("%1").arg(office, 2, 10, QLatin1Char('0'));
  const QString p3 = QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
  return p1 + QLatin1Char('.') + p2 + QLatin1Char('.') + p3 + QLatin1Char('.') + checkPart(p1 + p2 + p3);
}

}  // namespace DistributionProtocol
