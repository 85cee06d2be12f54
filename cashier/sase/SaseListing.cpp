/*
 * Lists the acts of a sector as rows for the SASE remittance, each with its XML element and a
 * status. A sector name yields a range of families, and a family pairs an SQL resource with a
 * template from a fixed table. Result columns are matched to template elements by path name, so no
 * separate mapping exists. The filled element is then trimmed by rules that read its new values,
 * and the element kept for the row is checked for gaps, which decides the status. Results are
 * appended to the caller's list; only constant tables persist between calls.
 */
#include "cashier/sase/SaseListing.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

#include "cashier/sase/Model_Caixa_Sase_Ato.h"
#include "core/db/DbConnection.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/Exceptions.h"

namespace {
// Holds what varies between the templates; buildTemplate supplies the rest. The single valor text
// fills emolumento, ferc and fermoju alike, and extras follow the common elements in the order
// given here.
struct TemplateDef {
  const char* ato;
  const char* selo;
  const char* talao;
  const char* quantidadeSelos;
  const char* valorDocumento;
  // True adds serieInicial and serieFinal. MontarItemSase can still remove them once the values of
  // the act are known.
  bool series;
  const char* distribuicaoEletronica;
  const char* tipoMovimentacao;
  bool tipoDeducao;
  const char* valor;
  QList<QPair<const char*, const char*>> extras;
};

// Marks a value that the query is expected to deliver. Where it stays in a plain text element,
// VerificarPendencias reports that element as not informed.
const char* H = "#";
const char* F = "false";
const char* T = "true";
const char* R = "RESUMIDA";
const char* RI = "REGISTRO_IMOVEIS";

// A template's number is its position in this list counted from 1, and the table in Families
// refers to these numbers. Inserting or reordering entries would give other families the wrong
// template, so a new entry belongs at the end.
const QList<TemplateDef>& templates() {
  static const QList<TemplateDef> t = {
      {"001006", "99", H, "0", "0.00", false, F, R, false, H, {{"nrCartaoAutografo", "1234"}}},
      {"005023", H, H, "1", "0.00", true, F, R, false, H,
       {{"nrRegistroOrdemAverbPren", H}, {"microfilmagemOuCopiaRefProtestoDeTitulo", F},
        {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {"002001", "2", H, "1", "0.00", true, F, R, false, H,
       {{"nrLivro", H}, {"nrFolhaInicial", H}, {"nrFolhaFinal", H}, {"nrCartaoAutografo", H}, {"apostilamento", F},
        {"reconhecimentoFirmaPorAutenticidade", H}}},
      {"001006", "14", H, "1", "0.00", true, F, R, false, H,
       {{"nrLivro", H}, {"nrFolhaInicial", H}, {"nrFolhaFinal", H}, {"nrCartaoAutografo", H}}},
      {"001001", "1", H, "1", H, true, F, R, false, H,
       {{"nrOrdemDistribuicaoTitulo", H}, {"custasPostergadasQuitacaoPeloDevedor", F},
        {"custasPostergadasEntradaTitulo", F}}},
      {"005023", "99", "1", "1", "0", true, F, R, false, "0",
       {{"nrRegistroOrdemAverbPren", H}, {"microfilmagemOuCopiaRefProtestoDeTitulo", T},
        {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {"001006", "99", H, "0", H, false, T, R, false, H,
       {{"custasPostergadasQuitacaoPeloDevedor", F}, {"custasPostergadasEntradaTitulo", F}}},
      {H, "5", H, "1", H, true, F, R, false, H,
       {{"nrOrdemLivroDistribuicao", H}, {"nrOrdemLivroApontamento", H}, {"justificativa", H},
        {"custasPostergadasQuitacaoPeloDevedor", F}, {"custasPostergadasEntradaTitulo", F}}},
      {"003007", "4", H, "1", H, true, F, R, false, H,
       {{"nrOrdemLivroDistribuicao", H}, {"nrOrdemLivroApontamento", H}, {"intimacaoEdital", F},
        {"nrOrdemRegistroProtesto", H}, {"justificativa", H}, {"custasPostergadasQuitacaoPeloDevedor", F},
        {"custasPostergadasEntradaTitulo", F}}},
      {H, "5", H, "1", H, true, F, R, false, H,
       {{"nrOrdemLivroDistribuicao", H}, {"nrOrdemLivroApontamento", H}, {"intimacaoEdital", F},
        {"justificativa", H}, {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {"005023", "1", "1", "1", "0", true, F, H, false, "0",
       {{"nrRegistroOrdemAverbPren", H}, {"justificativa", H}, {"microfilmagemOuCopiaRefProtestoDeTitulo", T},
        {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {H, "99", H, "0", "0.00", true, F, R, false, "0.00",
       {{"nrRegistroOrdemAverbPren", H}, {"justificativa", H}, {"diligenciaEmIntimacaoProtestoDeTitulo", T},
        {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {"003008", "4", "1", "1", "0", true, F, R, false, "0", {}},
      {"003009", "4", "1", "1", "0", true, F, R, false, "0",
       {{"intimacaoEdital", F}, {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {"003020", "4", "1", "1", "0", true, F, R, false, "0",
       {{"nrOrdemLivroDistribuicao", H}, {"intimacaoEdital", H}, {"nrOrdemRegistroProtesto", H}}},
      {H, "11", H, "1", "0.00", true, F, R, false, "0.00",
       {{"nrRegistroOrdemAverbPren", H}, {"dutEletronico", T}, {"registroAtoSemValorEconomico", T}}},
      {H, "11", H, "1", "0.00", true, F, R, false, "0.00", {{"nrRegistroOrdemAverbPren", H}, {"dutEletronico", F}}},
      {H, "99", H, "0", "0.00", true, F, R, false, "0.00",
       {{"nrRegistroOrdemAverbPren", H}, {"diligenciaEmIntimacaoProtestoDeTitulo", F},
        {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {H, "99", H, "0", "0.00", true, F, R, false, "0.00", {{"nrRegistroOrdemAverbPren", H}}},
      {H, "4", H, "1", "0.00", true, F, R, false, "0.00", {{"nrRegistroOrdemAverbPren", H}}},
      {"005023", "1", "1", "1", "0", true, F, R, false, "0",
       {{"nrRegistroOrdemAverbPren", H}, {"microfilmagemOuCopiaRefProtestoDeTitulo", F},
        {"custasPostergadasQuitacaoPeloDevedor", F}}},
      {H, "11", H, "1", "0.00", true, F, R, false, "0.00",
       {{"nrRegistroOrdemAverbPren", H}, {"registroAtoSemValorEconomico", T}}},
      {H, "11", H, "1", "0.00", true, F, R, false, "0.00", {{"nrRegistroOrdemAverbPren", H}}},
      {H, "99", H, "0", "0.00", false, F, R, false, "0.00", {{"nrRegistroOrdemAverbPren", H}}},
      {H, "13", H, "1", H, true, F, RI, true, H,
       {{"nrLivro", H}, {"nrOrdemRegistroPrenotacao", H}, {"nrMatriculaInscricao", H}, {"justificativa", H},
        {"registroQuadraLoteamento", F}}},
      {H, "13", H, "1", H, true, F, RI, true, H,
       {{"nrLivro", H}, {"nrOrdemRegistroPrenotacao", H}, {"nrMatriculaInscricao", H}, {"justificativa", H}}},
      {H, "99", H, "0", H, false, F, RI, true, H,
       {{"nrLivro", H}, {"nrOrdemRegistroPrenotacao", H}, {"nrMatriculaInscricao", H}, {"justificativa", H}}},
      {H, "13", H, "1", H, true, F, RI, true, H,
       {{"nrLivro", "3"}, {"nrOrdemRegistroPrenotacao", H}, {"nrMatriculaInscricao", H}, {"justificativa", H}}},
      {H, "12", H, "1", H, true, F, RI, true, H,
       {{"nrLivro", H}, {"nrOrdemRegistroPrenotacao", "3"}, {"nrMatriculaInscricao", "3"}, {"justificativa", H}}},
      {"7025", "99", H, "0", H, false, F, RI, true, H,
       {{"nrLivro", "1"}, {"nrOrdemRegistroPrenotacao", H}, {"nrMatriculaInscricao", H}, {"justificativa", H}}},
      // A certificate of the registry and the search that goes with it.
      {H, H, H, H, H, true, F, RI, true, H,
       {{"nrLivro", H}, {"nrFolhaInicial", H}, {"nrFolhaFinal", H}, {"nrOrdemRegistroPrenotacao", H},
        {"nrMatriculaInscricao", H}, {"certidaoNegativa", F}, {"justificativa", H}}},
      {H, H, H, H, H, true, F, RI, true, H, {{"nrOrdemRegistroPrenotacao", H}, {"justificativa", H}}},
  };
  return t;
}

// The text goes in without XML escaping, which holds only because the callers pass constants free
// of markup characters. Both values are given to one arg call, so a percent sign in the text would
// not be taken for a placeholder.
QString el(const char* name, const QString& text) {
  const QString n = QString::fromLatin1(name);
  return QStringLiteral("<%1>%2</%1>").arg(n, text);
}
QString el(const char* name, const char* text) { return el(name, QString::fromLatin1(text)); }

// Writes the elements in one fixed order, with the optional ones at their own places in it. Later
// steps replace texts or remove elements but do not reorder them, so this order is also that of
// the finished element.
QString buildTemplate(const TemplateDef& d) {
  QString x = QStringLiteral("<item>");
  x += el("chaveZadodovu", H) + el("data", H);
  x += QStringLiteral("<ato>") + el("codigo", d.ato) + QStringLiteral("<selo>") + el("codigo", d.selo) +
       QStringLiteral("</selo></ato>");
  x += el("talao", d.talao) + el("quantidadeAtos", "1") + el("quantidadeSelos", d.quantidadeSelos) +
       el("quantidadeExtra", "0") + el("valorDocumento", d.valorDocumento) + el("emolumentoCobrado", "0.00");
  if (d.series) x += el("serieInicial", H) + el("serieFinal", H);
  x += el("distribuicaoEletronica", d.distribuicaoEletronica) + el("tipoGeracao", "NORMAL") +
       el("tipoCobranca", "NORMAL") + el("tipoMovimentacao", d.tipoMovimentacao);
  if (d.tipoDeducao) x += el("tipoDeducao", H);
  x += QStringLiteral("<valor>") + el("emolumento", d.valor) + el("ferc", d.valor) + el("fermoju", d.valor) +
       QStringLiteral("</valor>");
  x += el("seloPendente", "false") + el("cpfCnpj", H);
  for (const auto& e : d.extras) x += el(e.first, e.second);
  return x + QStringLiteral("</item>");
}

bool holdsOnlyText(const QDomElement& e) { return e.firstChildElement().isNull(); }

// Gives the name under which a query column must appear to fill this element, such as "valor_ferc"
// for ferc inside valor.
QString pathName(const QDomElement& e) {
  QStringList parts;
  // Climbs towards the root and stops there: the parent of the root is the document, which has no
  // parent itself. That keeps "item" out of the name.
  for (QDomElement at = e; !at.isNull() && !at.parentNode().parentNode().isNull() && at.parentNode().isElement();
       at = at.parentNode().toElement())
    parts.prepend(at.tagName());
  return parts.join(QLatin1Char('_'));
}

// Every element that holds only text, depth first in document order.
void leaves(const QDomElement& e, QList<QDomElement>& out) {
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
    if (holdsOnlyText(c))
      out << c;
    else
      leaves(c, out);
  }
}

// Existing children go first, since appending alone would leave the template's text in front of
// the new one.
void setText(QDomElement e, const QString& text) {
  while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
  if (!text.isEmpty()) e.appendChild(e.ownerDocument().createTextNode(text));
}

// Reads the year, month and day by position, so a time after the date is ignored: "2024-03-05
// 10:20:00" gives 5 March 2024. Text such as "#", or an impossible day such as 2024-02-30, gives
// an invalid date.
QDate readIsoDate(const QString& t) {
  bool a = false, b = false, c = false;
  const QDate d(t.mid(0, 4).toInt(&a), t.mid(5, 2).toInt(&b), t.mid(8, 2).toInt(&c));
  return a && b && c ? d : QDate();
}

// Looks only at direct children and removes the first match; a name that is not there changes
// nothing.
void removeChild(QDomElement item, const QString& name) {
  const QDomElement e = item.firstChildElement(name);
  if (!e.isNull()) item.removeChild(e);
}

// A missing or null column and an unreadable amount all give the default Money, so the list
// columns cannot tell them apart.
Money moneyOf(const std::optional<QString>& v) {
  if (!v) return Money();
  return SaseReadMoney(*v).value_or(Money());
}
}  // namespace

// The listing below assigns only 0 and 1. A number outside 0 to 3 gives an empty text.
QString SaseListRow::statusS() const {
  switch (statusI) {
    case 0: return QStringLiteral("OK");
    case 1: return QStringLiteral("PENDENTE");
    case 2: return QStringLiteral("INCOMPLETO");
    case 3: return QStringLiteral("RETIFICADO");
    default: return QString();
  }
}

namespace SaseListing {

// The position of a name selects its range of families in Families, so the order here and the
// bounds there must change together.
const QStringList& Setores() {
  static const QStringList s = {QStringLiteral("NOTAS"), QStringLiteral("DISTRIBUIÇÃO"), QStringLiteral("PROTESTO"),
                                QStringLiteral("RTD"),   QStringLiteral("RPJ"),          QStringLiteral("REG. IMÓVEIS")};
  return s;
}

// The name must equal an entry of Setores exactly, accents included; otherwise the list is empty
// and ListarSetor runs no query. Families count from 1, so the first entry of the template table
// is a filler.
QList<SaseFamily> Families(const QString& setor) {
  // Family number → template number, grouped by sector in running order.
  static const int tpl[54] = {0,  1,  2,  3,  4,  1,  5,  6,  7,  7,  8,  8,  9,  9,  8,  8,  9,  9,
                              10, 10, 8,  8,  11, 11, 11, 11, 11, 11, 11, 11, 12, 12, 7,  13, 14, 15,
                              16, 17, 18, 19, 20, 21, 22, 23, 24, 21, 25, 26, 27, 28, 29, 30, 31, 32};
  // Holds the first family of each sector, with 54 closing the last range. "RPJ" has index 4, so
  // it gets families 42 to 45, which use templates 22, 23, 24 and 21.
  static const int first[] = {1, 6, 8, 36, 42, 46, 54};
  const int s = Setores().indexOf(setor);
  QList<SaseFamily> out;
  if (s < 0) return out;
  for (int n = first[s]; n < first[s + 1]; ++n) out.append({n, setor, tpl[n]});
  return out;
}

// The number is padded to two digits, so family 7 reads "07.sql" from the Qt resources. A missing
// resource throws, which keeps it from looking like a family without acts.
QString FamilySql(int numero) {
  QFile f(QStringLiteral(":/cashier/sase/families/%1.sql").arg(numero, 2, 10, QLatin1Char('0')));
  if (!f.open(QIODevice::ReadOnly)) throw Exception(QStringLiteral("Consulta SASE %1 ausente.").arg(numero));
  return QString::fromUtf8(f.readAll());
}

// A number outside the table gives an empty string.
QString Template(int numero) {
  if (numero < 1 || numero > templates().size()) return QString();
  return buildTemplate(templates().at(numero - 1));
}

// Walks back from Tuesday to Saturday until Monday: Wednesday 2024-03-06 gives 2024-03-04. A
// Monday or a Sunday is returned as it is, and so is an invalid date, whose day of week is 0.
QDate DateFloor(const QDate& LimitDate) {
  QDate d = LimitDate;
  while (d.dayOfWeek() >= Qt::Tuesday && d.dayOfWeek() <= Qt::Saturday) d = d.addDays(-1);
  return d;
}

// Fills the template first and only then moves the date and removes elements, because those rules
// read the values the row has just delivered. Run earlier, they would judge the template's
// defaults.
QString MontarItemSase(const QString& Template, const SaseQueryRow& Row, const QDate& LimitDate) {
  QDomDocument doc = SaseParseXml(Template, false);
  QDomElement item = doc.documentElement();
  QList<QDomElement> all;
  leaves(item, all);
  for (QDomElement& e : all) {
    const QString name = pathName(e);
    const auto it = Row.constFind(name);
    // A column that is absent or null leaves the template's value standing, be it a default or
    // "#".
    if (it == Row.constEnd() || !it.value()) continue;
    const QString v = *it.value();
    if (name == QLatin1String("data")) {
      const QDate d = readIsoDate(v);
      setText(e, d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v);
    } else if (name == QLatin1String("ato_codigo")) {
      // Pads the code to six digits: "7019" becomes "007019".
      setText(e, QStringLiteral("%1").arg(v.trimmed().toInt(), 6, 10, QLatin1Char('0')));
    } else if (name == QLatin1String("ato_selo_codigo")) {
      setText(e, v);
    } else if (name == QLatin1String("valorDocumento") || name == QLatin1String("emolumentoCobrado") ||
               name.startsWith(QLatin1String("valor_"))) {
      // Amounts in the element's own form, whatever scale the column has.
      const auto m = SaseReadMoney(v);
      // Text that cannot be read as an amount is kept, with commas turned into points, so that
      // VerificarPendencias can still report it.
      setText(e, m ? SaseMoneyText(*m) : QString(v).replace(QLatin1Char(','), QLatin1Char('.')));
    } else if (!v.trimmed().isEmpty()) {
      // A blank column does not reach this line, so the template's value survives. The seal code
      // above differs: it is written even when blank.
      setText(e, v);
    }
  }
  // Acts of an earlier week are reported on the Monday of the limit's week.
  const QDate floor = DateFloor(LimitDate);
  QDomElement data = item.firstChildElement(QStringLiteral("data"));
  const QDate actDate = readIsoDate(data.text());
  // With a floor of 2024-03-04, an act of 2024-02-28 is written as 2024-03-04, while one of
  // 2024-03-05 keeps its day. A date still at "#" is invalid and stays untouched.
  if (!data.isNull() && actDate.isValid() && actDate < floor) setText(data, floor.toString(QStringLiteral("yyyy-MM-dd")));

  const QString seloCodigo = item.firstChildElement(QStringLiteral("ato")).firstChildElement(QStringLiteral("selo"))
                                 .firstChildElement(QStringLiteral("codigo")).text().trimmed();
  if (item.firstChildElement(QStringLiteral("seloPendente")).text().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
      seloCodigo == QLatin1String("99") ||
      item.firstChildElement(QStringLiteral("distribuicaoEletronica")).text().trimmed() == QLatin1String("true")) {
    removeChild(item, QStringLiteral("serieInicial"));
    removeChild(item, QStringLiteral("serieFinal"));
  }
  // Still "#" means that the row brought no value; the element is then left out rather than sent
  // as a placeholder.
  if (item.firstChildElement(QStringLiteral("tipoDeducao")).text() == QLatin1String("#"))
    removeChild(item, QStringLiteral("tipoDeducao"));
  const QString cobranca = item.firstChildElement(QStringLiteral("tipoCobranca")).text().toUpper();
  // Only these three kinds of charge carry a justification. For the others the element goes, even
  // if the row filled it.
  if (cobranca != QLatin1String("GRATUITO_POR_DETERMINACAO_JUDICIAL") && cobranca != QLatin1String("DEDUCAO") &&
      cobranca != QLatin1String("LIVRE"))
    removeChild(item, QStringLiteral("justificativa"));
  // Each template contains this element, yet it is dropped from the result whatever the row held.
  removeChild(item, QStringLiteral("emolumentoCobrado"));
  return SaseElementText(item);
}

// Checks each text element by its tag and gathers the findings in Pendencias, each preceded by a
// carriage return. The previous content of Pendencias is discarded, and the result is true when
// there is at least one finding.
bool VerificarPendencias(const QString& Element, QString& Pendencias) {
  Pendencias.clear();
  QDomDocument doc = SaseParseXml(Element, true);
  QList<QDomElement> all;
  leaves(doc.documentElement(), all);
  // Expects a comma as the separator, because points are replaced before the match. "1234.56" is
  // tested as "1234,56" and passes; "1.234,56" becomes "1,234,56" and is reported for its two
  // separators.
  static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(,\\d*)?|,\\d+)\\s*$"));
  for (const QDomElement& e : all) {
    const QString t = e.text();
    // An empty element counts as no finding, whichever rule its tag would fall under.
    if (t.isEmpty()) continue;
    const QString name = e.tagName();
    // Both the act and the seal have a codigo element. The parent's tag tells them apart, so that
    // only the act's code must be a number.
    const QString parent = e.parentNode().toElement().tagName();
    QString finding;
    if (name == QLatin1String("data")) {
      if (!QDate::fromString(t, QStringLiteral("yyyy-MM-dd")).isValid()) finding = QStringLiteral("  DATA INVÁLIDA: ") + t;
    } else if (name == QLatin1String("codigo") && parent == QLatin1String("ato")) {
      bool ok = false;
      t.trimmed().toInt(&ok);
      if (!ok) finding = QStringLiteral("  CÓDIGO INVÁLIDO: ") + t;
    } else if (name == QLatin1String("valorDocumento") || name == QLatin1String("emolumentoCobrado") ||
               name == QLatin1String("emolumento") || name == QLatin1String("ferc") || name == QLatin1String("fermoju")) {
      const QString c = QString(t).replace(QLatin1Char('.'), QLatin1Char(','));
      if (!number.match(c).hasMatch()) finding = QStringLiteral("  VALOR INVÁLIDO: ") + c;
    } else if (name == QLatin1String("cpfCnpj")) {
      const QString f = FormatCpfCnpj(t);
      // These repeated-digit numbers are listed by hand, so they are reported even when formatting
      // them gives a text.
      if (f.isEmpty() || f == QLatin1String("111.111.111-11") || f == QLatin1String("000.000.000-00") ||
          f == QLatin1String("00.000.000/0000-00"))
        finding = QStringLiteral("  CPF/CNPJ INVÁLIDO: ") + t;
    } else {
      const QString tt = t.trimmed();
      if (tt == QLatin1String("?") || tt == QLatin1String("#"))
        finding = QStringLiteral("  ") + name.toUpper() + QStringLiteral("NÃO INFORMADO");
    }
    if (!finding.isEmpty()) Pendencias += QLatin1Char('\r') + finding;
  }
  return !Pendencias.isEmpty();
}

// Appends family by family in running order without clearing List, so a caller that wants a fresh
// listing must empty it first.
void ListarSetor(DbConnection& db, const QString& Setor, const QDate& LimitDate, bool Overwrite,
                 QList<SaseListRow>& List) {
  for (const SaseFamily& fam : Families(Setor)) ListarFamilia(db, fam, LimitDate, Overwrite, List);
}

void ListarFamilia(DbConnection& db, const SaseFamily& fam, const QDate& LimitDate, bool Overwrite,
                   QList<SaseListRow>& List) {
  {
    // The limit date is set as @data in the same call, ahead of the family's SQL, so that the
    // statements after it can use the variable.
    const QString sql = QStringLiteral("set @data = ") + db.quote(LimitDate.toString(QStringLiteral("yyyy-MM-dd"))) +
                        QStringLiteral(";\r") + FamilySql(fam.numero);
    const DbResult r = db.query(sql);
    const QString tpl = Template(fam.templateNumero);
    for (int i = 0; i < r.rowCount(); ++i) {
      SaseQueryRow row;
      // Null is kept apart from empty text because MontarItemSase treats them differently: for
      // data and ato_selo_codigo an empty text overwrites the template's value, while null keeps
      // it.
      for (int c = 0; c < r.columnCount(); ++c)
        row.insert(r.column(c).name, r.isNull(i, c) ? std::nullopt : std::optional<QString>(r.text(i, c)));
      auto text = [&](const char* n) { return row.value(QString::fromLatin1(n)).value_or(QString()); };
      SaseListRow l;
      l.chaveZadodovu = text("chaveZadodovu").toInt();
      l.protocolo = text("protocolo").toInt();
      l.data = QDateTime::fromString(text("data").left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
      // A value without a time fails the first parse and is taken as midnight. This field keeps
      // the act's own day, even where the date inside the XML is moved to the floor.
      if (!l.data.isValid()) l.data = QDateTime(readIsoDate(text("data")), QTime(0, 0));
      l.ato_codigo = text("ato_codigo").toInt();
      l.ato_selo_codigo = text("ato_selo_codigo").toInt();
      l.talao = text("talao");
      l.valorDocumento = moneyOf(row.value(QStringLiteral("valorDocumento")));
      l.serieInicial = text("serieInicial");
      l.serieFinal = text("serieFinal");
      l.valor_emolumento = moneyOf(row.value(QStringLiteral("valor_emolumento")));
      l.valor_fermoju = moneyOf(row.value(QStringLiteral("valor_fermoju")));
      l.valor_ferc = moneyOf(row.value(QStringLiteral("valor_ferc")));
      l.valor_faadep = moneyOf(row.value(QStringLiteral("valor_faadep")));
      l.valor_frmmp = moneyOf(row.value(QStringLiteral("valor_frmmp")));
      l.valor_iss = moneyOf(row.value(QStringLiteral("valor_iss")));
      l.sd_dados = text("sd_dados");
      l.xml = MontarItemSase(tpl, row, LimitDate);
      // A stored element wins over the fresh one unless the caller asks to overwrite it. The fresh
      // build remains available in xml either way.
      if (Overwrite || l.sd_dados.isEmpty()) l.sd_dados = l.xml;
      QString pend;
      // The status judges the element kept in sd_dados, not the fresh one. Stored text that is not
      // well-formed makes the check throw, which ends the listing with the earlier rows already in
      // List.
      l.statusI = VerificarPendencias(l.sd_dados, pend) ? 1 : 0;
      l.pendencias = pend;
      l.sn = true;
      List.append(l);
    }
  }
}
}  // namespace SaseListing
