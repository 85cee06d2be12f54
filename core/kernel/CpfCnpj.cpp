/*
 * Checks a CPF or CNPJ by recomputing its two check digits and returns it in its mask.
 * FormatCpfCnpj strips the text to digits, tries the exact lengths first and then a CPF behind
 * leading zeros.
 */
#include "core/kernel/CpfCnpj.h"

#include <initializer_list>

#include "core/kernel/TextLayout.h"

namespace {
int digitAt(const QString& digits, qsizetype i) { return digits[i].unicode() - u'0'; }

int checkDigit(const QString& digits, qsizetype from, std::initializer_list<int> weights) {
  int sum = 0;
  qsizetype i = from;
  for (int w : weights) sum += digitAt(digits, i++) * w;
  // Remainders 0 and 1 give 0, the others 11 minus the remainder. For 123456789 the sum is 210,
  // remainder 1, digit 0; with that 0 added the sum is 255, remainder 2, digit 9, so 12345678909
  // is valid.
  const int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

// Eleven digits starting at `from`.
bool isCpf(const QString& digits, qsizetype from) {
  return checkDigit(digits, from, {10, 9, 8, 7, 6, 5, 4, 3, 2}) == digitAt(digits, from + 9) &&
         checkDigit(digits, from, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}) == digitAt(digits, from + 10);
}

bool isCnpj(const QString& digits) {
  return checkDigit(digits, 0, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == digitAt(digits, 12) &&
         checkDigit(digits, 0, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) == digitAt(digits, 13);
}

QString cpfMask(QStringView d) {
  return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
}

QString cnpjMask(QStringView d) {
  return QStringLiteral("%1.%2.%3/%4-%5")
      .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}
}  // namespace

QString FormatCpfCnpj(const QString& Text) {
  if (Text.trimmed().isEmpty()) return QString();
  if (Text.startsWith(u'i', Qt::CaseInsensitive)) return Text;
  const QString digits = DigitsOnly(Text);
  const qsizetype n = digits.size();
  if (n == 11 && isCpf(digits, 0)) return cpfMask(digits);
  if (n == 14 && isCnpj(digits)) return cnpjMask(digits);
  // Also keeps the offset below from going negative.
  if (n < 11) return QString();
  // Only zeros may stand before a CPF: any other leading digit belongs to a
  // different number, which must not pass as this CPF.
  const qsizetype from = n - 11;
  for (qsizetype i = 0; i < from; ++i)
    if (digits[i] != u'0') return QString();
  // For 00012345678909 the offset is 3 and the result is 123.456.789-09.
  return isCpf(digits, from) ? cpfMask(QStringView(digits).mid(from)) : QString();
}
