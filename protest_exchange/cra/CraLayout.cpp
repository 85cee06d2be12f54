/*
 * Describes the fixed 600-column lines as tables and turns single values into and out of the text
 * those columns hold. Each table lists a record's fields in column order with no gaps, and
 * CraFields hands it to the line builder and readers, which address a field by its index in the
 * table. CraFill brings a value to its field's width. The remaining functions are stateless: they
 * compose and parse file names, dates and transaction codes, interpret coded detail fields, and
 * collect protocol numbers from request files.
 */
#include "protest_exchange/cra/CraLayout.h"


namespace {

using enum TTipo;
constexpr CraValor I = CraValor::Inteiro;
constexpr CraValor T = CraValor::Texto;
constexpr CraValor V = CraValor::Valor;

// Entries must stay in order and cover columns 1 to 600 without gaps, with Fim equal to Inicio +
// Tamanho - 1. Other code uses the zero-based index: the file scanner reads t09 to t12 as indexes
// 8 to 11, so inserting an entry shifts what it checks.
constexpr TParametros kHeader[] = {
    {"t01", "Identificação do Registro", 1, 1, 1, Numerico, I},
    {"t02", "Número do Código do Portador", 2, 4, 3, Numerico, I},
    {"t03", "Nome do Portador", 5, 44, 40, Alfabetico, T},
    {"t04", "Data do Movimento", 45, 52, 8, Numerico, I},
    {"t05", "Identificação de Transação - Remetente", 53, 55, 3, AlfaNumerico, T},
    {"t06", "Identificação de Transação - Destinatário", 56, 58, 3, AlfaNumerico, T},
    {"t07", "Identificação de Transação - Tipo", 59, 61, 3, AlfaNumerico, T},
    {"t08", "Número Sequencial da Remessa", 62, 67, 6, Numerico, I},
    {"t09", "Quantidade de Registros na Remssa", 68, 71, 4, Numerico, I},
    {"t10", "Quantidade de Títulos na Remessa", 72, 75, 4, Numerico, I},
    {"t11", "Quantidade de Indicações na Remssa", 76, 79, 4, Numerico, I},
    {"t12", "Quantidade de Originais na Remessa", 80, 83, 4, Numerico, I},
    {"t13", "Identificação da Agência Centralizadora", 84, 89, 6, AlfaNumerico, T},
    {"t14", "Versão do Layout", 90, 92, 3, Numerico, I},
    {"t15", "Código do Município da Praça de Pagamento", 93, 99, 7, AlfaNumerico, T},
    {"t16", "Complemento do Registro", 100, 596, 497, AlfaNumerico, T},
    {"t17", "Número Sequencial do Registro no Arquivo", 597, 600, 4, Numerico, I},
};

// The scanner sums t18 through index 17, and a detail line computes t52 through index 51, so both
// places depend on this order. t32 is filled like a number but held as text: a protocol read as
// "0000012345" keeps its leading zeros, and a shorter one is padded with zeros when written.
constexpr TParametros kRegistro[] = {
    {"t01", "Identificação do Registro", 1, 1, 1, Numerico, I},
    {"t02", "Número do Código do Portador", 2, 4, 3, Numerico, I},
    {"t03", "Agência/Código do Beneficiário", 5, 19, 15, AlfaNumerico, T},
    {"t04", "Nome do Beneficiário", 20, 64, 45, AlfaNumerico, T},
    {"t05", "Nome do Sacador/Vendedor", 65, 109, 45, AlfaNumerico, T},
    {"t06", "Documento do Sacador", 110, 123, 14, AlfaNumerico, T},
    {"t07", "Endereço do Sacador/Vendedor", 124, 168, 45, AlfaNumerico, T},
    {"t08", "CEP do Sacador/Vendedor", 169, 176, 8, Numerico, I},
    {"t09", "Cidade do Sacador/Vendedor", 177, 196, 20, AlfaNumerico, T},
    {"t10", "UF do Sacador/Vendedor", 197, 198, 2, Alfabetico, T},
    {"t11", "Nosso Número", 199, 213, 15, AlfaNumerico, T},
    {"t12", "Espécie do Título", 214, 216, 3, Alfabetico, T},
    {"t13", "Número do Título", 217, 227, 11, AlfaNumerico, T},
    {"t14", "Data da Emissão do Título", 228, 235, 8, Numerico, I},
    {"t15", "Data de Vencimento do Título", 236, 243, 8, Numerico, I},
    {"t16", "Tipo de Moeda", 244, 246, 3, Numerico, I},
    {"t17", "Valor do Título", 247, 260, 14, Numerico, V},
    {"t18", "Saldo do Título", 261, 274, 14, Numerico, V},
    {"t19", "Praça de Protesto", 275, 294, 20, AlfaNumerico, T},
    {"t20", "Tipo de Endosso", 295, 295, 1, Alfabetico, T},
    {"t21", "Informações sobre Aceite", 296, 296, 1, Alfabetico, T},
    {"t22", "Número de Controle dos Devedores", 297, 297, 1, Numerico, I},
    {"t23", "Nome do Devedor", 298, 342, 45, AlfaNumerico, T},
    {"t24", "Tipo de Identificação do Devedor", 343, 345, 3, Numerico, I},
    {"t25", "Número de Identificação do Devedor", 346, 359, 14, Numerico, I},
    {"t26", "Documento do Devedor", 360, 370, 11, AlfaNumerico, T},
    {"t27", "Endereço do Devedor", 371, 415, 45, AlfaNumerico, T},
    {"t28", "CEP do Devedor", 416, 423, 8, Numerico, I},
    {"t29", "Cidade do Devedor", 424, 443, 20, AlfaNumerico, T},
    {"t30", "UF do Devedor", 444, 445, 2, Alfabetico, T},
    {"t31", "Código do Cartório", 446, 447, 2, Numerico, I},
    {"t32", "Número do Protocolo do Cartório", 448, 457, 10, Numerico, T},
    {"t33", "Tipo de Ocorrência", 458, 458, 1, AlfaNumerico, T},
    {"t34", "Data do Protocolo", 459, 466, 8, Numerico, I},
    {"t35", "Valor das Custas do Cartório", 467, 476, 10, Numerico, V},
    {"t36", "Declaração do Portador", 477, 477, 1, AlfaNumerico, T},
    {"t37", "Data da Ocorrência", 478, 485, 8, Numerico, I},
    {"t38", "Código de Irregularidade", 486, 487, 2, AlfaNumerico, T},
    {"t39", "Bairro do Devedor", 488, 507, 20, Alfabetico, T},
    {"t40", "Valor das Custas do Cartório Distribuidor", 508, 517, 10, Numerico, V},
    {"t41", "Registro de Distribuição", 518, 523, 6, Numerico, I},
    {"t42", "Valor da Gravação Eletrônica e Demais Despesas", 524, 533, 10, Numerico, V},
    {"t43", "Número da Operação do Banco", 534, 538, 5, Numerico, I},
    {"t44", "Número do Contrato do Banco", 539, 553, 15, Numerico, I},
    {"t45", "Número da Parcela do Contrato", 554, 556, 3, Numerico, I},
    {"t46", "Tipo da Letra de Câmbio", 557, 557, 1, AlfaNumerico, T},
    {"t47", "Complemento Código de Irregularidade", 558, 565, 8, AlfaNumerico, T},
    {"t48", "Protesto por Motivo de Falência", 566, 566, 1, Alfabetico, T},
    {"t49", "Instrumento de Protesto", 567, 567, 1, Alfabetico, T},
    {"t50", "Valor das Demais Despesas", 568, 577, 10, Numerico, V},
    {"t51", "Complemento do Registro", 578, 596, 19, AlfaNumerico, T},
    {"t52", "Número Sequencial do Registro no Arquivo", 597, 600, 4, Numerico, I},
};

// Indexes 4 and 5, t05 and t06, are the totals the scanner compares with the details. t06 is a
// plain integer whose digits are compared directly with the summed digits of t18. Its 18 digits
// still fit a qint64.
constexpr TParametros kTrailler[] = {
    {"t01", "Identificação do Registro", 1, 1, 1, Numerico, I},
    {"t02", "Número do Código do Portador", 2, 4, 3, Numerico, I},
    {"t03", "Nome do Portador", 5, 44, 40, Alfabetico, T},
    {"t04", "Data do Movimento", 45, 52, 8, Numerico, I},
    {"t05", "Somatório de Segurança - Quantidade na Remessa", 53, 57, 5, Numerico, I},
    {"t06", "Somatório de Segurança - Valor da Remessa", 58, 75, 18, Numerico, I},
    {"t07", "Complemento do Registro", 76, 596, 521, AlfaNumerico, T},
    {"t08", "Número Sequencial do Registro no Arquivo", 597, 600, 4, Numerico, I},
};

// Labels are not unique: 'A' and 'E' share one and differ in the written flag, so a label cannot
// be turned back into its code.
constexpr CraOccurrence kOccurrences[] = {
    {u'1', "PAGO", true},
    {u'2', "PROTESTADO", true},
    {u'3', "DEVOLVIDO", true},
    {u'4', "SUSTADO", true},
    {u'5', "IRREGULAR S/ CUSTAS", true},
    {u'6', "IRREGULAR C/ CUSTAS", true},
    {u'7', "LIQUIDAÇÃO", false},
    {u'8', "TÍTULO ACEITO", false},
    {u'9', "EDITAL", false},
    {u'A', "PROTESTO CANCELADO", true},
    {u'B', "PROTESTO EFETUADO", false},
    {u'C', "PROTESTO [EDITAL]", false},
    {u'D', "RETIRADA [EDITAL]", false},
    {u'E', "PROTESTO CANCELADO", false},
    {u'F', "DES.POR LIQUIDAÇÃO", false},
    {u'G', "SUSTADO DEFINITIVO", false},
    {u'I', "2a VIA", false},
    {u'J', "CANC. JÁ EFETUADO", false},
    {u'X', "CANC. Ñ EFETUADO", false},
};

// Pads but never cuts: 37 gives "037", while 1234 stays four digits and moves the rest of the file
// name one place.
QString threeDigits(int code) { return QStringLiteral("%1").arg(code, 3, 10, QLatin1Char('0')); }

// Scans the half-open range from first to end. Offset 1 with length 10 is columns 2 to 11. The
// text is taken as it stands, blanks included, and repeated protocols are kept in file order.
QStringList protocolsOf(const QStringList& lines, qsizetype first, qsizetype end) {
  QStringList out;
  for (qsizetype i = first; i < end; ++i) {
    if (lines[i].startsWith(QLatin1Char('2'))) out << lines[i].mid(1, 10);
  }
  return out;
}

}  // namespace

