/*
 * Keeps the kinds of title in one ordered table and answers three requests from it: the name for
 * an abbreviation, the abbreviation for a name, and the sorted list of names. Both lookups walk
 * the rows from the top and stop at the first match, so row order is part of the result. A row
 * holds one abbreviation for each direction, because the two may differ. The sorted list is a copy
 * made anew on each call and leaves the table's order alone.
 */
#include "protest/record/TiposDeTitulo.h"

#include <algorithm>

namespace Especies {
// Built on the first call and kept until the program ends, so the returned reference stays valid.
// A row that repeats an abbreviation is out of reach for GetEspecieNome but still answers
// GetEspecieSigla through its own name.
const QList<Especie>& tabela() {
  // The order matters: "CC" and "CCI" stand twice and the first row answers.
  static const QList<Especie> t = {
      {"CA", "CA", "CONTRATO DE ALUGUEL"},
      {"CAF", "CAF", "CONTRATO DE ALIENAÇÃO FIDUCIÁRIA"},
      {"CC", "CC", "CONTRATO DE CÂMBIO"},
      {"CCB", "CCB", "CÉDULA DE CRÉDITO BANCÁRIO"},
      {"CBI", "CBI", "CÉDULA DE CRÉDITO BANCÁRIO POR INDICAÇÃO"},
      {"CCC", "CCC", "CÉDULA DE CRÉDITO COMERCIAL"},
      {"CCE", "CCE", "CÉDULA DE CRÉDITO À EXPORTAÇÃO"},
      {"CCI", "CCI", "CÉDULA DE CRÉDITO INDUSTRIAL"},
      {"CCR", "CCR", "CÉDULA DE CRÉDITO RURAL"},
      {"CCT", "CCT", "CERTIDÃO DE CRÉDITO TRABALHISTA"},
      {"CD", "CD", "CONFISSÃO DE DÍVIDA"},
      {"CDA", "CDA", "CERTIDÃO DA DÍVIDA ATIVA"},
      {"CH", "CH", "CHEQUE"},
      {"CHP", "CHP", "CÉDULA HIPOTECÁRIA"},
      {"CJV", "CJV", "CONTA JUDICIALMENTE VERIFICADA"},
      {"CTI", "CTI", "CONTRATO POR INDICAÇÃO"},
      {"CC", "CC", "CONTRATO DE ABERTURA DE CRÉDITO"},
      {"CCI", "CCI", "CONTRATO DE ABERTURA DE CRÉDITO POR INDICAÇÃO"},
      {"CL", "CL", "CONTRATO DE LOCAÇÃO"},
      {"CM", "CM", "CONTRATO DE MÚTUO"},
      {"CF", "CF", "CONTRATO DE FINANCIAMENTO"},
      {"CPH", "CPH", "CÉDULA RURAL PIGNORATÍCIA HIPOTECÁRIA"},
      {"CPR", "CPR", "CÉDULA DO PRODUTOR RURAL"},
      {"CPS", "CPS", "CONTA DE PRESTAÇÃO DA SERVIÇOS"},
      {"CRV", "CRV", "CONTRATO DE COMPRA E VENDA"},
      {"CRD", "CRD", "CONTRATO DE COMPRA E VENDA COM RESERVA DE DOMÍNIO"},
      {"CRH", "CRH", "CÉDULA RURAL HIPOTECÁRIA"},
      {"CRP", "CRP", "CÉDULA RURAL PIGNORATÍCIA"},
      {"CT", "CT", "ESPÉCIE DE CONTRATO"},
      {"DM", "DM", "DUPLICATA DE VENDA MERCANTIL"},
      {"DMI", "DMI", "DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO"},
      {"DR", "DR", "DUPLICATA RURAL"},
      {"DRI", "DRI", "DUPLICATA RURAL POR INDICAÇÃO"},
      {"DS", "DS", "DUPLICATA DE PRESTAÇÃO DE SERVIÇOS"},
      {"DSI", "DSI", "DUPLICATA DE PRESTAÇÃO DE SERVIÇOS POR INDICAÇÃO"},
      {"DV", "DV", "DIVERSOS (OUTROS DOCUMENTOS DE DÍVIDA)"},
      {"EC", "EC", "ENCARGOS CONDOMINIAIS"},
      {"LC", "LC", "LETRA DE CÂMBIO"},
      {"NCC", "NCC", "NOTA DE CRÉDITO COMERCIAL"},
      {"NCE", "NCE", "NOTA DE CRÉDITO À EXPORTAÇÃO"},
      {"NCI", "NCI", "NOTA DE CRÉDITO INDUSTRIAL"},
      {"NCR", "NCR", "NOTA DE CRÉDITO RURAL"},
      {"NP", "NP", "NOTA PROMISSÓRIA"},
      {"NPI", "NPI", "NOTA PROMISSÓRIA POR INDICAÇÃO"},
      {"NPR", "NPR", "NOTA PROMISSÓRIA RURAL"},
      {"RA", "RA", "RECIBO DE ALUGUEL"},
      {"SJ", "SJ", "SENTENÇA JUDICIAL"},
      {"TA", "TA", "TERMO DE ACORDO"},
      {"TC", "TC", "TERMO DE CONCILIAÇÃO DA JUSTIÇA DO TRABALHO"},
      {"TM", "TM", "TRIPLICATA DE VENDA MERCANTIL"},
      // Files carry "TS"; the register writes "TPS" for the same name.
      {"TS", "TPS", "TRIPLICATA DE PRESTAÇÃO DA SERVIÇOS"},
      {"CAM", "CAM", "CONTRATO DE ARRENDAMENTO MERCANTIL"},
      {"W", "W", "WARRANT"},
  };
  return t;
}

QStringList nomesOrdenados() {
  QStringList out;
  for (const Especie& e : tabela()) out << QString::fromUtf8(e.nome);
  // Alphabetical as a reader sorts: accents count only between equal letters.
  auto folded = [](const QString& s) {
    // Form D splits "É" into "E" and a combining mark; dropping the mark turns "CÉDULA" into
    // "CEDULA".
    QString out;
    for (const QChar c : s.normalized(QString::NormalizationForm_D))
      if (c.category() != QChar::Mark_NonSpacing) out += c;
    return out;
  };
  std::sort(out.begin(), out.end(), [&](const QString& a, const QString& b) {
    // "CÉDULA HIPOTECÁRIA" comes before "CHEQUE" because E precedes H; by raw character codes "É"
    // would fall after every plain letter.
    const int c = folded(a).compare(folded(b));
    // Names that fold alike fall back to the raw text, which keeps the order definite.
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}
}  // namespace Especies

// "CC" gives "CONTRATO DE CÂMBIO", the upper of its two rows. "TPS" gives an empty text, since
// only the column read from files is searched here.
QString GetEspecieNome(const QString& Sigla) {
  for (const Especies::Especie& e : Especies::tabela())
    if (Sigla == QLatin1String(e.siglaParaNome)) return QString::fromUtf8(e.nome);
  return QString();
}

// The comparison includes accents and case. "TRIPLICATA DE PRESTAÇÃO DA SERVIÇOS" gives "TPS", so
// a title read as "TS" does not get its abbreviation back.
QString GetEspecieSigla(const QString& Nome) {
  for (const Especies::Especie& e : Especies::tabela())
    if (Nome == QString::fromUtf8(e.nome)) return QString::fromLatin1(e.nomeParaSigla);
  return QString();
}
