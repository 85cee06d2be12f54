/*
 * Decodes the bank's return file of boletos and renders its detail lines as an HTML page. The raw
 * bytes can be checked for structure and split into lines, and the header and first detail are
 * then tested against the expected file type and account. The report keeps one object per detail
 * line, which cuts its values out of fixed columns and translates codes through the tables below.
 * Title data from the database enters a line only through CarregarDados, so that has to run before
 * the page is built or a payment decision is asked for; otherwise the situation is empty.
 */
#include "protest/boleto/BoletoRetorno.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QUrl>

#include "core/kernel/Cp1252.h"
#include "core/kernel/RecordFile.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/NumberText.h"

// Static, so one hook serves all reports. While it is set, Show hands it the path and does not
// open the desktop's viewer.
std::function<void(const QString&)> TModelBradescoRetornoReport::AbrirSeam;

namespace {
using Tabela = QHash<int, QString>;

// The key is the number, so "02" and "2" find the same entry. Each text has to keep its two-digit
// code in front: liquidado() reads those two characters back to decide whether a boleto was
// settled.
const Tabela& ocorrencias() {
  static const Tabela t = {
      {2, QStringLiteral("02 - Entrada Confirmada")},
      {3, QStringLiteral("03 - Entrada Rejeitada")},
      {6, QStringLiteral("06 - Liquidação normal")},
      {9, QStringLiteral("09 - Baixado Automat. via Arquivo")},
      {10, QStringLiteral("10 - Baixado conforme instruções da Agência")},
      {11, QStringLiteral("11 - Em Ser - Arquivo de Títulos pendentes")},
      {12, QStringLiteral("12 - Abatimento Concedido")},
      {13, QStringLiteral("13 - Abatimento Cancelado")},
      {14, QStringLiteral("14 - Vencimento Alterado")},
      {15, QStringLiteral("15 - Liquidação em Cartório")},
      {16, QStringLiteral("16 - Título Pago em Cheque – Vinculado")},
      {17, QStringLiteral("17 - Liquidação após baixa ou Título não registrado")},
      {18, QStringLiteral("18 - Acerto de Depositária")},
      {19, QStringLiteral("19 - Confirmação Receb. Inst. de Protesto")},
      {20, QStringLiteral("20 - Confirmação Recebimento Instrução Sustação de Protesto")},
      {21, QStringLiteral("21 - Acerto do Controle do Participante")},
      {22, QStringLiteral("22 - Título Com Pagamento Cancelado")},
      {23, QStringLiteral("23 - Entrada do Título em Cartório")},
      {24, QStringLiteral("24 - Entrada rejeitada por CEP Irregular")},
      {25, QStringLiteral("25 - Confirmação Receb.Inst.de Protesto Falimentar")},
      {27, QStringLiteral("27 - Baixa Rejeitada")},
      {28, QStringLiteral("28 - Débito de tarifas/custas")},
      {29, QStringLiteral("29 - Ocorrências do Sacado (NOVO)")},
      {30, QStringLiteral("30 - Alteração de Outros Dados Rejeitados")},
      {32, QStringLiteral("32 - Instrução Rejeitada")},
      {33, QStringLiteral("33 - Confirmação Pedido Alteração Outros Dados")},
      {34, QStringLiteral("34 - Retirado de Cartório e Manutenção Carteira")},
      {35, QStringLiteral("35 - Desagendamento do débito automático")},
      {40, QStringLiteral("40 - Estorno de pagamento (Novo)")},
      {55, QStringLiteral("55 - Sustado judicial (Novo)")},
      {68, QStringLiteral("68 - Acerto dos dados do rateio de Crédito")},
      {69, QStringLiteral("69 - Cancelamento dos dados do rateio")},
  };
  return t;
}

// The leading code matters here too: classe() recognises an accepted entry by the text starting
// with "00". Each text has to stay at least three characters long, or GetMotivo() would pass it
// over.
const Tabela& confirmadas() {
  static const Tabela t = {
      {0, QStringLiteral("00 - Ocorrência aceita")},
      {1, QStringLiteral("01 - Código do Banco inválido")},
      {4, QStringLiteral("04 - Código do movimento não permitido para a carteira")},
      {15, QStringLiteral("15 - Características da cobrança incompatíveis")},
      {17, QStringLiteral("17 - Data de vencimento anterior a data de emissão")},
      {21, QStringLiteral("21 - Espécie do Título inválido")},
      {24, QStringLiteral("24 - Data da emissão inválida")},
      {27, QStringLiteral("27 - Valor/taxa de juros mora inválido")},
      {38, QStringLiteral("38 - Prazo para protesto/ Negativação inválido (ALTERADO)")},
      {39, QStringLiteral("39 - Pedido para protesto/ Negativação não permitido para o título (ALTERADO)")},
      {43, QStringLiteral("43 - Prazo para baixa e devolução inválido")},
      {45, QStringLiteral("45 - Nome do Pagador inválido")},
      {46, QStringLiteral("46 - Tipo/num. de inscrição do Pagador inválidos")},
      {47, QStringLiteral("47 - Endereço do Pagador não informado")},
      {48, QStringLiteral("48 - CEP Inválido")},
      {50, QStringLiteral("50 - CEP referente a Banco correspondente")},
      {53, QStringLiteral("53 - Nº de inscrição do Pagador/avalista inválidos (CPF/CNPJ)")},
      {54, QStringLiteral("54 - Pagadorr/avalista não informado")},
      {67, QStringLiteral("67 - Débito automático agendado")},
      {68, QStringLiteral("68 - Débito não agendado - erro nos dados de remessa")},
      {69, QStringLiteral("69 - Débito não agendado - Pagador não consta no cadastro de autorizante")},
      {70, QStringLiteral("70 - Débito não agendado - Beneficiário não autorizado pelo Pagador")},
      {71, QStringLiteral("71 - Débito não agendado - Beneficiário não participa da modalidade de déb.automático")},
      {72, QStringLiteral("72 - Débito não agendado - Código de moeda diferente de R$")},
      {73, QStringLiteral("73 - Débito não agendado - Data de vencimento inválida/vencida")},
      {75, QStringLiteral("75 - Débito não agendado - Tipo do número de inscrição do pagador debitado inválido")},
      {76, QStringLiteral("76 - Pagador Eletrônico DDA - Esse motivo somente será disponibilizado no arquivo retorno para as empresas cadastradas nessa condição.")},
      {86, QStringLiteral("86 - Seu número do documento inválido")},
      {89, QStringLiteral("89 - Email Pagador não enviado – título com débito automático")},
      {90, QStringLiteral("90 - Email pagador não enviado – título de cobrança sem registro")},
  };
  return t;
}

// These texts carry no code in front, unlike the other two tables. Several keys, such as 24 and
// 48, also exist in confirmadas() with their own wording, so which table is asked makes a
// difference.
const Tabela& rejeitadas() {
  static const Tabela t = {
      {2, QStringLiteral("Código do registro detalhe inválido")},
      {3, QStringLiteral("Código da ocorrência inválida")},
      {4, QStringLiteral("Código de ocorrência não permitida para a carteira")},
      {5, QStringLiteral("Código de ocorrência não numérico")},
      {7, QStringLiteral("Agência/conta/Digito - Inválido")},
      {8, QStringLiteral("Nosso número inválido")},
      {9, QStringLiteral("Nosso número duplicado")},
      {10, QStringLiteral("Carteira inválida")},
      {13, QStringLiteral("Identificação da emissão do bloqueto inválida")},
      {16, QStringLiteral("Data de vencimento inválida")},
      {18, QStringLiteral("Vencimento fora do prazo de operação")},
      {20, QStringLiteral("Valor do Título inválido")},
      {21, QStringLiteral("Espécie do Título inválida")},
      {22, QStringLiteral("Espécie não permitida para a carteira")},
      {24, QStringLiteral("Data de emissão inválida")},
      {28, QStringLiteral("Código do desconto inválido")},
      {38, QStringLiteral("Prazo para protesto/ Negativação inválido (ALTERADO)")},
      {44, QStringLiteral("Agência Beneficiário não prevista")},
      {45, QStringLiteral("Nome do pagador não informado")},
      {46, QStringLiteral("Tipo/número de inscrição do pagador inválidos")},
      {47, QStringLiteral("Endereço do pagador não informado")},
      {48, QStringLiteral("CEP Inválido")},
      {50, QStringLiteral("CEP irregular - Banco Correspondente")},
      {63, QStringLiteral("Entrada para Título já cadastrado")},
      {65, QStringLiteral("Limite excedido")},
      {66, QStringLiteral("Número autorização inexistente")},
      {68, QStringLiteral("Débito não agendado - erro nos dados de remessa")},
      {69, QStringLiteral("Débito não agendado - Pagador não consta no cadastro de autorizante")},
      {70, QStringLiteral("Débito não agendado - Beneficiário não autorizado pelo Pagador")},
      {71, QStringLiteral("Débito não agendado - Beneficiário não participa do débito Automático")},
      {72, QStringLiteral("Débito não agendado - Código de moeda diferente de R$")},
      {73, QStringLiteral("Débito não agendado - Data de vencimento inválida")},
      {74, QStringLiteral("Débito não agendado - Conforme seu pedido, Título não registrado")},
      {75, QStringLiteral("Débito não agendado – Tipo de número de inscrição do debitado inválido")},
  };
  return t;
}

// There are two kinds of miss. A code that is not a number comes back as it stands, while a number
// without an entry gives an empty string. GetMotivo() and classe() build on that difference
// through the length of the result.
QString consulta(const Tabela& t, const QString& codigo) {
  bool ok = false;
  const int n = codigo.toInt(&ok);
  if (!ok) return codigo;
  return t.value(n);
}

// Accepts ASCII digits alone, so a sign or a blank, which a plain toInt() or toLongLong() may let
// through, fails here. Empty text is false as well.
bool digitos(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString html(const QString& s) { return s.toHtmlEscaped(); }
}  // namespace

namespace BoletoRetorno {
QString ocorrencia(const QString& codigo) { return consulta(ocorrencias(), codigo); }
QString motivoEntradaConfirmada(const QString& codigo) { return consulta(confirmadas(), codigo); }
QString motivoEntradaRejeitada(const QString& codigo) { return consulta(rejeitadas(), codigo); }

// "050324" gives day 05, month 03 and year 2000 + 24, so 5 March 2024; the century is fixed.
// "000000" and "310224" pass the digit test but name no calendar day, so the QDate is invalid,
// just as for a wrong length or a non-digit.
QDate data(const QString& ddmmyy) {
  if (ddmmyy.size() != 6 || !digitos(ddmmyy)) return QDate();
  return QDate(2000 + ddmmyy.mid(4, 2).toInt(), ddmmyy.mid(2, 2).toInt(), ddmmyy.left(2).toInt());
}

// A date that cannot be read is shown as the file holds it, so the reader of the report still sees
// the original characters.
QString dataTexto(const QString& ddmmyy) {
  const QDate d = data(ddmmyy);
  return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : ddmmyy;
}

// Windows-1252 uses one byte per character, which lets the columns of the record be counted as
// character positions later. Lines may end in LF or CR LF. "A\r\nB\r\n" splits into three parts,
// and the empty last one is dropped, leaving two; empty lines in between stay. Empty input gives
// an empty list.
QStringList linhas(const QByteArray& bytes) {
  QStringList out = Cp1252::decode(bytes).split(u'\n');
  for (QString& l : out)
    if (l.endsWith(u'\r')) l.chop(1);
  // The line break after the last record ends no further line.
  if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

// An empty result means the file was readable; otherwise the text is the message to show. The
// records themselves are discarded, since the call is made for the error it may throw. An
// exception of another type passes on to the caller.
QString conferirArquivo(const QByteArray& bytes) {
  try {
    ReadRecordFile(bytes, {400, 395, 6, false});
  } catch (const ERecordFileError& e) {
    return QStringLiteral("O arquivo de retorno não pode ser lido inteiro e não foi lido.\r\r") + e.message();
  }
  return QString();
}

// Returns an empty string when the lines are accepted, else the message. The header has to hold
// RETORNO in columns 3 to 9 and COBRANCA in columns 12 to 19. value() gives an empty string for an
// index past the end, so an empty list fails this test without an out-of-range access.
QString verificar(const QStringList& linhas, const QString& contaCadastrada) {
  const QString h = linhas.value(0);
  if (h.mid(2, 7) != QLatin1String("RETORNO") || h.mid(11, 8) != QLatin1String("COBRANCA"))
    return QStringLiteral("O arquivo selecionado não é ARQUIVO DE RETORNO.");
  // The account is compared on the second line alone, and only when that is a detail (record type
  // 1), using columns 30 to 36. A file without a detail there passes. Both sides go through
  // ExtractInteger, so the comparison is between its results and not between the raw texts.
  const QString d = linhas.value(1);
  if (d.startsWith(u'1') && ExtractInteger(QString(), d.mid(29, 7)) != ExtractInteger(QString(), contaCadastrada))
    return QStringLiteral("Arquivo não corresponde a conta cadatrada!");
  return QString();
}
}  // namespace BoletoRetorno

// ------------------------------------------------------------------ line

TModelBradescoRetornoReportLine::TModelBradescoRetornoReportLine(QString line) : FLine(std::move(line)) {}

std::shared_ptr<TModelBradescoRetornoReportLine> TModelBradescoRetornoReportLine::New(const QString& line) {
  return std::make_shared<TModelBradescoRetornoReportLine>(line);
}

// Columns count from 1 and both ends are included, as in a record layout: cols(109, 110) is
// mid(108, 2). On a short line the result is shorter or empty rather than an error, so a caller
// that needs the full width has to check the size.
QString TModelBradescoRetornoReportLine::cols(int from, int to) const { return FLine.mid(from - 1, to - from + 1); }

qint64 TModelBradescoRetornoReportLine::protocoloNumero() const {
  // Column 71 holds the remittance's prefix digit: the protocol is the ten
  // digits after it, whatever the prefix.
  const QString p = cols(72, 81);
  // -1 stands for "no protocol". The size test catches a short line, and ten digits can exceed a
  // 32-bit int, hence qint64.
  return p.size() == 10 && digitos(p) ? p.toLongLong() : -1;
}

// "0000012345" is shown as "012345". Six is a minimum width, so a longer number is not cut.
// Without a readable protocol the raw columns appear, prefix included.
QString TModelBradescoRetornoReportLine::GetProtocolo() const {
  const qint64 n = protocoloNumero();
  return n >= 0 ? QStringLiteral("%1").arg(n, 6, 10, QChar(u'0')) : cols(71, 81);
}

QString TModelBradescoRetornoReportLine::GetDataOcorrencia() const { return BoletoRetorno::dataTexto(cols(111, 116)); }
// The same columns as GetDataOcorrencia(), but as a date: its validity is what separates aPagar()
// from dataInvalida().
QDate TModelBradescoRetornoReportLine::dataOcorrencia() const { return BoletoRetorno::data(cols(111, 116)); }
QString TModelBradescoRetornoReportLine::GetOcorrencia() const { return BoletoRetorno::ocorrencia(cols(109, 110)); }
// Reads the same two columns as GetMotivoEntradaRejeitada(); the tables differ, and the occurrence
// code is not consulted.
QString TModelBradescoRetornoReportLine::GetMotivoEntradaConfirmada() const {
  return BoletoRetorno::motivoEntradaConfirmada(cols(319, 320));
}
QString TModelBradescoRetornoReportLine::GetMotivoEntradaRejeitada() const {
  return BoletoRetorno::motivoEntradaRejeitada(cols(319, 320));
}
// The confirmed table wins when it knows the code. "63" is missing there, so the text is empty and
// the rejected table supplies "Entrada para Título já cadastrado". A two-character code that is
// not a number is too short as well, and the second lookup returns it unchanged.
QString TModelBradescoRetornoReportLine::GetMotivo() const {
  const QString c = GetMotivoEntradaConfirmada();
  return c.size() >= 3 ? c : GetMotivoEntradaRejeitada();
}
QString TModelBradescoRetornoReportLine::GetDataVencimento() const { return BoletoRetorno::dataTexto(cols(147, 152)); }
QString TModelBradescoRetornoReportLine::GetDataCredito() const { return BoletoRetorno::dataTexto(cols(296, 301)); }

// The fields are reset first, so a repeated call cannot leave values of an earlier title behind.
// Without a protocol, a lookup or a matching title the line keeps these defaults: the situation
// stays empty, which makes both aPagar() and dataInvalida() false. The value is "0" rather than
// empty, so it still reads as a number.
void TModelBradescoRetornoReportLine::CarregarDados(const Lookup& lookup) {
  FId = 0;
  FTitEspecieSigla.clear();
  FTitNumero.clear();
  FValorProtestado = QStringLiteral("0");
  FSituacao.clear();
  const qint64 n = protocoloNumero();
  if (n < 0 || !lookup) return;
  const std::optional<BoletoRetornoTitulo> t = lookup(n);
  if (!t) return;
  FId = t->id;
  FTitEspecieSigla = t->especieSigla;
  FTitNumero = t->numero;
  FValorProtestado = t->valorProtestado.isEmpty() ? QStringLiteral("0") : t->valorProtestado;
  FSituacao = t->situacao;
}

// Works on the first two characters of the translated text. An occurrence number missing from the
// table translates to an empty string and so counts as not settled.
bool TModelBradescoRetornoReportLine::liquidado() const {
  const QString o = GetOcorrencia().left(2);
  return o == QLatin1String("06") || o == QLatin1String("15") || o == QLatin1String("16") || o == QLatin1String("17");
}

// Needs the situation loaded by CarregarDados() and is false before that. A title whose situation
// is already PAGO fails the first test, so reading a file again does not offer it for payment once
// more.
bool TModelBradescoRetornoReportLine::aPagar() const {
  return FSituacao == QLatin1String("APONTADO") && liquidado() && dataOcorrencia().isValid();
}

// The counterpart of aPagar(): for a settled line whose title is APONTADO, exactly one of the two
// is true.
bool TModelBradescoRetornoReportLine::dataInvalida() const {
  return FSituacao == QLatin1String("APONTADO") && liquidado() && !dataOcorrencia().isValid();
}

// The tests run from weakest to strongest and a later one overwrites the class set before it, so
// their order decides the colour. The result may also be empty, and the row then gets no class.
QString TModelBradescoRetornoReportLine::classe() const {
  QString c;
  // The size is 2 only for a two-character code that is not a number, such as two blanks, which
  // the lookup hands back unchanged. A numeric code gives a longer text or an empty one, so it
  // starts out as danger.
  if (GetMotivoEntradaRejeitada().size() != 2 || FSituacao == QLatin1String("DEVOLVIDO") ||
      FSituacao == QLatin1String("PROTESTADO") || FSituacao == QLatin1String("CANCELADO"))
    c = QStringLiteral("text-danger");
  // Has to follow the danger test. Motive "00" has no entry in the rejected table, so its empty
  // text has just set danger; the confirmed text starting with "00" turns the row to success here.
  if (FSituacao == QLatin1String("PAGO") || GetMotivoEntradaConfirmada().startsWith(QLatin1String("00")))
    c = QStringLiteral("text-success");
  // A settled boleto that cannot be paid for its date is never shown as fine.
  if (dataInvalida()) c = QStringLiteral("text-danger");
  return c;
}

QString TModelBradescoRetornoReportLine::GetLine() const {
  const QString c = classe();
  QString ocorrenciaTexto = GetOcorrencia();
  // The table has no column for the occurrence date, so the raw characters are added to the
  // occurrence text; otherwise the page would not show why the row is marked.
  if (dataInvalida())
    ocorrenciaTexto += QStringLiteral(" (data da ocorrência inválida: ") + cols(111, 116) + u')';
  QString s = QStringLiteral("   <tr ") + (c.isEmpty() ? QString() : QStringLiteral("class=\"") + c + u'"') +
              QStringLiteral(">\r\n");
  // The cells have to stay in the order of the headings in Html(). Each value is escaped, so a <
  // or & from the file or the database appears as text and does not break the table.
  for (const QString& v : {GetProtocolo(), FSituacao, ocorrenciaTexto, GetMotivo(), GetDataVencimento(), GetDataCredito()})
    s += QStringLiteral("     <td>") + html(v) + QStringLiteral("</td>\r\n");
  s += QStringLiteral("   </tr>");
  return s;
}

// ------------------------------------------------------------------ report

std::shared_ptr<TModelBradescoRetornoReport> TModelBradescoRetornoReport::New(const QString& fileName) {
  return std::make_shared<TModelBradescoRetornoReport>(fileName);
}

// Lines of another record type, such as the header, are skipped and give nullptr, so the caller
// has to test the result. The returned object is shared with the report: data loaded into it
// afterwards shows up in the page.
std::shared_ptr<TModelBradescoRetornoReportLine> TModelBradescoRetornoReport::Add(const QString& line) {
  if (!line.startsWith(u'1')) return nullptr;
  auto l = TModelBradescoRetornoReportLine::New(line);
  FItems.append(l);
  return l;
}

namespace {
// The few rules of the page's look, written into the page itself.
const char* const kEstilo =
    "    body { font-family: -apple-system, \"Segoe UI\", Roboto, Arial, sans-serif; font-size: 1rem; "
    "color: #212529; margin: 0; }\r\n"
    "    .container { max-width: 1140px; margin: 0 auto; padding: 0 15px; }\r\n"
    "    h2 { font-size: 2rem; font-weight: 500; margin: 0 0 .5rem 0; word-break: break-all; }\r\n"
    "    .table { width: 100%; margin-bottom: 1rem; border-collapse: collapse; }\r\n"
    "    .table th, .table td { padding: .75rem; vertical-align: top; border-top: 1px solid #dee2e6; "
    "text-align: left; }\r\n"
    "    .table thead th { vertical-align: bottom; border-bottom: 2px solid #dee2e6; }\r\n"
    "    .table-bordered, .table-bordered th, .table-bordered td { border: 1px solid #dee2e6; }\r\n"
    "    .table-striped tbody tr:nth-of-type(odd) { background-color: rgba(0, 0, 0, .05); }\r\n"
    "    .text-danger { color: #dc3545; }\r\n"
    "    .text-success { color: #28a745; }\r\n";
}  // namespace

// Rows are rendered at the time of the call, so the page shows what the lines hold then. With no
// lines the table has its headings and an empty body.
QString TModelBradescoRetornoReport::Html() const {
  QStringList l;
  // The style text ends in its own CR LF, which chopped(2) removes because the final join puts one
  // after each element. The declared charset has to match the encoding in which Show() writes the
  // page.
  l << QStringLiteral("<!DOCTYPE html>") << QStringLiteral("<html lang=\"pt-br\">") << QStringLiteral("<head>")
    << QStringLiteral("  <meta charset=\"utf-8\">")
    << QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">")
    << QStringLiteral("  <title>Relatório de Retorno</title>") << QStringLiteral("\t<style type=\"text/css\">")
    << QString::fromLatin1(kEstilo).chopped(2) << QStringLiteral("\t</style>") << QStringLiteral("</head>")
    << QStringLiteral("<body>") << QStringLiteral("<div class=\"container\">") << QStringLiteral("<br>")
    << QStringLiteral("<header>") << QStringLiteral("  <h2>Arquivo retorno:&nbsp; ") + html(FFileName) + QStringLiteral("</h2>")
    << QStringLiteral("</header>")
    << QStringLiteral("<table id=\"example\" class=\"table table-striped table-bordered\" cellspacing=\"0\" "
                      "width=\"100%\">")
    << QStringLiteral("  <thead>") << QStringLiteral("    <tr>");
  // These literals hold accented letters as UTF-8 bytes, hence fromUtf8; the style text above is
  // plain ASCII, so fromLatin1 is enough there.
  for (const char* th : {"Protocolo", "Situação", "Ocorrência", "Motivo", "Dt.Vencimento", "Dt.Crédito"})
    l << QStringLiteral("       <th>") + QString::fromUtf8(th) + QStringLiteral("</th>");
  l << QStringLiteral("    </tr>") << QStringLiteral("  </thead>") << QStringLiteral("  <tbody>");
  for (const auto& i : FItems) l << i->GetLine();
  l << QStringLiteral("  </tbody>") << QStringLiteral("</table>") << QStringLiteral("</div>")
    << QStringLiteral("</body>") << QStringLiteral("</html>");
  return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TModelBradescoRetornoReport::Show() const {
  // A new file of a name nobody can guess, readable by this user only.
  QTemporaryFile f(QDir::tempPath() + QStringLiteral("/RelatorioRetorno-XXXXXX.html"));
  // The viewer reads the file after this function has returned. With automatic removal the
  // destructor of f would delete it first, so on success the file stays on disk.
  f.setAutoRemove(false);
  if (!f.open()) throw Exception(QStringLiteral("Não foi possível gravar o relatório: ") + f.errorString());
  const QByteArray bytes = Html().toUtf8();
  // write() may only fill a buffer; the flush brings a failure such as a full disk to light here,
  // before a truncated page is opened.
  if (f.write(bytes) != bytes.size() || !f.flush()) {
    // The reason is saved before remove(), which is a file operation of its own and may replace
    // the error text.
    const QString e = f.errorString();
    f.remove();
    throw Exception(QStringLiteral("Não foi possível gravar o relatório: ") + e);
  }
  const QString path = f.fileName();
  // Closed before it is handed over, so that the viewer finds the finished file and no open handle
  // of this process on it.
  f.close();
  if (AbrirSeam) AbrirSeam(path);
  else QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return path;
}