std::span<const TParametros> CraFields(CraRecord record) {
  switch (record) {
    case CraRecord::Header: return kHeader;
    case CraRecord::Registro: return kRegistro;
    case CraRecord::Trailler: return kTrailler;
  }
  // Reached only by a value outside the enumeration; the empty span means a record without fields.
  return {};
}

QChar CraRecordType(CraRecord record) {
  switch (record) {
    case CraRecord::Header: return u'0';
    case CraRecord::Registro: return u'1';
    case CraRecord::Trailler: return u'9';
  }
  return u' ';
}

// With width 4, "12" becomes "0012" for Numerico, "12" followed by two blanks for Alfabetico, and
// two blanks followed by "12" for AlfaNumerico.
QString CraFill(const QString& value, int width, TTipo tipo) {
  const qsizetype missing = width - value.size();
  // BuildCraLine relies on an overlong value coming back whole, since it compares the length
  // afterwards to refuse it.
  if (missing <= 0) return value;
  switch (tipo) {
    case Numerico: return QString(missing, u'0') + value;
    case Alfabetico: return value + QString(missing, u' ');
    case AlfaNumerico: return QString(missing, u' ') + value;
  }
  return value;
}

// The nine characters are header fields t05, t06 and t07, three each. Confirmation and distributed
// remittance share one code, so the "CRT" test of IsCraRemessaDistribuidaHeader cannot tell these
// two kinds apart.
QString CraTransactionCode(CraFileKind kind) {
  switch (kind) {
    case CraFileKind::Remessa: return QStringLiteral("BFOSDTTPR");
    case CraFileKind::Confirmacao:
    case CraFileKind::RemessaDistribuida: return QStringLiteral("SDTBFOCRT");
    case CraFileKind::Retorno: return QStringLiteral("SDTBFORTP");
    case CraFileKind::Desistencia:
    case CraFileKind::Cancelamento: return QString();
  }
  return QString();
}

