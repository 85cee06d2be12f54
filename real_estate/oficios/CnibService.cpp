/*
 * Turns the service's message structs into XML bytes and back, without a table of elements of its
 * own. toXml and fromXml each hand a visitor, Writer or Reader, to the message's fields method;
 * that method calls the visitor once per member with the element name, and the member's C++ type
 * picks the overload that writes or reads it. Nested messages recurse through the same path. The
 * Latin-1 encoding is a last pass over the finished text, and the instantiation list at the end
 * makes the templates available to other translation units.
 */
#include "real_estate/oficios/CnibService.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

#include "core/kernel/Exceptions.h"

namespace CnibService {

// Each name equals a request struct of the header, so a message written with toXml under its
// operation's name gets the matching root element.
std::vector<Operation> operations() {
  return {{QStringLiteral("challenge_generator")}, {QStringLiteral("auth")},
          {QStringLiteral("get_user_data")},       {QStringLiteral("get_xml")},
          {QStringLiteral("responde_indisponibilidade")}, {QStringLiteral("pesquisa")}};
}

namespace {
// Tells message structs from plain values such as QString. An int serves as dummy visitor because
// fields returns void: the check needs only its declaration. Were the return type auto, the
// compiler would have to instantiate the body with an int and fail.
template <class T>
concept Message = requires(T t, int& v) { t.fields(v); };

struct Writer {
  QXmlStreamWriter& w;
  // A plain QString is always written, even when empty; the optional types below write nothing
  // when unset. A set but empty Text still gives an empty element.
  void text(const char* name, const QString& v) { w.writeTextElement(QString::fromLatin1(name), v); }
  void operator()(const char* name, QString& v) { text(name, v); }
  void operator()(const char* name, Text& v) {
    if (v) text(name, *v);
  }
  void operator()(const char* name, Int64& v) {
    if (v) text(name, QString::number(*v));
  }
  void operator()(const char* name, Bool& v) {
    if (v) text(name, *v ? QStringLiteral("true") : QStringLiteral("false"));
  }
  template <Message T> void message(const char* name, T& m) {
    w.writeStartElement(QString::fromLatin1(name));
    m.fields(*this);
    w.writeEndElement();
  }
  template <Message T> void operator()(const char* name, std::optional<T>& v) {
    if (v) message(name, *v);
  }
  // The items become siblings of the same name with no enclosing list element; an empty vector
  // leaves no trace.
  template <Message T> void operator()(const char* name, std::vector<T>& v) {
    for (T& m : v) message(name, m);
  }
  void operator()(const char* name, std::vector<QString>& v) {
    for (const QString& s : v) text(name, s);
  }
};

// Looks up direct children by name, so the order of elements does not matter and unknown ones are
// ignored.
struct Reader {
  QDomElement e;
  QDomElement child(const char* name) const { return e.firstChildElement(QString::fromLatin1(name)); }
  // A missing element gives a null QDomElement, whose text is empty, so absent and empty read
  // alike here; Text keeps them apart.
  void operator()(const char* name, QString& v) { v = child(name).text(); }
  void operator()(const char* name, Text& v) {
    const QDomElement c = child(name);
    if (!c.isNull()) v = c.text();
  }
  void operator()(const char* name, Int64& v) {
    const QDomElement c = child(name);
    if (c.isNull()) return;
    bool ok = false;
    const qint64 n = c.text().trimmed().toLongLong(&ok);
    // A missing element leaves the value unset, but a present one must be a number: " 42 " gives
    // 42, while an empty element throws.
    if (!ok) throw Exception(QStringLiteral("Valor inteiro inválido em %1: %2").arg(QString::fromLatin1(name), c.text()));
    v = n;
  }
  void operator()(const char* name, Bool& v) {
    const QDomElement c = child(name);
    if (c.isNull()) return;
    const QString t = c.text().trimmed();
    // Only "true" and "1" count as true; other content, an empty element included, reads as false
    // rather than unset.
    v = t == QLatin1String("true") || t == QLatin1String("1");
  }
  template <Message T> static T read(const QDomElement& at) {
    T m;
    Reader r{at};
    m.fields(r);
    return m;
  }
  template <Message T> void operator()(const char* name, std::optional<T>& v) {
    const QDomElement c = child(name);
    if (!c.isNull()) v = read<T>(c);
  }
  template <Message T> void operator()(const char* name, std::vector<T>& v) {
    // Walks siblings by name, so repeated elements are gathered in document order even with others
    // between them.
    for (QDomElement c = child(name); !c.isNull(); c = c.nextSiblingElement(QString::fromLatin1(name))) v.push_back(read<T>(c));
  }
  void operator()(const char* name, std::vector<QString>& v) {
    for (QDomElement c = child(name); !c.isNull(); c = c.nextSiblingElement(QString::fromLatin1(name))) v.push_back(c.text());
  }
};

// Runs after the stream writer, whose escaping would otherwise turn the ampersand of each
// reference into text. A character up to 0xFF becomes one byte; 0x20AC becomes reference 8364; the
// surrogate pair 0xD83D 0xDE00 is joined into reference 128512 and its second half skipped.
// References work in text but not in element names, so those must stay within Latin-1.
QByteArray latin1(const QString& s) {
  QByteArray out;
  out.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    const char32_t c = s[i].isHighSurrogate() && i + 1 < s.size() ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i].unicode();
    if (c > 0xFFFF) ++i;
    if (c <= 0xFF) out += char(c);
    else out += "&#" + QByteArray::number(uint(c)) + ';';
  }
  return out;
}
}  // namespace

