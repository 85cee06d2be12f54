/*
 * Reads a CNIB file as a stream and hands out one order per call of next. The children of the
 * document element are the orders; readElement loads one of them into a small tree of nodes, and
 * next copies its fields into an Ordem, so only one order is in memory as a tree at a time. Errors
 * in the XML itself end in EArquivoCnib, while an order with a bad date or a missing element ends
 * in EOrdemCnib, which carries its protocol number. The reader only moves forward, so a second
 * pass needs a new reader on a reopened device.
 */
#include "real_estate/oficios/CnibOrders.h"

#include <vector>

namespace Cnib {

struct OrderReader::Node {
  QString name;
  // Joins the text directly inside the element; the text of a child is kept in that child.
  QString text;
  std::vector<std::unique_ptr<Node>> children;
  const Node* child(const char* n) const {
    for (const auto& c : children)
      if (c->name == QLatin1String(n)) return c.get();
    return nullptr;
  }
  QString textOf(const char* n) const {
    const Node* c = child(n);
    // A missing element and an empty one both give an empty text; a caller that must tell them
    // apart uses child.
    return c ? c->text : QString();
  }
  // The first child of that name and every sibling after it.
  std::vector<const Node*> runFrom(const char* n) const {
    // With children A, B and C, asking for "B" gives B and C; a name that is not there gives an
    // empty list.
    std::vector<const Node*> out;
    bool on = false;
    for (const auto& c : children) {
      if (!on && c->name == QLatin1String(n)) on = true;
      if (on) out.push_back(c.get());
    }
    return out;
  }
};

// Takes the day from the first ten characters, in either format, and checks the time behind it
// only to refuse other text; the time is then dropped. "05/03/2024 14:30" and
// "2024-03-05T14:30:00" both give 5 March 2024, "05/03/2024 abc" gives a null date, and so does an
// empty text.
QDate dateOf(const QString& text) {
  const QString t = text.trimmed();
  const QString day = t.left(10);
  QDate d = QDate::fromString(day, QStringLiteral("dd/MM/yyyy"));
  if (!d.isValid()) d = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) return QDate();
  // What follows the day can only be its time.
  const QString rest = t.mid(10).trimmed();
  if (!rest.isEmpty()) {
    QString clock = rest.startsWith(u'T') ? rest.mid(1) : rest;
    if (!QTime::fromString(clock.left(8), QStringLiteral("HH:mm:ss")).isValid() &&
        !QTime::fromString(clock.left(5), QStringLiteral("HH:mm")).isValid())
      return QDate();
  }
  return d;
}

// The scope is the 22nd and 23rd characters. A text of 21 characters or fewer gives an empty
// scope, which matches none of the known ones.
QString escopoOf(const QString& cancProtocolo) { return cancProtocolo.mid(21, 2); }

OrderReader::OrderReader(QIODevice* device) : xml_(device) {}
OrderReader::~OrderReader() = default;

void OrderReader::fail() {
  throw EArquivoCnib(QStringLiteral("O arquivo não pôde ser lido como XML: %1 (linha %2, coluna %3)")
                         .arg(xml_.errorString())
                         .arg(xml_.lineNumber())
                         .arg(xml_.columnNumber()));
}

// Expects the reader to stand on a start tag and returns once the matching end tag is read, so the
// next token belongs to what follows the element.
std::unique_ptr<OrderReader::Node> OrderReader::readElement() {
  // Iterative, so a deeply nested file cannot exhaust the stack.
  auto root = std::make_unique<Node>();
  root->name = xml_.name().toString();
  // The path from the root to the element being read. For <A><B>x</B></A> it goes from A to A, B,
  // takes "x" into B, and shrinks back to A and then to nothing, which ends the loop. The nodes
  // are owned by their parents and lie on the heap, so these pointers hold while the child lists
  // grow.
  std::vector<Node*> open{root.get()};
  while (!open.empty()) {
    switch (xml_.readNext()) {
      case QXmlStreamReader::StartElement: {
        auto n = std::make_unique<Node>();
        n->name = xml_.name().toString();
        Node* raw = n.get();
        open.back()->children.push_back(std::move(n));
        open.push_back(raw);
        break;
      }
      case QXmlStreamReader::EndElement:
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        open.back()->text += xml_.text();
        break;
      case QXmlStreamReader::DTD:
        throw EArquivoCnib(QStringLiteral("O arquivo declara um DTD, o que não é aceito."));
      case QXmlStreamReader::EntityReference:
        throw EArquivoCnib(QStringLiteral("O arquivo usa a entidade não declarada \"%1\".").arg(xml_.name().toString()));
      case QXmlStreamReader::Invalid:
        fail();
        break;
      case QXmlStreamReader::EndDocument:
        // The document ended while elements were still open.
        fail();
        break;
      default:
        break;
    }
  }
  return root;
}

