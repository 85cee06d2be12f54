/*
 * Keeps a long and a short caption for each seal type in one constant table and makes strings from
 * them on request. The table holds no type number: row 0 is type 1 and row 14 is type 15, so the
 * order of the rows is the mapping. Its length must agree with kFirst and kLast, which guard the
 * access.
 */
#include "cashier/seals/SealTypes.h"

namespace {
struct Captions {
  const char16_t* longCaption;
  const char16_t* shortCaption;
};
constexpr Captions kCaptions[] = {
    {u"SELO 1 - REGISTRAL DISTRIBUIÇÃO", u"Selo 01 - REG. DISTRIBUIÇÃO"},
    {u"SELO 2 - RECONHECIMENTO DE FIRMA", u"Selo 02 - REC. DE FIRMA"},
    {u"SELO 3 - AUTENTICAÇÃO", u"Selo 03 - AUTENTICAÇÃO"},
    {u"SELO 4 - CERTIDÃO/SEGUNDA VIA/SEGUNDO TRASLADO", u"Selo 04 - CERTIDÃO"},
    {u"SELO 5 - NOTARIAL I (PROTESTO DE TÍTULO)", u"Selo 05 - NOTARIAL I"},
    {u"SELO 6 - NOTARIAL II (PROCURAÇÕES E ESCRITURAS S/ VALOR)", u"Selo 06 - NOTARIAL II"},
    {u"SELO 7 - NOTARIAL III ( ESCRITURAS COM VALOR DECLARADO)", u"Selo 07 - NOTARIAL III"},
    {u"SELO 8 - REGISTRAL CIVIL NASCIMENTO E ÓBITO", u"Selo 08 - REGISTRAL"},
    {u"SELO 9 - SEGUNDAS VIAS GRATUITAS", u"Selo 09 - 2ª VIAS RC"},
    {u"SELO 10 - REGISTRAL CASAMENTO", u"Selo 10 - REG. CASAMENTO"},
    {u"SELO 11 - REGISTRAL RTD E RCPJ", u"Selo 11 - REG. TD/PJ"},
    {u"SELO 12 - REGISTRAL IMÓVEIS I", u"Selo 12 - REG. IMÓVEIS I"},
    {u"SELO 13 - REGISTRAL IMÓVEIS II", u"Selo 13 - REG. IMÓVEIS II"},
    {u"SELO 14 - TRANSFERÊNCIA DE VEÍCULO", u"Selo 14 - TRANSF. DE VEÍC."},
    {u"SELO 15 - NOTORIAL IV - SELO ESPECIAL", u"Selo 15 - NOTORIAL IV"},
};
}  // namespace

namespace SealTypes {
// The range test comes before the index, since 0 or 16 would read outside the table. Type 5 reads
// row 4.
QString longCaption(int tipo) {
  return isValid(tipo) ? QString::fromUtf16(kCaptions[tipo - 1].longCaption) : QString();
}
QString shortCaption(int tipo) {
  return isValid(tipo) ? QString::fromUtf16(kCaptions[tipo - 1].shortCaption) : QString();
}
QStringList shortCaptions() {
  QStringList out;
  for (int t = kFirst; t <= kLast; ++t) out << shortCaption(t);
  return out;
}
}  // namespace SealTypes
