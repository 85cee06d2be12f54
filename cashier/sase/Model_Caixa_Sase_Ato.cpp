/*
 * Keeps one act as an XML document with root "item" and gives typed access to its fields. A table
 * ties each field to an element path, a type and its messages; getters and setters look up the
 * path, walk or create the elements, and convert between text and numbers, dates, money, flags or
 * enum words. The document is the store of the values, so GetXML returns what the setters wrote or
 * LoadXML read. Setters drop writes to fields not registered through AddProperty, and Validate
 * skips such fields. Derived records register extra fields in their constructors, and the factory
 * picks one by act code.
 */
#include "cashier/sase/Model_Caixa_Sase_Ato.h"

// Has to be defined before pcre2.h is included: it maps the generic pcre2_ names to the 8-bit
// library, which matches the UTF-8 bytes passed in SaseHasSeloPattern.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QDomImplementation>
#include <QTextStream>
#include <QXmlStreamReader>

#include "core/kernel/Exceptions.h"
#include "core/kernel/UiHooks.h"

namespace {
using T = TAtoType;

// Builds one table row. The path is split at slashes, so "ato/selo/codigo" becomes three nested
// element names. Passing selo turns on the seal pattern check in Validate, and one makes
// GetInteger read 1 instead of 0 when the text is no number.
TAtoFieldInfo F(TAtoField f, const char* name, const char* path, T type, const char16_t* msg,
                const char16_t* selo = nullptr, bool one = false) {
  return {f, QString::fromLatin1(name), QString::fromLatin1(path).split(QLatin1Char('/')), type,
          QString::fromUtf16(msg), selo ? QString::fromUtf16(selo) : QString(), one};
}

// The position of a row must equal the numeric value of its TAtoField, because AtoFieldInfo
// indexes the list with the enum. A new field therefore goes to the same place in both. Row order
// is also the order in which Validate lists its messages.
QList<TAtoFieldInfo> buildFields() {
  using A = TAtoField;
  return {
      F(A::af_chaveZadodovu, "chaveZadodovu", "chaveZadodovu", T::Integer, u"Informe a chave do cartório"),
      F(A::af_data, "data", "data", T::Date, u"Informe a data do ato no formato dd/mm/aaaa"),
      F(A::af_ato_codigo, "ato_codigo", "ato/codigo", T::Text, u"Informe o código do ato"),
      F(A::af_ato_selo_codigo, "ato_selo_codigo", "ato/selo/codigo", T::Integer, u"Informe o tipo do selo"),
      F(A::af_talao, "talao", "talao", T::Text, u"Informe o número do talão"),
      F(A::af_quantidadeAtos, "quantidadeAtos", "quantidadeAtos", T::Integer, u"Informe a quantidade de atos"),
      F(A::af_quantidadeSelos, "quantidadeSelos", "quantidadeSelos", T::Integer, u"Informe a quantidade de selos"),
      F(A::af_quantidadeExtra, "quantidadeExtra", "quantidadeExtra", T::Integer, u"Informe a quantidade extra"),
      F(A::af_valorDocumento, "valorDocumento", "valorDocumento", T::Money, u"Informe o valor do documento"),
      F(A::af_emolumentoCobrado, "emolumentoCobrado", "emolumentoCobrado", T::Money,
        u"Informe o valor do emolumento cobrado"),
      F(A::af_serieInicial, "serieInicial", "serieInicial", T::Text, u"Informe o selo inicial", u"Selo inicial inválido"),
      F(A::af_serieFinal, "serieFinal", "serieFinal", T::Text, u"Informe o selo final", u"Selo final inválido"),
      F(A::af_distribuicaoEletronica, "distribuicaoEletronica", "distribuicaoEletronica", T::Boolean,
        u"Informe se o ato é de distruibuição eletrônica"),
      F(A::af_tipoGeracao, "tipoGeracao", "tipoGeracao", T::TipoGeracao, u"Informe o tipo de geração"),
      F(A::af_tipoCobranca, "tipoCobranca", "tipoCobranca", T::TipoCobranca, u"Informe o tipo de cobrança"),
      F(A::af_tipoMovimentacao, "tipoMovimentacao", "tipoMovimentacao", T::TipoMovimentacao,
        u"Informe o tipo de movimentação"),
      F(A::af_valor_emolumento, "valor_emolumento", "valor/emolumento", T::Money, u"Informe o valor do emolumento"),
      F(A::af_valor_ferc, "valor_ferc", "valor/ferc", T::Money, u"Informe o valor do selo"),
      F(A::af_valor_fermoju, "valor_fermoju", "valor/fermoju", T::Money, u"Informe o valor do fermoju"),
      F(A::af_seloPendente, "seloPendente", "seloPendente", T::Boolean, u"Informe se o selo está pendente"),
      F(A::af_cpfCnpj, "cpfCnpj", "cpfCnpj", T::Text, u"Informe o CPF/CNPJ"),
      F(A::af_nrLivro, "nrLivro", "nrLivro", T::Text, u"Informe o número do livro"),
      F(A::af_nrFolhaInicial, "nrFolhaInicial", "nrFolhaInicial", T::Integer, u"Informe a folha inicial", nullptr, true),
      F(A::af_nrFolhaFinal, "nrFolhaFinal", "nrFolhaFinal", T::Integer, u"Informe a folha final", nullptr, true),
      F(A::af_nrCartaoAutografo, "nrCartaoAutografo", "nrCartaoAutografo", T::Text,
        u"Informe o número da ficha de autografo"),
      F(A::af_nrOutorgantes, "nrOutorgantes", "nrOutorgantes", T::Integer, u"Informe a quantidade de outorgantes",
        nullptr, true),
      F(A::af_nrRegistroOrdemAverbPren, "nrRegistroOrdemAverbPren", "nrRegistroOrdemAverbPren", T::Text,
        u"Informe o numero de ordem do registro/averbação"),
      F(A::af_nrOrdemRegistroPrenotacao, "nrOrdemRegistroPrenotacao", "nrOrdemRegistroPrenotacao", T::Text,
        u"Informe o número do protocolo"),
      F(A::af_nrMatriculaInscricao, "nrMatriculaInscricao", "nrMatriculaInscricao", T::Text,
        u"Informe o número da matrícula/inscrição"),
      F(A::af_nrOrdemDistribuicaoTitulo, "nrOrdemDistribuicaoTitulo", "nrOrdemDistribuicaoTitulo", T::Text,
        u"Informe o número de ordem da distribuição"),
      F(A::af_nrOrdemLivroDistribuicao, "nrOrdemLivroDistribuicao", "nrOrdemLivroDistribuicao", T::Text,
        u"Informe o número de ordem do livro de distribuição"),
      F(A::af_nrOrdemLivroApontamento, "nrOrdemLivroApontamento", "nrOrdemLivroApontamento", T::Text,
        u"Informe o número de ordem do livro de apontamento"),
      F(A::af_intimacaoEdital, "intimacaoEdital", "intimacaoEdital", T::Boolean,
        u"Informe se o ato foi notificado por edital"),
      F(A::af_nrOrdemRegistroProtesto, "nrOrdemRegistroProtesto", "nrOrdemRegistroProtesto", T::Text,
        u"Informe o número de ordem do protesto"),
      F(A::af_justificativa, "justificativa", "justificativa", T::Text, u"Informe a justificativa da dedução"),
      F(A::af_qtdBensEnvolvidosNegocio, "qtdBensEnvolvidosNegocio", "qtdBensEnvolvidosNegocio", T::Integer,
        u"Informe a quantidade de bens envilvidos no negorcio", nullptr, true),
      F(A::af_qtdNegociosInstrumento, "qtdNegociosInstrumento", "qtdNegociosInstrumento", T::Integer,
        u"Informe a quantidade de negórcios constantes no ato", nullptr, true),
      F(A::af_ataNotarial, "ataNotarial", "ataNotarial", T::Boolean, u"Informe se o ato é ata notarial"),
      F(A::af_microfilmagemOuCopiaRefProtestoDeTitulo, "microfilmagemOuCopiaRefProtestoDeTitulo",
        "microfilmagemOuCopiaRefProtestoDeTitulo", T::Boolean,
        u"Informe se o ato corresponde a microfilmagem/digitalização do protesto"),
      F(A::af_diligenciaEmIntimacaoProtestoDeTitulo, "diligenciaEmIntimacaoProtestoDeTitulo",
        "diligenciaEmIntimacaoProtestoDeTitulo", T::Boolean, u"Informe se o ato corresponde a diligência de protesto"),
      F(A::af_dutEletronico, "dutEletronico", "dutEletronico", T::Boolean,
        u"Informe se o ato corresponde a registro de DUT eletrônico"),
      F(A::af_apostilamento, "apostilamento", "apostilamento", T::Boolean, u"Informe se o ato é apostilamento"),
      F(A::af_registroAtoSemValorEconomico, "registroAtoSemValorEconomico", "registroAtoSemValorEconomico",
        T::Boolean, u"Informe se o ato é sem valor declarado"),
      F(A::af_segundaViaRegistroCRC, "segundaViaRegistroCRC", "segundaViaRegistroCRC", T::Boolean,
        u"Informe se o ato é 2a via de registro do CRC"),
      F(A::af_custasPostergadasQuitacaoPeloDevedor, "custasPostergadasQuitacaoPeloDevedor",
        "custasPostergadasQuitacaoPeloDevedor", T::Boolean, u"Informe se as custas foram quitadas pelo devedor"),
      F(A::af_certidaoNegativa, "certidaoNegativa", "certidaoNegativa", T::Boolean,
        u"Informe se o ato corresponde a certidão negativa"),
      F(A::af_custasPostergadasEntradaTitulo, "custasPostergadasEntradaTitulo", "custasPostergadasEntradaTitulo",
        T::Boolean, u"Informe se as custas foram postergadas na entrada do título"),
      F(A::af_divorcio, "divorcio", "divorcio", T::Boolean, u"Informe se o ato corresponde a escritura de divórcio"),
      F(A::af_inventario, "inventario", "inventario", T::Boolean, u"Informe se o ato corresponde a inventário"),
      F(A::af_registroQuadraLoteamento, "registroQuadraLoteamento", "registroQuadraLoteamento", T::Boolean,
        u"Informe se o ato corresponde a registrode quadra de loteamento"),
      F(A::af_qtdQuadra, "qtdQuadra", "qtdQuadra", T::Integer, u"Informe a quantidade de quadras", nullptr, true),
      F(A::af_escrituraInventarioComConteudoFinanceiro, "escrituraInventarioComConteudoFinanceiro",
        "escrituraInventarioComConteudoFinanceiro", T::Boolean, u"Informe se o inventário é com conteúdo financeiro"),
      F(A::af_escrituraDivorcioComConteudoFinanceiro, "escrituraDivorcioComConteudoFinanceiro",
        "escrituraDivorcioComConteudoFinanceiro", T::Boolean, u"Informe se o divórcio é com conteúdo financeiro"),
      F(A::af_averbacaoSemValorEconomico, "averbacaoSemValorEconomico", "averbacaoSemValorEconomico", T::Boolean,
        u"Informne se a averbação é sem valor financeiro"),
      F(A::af_tipoIndicador, "tipoIndicador", "tipoIndicador", T::TipoIndicador, u"Informe o tipo de indicador"),
      F(A::af_reconhecimentoFirmaPorAutenticidade, "reconhecimentoFirmaPorAutenticidade",
        "reconhecimentoFirmaPorAutenticidade", T::Boolean, u"Informe se o reconhecimento é por autenticidade"),
  };
}

// In these lists the index is the enum value: SetEnum writes the word at that index and GetEnum
// turns the word back into it. Reordering a list would change the meaning of stored numbers and
// words alike.
const QStringList kGeracao = {QStringLiteral("NORMAL"), QStringLiteral("COMPLEMENTAR")};
const QStringList kCobranca = {QStringLiteral("NORMAL"), QStringLiteral("LIVRE"), QStringLiteral("DEDUCAO"),
                               QStringLiteral("GRATUITO"), QStringLiteral("GRATUITO_POR_DETERMINACAO_JUDICIAL")};
// Parallel to kCobranca: both lists need the same length and order, since makeString reads them
// with one index. Value 2 gives "DEDUCAO" for the XML and "DEDUÇÃO" for display.
const QStringList kCobrancaDisplay = {QStringLiteral("NORMAL"), QStringLiteral("LIVRE"), QStringLiteral("DEDUÇÃO"),
                                      QStringLiteral("GRATUITO"),
                                      QStringLiteral("GRATUITO POR DETERMINACAO JUDICIAL")};
const QStringList kMovimentacao = {QStringLiteral("DEDUCAO"), QStringLiteral("DETALHADA"), QStringLiteral("GRATUITA"),
                                   QStringLiteral("RESUMIDA"), QStringLiteral("REGISTRO_IMOVEIS")};
const QStringList kMovimentacaoDisplay = {QStringLiteral("DEDUÇÃO"), QStringLiteral("DETALHADA"),
                                          QStringLiteral("GRATUITA"), QStringLiteral("RESUMIDA"),
                                          QStringLiteral("REGISTRO IMÓVEIS")};
const QStringList kIndicador = {QStringLiteral("PESSOAL"), QStringLiteral("REAL")};

// Shared by the four Create functions. A v outside the list leaves Value and Display empty instead
// of failing; the bound is checked on values alone, so displays must be at least as long.
template <class R>
R makeString(const QStringList& values, const QStringList& displays, int v) {
  R r;
  if (v >= 0 && v < values.size()) {
    r.Value = values[v];
    r.Display = displays[v];
  }
  return r;
}

// The seal pattern, compiled once: two capitals and six digits anywhere.
struct SeloPattern {
  pcre2_code* code = nullptr;
  SeloPattern() {
    int err = 0;
    PCRE2_SIZE off = 0;
    static const char pattern[] = "[A-Z]{2}[0-9]{6}";
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err, &off, nullptr);
  }
  ~SeloPattern() { pcre2_code_free(code); }
};
}  // namespace

