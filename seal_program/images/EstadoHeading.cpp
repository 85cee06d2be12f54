/*
 * Finds the state a setting names, by abbreviation or by name, and returns its heading with the
 * right preposition. Input and table headings pass through the same key function, so spelling
 * differences vanish on both sides.
 */
#include "seal_program/images/EstadoHeading.h"

#include "core/kernel/Letters.h"

namespace SealProgram {

namespace {
struct Uf {
  const char* sigla;
  const char16_t* heading;
};
constexpr Uf kUfs[] = {
    {"AC", u"Estado do Acre"},
    {"AL", u"Estado de Alagoas"},
    {"AP", u"Estado do Amapá"},
    {"AM", u"Estado do Amazonas"},
    {"BA", u"Estado da Bahia"},
    {"CE", u"Estado do Ceará"},
    {"DF", u"Distrito Federal"},
    {"ES", u"Estado do Espírito Santo"},
    {"GO", u"Estado de Goiás"},
    {"MA", u"Estado do Maranhão"},
    {"MT", u"Estado de Mato Grosso"},
    {"MS", u"Estado de Mato Grosso do Sul"},
    {"MG", u"Estado de Minas Gerais"},
    {"PA", u"Estado do Pará"},
    {"PB", u"Estado da Paraíba"},
    {"PR", u"Estado do Paraná"},
    {"PE", u"Estado de Pernambuco"},
    {"PI", u"Estado do Piauí"},
    {"RJ", u"Estado do Rio de Janeiro"},
    {"RN", u"Estado do Rio Grande do Norte"},
    {"RS", u"Estado do Rio Grande do Sul"},
    {"RO", u"Estado de Rondônia"},
    {"RR", u"Estado de Roraima"},
    {"SC", u"Estado de Santa Catarina"},
    {"SP", u"Estado de São Paulo"},
    {"SE", u"Estado de Sergipe"},
    {"TO", u"Estado do Tocantins"},
};

// "CEARÁ", "ceara", "Estado do Ceará" and "CE" all name the same state.
QString key(const QString& text) {
  QString k = RemoveAccents(text.simplified()).toUpper();
  // The text is already upper case without accents here, as these prefixes require. "Estado de São
  // Paulo" becomes "SAO PAULO"; "Distrito Federal" has no prefix and stays whole.
  for (const char* prefix : {"ESTADO DO ", "ESTADO DA ", "ESTADO DE "}) {
    if (k.startsWith(QLatin1String(prefix))) return k.mid(int(qstrlen(prefix)));
  }
  return k;
}
}  // namespace

QString EstadoHeading(const QString& cadgrlest) {
  const QString k = key(cadgrlest);
  // Text of blanks only ends here too, since key trims it.
  if (k.isEmpty()) return QString();
  for (const Uf& uf : kUfs) {
    const QString heading = QString::fromUtf16(uf.heading);
    // Whole keys are compared, so "MATO GROSSO" does not match "MATO GROSSO DO SUL".
    if (k == QLatin1String(uf.sigla) || k == key(heading)) return heading;
  }
  return ProperCaseName(cadgrlest.simplified());
}

}  // namespace SealProgram
