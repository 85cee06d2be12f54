/*
 * Gives the display texts of the seal types and checks and splits seal texts. Split works by
 * position without checking, so callers that need a real seal call IsValid first.
 */
#include "seal_program/model/Selos.h"

#include <QRegularExpression>

namespace SealProgram {

namespace {
// The order is the type number: entry 0 belongs to type 1, so an entry moved or inserted changes
// the captions of the others.
constexpr const char16_t* kCaptions[] = {
    u"Registral Distribuição",
    u"Reconhecimento de Firma",
    u"Autenticação",
    u"Certidão/Segunda Via/Segundo Traslado",
    u"Notarial I (Protesto de Título)",
    u"Notarial II (Procurações e Escrituras sem Valor Declarado)",
    u"Notarial III ( Escritura com Valor Declarado)",
    u"Registral Civil Nascimento e Óbito",
    u"Segundas Vias de Nascimento ou Óbito e Averbações Gratuitas",
    u"Registral Casamento",
    u"Registral Registro de Títulos, Documentos Civil e de Pessoas Jurídicas",
    u"Registral Imóveis I ( Averbações e Registro de Pacto Antenupcial)",
    // Kept as this program has always shown it.
    u"Registral Im[oveis (Outros Registros)",
    u"Reconhecimento de Firma - Transferência de Veículo",
    u"Notarial IV - Selo Especial (Escritura com Valor Declarado)",
};
}  // namespace

QString SeloTipoTexto(int tipo) { return QStringLiteral("Selo Tipo ") + QString::number(tipo); }

QString SeloTipoCaption(int tipo) {
  // The range test guards the array: type 15 reads index 14, the last entry. A change in the
  // number of captions must change the 15 too.
  return tipo >= 1 && tipo <= 15 ? QString::fromUtf16(kCaptions[tipo - 1]) : QString();
}

// Index 9, the hyphen, is skipped: AAA000000-A1A1 splits into AAA000000 and A1A1.
SeloTexto SeloTexto::Split(const QString& text) { return {text.left(9), text.mid(10, 4)}; }

bool SeloTexto::IsValid(const QString& text) {
  static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("[A-Z]{3}[0-9]{6}-[A-Z0-9]{4}")));
  return form.match(text).hasMatch();
}

}  // namespace SealProgram