TtipoGeracaoString TtipoGeracaoString::Create(int v) { return makeString<TtipoGeracaoString>(kGeracao, kGeracao, v); }
TtipoCobrancaString TtipoCobrancaString::Create(int v) {
  return makeString<TtipoCobrancaString>(kCobranca, kCobrancaDisplay, v);
}
TtipoMovimentacaoString TtipoMovimentacaoString::Create(int v) {
  return makeString<TtipoMovimentacaoString>(kMovimentacao, kMovimentacaoDisplay, v);
}
TTipoIndicadorString TTipoIndicadorString::Create(int v) {
  return makeString<TTipoIndicadorString>(kIndicador, kIndicador, v);
}

// Built on the first call and kept for the life of the program, so references to its rows, as
// returned by AtoFieldInfo, stay valid.
const QList<TAtoFieldInfo>& AtoFields() {
  static const QList<TAtoFieldInfo> fields = buildFields();
  return fields;
}

const TAtoFieldInfo& AtoFieldInfo(TAtoField f) { return AtoFields().at(int(f)); }

// Writes the shortest decimal text with a point and at most four decimals: 12.5000 becomes "12.5".
QString SaseMoneyText(Money m) {
  QString s = m.toDecimalText(4);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  // The point stops the loop above from eating zeros of the whole part: 100.0000 shrinks to "100."
  // and here to "100".
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  // Trimming "-0.0000" would otherwise leave a signed zero in the XML.
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

// Accepts comma or point as the decimal mark, so "12,5" and "12.5" read alike. Blank text gives
// nullopt, which GetMoney turns into zero.
std::optional<Money> SaseReadMoney(const QString& text) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  // Thousands separators are not supported: "1.234,56" becomes "1.234.56" after the replacement
  // and is refused for its two points.
  if (t.isEmpty() || t.count(QLatin1Char('.')) > 1) return std::nullopt;
  return Money::parseDecimal(t);
}

