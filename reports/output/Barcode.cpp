/*
 * Turns a barcode type and its text into a list of widths in modules, bars and spaces taking
 * turns. pattern chooses the route: interleaved 2 of 5 and plain Code 128 are built here from
 * tables, while the other supported types are encoded by libzint and its modules are then counted
 * back into widths. An unsupported type, or text that a check rejects, ends in an Exception whose
 * message is in Portuguese.
 */
#include "reports/output/Barcode.h"

#include <algorithm>

#include <zint.h>

#include <memory>

#include "core/kernel/Exceptions.h"

namespace {

// Indexed by Code 128 symbol value; each digit is the width of one bar or space, beginning with a
// bar. The last entry, the stop symbol, has seven widths instead of six because it ends with an
// extra bar.
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// The code is used as an index unchecked, so callers must keep it between 0 and 106.
void appendCode(std::vector<int>& out, int code) {
  for (const char* p = kCode128[code]; *p; ++p) out.push_back(*p - '0');
}

std::vector<int> code128(const QString& text) {
  if (text.isEmpty()) throw Exception(QStringLiteral("Código de barras vazio"));
  // This range keeps the values of code set B, character minus 32, between 0 and 94: "A" is 65 and
  // becomes 33.
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() > 126)
      throw Exception(QStringLiteral("Caractere inválido para o código de barras: %1").arg(c));
  std::vector<int> codes;
  // Code set C packs two digits into one symbol, halving the length, but works only for an even
  // count of digits.
  const bool digits = !text.isEmpty() && text.size() % 2 == 0 &&
                      std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
  if (digits) {
    codes.push_back(105);  // start C
    for (int i = 0; i < text.size(); i += 2) codes.push_back(text.mid(i, 2).toInt());
  } else {
    codes.push_back(104);  // start B
    for (QChar c : text) codes.push_back(c.unicode() - 32);
  }
  // The start symbol counts once and each later symbol is multiplied by its position. For "1234"
  // the codes are 105, 12 and 34, so the sum is 105 + 12 + 68 = 185 and the check symbol is 185 %
  // 103 = 82.
  int sum = codes[0];
  for (size_t i = 1; i < codes.size(); ++i) sum += codes[i] * int(i);
  codes.push_back(sum % 103);
  // The stop symbol comes after the check symbol and is not part of the sum.
  codes.push_back(106);
  std::vector<int> out;
  for (int c : codes) appendCode(out, c);
  return out;
}