namespace {
Pessoa pessoaOf(const auto* ind) {
  Pessoa p;
  p.nome = ind->textOf("NOME");
  p.cpfcnpj = ind->textOf("CPFCNPJ");
  if (const auto* im = ind->child("IMOVEIS")) {
    // Set by the presence of the element, even if it holds no registration; insertBatch chooses
    // the kind of line by this flag.
    p.temImoveis = true;
    for (const auto* m : im->runFrom("MATRICULA")) p.matriculas << m->text;
  }
  if (const auto* q = ind->child("QUOTAS")) {
    p.temQuotas = true;
    for (const auto* d : q->runFrom("DADOS")) p.quotas << Quota{d->textOf("DESCRICAO"), d->textOf("NOME"), d->textOf("CNPJ")};
  }
  return p;
}
}  // namespace

bool OrderReader::next(Ordem& out) {
  for (;;) {
    const QXmlStreamReader::TokenType t = xml_.readNext();
    if (t == QXmlStreamReader::DTD) throw EArquivoCnib(QStringLiteral("O arquivo declara um DTD, o que não é aceito."));
    if (t == QXmlStreamReader::EntityReference)
      throw EArquivoCnib(QStringLiteral("O arquivo usa a entidade não declarada \"%1\".").arg(xml_.name().toString()));
    if (t == QXmlStreamReader::Invalid) fail();
    if (t == QXmlStreamReader::EndDocument) {
      if (!started_) throw EArquivoCnib(QStringLiteral("O arquivo não tem elemento de documento."));
      return false;
    }
    if (t == QXmlStreamReader::EndElement) continue;  // the document element's end
    if (t != QXmlStreamReader::StartElement) continue;
    // The first start tag is the document element, which is only entered. Later ones seen here are
    // orders, since readElement consumes each order down to its end tag.
    if (!started_) {
      started_ = true;
      continue;
    }
    break;
  }
  const std::unique_ptr<Node> o = readElement();
  // The caller passes the same object each time, so the fields of the previous order must go
  // first.
  out = Ordem();
  // Counts from 1 and includes cancellations, so the positions used for the keys of new orders can
  // have gaps.
  out.posicao = ++position_;
  out.protocolo = o->textOf("PROTOCOLOINDISPONIBILIDADE");
  const Node* canc = o->child("CANCELAMENTODEINDISPONIBILIDADE");
  // The presence of the cancellation element alone decides which kind of order this is.
  if (!canc) {
    out.processo = o->textOf("NUMERODOPROCESSO");
    out.instituicao = o->textOf("NOMEINSTITUICAO");
    out.forumVara = o->textOf("FORUMVARA");
    out.telefone = o->textOf("TELEFONE");
    out.email = o->textOf("EMAIL");
    out.usuario = o->textOf("USUARIO");
    out.data = dateOf(o->textOf("DATAPEDIDO"));
    if (!out.data.isValid())
      throw EOrdemCnib(QStringLiteral("'%1' não é uma data válida").arg(o->textOf("DATAPEDIDO")), out.protocolo);
    const Node* ind = o->child("INDISPONIBILIDADE");
    if (!ind) throw EOrdemCnib(QStringLiteral("Elemento INDISPONIBILIDADE não encontrado"), out.protocolo);
    if (!ind->child("INDIVIDUO")) throw EOrdemCnib(QStringLiteral("Elemento INDIVIDUO não encontrado"), out.protocolo);
    for (const Node* p : ind->runFrom("INDIVIDUO")) out.pessoas << pessoaOf(p);
    return true;
  }
  out.cancelamento = true;
  out.cancProtocolo = canc->text;
  out.escopo = escopoOf(out.cancProtocolo);
  out.cancTipo = o->textOf("CANCELAMENTO_TIPO");
  out.cancData = dateOf(o->textOf("CANCELAMENTO_DATA"));
  if (!out.cancData.isValid())
    throw EOrdemCnib(QStringLiteral("'%1' não é uma data válida").arg(o->textOf("CANCELAMENTO_DATA")), out.protocolo);
  // Only these scopes name persons. IA and TA reach the whole order by its number, so no person is
  // looked for.
  if (out.escopo == QLatin1String("PA") || out.escopo == QLatin1String("MA") || out.escopo == QLatin1String("BA")) {
    const Node* c = o->child("CANCELAMENTO");
    if (!c) throw EOrdemCnib(QStringLiteral("Elemento CANCELAMENTO não encontrado"), out.protocolo);
    if (!c->child("INDIVIDUO")) throw EOrdemCnib(QStringLiteral("Elemento INDIVIDUO não encontrado"), out.protocolo);
    for (const Node* p : c->runFrom("INDIVIDUO")) out.pessoas << pessoaOf(p);
  }
  return true;
}

}  // namespace Cnib
