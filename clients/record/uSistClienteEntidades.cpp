/*
 * Converts the address, the phone and the parents' names of a client to JSON text and back.
 * Writing is done by hand through Quoted and member, because QJsonObject would sort the keys and
 * the stored order is fixed. Reading goes through Qt's parser: the address and the phone share
 * parseObject, textOf and intOf, while the names, an array, are parsed apart. An absent value
 * comes back as a null record or nullopt, which callers must tell apart from a record with empty
 * fields.
 */
#include "clients/record/uSistClienteEntidades.h"

#include "core/kernel/Cp1252.h"
#include "core/kernel/UiHooks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {
// A JSON text read as an object: none for blank text and null, not ok for
// anything that is not an object.
struct Parsed {
    // At most one of the two flags is set. Both false means there was text, but it did not parse
    // to an object.
    bool none = false;
    bool ok = false;
    QJsonObject object;
};

Parsed parseObject(const QString& text)
{
    Parsed p;
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("null")) {
        p.none = true;
        return p;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8(), &err);
    if (err.error == QJsonParseError::NoError && doc.isObject()) {
        p.ok = true;
        p.object = doc.object();
    }
    return p;
}

// Stored values are read leniently: a number where text is expected and
// text where a number is expected both serve.
QString textOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    // The cast to qint64 drops a fraction and avoids exponent notation: 120 gives "120" and 12.7
    // gives "12". A missing key, null or a boolean falls through to empty text.
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return QString();
}

// Text that is not a whole number gives 0, the same result as a missing key, so callers cannot
// tell the two apart.
qint32 intOf(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return qint32(v.toDouble());
    if (v.isString())
        return v.toString().trimmed().toInt();
    return 0;
}

// Builds one key and value pair, led by a comma unless it is the first. The value is inserted as
// it stands, so text must already have passed through Quoted; a number may go in bare.
QString member(const char* key, const QString& value, bool first = false)
{
    return (first ? QString() : QStringLiteral(",")) + SistClienteJson::Quoted(QLatin1String(key)) +
           QLatin1Char(':') + value;
}
}  // namespace

QString SistClienteJson::Quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (c < 0x20 || !Cp1252::canEncode(QString(ch)))
                out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString SistClienteJson::FiliacaoToString(const QStringList& nomes)
{
    QString out = QStringLiteral("[");
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += Quoted(nomes[i]);
    }
    return out + QLatin1Char(']');
}

// An empty array gives an empty list, not nullopt, so "no names" and "nothing stored" stay
// distinct when the version is saved again. An element that is not a string becomes an empty name
// and keeps its position.
std::optional<QStringList> SistClienteJson::FiliacaoToObject(const QString& AJson)
{
    const QString t = AJson.trimmed();
    if (t.isEmpty() || t == QLatin1String("null"))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
    QJsonArray items;
    if (doc.isArray()) {
        items = doc.array();
    } else if (doc.isObject()) {
        const QJsonObject o = doc.object();
        // The "items" array wins when both keys hold one; "listHelper" is read only if "items" is
        // missing or is no array.
        QJsonValue v = o.value(QLatin1String("items"));
        if (!v.isArray())
            v = o.value(QLatin1String("listHelper"));
        if (!v.isArray())
            return std::nullopt;
        items = v.toArray();
    } else {
        // Malformed text also ends here, since a failed parse leaves a document that is neither
        // array nor object.
        return std::nullopt;
    }
    QStringList nomes;
    for (const QJsonValue& v : items)
        nomes << v.toString();
    return nomes;
}

QString TEndereco::ToString() const
{
    using SistClienteJson::Quoted;
    return QLatin1Char('{') + member("cep", Quoted(cep), true) +
           member("logradouro", Quoted(logradouro)) + member("numero", Quoted(numero)) +
           member("complemento", Quoted(complemento)) + member("bairro", Quoted(bairro)) +
           member("cidade", QString::number(cidade)) + QLatin1Char('}');
}

TEnderecoRef TEndereco::ToObject(const QString& AJson)
{
    const Parsed p = parseObject(AJson);
    if (p.none)
        return nullptr;
    if (!p.ok) {
        // Only text that is present but unreadable reaches the message; the caller then gets the
        // same null as for an address never stored.
        UiHooks::showMessage(QStringLiteral("Erro ao carregar entidade \"endereço\"."));
        return nullptr;
    }
    auto e = New();
    e->cep = textOf(p.object, "cep");
    e->logradouro = textOf(p.object, "logradouro");
    e->numero = textOf(p.object, "numero");
    e->complemento = textOf(p.object, "complemento");
    e->bairro = textOf(p.object, "bairro");
    // The city is the one numeric field; intOf also accepts it stored as text, and gives 0 when it
    // is missing.
    e->cidade = intOf(p.object, "cidade");
    return e;
}

QString TTelefone::ToString() const
{
    using SistClienteJson::Quoted;
    return QLatin1Char('{') + member("pais", Quoted(pais), true) + member("area", Quoted(area)) +
           member("numero", Quoted(numero)) + QLatin1Char('}');
}

TTelefoneRef TTelefone::ToObject(const QString& AJson)
{
    const Parsed p = parseObject(AJson);
    if (p.none || !p.ok)
        return nullptr;
    auto t = New();
    t->pais = textOf(p.object, "pais");
    t->area = textOf(p.object, "area");
    t->numero = textOf(p.object, "numero");
    return t;
}