// The pattern is not anchored, so "AB123456" passes and so does longer text containing it, while
// lowercase letters fail.
bool SaseHasSeloPattern(const QString& text) {
  static const SeloPattern re;
  // If the pattern did not compile, no text counts as a seal.
  if (!re.code) return false;
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re.code, nullptr);
  const QByteArray utf8 = text.toUtf8();
  const int rc = pcre2_match(re.code, reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()), 0, 0, md,
                             nullptr);
  pcre2_match_data_free(md);
  // Negative results cover both "no match" and matching errors, so either one means false.
  return rc >= 0;
}

// Builds the tree by hand from the stream reader, with current as the innermost open element.
// Elements, attributes, text, CDATA and comments inside the root are copied; other tokens, such as
// the XML declaration, are dropped. With keepBlankText false, whitespace-only text is left out as
// well.
QDomDocument SaseParseXml(const QString& xml, bool keepBlankText) {
  QDomDocument doc;
  QXmlStreamReader r(xml);
  QDomElement current;
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement: {
        // Elements take the local name, without a namespace prefix, while attributes below keep
        // their qualified name.
        QDomElement e = doc.createElement(r.name().toString());
        for (const QXmlStreamAttribute& a : r.attributes()) e.setAttribute(a.qualifiedName().toString(), a.value().toString());
        if (current.isNull())
          doc.appendChild(e);
        else
          current.appendChild(e);
        current = e;
        break;
      }
      case QXmlStreamReader::EndElement: {
        // Step back to the enclosing element. The root's parent is the document and not an
        // element, so current becomes null after the root closes, and later comments or blanks are
        // skipped.
        const QDomNode parent = current.parentNode();
        current = parent.isElement() ? parent.toElement() : QDomElement();
        break;
      }
      case QXmlStreamReader::Characters:
        if (!current.isNull() && (keepBlankText || !r.isWhitespace())) {
          if (r.isCDATA())
            current.appendChild(doc.createCDATASection(r.text().toString()));
          else
            current.appendChild(doc.createTextNode(r.text().toString()));
        }
        break;
      case QXmlStreamReader::Comment:
        if (!current.isNull()) current.appendChild(doc.createComment(r.text().toString()));
        break;
      default: break;
    }
  }
  // A syntax error also ends the loop, so it has to be checked here before the partly built tree
  // could be returned.
  if (r.hasError())
    throw Exception(QStringLiteral("XML inválido (linha %1, coluna %2): %3")
                        .arg(r.lineNumber())
                        .arg(r.columnNumber())
                        .arg(r.errorString()));
  if (doc.documentElement().isNull()) throw Exception(QStringLiteral("XML inválido: nenhum elemento."));
  return doc;
}

