#pragma once
// The address and phone of a client version, stored in the version row as
// JSON objects whose keys keep a fixed order; and the parents' names, stored
// as a JSON array. Records are shared: a form and its dialogs hold the same one.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TEndereco;
class TTelefone;
using TEnderecoRef = std::shared_ptr<TEndereco>;
using TTelefoneRef = std::shared_ptr<TTelefone>;

class TEndereco {
public:
    QString cep;  // digits only, as the address dialog gives it
    QString logradouro;
    QString numero;
    QString complemento;
    QString bairro;
    qint32 cidade = 0;  // IBGE municipality code

    static TEnderecoRef New() { return std::make_shared<TEndereco>(); }
    // {"cep":…,"logradouro":…,"numero":…,"complemento":…,"bairro":…,"cidade":N}
    QString ToString() const;
    // A JSON object gives a record (missing keys stay empty); blank text and
    // null give none; any other text shows the loading error and gives none.
    static TEnderecoRef ToObject(const QString& AJson);
    // Edits the record in the address dialog; true when something changed.
    bool change();

    bool operator==(const TEndereco&) const = default;
};

class TTelefone {
public:
    QString pais;
    QString area;
    QString numero;

    static TTelefoneRef New() { return std::make_shared<TTelefone>(); }
    // {"pais":…,"area":…,"numero":…}
    QString ToString() const;
    // As the address, but a text that is no JSON object gives none silently.
    static TTelefoneRef ToObject(const QString& AJson);
    // Edits the record in the phone dialog; true when something changed.
    bool change();

    bool operator==(const TTelefone&) const = default;
};

namespace SistClienteJson {
// A JSON string literal of the text. Characters outside Windows-1252 (which
// the latin1 connection cannot carry) are written as \u escapes.
QString Quoted(const QString& text);
// ["NAME", …] of the names, in order.
QString FiliacaoToString(const QStringList& nomes);
// The names of a JSON array, or of the "items"/"listHelper" array of an
// object (the older serialiser's form). Blank text and null give none, as
// does text that is not one of these.
std::optional<QStringList> FiliacaoToObject(const QString& AJson);
}  // namespace SistClienteJson