// An invalid date formats as empty text, which leaves the name without its date part, so the
// caller has to pass a valid one.
QString CraRemessaFileName(int presenterCode, const QDate& date, QChar sequence) {
  return QStringLiteral("B") + threeDigits(presenterCode) + date.toString(QStringLiteral("ddMM.yy")) + sequence;
}

QString CraConfirmationFileName(const QString& remessaFileName) {
  // Without a separator both searches give -1, so slash + 1 is 0 and the first character is
  // replaced. With one, "in/B2371412.261" becomes "in/C2371412.261".
  const qsizetype slash = std::max(remessaFileName.lastIndexOf(u'/'), remessaFileName.lastIndexOf(u'\\'));
  // An empty name, or a path that ends in a separator, has no letter to replace; this keeps the
  // index below in range.
  if (slash + 1 >= remessaFileName.size()) return remessaFileName;
  QString out = remessaFileName;
  out[slash + 1] = u'C';
  return out;
}

QString CraRetornoFileName(int presenterCode, const QDate& date) {
  return QStringLiteral("R") + threeDigits(presenterCode) + date.toString(QStringLiteral("ddMM.yy")) +
         QStringLiteral("1");
}

// The presenter code is text here and goes in without padding, unlike the integer codes of the
// other names.
QString CraDesistenciaFileName(const QString& presenterCode, const QDate& date, QChar sequence) {
  return QStringLiteral("DP") + presenterCode + date.toString(QStringLiteral("ddMM.yy")) + sequence;
}