// Indent -1 makes Qt add no line breaks or spaces, so the text nodes come out as they were stored.
QString SaseElementText(const QDomElement& e) {
  QString out;
  QTextStream s(&out);
  e.save(s, -1);
  // The stream buffers its output; without the flush, out could be returned incomplete.
  s.flush();
  return out;
}

// ------------------------------------------------------------------ record

TModelSaseAto::TModelSaseAto() {
  // The root must exist before the first AddProperty, because element() hangs new children below
  // documentElement().
  FXMLDoc.appendChild(FXMLDoc.createElement(QStringLiteral("item")));
  // Registration comes before the defaults, as writeText ignores fields that are not registered.
  // It also creates the elements in enum order, which fixes their order in the XML.
  for (int i = 0; i < kAtoBaseFieldCount; ++i) AddProperty(TAtoField(i));
  using A = TAtoField;
  SetInteger(A::af_chaveZadodovu, 0);
  // A new act is dated today; GetDate falls back to the same day when the stored text is no valid
  // date.
  SetDate(A::af_data, QDate::currentDate());
  SetText(A::af_ato_codigo, QString());
  SetInteger(A::af_ato_selo_codigo, 99);
  SetText(A::af_talao, QString());
  SetInteger(A::af_quantidadeAtos, 1);
  SetInteger(A::af_quantidadeSelos, 0);
  SetInteger(A::af_quantidadeExtra, 0);
  SetMoney(A::af_valorDocumento, Money());
  SetMoney(A::af_emolumentoCobrado, Money());
  SetText(A::af_serieInicial, QString());
  SetText(A::af_serieFinal, QString());
  SetEnum(A::af_tipoGeracao, tgNORMAL);
  SetEnum(A::af_tipoCobranca, tcNORMAL);
  SetEnum(A::af_tipoMovimentacao, tmRESUMIDA);
  SetMoney(A::af_valor_emolumento, Money());
  SetMoney(A::af_valor_ferc, Money());
  SetMoney(A::af_valor_fermoju, Money());
  SetBoolean(A::af_seloPendente, false);
}