std::vector<int> interleaved25(QString text) {
  static const char* const digits[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                         "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
  for (QChar c : text)
    if (!c.isDigit()) throw Exception(QStringLiteral("O código 2 de 5 intercalado aceita só dígitos: %1").arg(text));
  // A leading zero would change the number the bars stand for.
  if (text.size() % 2)
    throw Exception(QStringLiteral("O código 2 de 5 intercalado precisa de um número par de dígitos: %1").arg(text));
  std::vector<int> out = {1, 1, 1, 1};  // start
  for (int i = 0; i < text.size(); i += 2) {
    // Digits go in pairs, the first drawn in the bars and the second in the spaces between them.
    // "12" takes wnnnw and nwnnw and gives 3 1 1 3 1 1 1 1 3 3, a wide element being three
    // modules.
    const char* bars = digits[text[i].digitValue()];
    const char* spaces = digits[text[i + 1].digitValue()];
    for (int k = 0; k < 5; ++k) {
      out.push_back(bars[k] == 'w' ? 3 : 1);
      out.push_back(spaces[k] == 'w' ? 3 : 1);
    }
  }
  out.insert(out.end(), {3, 1, 1});  // stop
  return out;
}

// The symbologies of the template's BarType that libzint draws.
int zintSymbology(const QString& barType, const QString& text) {
  const QString t = barType.toLower();
  const qsizetype n = text.size();
  if (t == QLatin1String("bccode_2_5_industrial")) return BARCODE_C25IND;
  if (t == QLatin1String("bccode_2_5_matrix")) return BARCODE_C25STANDARD;
  if (t == QLatin1String("bccode39")) return BARCODE_CODE39;
  if (t == QLatin1String("bccode39extended")) return BARCODE_EXCODE39;
  if (t == QLatin1String("bccode128a") || t == QLatin1String("bccode128c")) return BARCODE_CODE128;
  if (t == QLatin1String("bccode128b")) return BARCODE_CODE128B;
  if (t == QLatin1String("bccode93") || t == QLatin1String("bccode93extended")) return BARCODE_CODE93;
  if (t == QLatin1String("bccodemsi")) return BARCODE_MSI_PLESSEY;
  if (t == QLatin1String("bccodecodabar")) return BARCODE_CODABAR;
  // With its check digit the number is checked, without it the digit is added.
  if (t == QLatin1String("bccodeean13")) return n == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
  if (t == QLatin1String("bccodeean8")) return n == 8 ? BARCODE_EANX_CHK : BARCODE_EANX;
  if (t == QLatin1String("bccodeupc_a")) return n == 12 ? BARCODE_UPCA_CHK : BARCODE_UPCA;
  if (t == QLatin1String("bccodeupc_e0") || t == QLatin1String("bccodeupc_e1")) return n == 8 ? BARCODE_UPCE_CHK : BARCODE_UPCE;
  if (t.startsWith(QLatin1String("bccodeean128"))) return BARCODE_GS1_128;
  // Zero tells pattern that the type is not supported.
  return 0;
}

std::vector<int> zintPattern(int symbology, const QString& barType, const QString& text) {
  // BARCODE_EANX also covers the short add-on symbols, so the length is checked here first: 7 or 8
  // digits for EAN-8, 12 or 13 for EAN-13.
  if (symbology == BARCODE_EANX || symbology == BARCODE_EANX_CHK) {
    const qsizetype want = barType.endsWith(QLatin1String("8")) ? 7 : 12;
    if ((text.size() != want && text.size() != want + 1) ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
      throw Exception(QStringLiteral("O código EAN-%1 precisa de %2 ou %3 dígitos: %4")
                          .arg(want + 1).arg(want).arg(want + 1).arg(text));
  }
  // The deleter frees the symbol on the throwing paths too; errtxt belongs to it and is copied
  // into the message before that.
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  if (!symbol) throw Exception(QStringLiteral("Sem memória para o código de barras"));
  symbol->symbology = symbology;
  symbol->input_mode = UNICODE_MODE;
  symbol->show_hrt = 0;
  const QByteArray data = text.toUtf8();
  const int error = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
  // Lower nonzero results are libzint's warnings, and the symbol is still drawn for them.
  if (error >= ZINT_ERROR)
    throw Exception(QStringLiteral("Código de barras inválido: %1").arg(QString::fromLatin1(symbol->errtxt)));
  // The first row holds the bars of a linear symbol, one bit per module.
  std::vector<int> out;
  // Counts runs of equal modules: dark, dark, light, dark gives 2 1 1. A width is stored when the
  // colour changes, so the final run has to be added after the loop.
  bool dark = true;
  int run = 0;
  for (int x = 0; x < symbol->width; ++x) {
    // Modules are packed eight to a byte, lowest bit first: module 10 is bit 2 of byte 1.
    const bool set = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
    if (set == dark) {
      ++run;
      continue;
    }
    if (run > 0 || !out.empty()) out.push_back(run);
    dark = set;
    run = 1;
  }
  if (run > 0) out.push_back(run);
  if (out.empty()) throw Exception(QStringLiteral("Código de barras vazio"));
  return out;
}

}  // namespace

namespace Barcode {

// The order matters: interleaved names are matched anywhere in the type and go first. An empty
// type means Code 128 with the code set chosen here, whereas bcCode128A, B and C do not equal
// "bcCode128" and so go on to libzint.
std::vector<int> pattern(const QString& barType, const QString& text) {
  if (barType.contains(QLatin1String("2_5_interleaved"), Qt::CaseInsensitive) ||
      barType.contains(QLatin1String("Interleaved"), Qt::CaseInsensitive))
    return interleaved25(text);
  if (barType.isEmpty() || barType.compare(QLatin1String("bcCode128"), Qt::CaseInsensitive) == 0) return code128(text);
  if (const int symbology = zintSymbology(barType, text)) return zintPattern(symbology, barType, text);
  throw Exception(QStringLiteral("Tipo de código de barras não suportado: %1").arg(barType));
}

}  // namespace Barcode