// The match is case-sensitive and covers the whole string, so a directory called "CP" in a path
// also counts.
bool IsCraCancelamentoFileName(const QString& fileName) { return fileName.contains(QLatin1String("CP")); }

QDate CraDesistenciaRequestDate(const QString& fileName) {
  // Eight characters guarantee that the slice below has seven, so s[4] exists.
  if (fileName.size() < 8) return QDate();
  // "DP2371412.261" has 13 characters; the seven from offset 5 are "1412.26", which reads as 14
  // December 2026. Counting from the end makes the length of the presenter code irrelevant.
  const QString s = fileName.mid(fileName.size() - 8, 7);  // ddMM.yy
  if (s[4] != u'.') return QDate();
  bool okD = false, okM = false, okY = false;
  const int d = s.left(2).toInt(&okD), m = s.mid(2, 2).toInt(&okM), y = s.mid(5, 2).toInt(&okY);
  if (!okD || !okM || !okY) return QDate();
  // A day or month outside the calendar, such as month 13, makes QDate invalid, so no separate
  // range check is needed.
  return QDate(2000 + y, m, d);
}

bool IsCraRemessaDistribuidaHeader(const QString& firstLine) {
  // The layout version is not checked: the CRA's layout tells readers not to.
  return firstLine.mid(58, 3) == QLatin1String("CRT");
}

std::span<const CraOccurrence> CraOccurrences() { return kOccurrences; }

// The comparison is exact: a lowercase letter, or a code with a blank beside it, gets no label.
QString CraOccurrenceLabel(const QString& code) {
  if (code.size() != 1) return QString();
  for (const CraOccurrence& o : kOccurrences) {
    if (o.code == code[0]) return QString::fromUtf8(o.label);
  }
  return QString();
}

// Blank and unknown values end up as "SEM ENDOSSO" too, so that label does not prove that the
// field was filled in.
QString CraEndossoLabel(const QString& t20) {
  if (t20 == QLatin1String("M")) return QStringLiteral("MANDATO");
  if (t20 == QLatin1String("T")) return QStringLiteral("TRANSLATIVO");
  return QStringLiteral("SEM ENDOSSO");
}

QString CraAceiteLabel(const QString& t21) {
  // The CRA's own files mark acceptance "A"; "S" is kept for files made here.
  if (t21 == QLatin1String("S") || t21 == QLatin1String("A")) return QStringLiteral("SIM");
  return QStringLiteral("NÃO");
}

QDate CraDate(const QString& ddmmyyyy) {
  // The text must keep its leading zero: 5 March 2026 is "05032026", and "5032026" is refused. A
  // field of eight zeros also gives an invalid date, which is how an unset date reads.
  if (ddmmyyyy.size() != 8) return QDate();
  return QDate::fromString(ddmmyyyy, QStringLiteral("ddMMyyyy"));
}

// 5 March 2026 gives 5000000 + 30000 + 2026 = 5032026, and the numeric fill restores the leading
// zero on writing. An invalid date gives 0, written as zeros, which CraDate reads back as invalid.
qint64 CraDateValue(const QDate& date) {
  if (!date.isValid()) return 0;
  return qint64(date.day()) * 1000000 + qint64(date.month()) * 10000 + date.year();
}

QDate CraDueDate(const QString& t14, const QString& t15) {
  const QDate issued = CraDate(t14);
  // Tested before the general "9" case, which would otherwise read it as 9999 days after issue.
  if (t15 == QLatin1String("99999999")) return issued;
  // No day of the month begins with 9, so this form cannot be confused with a date. With t14
  // "01032026", t15 "90000030" means 30 days and gives 31 March 2026; the three characters after
  // the "9" are ignored.
  if (t15.size() == 8 && t15.startsWith(u'9')) {
    bool ok = false;
    const int days = t15.right(4).toInt(&ok);
    if (!ok || !issued.isValid()) return QDate();
    return issued.addDays(days);
  }
  return CraDate(t15);
}

// Both "1" and "001" select the CNPJ. t25 should be the zero-padded text of the field:
// "00012345678901" gives the CPF "12345678901", but right() returns a shorter text as it is,
// without restoring lost zeros.
QString CraDebtorDocument(const QString& t24, const QString& t25) {
  if (t24.endsWith(u'1')) return t25.right(14);
  if (t24.endsWith(u'2')) return t25.right(11);
  return QString();
}

QStringList CraDesistenciaProtocols(const QStringList& lines) {
  // With fewer than three lines there is nothing between the first and the last.
  if (lines.size() < 3) return {};
  return protocolsOf(lines, 1, lines.size() - 1);
}

QStringList CraCancelamentoProtocols(const QStringList& lines) { return protocolsOf(lines, 0, lines.size()); }