// Registers a field for this record. Repeating a field is harmless, so derived constructors may
// add one that the base already holds.
void TModelSaseAto::AddProperty(TAtoField f) {
  if (FProperties.contains(f)) return;
  FProperties.append(f);
  // Base fields get their element at once and so appear in GetXML even when empty. Other fields
  // get theirs on first access through element().
  if (int(f) < kAtoBaseFieldCount) element(f);
}

// Walks the field's path from the root and creates whatever is missing, so even a read can add
// empty elements to the document. Shared parents are reused: "ato/codigo" and "ato/selo/codigo"
// end up under one "ato". The result is a handle to the live node, so changes made through it
// change the document.
QDomElement TModelSaseAto::element(TAtoField f) {
  QDomElement at = FXMLDoc.documentElement();
  for (const QString& name : AtoFieldInfo(f).path) {
    QDomElement child = at.firstChildElement(name);
    if (child.isNull()) {
      child = FXMLDoc.createElement(name);
      at.appendChild(child);
    }
    at = child;
  }
  return at;
}

// An element that was missing is created here and reads as empty text, which each getter then maps
// to its own fallback.
QString TModelSaseAto::rawText(TAtoField f) { return element(f).text(); }

// All setters end here. The element's old content is removed entirely, child nodes included,
// before the new text goes in; empty text leaves an empty element rather than removing it.
void TModelSaseAto::writeText(TAtoField f, const QString& text) {
  if (!hasProperty(f)) return;
  QDomElement e = element(f);
  while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
  if (!text.isEmpty()) e.appendChild(FXMLDoc.createTextNode(text));
}

