/*
 * Turns an act's XML element into a flat list of captioned rows and writes such rows back into a
 * newly built element. Both directions walk the tree with the same leaf collector, so the path
 * made from the tag names is the key that ties a row to its element. Captions serve display only;
 * writing back goes by path and ignores them. Nothing is kept between calls apart from the
 * constant caption table.
 */
#include "cashier/sase/SaseEditor.h"

#include <QDate>
#include <QDomDocument>
#include <QHash>

#include "cashier/sase/Model_Caixa_Sase_Ato.h"

namespace {
const QHash<QString, QString>& captions() {
  static const QHash<QString, QString> c = {
      {"chaveZadodovu", "Chave"},
      {"data", "Data"},
      {"ato_codigo", "Ato Código"},
      {"ato_selo_codigo", "Selo Código"},
      {"talao", "Atendimento"},
      {"quantidadeAtos", "Quant. de Atos"},
      {"quantidadeSelos", "Quant. de Selos"},
      {"quantidadeExtra", "Quant. Extra"},
      {"valorDocumento", "Vr. do Documento"},
      {"emolumentoCobrado", "Emolumento Cobrado"},
      {"serieInicial", "Selo Inicial"},
      {"serieFinal", "Selo Final"},
      {"distribuicaoEletronica", "Distribuição Eletrônica"},
      {"tipoGeracao", "Tipo Geração"},
      {"tipoCobranca", "Tipo Cobrança"},
      {"tipoMovimentacao", "Tipo Movimentação"},
      {"tipoDeducao", "Tipo Dedução"},
      {"valor_emolumento", "Vr. Emolumento"},
      {"valor_ferc", "Vr. Selo"},
      {"valor_fermoju", "Vr. Fermoju"},
      {"seloPendente", "Selo Pendente"},
      {"cpfCnpj", "CPF/CNPJ"},
      {"nrOrdemLivroDistribuicao", "Nr. Distribuição"},
      {"nrOrdemLivroApontamento", "Nr. Apontamento"},
      {"intimacaoEdital", "Edital"},
      {"nrOrdemRegistroProtesto", "Nr. Protesto"},
      {"nrLivro", "Nr. Livro"},
      {"nrOrdemRegistroPrenotacao", "Nr. Prenotação"},
      {"nrMatriculaInscricao", "Nr. Inscrição"},
      {"justificativa", "Justificativa"},
      {"nrCartaoAutografo", "Nr. Autografo"},
      {"registroAtoSemValorEconomico", "Reg. Sem Valor"},
      {"nrRegistroOrdemAverbPren", "Nr. Ordem"},
      {"registroQuadraLoteamento", "Registro Loteamento"},
      {"dutEletronico", "Dut Eletrônico"},
      {"diligenciaEmIntimacaoProtestoDeTitulo", "Diligência de Protesto"},
      {"custasPostergadasQuitacaoPeloDevedor", "Custas - Pg Devedor"},
      {"nrOrdemDistribuicaoTitulo", "Nr. Ordem"},
      {"custasPostergadasEntradaTitulo", "Custas - Pg Entrada"},
  };
  return c;
}

struct Leaf {
  QDomElement e;
  QString path;
};

// Descends until an element has no child elements; that one becomes a leaf, even when it is empty.
// The root's own tag stays out of the path: codigo inside selo inside ato gives "ato_selo_codigo".
void leaves(const QDomElement& e, const QString& prefix, QList<Leaf>& out) {
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
    const QString path = prefix.isEmpty() ? c.tagName() : prefix + QLatin1Char('_') + c.tagName();
    if (c.firstChildElement().isNull())
      out << Leaf{c, path};
    else
      leaves(c, path, out);
  }
}

// Taking the element by value still changes the document, because QDom handles share their node.
// Empty text leaves the element in place without content.
void setText(QDomElement e, const QString& text) {
  while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
  if (!text.isEmpty()) e.appendChild(e.ownerDocument().createTextNode(text));
}
}  // namespace

namespace SaseEditor {

QString Caption(const QString& path) { return captions().value(path, path); }

QList<SaseEditorRow> Rows(const QString& element) {
  QList<SaseEditorRow> out;
  if (element.isEmpty()) return out;
  QList<Leaf> all;
  leaves(SaseParseXml(element, true).documentElement(), QString(), all);
  for (const Leaf& l : all) {
    QString v = l.e.text();
    if (v == QLatin1String("#")) v.clear();
    // Cuts the text by position: "2024-03-05" becomes "05/03/2024". Text without a hyphen at index
    // 4 is shown unchanged.
    if (l.path == QLatin1String("data") && v.size() >= 5 && v.at(4) == QLatin1Char('-'))
      v = v.mid(8, 2) + QLatin1Char('/') + v.mid(5, 2) + QLatin1Char('/') + v.left(4);
    out << SaseEditorRow{l.path, Caption(l.path), v};
  }
  return out;
}

QString Apply(const QString& xml, const QList<SaseEditorRow>& rows) {
  QDomDocument doc = SaseParseXml(xml, true);
  QDomElement item = doc.documentElement();
  QList<Leaf> all;
  leaves(item, QString(), all);
  QHash<QString, QDomElement> byPath;
  // When a path occurs more than once, its first element receives the value; the later ones keep
  // the text of the fresh element.
  for (const Leaf& l : all)
    if (!byPath.contains(l.path)) byPath.insert(l.path, l.e);
  QDomElement previous;
  for (const SaseEditorRow& r : rows) {
    QString value = r.value;
    if (r.path == QLatin1String("data")) {
      // A stored "0000-00-00" is shown as "00/00/0000", fails to parse here and so returns as
      // "0000-00-00".
      const QDate d = QDate::fromString(value.trimmed(), QStringLiteral("dd/MM/yyyy"));
      value = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("0000-00-00");
    }
    QDomElement e = byPath.value(r.path);
    if (e.isNull()) {
      // Build the missing path below the parent of the row before, or below item.
      const QStringList names = r.path.split(QLatin1Char('_'));
      QDomElement parent = item;
      // Reuses the containers that exist and creates the others; for "ato_selo_codigo" these are
      // ato and selo, while codigo itself is made after the loop.
      for (int i = 0; i + 1 < names.size(); ++i) {
        QDomElement c = parent.firstChildElement(names[i]);
        if (c.isNull()) c = parent.appendChild(doc.createElement(names[i])).toElement();
        parent = c;
      }
      e = doc.createElement(names.last());
      // insertAfter needs a reference node with the same parent. The first row, or one that
      // follows a row of another container, has none and goes to the end of its parent.
      if (!previous.isNull() && previous.parentNode() == parent)
        parent.insertAfter(e, previous);
      else
        parent.appendChild(e);
      byPath.insert(r.path, e);
    }
    setText(e, value);
    previous = e;
  }
  return SaseElementText(item);
}
}  // namespace SaseEditor
