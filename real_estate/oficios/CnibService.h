/*
 * Describes each message once, in its fields template, which passes the element name and the
 * member to whatever visitor it is given. The order of those calls is the order of the elements
 * written, while reading goes by name. The strings are therefore the wire format: renaming a
 * member is harmless, renaming its string changes the XML. A new member must be added to fields as
 * well, or it is neither written nor read. Replies share one shape, a success flag and an optional
 * info that carries the content or a fault text.
 */
#pragma once
// The messages of the national asset-unavailability service (CNIB) and its
// operations, as plain values with their XML form (document style, written
// in ISO-8859-1). No client calls the service: the orders arrive as files.
// Optional elements are written only when set; lists repeat their element.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace CnibService {

// The service's namespace is an office setting; this is the default.
inline const char* kNamespace = "urn:cnib";

using Text = std::optional<QString>;
using Int64 = std::optional<qint64>;
using Bool = std::optional<bool>;

// The defaulted comparison covers every member, so a message can be compared with its own round
// trip. An unset optional differs from one holding an empty string.
struct instituicao {
  Int64 id_instituicao;
  Text nome;
  template <class V> void fields(V& v) { v("id_instituicao", id_instituicao); v("nome", nome); }
  bool operator==(const instituicao&) const = default;
};
// faultMessage is a plain QString here: its element is always written, and a reply without it
// reads as an empty string.
struct retornoChallengeInfo {
  Text challenge;
  QString faultMessage;
  template <class V> void fields(V& v) { v("challenge", challenge); v("faultMessage", faultMessage); }
  bool operator==(const retornoChallengeInfo&) const = default;
};
// success has three states: unset when the element is absent, otherwise true or false. Test that
// it is set before taking its value.
struct retornoChallenge {
  Bool success;
  std::optional<retornoChallengeInfo> info;
  template <class V> void fields(V& v) { v("success", success); v("info", info); }
  bool operator==(const retornoChallenge&) const = default;
};
// instituicoes is the name of each single item, not of a wrapper: two institutions give two
// sibling elements of that name.
struct retornoConnectInfo {
  QString session_id;
  QString faultMessage;
  std::vector<instituicao> instituicoes;
  template <class V> void fields(V& v) { v("session_id", session_id); v("faultMessage", faultMessage); v("instituicoes", instituicoes); }
  bool operator==(const retornoConnectInfo&) const = default;
};
struct retornoConnect {
  Bool success;
  std::optional<retornoConnectInfo> info;
  template <class V> void fields(V& v) { v("success", success); v("info", info); }
  bool operator==(const retornoConnect&) const = default;
};
struct tipoUsuario {
  Int64 id_usuario_tipo;
  Text nome;
  template <class V> void fields(V& v) { v("id_usuario_tipo", id_usuario_tipo); v("nome", nome); }
  bool operator==(const tipoUsuario&) const = default;
};
// The member instituicao_ has an underscore because a member named like its type would change that
// name's meaning inside the struct; the XML name stays without it. The dates are kept as the text
// received, with no parsing or check.
struct userData {
  Int64 id_usuario;
  Text data_cadastro, rg, cpf, nome, email, cargo, ultimo_acesso;
  std::optional<tipoUsuario> tipo_usuario;
  std::optional<instituicao> instituicao_;
  template <class V> void fields(V& v) {
    v("id_usuario", id_usuario); v("data_cadastro", data_cadastro); v("rg", rg); v("cpf", cpf); v("nome", nome);
    v("email", email); v("cargo", cargo); v("ultimo_acesso", ultimo_acesso); v("tipo_usuario", tipo_usuario);
    v("instituicao", instituicao_);
  }
  bool operator==(const userData&) const = default;
};
// Here faultMessage is optional, unlike in retornoChallengeInfo and retornoConnectInfo, so its
// element is left out when unset.
struct retornoUserDataInfo {
  std::optional<userData> user_data;
  Text faultMessage;
  template <class V> void fields(V& v) { v("user_data", user_data); v("faultMessage", faultMessage); }
  bool operator==(const retornoUserDataInfo&) const = default;
};
struct retornoUserData {
  Bool success;
  std::optional<retornoUserDataInfo> info;
  template <class V> void fields(V& v) { v("success", success); v("info", info); }
  bool operator==(const retornoUserData&) const = default;
};
// All three are free text, visualizado too: it does not pass through the true/false conversion of
// Bool.
struct get_xml_parans {
  Text data_inicial, data_final, visualizado;
  template <class V> void fields(V& v) { v("data_inicial", data_inicial); v("data_final", data_final); v("visualizado", visualizado); }
  bool operator==(const get_xml_parans&) const = default;
};
// xml_content carries a document as text. The writer escapes its markup, so it stays one string
// and does not become child elements.
struct retornoXMLInfo {
  Text xml_content, faultMessage;
  template <class V> void fields(V& v) { v("xml_content", xml_content); v("faultMessage", faultMessage); }
  bool operator==(const retornoXMLInfo&) const = default;
};
struct retornoXML {
  Bool success;
  std::optional<retornoXMLInfo> info;
  template <class V> void fields(V& v) { v("success", success); v("info", info); }
  bool operator==(const retornoXML&) const = default;
};
struct matriculas {
  Text documento, matricula, protocolo, status;
  template <class V> void fields(V& v) { v("documento", documento); v("matricula", matricula); v("protocolo", protocolo); v("status", status); }
  bool operator==(const matriculas&) const = default;
};
// matriculas_ has its underscore for the same reason as instituicao_ in userData; each item is
// written as an element named matriculas.
struct retornoRespondeIndisponibilidadeInfo {
  Text successMessage, faultMessage;
  std::vector<matriculas> matriculas_;
  template <class V> void fields(V& v) { v("successMessage", successMessage); v("faultMessage", faultMessage); v("matriculas", matriculas_); }
  bool operator==(const retornoRespondeIndisponibilidadeInfo&) const = default;
};
struct retornoRespondeIndisponibilidade {
  Bool success;
  std::optional<retornoRespondeIndisponibilidadeInfo> info;
  template <class V> void fields(V& v) { v("success", success); v("info", info); }
  bool operator==(const retornoRespondeIndisponibilidade&) const = default;
};
// protocolos holds bare strings, so each repeated element contains text only, where a list of
// messages would contain child elements.
struct documentos {
  Text documento, mensagem;
  std::vector<QString> protocolos;
  template <class V> void fields(V& v) { v("documento", documento); v("mensagem", mensagem); v("protocolos", protocolos); }
  bool operator==(const documentos&) const = default;
};
// The name documento occurs at two levels: here as a whole documentos message, and inside that as
// its text field. Reading looks at direct children only, so the two do not mix.
struct retornoPesquisaInfo {
  Text faultMessage;
  std::optional<documentos> documento;
  Text hash;
  template <class V> void fields(V& v) { v("faultMessage", faultMessage); v("documento", documento); v("hash", hash); }
  bool operator==(const retornoPesquisaInfo&) const = default;
};
struct retornoPesquisa {
  Bool success;
  std::optional<retornoPesquisaInfo> info;
  template <class V> void fields(V& v) { v("success", success); v("info", info); }
  bool operator==(const retornoPesquisa&) const = default;
};