// An unregistered field reads 0 and leaves the document untouched, even where absentIsOne is set.
int TModelSaseAto::GetInteger(TAtoField f) {
  if (!hasProperty(f)) return 0;
  bool ok = false;
  const int v = rawText(f).toInt(&ok);
  if (ok) return v;
  // Registered but empty or not a number: nrFolhaInicial reads 1 because its row sets the flag,
  // quantidadeSelos reads 0.
  return AtoFieldInfo(f).absentIsOne ? 1 : 0;
}

// Reads by position from year-first text: in "2024-03-05" the year starts at 0, the month at 5 and
// the day at 8. Anything after the tenth character, such as a time, is ignored.
QDate TModelSaseAto::GetDate(TAtoField f) {
  const QString t = rawText(f);
  bool okD = false, okM = false, okY = false;
  const int d = t.mid(8, 2).toInt(&okD), m = t.mid(5, 2).toInt(&okM), y = t.mid(0, 4).toInt(&okY);
  const QDate date(y, m, d);
  // The caller cannot tell a missing or impossible date from today's; "2024-02-30" also gives the
  // current date.
  return okD && okM && okY && date.isValid() ? date : QDate::currentDate();
}

QString TModelSaseAto::GetText(TAtoField f) { return hasProperty(f) ? rawText(f) : QString(); }

// Text that SaseReadMoney refuses reads as zero, so an unreadable amount looks the same as a true
// zero.
Money TModelSaseAto::GetMoney(TAtoField f) {
  if (!hasProperty(f)) return Money();
  return SaseReadMoney(rawText(f)).value_or(Money());
}

