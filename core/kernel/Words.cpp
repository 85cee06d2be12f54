/*
 * Spells numbers by cutting them into groups of three digits, putting each group into words from
 * the tables and joining the groups with their names. Both amount functions end in the Money one,
 * which works on whole cents; the double one only checks and rounds first, and dates spell their
 * day and year by the same path. Ordinals have their own tables and take no "E" between the words.
 */
#include "core/kernel/Words.h"

#include <cmath>

#include "core/kernel/Exceptions.h"

namespace {
// Indexed by the digit; the empty entry 0 makes a zero digit add nothing. "CEM" serves for exactly
// 100, since groupInWords puts "CENTO" in its place from 101 to 199.
const char* const kHundreds[] = {
    "",           "CEM",        "DUZENTOS",   "TREZENTOS",  "QUATROCENTOS",
    "QUINHENTOS", "SEISCENTOS", "SETECENTOS", "OITOCENTOS", "NOVECENTOS"};
// Entry 1 is empty because 10 to 19 come whole from kTeens.
const char* const kTens[] = {"",          "",         "VINTE",   "TRINTA",  "QUARENTA",
                             "CINQUENTA", "SESSENTA", "SETENTA", "OITENTA", "NOVENTA"};
const char* const kTeens[] = {"DEZ",    "ONZE",      "DOZE",      "TREZE",   "QUATORZE",
                              "QUINZE", "DEZESSEIS", "DEZESSETE", "DEZOITO", "DEZENOVE"};
const char* const kUnits[] = {"",      "UM",   "DOIS", "TRES", "QUATRO",
                              "CINCO", "SEIS", "SETE", "OITO", "NOVE"};

const char16_t* const kOrdinalHundreds[] = {u"",
                                            u"CENTÉSIMO",
                                            u"DUCENTÉSIMO",
                                            u"TRICENTÉSIMO",
                                            u"QUADRINGENTÉSIMO",
                                            u"QUINGENTÉSIMO",
                                            u"SEXCENTÉSIMO",
                                            u"SEPTINGENTÉSIMO",
                                            u"OCTINGENTÉSIMO",
                                            u"NONINGENTÉSIMO"};
const char16_t* const kOrdinalTens[] = {
    u"",           u"DÉCIMO",       u"VIGÉSIMO",   u"TRIGÉSIMO", u"QUADRAGÉSIMO", u"QÜINQUAGÉSIMO",
    u"SEXAGÉSIMO", u"SEPTUAGÉSIMO", u"OCTOGÉSIMO", u"NONAGÉSIMO"};
const char16_t* const kOrdinalUnits[] = {u"",       u"PRIMEIRO", u"SEGUNDO", u"TERCEIRO", u"QUARTO",
                                         u"QUINTO", u"SEXTO",    u"SÉTIMO",  u"OITAVO",   u"NONO"};

const char16_t* const kMonths[] = {u"janeiro",  u"fevereiro", u"março",    u"abril",
                                   u"maio",     u"junho",     u"julho",    u"agosto",
                                   u"setembro", u"outubro",   u"novembro", u"dezembro"};

constexpr int64_t kMillionMillions = 1000000000000LL;

[[noreturn]] void refuseTooLarge() {
  throw Exception(QStringLiteral(
      "Valor grande demais para ser escrito por extenso: o limite é 999.999.999.999,99."));
}

// Cardinal words of 0..999.
QString groupInWords(int group) {
  const int h = group / 100;
  const int t = group / 10 % 10;
  const int u = group % 10;
  QString s = QLatin1String(h == 1 && group != 100 ? "CENTO" : kHundreds[h]);
  // 10 to 19 are single words, so the units digit is used up here: 115 gives "CENTO E QUINZE".
  if (t == 1) {
    if (!s.isEmpty()) s += QLatin1String(" E ");
    return s + QLatin1String(kTeens[u]);
  }
  if (t > 0 && !s.isEmpty()) s += QLatin1String(" E ");
  if (t >= 2) s += QLatin1String(kTens[t]);
  if (u > 0) {
    if (!s.isEmpty()) s += QLatin1String(" E ");
    s += QLatin1String(kUnits[u]);
  }
  return s;
}

// Appends a group with its name, joined to what came before by ", ".
void appendGroup(QString& result, int group, const char* one, const char* many) {
  const QString words = groupInWords(group);
  // A zero group leaves neither its name nor a comma: 1.000.005 is "UM MILHAO E CINCO", without
  // "MIL".
  if (words.isEmpty()) return;
  if (!result.isEmpty()) result += QLatin1String(", ");
  result += words + QLatin1String(group == 1 ? one : many);
}
}  // namespace