// The request messages of the operations of `serv`, in the interface's order.
struct challenge_generator {
  // No members, so the request is a root element without children and any two values are equal.
  // The empty fields is still needed for the type to count as a message.
  template <class V> void fields(V&) {}
  bool operator==(const challenge_generator&) const = default;
};
struct auth {
  Text challenge, signature, certificate, token;
  template <class V> void fields(V& v) { v("challenge", challenge); v("signature", signature); v("certificate", certificate); v("token", token); }
  bool operator==(const auth&) const = default;
};
struct get_user_data {
  Text session_id;
  template <class V> void fields(V& v) { v("session_id", session_id); }
  bool operator==(const get_user_data&) const = default;
};
// An unset parans writes no element, while one that is set with nothing in it writes an empty
// element.
struct get_xml {
  Text session_id;
  std::optional<get_xml_parans> parans;
  template <class V> void fields(V& v) { v("session_id", session_id); v("parans", parans); }
  bool operator==(const get_xml&) const = default;
};
struct responde_indisponibilidade {
  Text session_id, xml_content;
  template <class V> void fields(V& v) { v("session_id", session_id); v("xml_content", xml_content); }
  bool operator==(const responde_indisponibilidade&) const = default;
};
struct pesquisa {
  Text session_id, documento;
  template <class V> void fields(V& v) { v("session_id", session_id); v("documento", documento); }
  bool operator==(const pesquisa&) const = default;
};

// An operation of `serv`: its name, its SOAP action ("urn:" + name) and the
// name of its result part.
struct Operation {
  QString name;
  // For auth this gives "urn:auth". The prefix is fixed here and does not follow kNamespace.
  QString soapAction() const { return QStringLiteral("urn:") + name; }
  // The same part name for every operation; what differs is the type of message read from it.
  QString resultPart() const { return QStringLiteral("retorno"); }
};
std::vector<Operation> operations();

// The element of a message in ISO-8859-1 (characters outside it as references).
template <class T> QByteArray toXml(const T& value, const QString& element);
// A message read back; throws Exception when the text is not such an element.
template <class T> T fromXml(const QByteArray& xml);

}  // namespace CnibService