// Understands "true" and "SIM", "false" and "NÃO" in any letter case, and then numbers.
bool TModelSaseAto::GetBoolean(TAtoField f) {
  if (!hasProperty(f)) return false;
  const QString t = rawText(f).trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(u"SIM", Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(u"NÃO", Qt::CaseInsensitive) == 0)
    return false;
  bool ok = false;
  const double n = t.toDouble(&ok);
  // "1" is true and "0" is false; empty or unknown text fails the conversion and is false as well.
  return ok && n != 0;
}

// Turns the stored word into its enum value. The comparison is exact, with no trimming or case
// folding, so a differently written word takes the fallback of its type.
int TModelSaseAto::GetEnum(TAtoField f) {
  const TAtoType type = AtoFieldInfo(f).type;
  if (!hasProperty(f)) {
    // Fallbacks for a field the record does not hold. For TipoMovimentacao this is tmDEDUCAO,
    // while a registered field with unknown text gives tmRESUMIDA below.
    switch (type) {
      case T::TipoGeracao: return tgNORMAL;
      case T::TipoCobranca: return tcNORMAL;
      case T::TipoMovimentacao: return tmDEDUCAO;
      default: return PESSOAL;
    }
  }
  const QString t = rawText(f);
  switch (type) {
    case T::TipoGeracao: return t == kGeracao[tgCOMPLEMENTAR] ? tgCOMPLEMENTAR : tgNORMAL;
    case T::TipoCobranca: {
      // The list index is the result: "LIVRE" is at 1, and a word not in the list gives -1 and so
      // tcNORMAL.
      const int i = kCobranca.indexOf(t);
      return i < 0 ? tcNORMAL : i;
    }
    case T::TipoMovimentacao: {
      const int i = kMovimentacao.indexOf(t);
      return i < 0 ? tmRESUMIDA : i;
    }
    default: return t == kIndicador[REAL] ? REAL : PESSOAL;
  }
}

void TModelSaseAto::SetInteger(TAtoField f, int v) { writeText(f, QString::number(v)); }
// Writes the year-first form that GetDate cuts apart. An invalid date formats to empty text, which
// GetDate later reads as today.
void TModelSaseAto::SetDate(TAtoField f, const QDate& v) { writeText(f, v.toString(QStringLiteral("yyyy-MM-dd"))); }
void TModelSaseAto::SetText(TAtoField f, const QString& v) { writeText(f, v); }
void TModelSaseAto::SetMoney(TAtoField f, Money v) { writeText(f, SaseMoneyText(v)); }
void TModelSaseAto::SetBoolean(TAtoField f, bool v) {
  writeText(f, v ? QStringLiteral("true") : QStringLiteral("false"));
}
// The field's type chooses the word list. A number outside that list writes empty text, so a later
// GetEnum returns the fallback: 9 in tipoCobranca comes back as tcNORMAL.
void TModelSaseAto::SetEnum(TAtoField f, int v) {
  switch (AtoFieldInfo(f).type) {
    case T::TipoGeracao: writeText(f, TtipoGeracaoString::Create(v).Value); break;
    case T::TipoCobranca: writeText(f, TtipoCobrancaString::Create(v).Value); break;
    case T::TipoMovimentacao: writeText(f, TtipoMovimentacaoString::Create(v).Value); break;
    default: writeText(f, TTipoIndicadorString::Create(v).Value); break;
  }
}

QString TModelSaseAto::GetXML() const { return SaseElementText(FXMLDoc.documentElement()); }

// Replaces the whole document and does not merge with it. Defaults from the constructor are lost
// for elements the new XML lacks: without quantidadeAtos, that field reads 0 and no longer 1. The
// registered fields stay as they were.
IModelSaseAto& TModelSaseAto::LoadXML(const QString& AXML) {
  // Empty text is no error here; the record keeps its present values.
  if (AXML.isEmpty()) return *this;
  // Parsed into a local document first, so bad XML or a wrong root throws while FXMLDoc still
  // holds the old act.
  QDomDocument doc = SaseParseXml(AXML, true);
  if (doc.documentElement().tagName() != QLatin1String("item"))
    throw Exception(QStringLiteral("XML inválido: o elemento principal deve ser item."));
  FXMLDoc = doc;
  return *this;
}