template <class T> QByteArray toXml(const T& value, const QString& element) {
  QString body;
  QXmlStreamWriter w(&body);
  // fields takes mutable references, since Reader fills members through the same method; the copy
  // lets a const value be written.
  T copy = value;
  w.writeStartElement(element);
  // Must follow the start element, to which the declaration then belongs; the children inherit the
  // namespace. kNamespace is read at each call, so a changed setting applies to the next message.
  w.writeDefaultNamespace(QString::fromLatin1(kNamespace));
  Writer writer{w};
  copy.fields(writer);
  w.writeEndElement();
  return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + latin1(body);
}

template <class T> T fromXml(const QByteArray& xml) {
  QDomDocument doc;
  QString error;
  if (!doc.setContent(xml, &error)) throw Exception(QStringLiteral("Mensagem inválida: ") + error);
  if (!doc.doctype().name().isEmpty()) throw Exception(QStringLiteral("Mensagem inválida: DTD não é aceito"));
  return Reader::read<T>(doc.documentElement());
}

// The template bodies live in this source file, so a message used elsewhere needs a line in this
// list; without it the program fails to link.
#define CNIB_MESSAGE(T)                                          \
  template QByteArray toXml<T>(const T& value, const QString& e); \
  template T fromXml<T>(const QByteArray& xml);
CNIB_MESSAGE(instituicao)
CNIB_MESSAGE(retornoChallengeInfo)
CNIB_MESSAGE(retornoChallenge)
CNIB_MESSAGE(retornoConnectInfo)
CNIB_MESSAGE(retornoConnect)
CNIB_MESSAGE(tipoUsuario)
CNIB_MESSAGE(userData)
CNIB_MESSAGE(retornoUserDataInfo)
CNIB_MESSAGE(retornoUserData)
CNIB_MESSAGE(get_xml_parans)
CNIB_MESSAGE(retornoXMLInfo)
CNIB_MESSAGE(retornoXML)
CNIB_MESSAGE(matriculas)
CNIB_MESSAGE(retornoRespondeIndisponibilidadeInfo)
CNIB_MESSAGE(retornoRespondeIndisponibilidade)
CNIB_MESSAGE(documentos)
CNIB_MESSAGE(retornoPesquisaInfo)
CNIB_MESSAGE(retornoPesquisa)
CNIB_MESSAGE(challenge_generator)
CNIB_MESSAGE(auth)
CNIB_MESSAGE(get_user_data)
CNIB_MESSAGE(get_xml)
CNIB_MESSAGE(responde_indisponibilidade)
CNIB_MESSAGE(pesquisa)
#undef CNIB_MESSAGE

}  // namespace CnibService