QString ThreeDigitsInWords(const QString& Group) {
  bool ok = Group.size() == 3;
  // Checked character by character because toInt would also accept a sign or blanks, as in "+12".
  for (QChar c : Group) ok = ok && c >= u'0' && c <= u'9';
  if (!ok) throw Exception(QStringLiteral("Grupo de três dígitos inválido: \"%1\".").arg(Group));
  return groupInWords(Group.toInt());
}

QString AmountInWords(bool AsCurrency, Money Value) {
  // Every decision below is taken on the amount as spelled, in whole cents.
  const int64_t cents = Value.abs().rounded(2).units() / (Money::kScale / 100);
  const int64_t whole = cents / 100;
  const int centsPart = int(cents % 100);
  // Tested after the rounding, so an amount that only rounds up to the limit is refused too. Below
  // it the billions stay within 999, the most one group can spell.
  if (whole >= kMillionMillions) refuseTooLarge();
  // The tables have no word for zero, so it is answered here, without a currency name even with
  // AsCurrency.
  if (cents == 0) return QStringLiteral("ZERO");

  const int billions = int(whole / 1000000000);
  const int millions = int(whole / 1000000 % 1000);
  const int thousands = int(whole / 1000 % 1000);
  const int units = int(whole % 1000);

  QString result = groupInWords(billions);
  if (billions == 1)
    result += QLatin1String(" BILHAO");
  else if (!result.isEmpty())
    result += QLatin1String(" BILHOES");
  appendGroup(result, millions, " MILHAO", " MILHOES");
  appendGroup(result, thousands, " MIL", " MIL");
  const QString unitWords = groupInWords(units);
  if (!unitWords.isEmpty()) {
    // When cents follow, " E " is kept for them and the last group takes a comma; without cents
    // 1.235 gives "UM MIL E DUZENTOS E TRINTA E CINCO".
    if (!result.isEmpty()) result += QLatin1String(centsPart != 0 ? ", " : " E ");
    result += unitWords;
  }
  if (AsCurrency) {
    // A number ending in millions or billions takes "DE": 2.000.000 gives "DOIS MILHOES DE REAIS".
    // A whole part of 0 also comes through here, and the clearing below must drop its lone " DE
    // REAIS" before the cents are added.
    if (thousands == 0 && units == 0)
      result += QLatin1String(" DE REAIS");
    else
      result += QLatin1String(whole == 1 ? " REAL" : " REAIS");
  }
  // Below one real only the cents are spelled.
  if (whole == 0) result.clear();
  const QString centWords = groupInWords(centsPart);
  if (!centWords.isEmpty()) {
    if (!result.isEmpty()) result += QLatin1String(" E ");
    result += centWords;
    if (AsCurrency)
      result += QLatin1String(centWords == QLatin1String("UM") ? " CENTAVO" : " CENTAVOS");
  }
  return result.trimmed();
}

QString AmountInWords(bool AsCurrency, double Value) {
  // NaN needs this test of its own: it compares false with the limit and would slip past it.
  if (!std::isfinite(Value))
    throw Exception(QStringLiteral("Valor inválido para ser escrito por extenso."));
  // Refused before the conversion, which would overflow for the largest values.
  if (std::fabs(Value) >= double(kMillionMillions)) refuseTooLarge();
  // Rounded to cents once, from the exact value: 2.00496 has no cent to spell.
  return AmountInWords(AsCurrency, *Money::fromDoubleRounded(Value, 2));
}

QString DateInWords(const QDate& Date) {
  if (!Date.isValid()) return QString();
  const QString text =
      AmountInWords(false, Money::fromInteger(Date.day())) + QLatin1String(" dias do mes de ") +
      QString::fromUtf16(kMonths[Date.month() - 1]) + QLatin1String(" do ano de ") +
      AmountInWords(false, Money::fromInteger(Date.year()));
  // Raises the fixed words and the month together, "março" to "MARÇO"; the numbers are in capitals
  // already.
  return text.toUpper();
}

QString OrdinalInWords(int N) {
  if (N < 0 || N > 999)
    throw Exception(
        QStringLiteral("Número fora do intervalo de 0 a 999 para o ordinal: %1.").arg(N));
  QString s = QString::fromUtf16(kOrdinalHundreds[N / 100]);
  for (const char16_t* word : {kOrdinalTens[N / 10 % 10], kOrdinalUnits[N % 10]}) {
    // A zero digit must add no blank either: 101 gives "CENTÉSIMO PRIMEIRO" with a single one.
    if (*word == 0) continue;
    if (!s.isEmpty()) s += u' ';
    s += QString::fromUtf16(word);
  }
  return s;
}