// Copies the code and four amounts from the register's act, with its SELO amount going to
// valor/ferc. The remaining fields, such as seals and quantities, keep their values.
IModelSaseAto& TModelSaseAto::LoadAto(const ICaixaAto& AAto) {
  using A = TAtoField;
  SetText(A::af_ato_codigo, QString::number(AAto.GetCodigo()));
  SetMoney(A::af_valorDocumento, AAto.GetDOCUMENTO());
  SetMoney(A::af_valor_emolumento, AAto.GetEMOLUMENTO());
  SetMoney(A::af_valor_ferc, AAto.GetSELO());
  SetMoney(A::af_valor_fermoju, AAto.GetFERMOJU());
  return *this;
}

// Checks the registered fields in table order and collects every message instead of stopping at
// the first. With Silence false a failure is shown to the user and the messages stay in lines_;
// with Silence true only the result remains.
bool TModelSaseAto::Validate(bool Silence) {
  bool valid = true;
  lines_.clear();
  for (const TAtoFieldInfo& info : AtoFields()) {
    if (!hasProperty(info.field)) continue;
    // Only text can be blank; every other kind always has a value.
    const bool isText = info.type == T::Text;
    // Reading through GetText also creates the element if a loaded document lacked it, so
    // validating can add empty elements to the XML.
    const QString value = isText ? GetText(info.field) : QString();
    if (isText && value.trimmed().isEmpty()) {
      valid = false;
      lines_ << QStringLiteral("    ") + info.message;
    }
    // Runs for blank text too, so an empty serieInicial adds two lines: the request for the seal
    // and the invalid seal message.
    if (!info.seloMessage.isEmpty() && !SaseHasSeloPattern(value)) {
      valid = false;
      lines_ << QStringLiteral("    ") + info.seloMessage;
    }
  }
  if (!valid && !Silence) {
    QString text = QStringLiteral("Encontrado os seguintes erros: \r\r");
    for (const QString& l : lines_) text += l + QStringLiteral("\r\n");
    UiHooks::showMessage(text);
  }
  // After a silent run lines_ is empty even when the result is false.
  if (Silence) lines_.clear();
  return valid;
}

// The base constructor has already set up the common fields and defaults. As the added field is
// text, Validate now requires it to be filled.
TControllerSaseAto7019::TControllerSaseAto7019() { AddProperty(TAtoField::af_nrOrdemRegistroPrenotacao); }

bool TControllerSaseAto7019::Validate(bool Silence) { return TModelSaseAto::Validate(Silence); }

// Of the added fields, book, protocol and registration number are text and must not be blank. The
// sheet numbers read 1 while empty and certidaoNegativa reads false, so these never block
// validation.
TControllerSaseAto7020::TControllerSaseAto7020() {
  using A = TAtoField;
  for (A f : {A::af_nrLivro, A::af_nrFolhaInicial, A::af_nrFolhaFinal, A::af_nrOrdemRegistroPrenotacao,
              A::af_nrMatriculaInscricao, A::af_certidaoNegativa})
    AddProperty(f);
}

// Maps an act code to the record class holding its extra fields. A new class needs its case here
// to be used when an attendance is loaded.
IModelSaseAtoPtr TModelFinanceiroSaseAtoFactory::New(int ACodigo) {
  switch (ACodigo) {
    case 7019: return std::make_shared<TControllerSaseAto7019>();
    case 7020: return std::make_shared<TControllerSaseAto7020>();
    case 7021: return std::make_shared<TControllerSaseAto7021>();
    // Null means that the code has no class of its own; the caller must test for it, as
    // TModelSaseAtendimento::Load does before using the general record.
    default: return nullptr;
  }
}
