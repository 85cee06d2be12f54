/*
 * Describes the header, detail and trailer records of a fixed-width bureau file as tables and
 * builds their lines from lists of values. BuildBureauLine picks a table through BureauFields,
 * checks the number of values, and fills and joins them in table order. The other functions
 * prepare values for it: they split documents, normalise postcodes and dates, and map titles,
 * reasons and periods to codes. They keep no state, so they can be called in any order.
 */
#include "protest_exchange/bureau/BureauLayout.h"

#include <array>

namespace {

using enum TTipo;
constexpr CraValor I = CraValor::Inteiro;
constexpr CraValor T = CraValor::Texto;

// Each row gives a code, description, first and last column, width, fill type and value type.
// Columns count from 1, both ends belong to the field, and each field starts right after the one
// before: h03 covers 45 to 52, which is 8 wide, and h04 starts at 53. All three tables end at
// column 600.
constexpr TParametros kHeader[] = {
    {"h01", "Identificação do Registro", 1, 1, 1, Alfabetico, T},
    {"h02", "Brancos", 2, 44, 43, Alfabetico, T},
    {"h03", "Data da Remessa", 45, 52, 8, Numerico, I},
    {"h04", "Brancos", 53, 61, 9, Alfabetico, T},
    {"h05", "Número da Remessa", 62, 67, 6, Numerico, I},
    {"h06", "Brancos", 68, 89, 22, Alfabetico, T},
    {"h07", "Tipo de Documento do Cartório", 90, 90, 1, Alfabetico, T},
    {"h08", "Raiz do CNPJ do Cartório", 91, 99, 9, Numerico, I},
    {"h09", "Identificação do Destinatário", 100, 124, 25, Alfabetico, T},
    {"h10", "Identificação do Remetente", 125, 125, 1, Alfabetico, T},
    {"h11", "Telefone do Cartório", 126, 141, 16, Alfabetico, T},
    {"h12", "Titular do Cartório", 142, 211, 70, Alfabetico, T},
    {"h13", "Versão", 212, 215, 4, Alfabetico, T},
    {"h14", "Brancos", 216, 220, 5, Alfabetico, T},
    {"h15", "Periodicidade", 221, 221, 1, Alfabetico, T},
    {"h16", "E-mail do Cartório", 222, 261, 40, Alfabetico, T},
    {"h17", "Brancos", 262, 593, 332, Alfabetico, T},
    {"h18", "Sequência do Registro", 594, 600, 7, Numerico, I},
};

// Lines are joined by width alone, so changing one width moves every later field; the columns and
// neighbours must change with it. Blank fields are rows too and need a value in the list, which
// makes 48 per detail line. Unlike the other dates, d43 is alphabetic, so an overlong value there
// is cut instead of refused.
constexpr TParametros kDetalhe[] = {
    {"d01", "Identificação do Registro", 1, 1, 1, Alfabetico, T},
    {"d02", "Situação", 2, 2, 1, Alfabetico, T},
    {"d03", "Inclusão ou Exclusão", 3, 3, 1, Alfabetico, T},
    {"d04", "UF do Cartório", 4, 5, 2, Alfabetico, T},
    {"d05", "Praça", 6, 9, 4, Alfabetico, T},
    {"d06", "Brancos", 10, 64, 55, Alfabetico, T},
    {"d07", "Nome do Sacador", 65, 109, 45, Alfabetico, T},
    {"d08", "Raiz do Documento do Sacador", 110, 118, 9, Numerico, I},
    {"d09", "Filial do Documento do Sacador", 119, 122, 4, Numerico, I},
    {"d10", "Dígitos do Documento do Sacador", 123, 124, 2, Numerico, I},
    {"d11", "Endereço do Sacador", 125, 168, 44, Alfabetico, T},
    {"d12", "CEP do Sacador", 169, 176, 8, Numerico, I},
    {"d13", "Cidade do Sacador", 177, 196, 20, Alfabetico, T},
    {"d14", "UF do Sacador", 197, 198, 2, Alfabetico, T},
    {"d15", "Cidade do Sacador", 199, 223, 25, Alfabetico, T},
    {"d16", "Pessoa do Sacador", 224, 224, 1, Alfabetico, T},
    {"d17", "Tipo de Documento do Sacador", 225, 225, 1, Alfabetico, T},
    {"d18", "Brancos", 226, 232, 7, Alfabetico, T},
    {"d19", "Livro do Protesto", 233, 238, 6, Numerico, I},
    {"d20", "Brancos", 239, 239, 1, Alfabetico, T},
    {"d21", "Folha do Protesto", 240, 243, 4, Numerico, I},
    {"d22", "Espécie do Título", 244, 246, 3, Alfabetico, T},
    {"d23", "Valor Protestado", 247, 260, 14, Numerico, I},
    {"d24", "Data do Protesto", 261, 268, 8, Numerico, I},
    {"d25", "Pessoa do Devedor", 269, 269, 1, Alfabetico, T},
    {"d26", "Tipo de Documento do Devedor", 270, 270, 1, Alfabetico, T},
    {"d27", "Zeros", 271, 272, 2, Alfabetico, T},
    {"d28", "Brancos", 273, 297, 25, Alfabetico, T},
    {"d29", "Nome do Devedor", 298, 342, 45, Alfabetico, T},
    {"d30", "Brancos", 343, 345, 3, Alfabetico, T},
    {"d31", "Raiz do Documento do Devedor", 346, 354, 9, Numerico, I},
    {"d32", "Filial do Documento do Devedor", 355, 358, 4, Numerico, I},
    {"d33", "Dígitos do Documento do Devedor", 359, 360, 2, Numerico, I},
    {"d34", "Brancos", 361, 370, 10, Alfabetico, T},
    {"d35", "Endereço do Devedor", 371, 415, 45, Alfabetico, T},
    {"d36", "CEP do Devedor", 416, 423, 8, Numerico, I},
    {"d37", "Cidade do Devedor", 424, 443, 20, Alfabetico, T},
    {"d38", "UF do Devedor", 444, 445, 2, Alfabetico, T},
    {"d39", "Número do Cartório", 446, 447, 2, Numerico, I},
    {"d40", "Protocolo do Título", 448, 457, 10, Numerico, I},
    {"d41", "CEP do Cartório", 458, 465, 8, Numerico, I},
    {"d42", "Brancos", 466, 477, 12, Alfabetico, T},
    {"d43", "Data do Cancelamento", 478, 485, 8, Alfabetico, T},
    {"d44", "Motivo do Protesto", 486, 486, 1, Alfabetico, T},
    {"d45", "Data de Emissão do Título", 487, 494, 8, Numerico, I},
    {"d46", "Data de Vencimento do Título", 495, 502, 8, Numerico, I},
    {"d47", "Brancos", 503, 593, 91, Alfabetico, T},
    {"d48", "Sequência do Registro", 594, 600, 7, Numerico, I},
};

constexpr TParametros kTrailler[] = {
    {"r01", "Identificação do Registro", 1, 1, 1, Alfabetico, T},
    {"r02", "Brancos", 2, 593, 592, Alfabetico, T},
    {"r03", "Sequência do Registro", 594, 600, 7, Numerico, I},
};

// The position is the numeric value of TEspecie, cast both ways below: index 18 is DM. Reordering
// or inserting here without the same change in the enum would give titles the wrong code.
constexpr std::array<const char*, 36> kEspecies = {
    "CCE", "CCB", "CCC", "CCI", "CCR", "CHP", "CRH", "CRP", "CPH", "CDA", "CH",  "CD",
    "CPS", "CJV", "CC",  "CM",  "DS",  "DSI", "DM",  "DMI", "DR",  "DRI", "LC",  "NCE",
    "NCC", "NCI", "NCR", "NP",  "NPR", "RA",  "SJ",  "TA",  "TS",  "TM",  "W",   "OT"};

QString digitsOf(const QString& s) {
  QString out;
  out.reserve(s.size());
  // Accepts ASCII digits only; QChar::isDigit would also let through digits of other scripts.
  for (const QChar c : s)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

}  // namespace

QString LayoutCaption(TLayout layout) {
  switch (layout) {
    case TLayout::CNP: return QStringLiteral("CNP");
    case TLayout::SERASA: return QStringLiteral("SERASA");
    case TLayout::BOA_VISTA: return QStringLiteral("BOA VISTA");
  }
  // Reached only by a value outside the enum, which gets an empty caption.
  return QString();
}

QString EspecieName(TEspecie especie) {
  const auto i = static_cast<size_t>(especie);
  // Values past the table, as an unmatched kind may be, are written as OT.
  return i < kEspecies.size() ? QString::fromLatin1(kEspecies[i]) : QStringLiteral("OT");
}

// Ignores case but compares the whole text: "dm" finds DM, while "DM " with a trailing blank is
// unmatched.
TEspecie EspecieFromSigla(const QString& sigla) {
  for (size_t i = 0; i < kEspecies.size(); ++i)
    if (sigla.compare(QLatin1String(kEspecies[i]), Qt::CaseInsensitive) == 0) return static_cast<TEspecie>(i);
  return kEspecieUnmatched;
}

// The text must match exactly, with capitals, accents and punctuation. The three bankruptcy
// variants share one reason whatever the underlying default, and the right of recourse counts as
// lack of payment. Any other text gives unknow.
TMotivo MotivoFromText(const QString& motivo) {
  static const std::pair<const char*, TMotivo> kTable[] = {
      {"POR FALTA DE PAGAMENTO", TMotivo::Falta_de_Pagamento},
      {"POR FALTA DE PAGAMENTO, PARA FINS DE FALÊNCIA", TMotivo::Especial_Para_Fins_Falimentares},
      {"POR FALTA DE ACEITE", TMotivo::Falta_de_Aceite},
      {"POR FALTA DE ACEITE, PARA FINS DE FALÊNCIA", TMotivo::Especial_Para_Fins_Falimentares},
      {"POR FALTA DE DEVOLUÇÃO", TMotivo::Falta_de_Devolucao},
      {"POR FALTA DE DEVOLUÇÃO, PARA FINS DE FALÊNCIA", TMotivo::Especial_Para_Fins_Falimentares},
      {"PARA O EXERCÍCIO DO DIREITO DE REGRESSO", TMotivo::Falta_de_Pagamento},
  };
  // The table holds UTF-8 bytes; a Latin-1 comparison would fail on the accented entries.
  for (const auto& [text, value] : kTable)
    if (motivo == QString::fromUtf8(text)) return value;
  return TMotivo::unknow;
}

TPeriodicidade PeriodicidadeFromText(const QString& text) {
  if (text == QStringLiteral("SEMANAL")) return TPeriodicidade::SEMANAL;
  if (text == QStringLiteral("QUIZENAL")) return TPeriodicidade::QUIZENAL;
  if (text == QStringLiteral("MENSAL")) return TPeriodicidade::MENSAL;
  // Daily is the fallback for empty or unrecognised text.
  return TPeriodicidade::DIARIO;
}

QString PeriodicidadeCode(TPeriodicidade p) {
  switch (p) {
    case TPeriodicidade::DIARIO: return QStringLiteral("D");
    case TPeriodicidade::SEMANAL: return QStringLiteral("S");
    case TPeriodicidade::QUIZENAL: return QStringLiteral("Q");
    case TPeriodicidade::MENSAL: return QStringLiteral("M");
  }
  return QStringLiteral("D");
}

// Splits a CPF or CNPJ, told apart by 11 or 14 digits after punctuation is dropped, into parts of
// equal width for both. 12.345.678/0001-95 gives root 012345678, branch 0001 and digits 95;
// 123.456.789-09 gives 123456789, 0000 and 09. The extra zero widens the CNPJ root from 8 to 9.
// Any other length gives zeros.
QString DocumentoRaiz(const QString& Documento) {
  const QString d = digitsOf(Documento);
  if (d.size() == 11) return d.left(9);
  if (d.size() == 14) return QLatin1Char('0') + d.left(8);
  return QStringLiteral("000000000");
}

QString DocumentoFilial(const QString& Documento) {
  const QString d = digitsOf(Documento);
  // Only a CNPJ has a branch number; it follows the 8 root digits.
  return d.size() == 14 ? d.mid(8, 4) : QStringLiteral("0000");
}

QString DocumentoDigitos(const QString& Documento) {
  const QString d = digitsOf(Documento);
  if (d.size() == 11) return d.mid(9, 2);
  if (d.size() == 14) return d.mid(12, 2);
  return QStringLiteral("00");
}

QString DocumentoPessoa(const QString& Documento) {
  const qsizetype n = digitsOf(Documento).size();
  // A document that is neither 11 nor 14 digits long gets a blank, so the field keeps its width of
  // one.
  return n == 11 ? QStringLiteral("F") : n == 14 ? QStringLiteral("J") : QStringLiteral(" ");
}

QString DocumentoTipo(const QString& Documento) {
  const qsizetype n = digitsOf(Documento).size();
  // Uses the same length test as DocumentoPessoa, so the two codes agree for a given document.
  return n == 11 ? QStringLiteral("2") : n == 14 ? QStringLiteral("1") : QStringLiteral(" ");
}

QString FormatarCep(const QString& Cep) {
  // Read as a whole number of any length: leading zeros go, then the fill.
  QString d = digitsOf(Cep);
  qsizetype lead = 0;
  while (lead < d.size() && d[lead] == u'0') ++lead;
  // "01310-100" loses its zero here and gets it back from the fill, while "0001310100" also ends
  // as 01310100. Empty input gives eight zeros. More than 8 significant digits are not cut, and
  // BuildBureauLine then refuses them in a numeric field of 8.
  d = d.mid(lead);
  return d.rightJustified(8, u'0');
}

// Takes the place of a missing date, so a date field still gets eight digits.
QDate BureauZeroDate() { return QDate(1899, 12, 30); }

QString BureauDate(const QDate& date) {
  // Day, month and year without separators; an invalid date comes out as 30121899.
  return (date.isValid() ? date : BureauZeroDate()).toString(QStringLiteral("ddMMyyyy"));
}

// The span points at tables with static storage, so it stays valid for the whole run. A value
// outside the enum gives an empty span.
std::span<const TParametros> BureauFields(BureauRecord record) {
  switch (record) {
    case BureauRecord::Header: return kHeader;
    case BureauRecord::Detalhe: return kDetalhe;
    case BureauRecord::Trailler: return kTrailler;
  }
  return {};
}

QString BuildBureauLine(BureauRecord record, const QStringList& values) {
  const std::span<const TParametros> fields = BureauFields(record);
  // Values are matched to fields by position alone, so one missing value would shift all that
  // follow; a wrong count is refused before anything is built.
  if (values.size() != qsizetype(fields.size()))
    throw EBureauLineError(QStringLiteral("A linha espera %1 campos e recebeu %2.").arg(fields.size()).arg(values.size()));
  QString line;
  line.reserve(kCraLineLength);
  for (size_t i = 0; i < fields.size(); ++i) {
    const TParametros& f = fields[i];
    // The filled text can still be wider than the field. Text is cut to the width, but a cut
    // number would be a different number, so that case throws.
    QString text = CraFill(values[qsizetype(i)], f.Tamanho, f.Tipo);
    if (f.Tipo == Alfabetico) {
      text.truncate(f.Tamanho);
    } else if (text.size() > f.Tamanho) {
      // A wider number would push every later field out of its columns.
      throw EBureauLineError(QStringLiteral("O valor \"%1\" não cabe no campo \"%2\" (posições %3 a %4).")
                                 .arg(values[qsizetype(i)], f.descricao())
                                 .arg(f.Inicio)
                                 .arg(f.Fim));
    }
    line += text;
  }
  return line;
}
