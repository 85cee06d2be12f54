// The messages of the asset-unavailability service: every type round-trips
// through its XML, optional elements are written only when set, the required
// ones always, lists repeat, and the text is ISO-8859-1.
#include <QtTest>

#include "core/kernel/Exceptions.h"
#include "real_estate/oficios/CnibService.h"

using namespace CnibService;

// These tests need neither database nor network: they turn values into XML text and back in
// memory.
class TestCnibService : public QObject {
  Q_OBJECT
 private slots:
  void everyTypeRoundTrips();
  void optionalAndRequiredElements();
  void writtenInLatin1WithReferencesBeyondIt();
  void operationsAndActions();
  void badTextIsRefused();
};

namespace {
// Writes the value, reads it back and compares with ==, so a field lost or altered on either way
// shows up. fromXml needs T spelled out, as it cannot be deduced from bytes. On failure the XML is
// printed.
template <class T> void roundTrip(const T& v, const QString& element) {
  const QByteArray xml = toXml(v, element);
  QVERIFY2(fromXml<T>(xml) == v, xml.constData());
}
}  // namespace

void TestCnibService::everyTypeRoundTrips() {
  // This id is 2^53 + 1, the first whole number a double cannot hold; a detour through floating
  // point would return ...992 and fail.
  const instituicao inst{Int64(9007199254740993LL), QStringLiteral("CARTÓRIO 1º OFÍCIO")};
  roundTrip(retornoChallenge{true, retornoChallengeInfo{QStringLiteral("abc"), QStringLiteral("")}}, QStringLiteral("retorno"));
  // The second institution has no name, so the list must bring back an unset field as unset and
  // keep both entries in order.
  roundTrip(retornoConnect{false, retornoConnectInfo{QStringLiteral("S1"), QStringLiteral("falha"), {inst, instituicao{Int64(2), {}}}}},
            QStringLiteral("retorno"));
  userData u;
  // A negative id checks that the sign survives.
  u.id_usuario = -5;
  u.nome = QStringLiteral("JOSÉ");
  u.cpf = QStringLiteral("529.982.247-25");
  u.ultimo_acesso = QStringLiteral("2024-05-10 10:00:00");
  u.tipo_usuario = tipoUsuario{Int64(3), QStringLiteral("OFICIAL")};
  u.instituicao_ = inst;
  roundTrip(retornoUserData{true, retornoUserDataInfo{u, {}}}, QStringLiteral("retorno"));
  roundTrip(get_xml{QStringLiteral("S1"), get_xml_parans{QStringLiteral("01/05/2024"), QStringLiteral("10/05/2024"), QStringLiteral("N")}},
            QStringLiteral("get_xml"));
  // The payload is itself XML carried as text. It must be escaped when written, or its tags would
  // become elements of the message, and &amp; must come back as typed.
  roundTrip(retornoXML{true, retornoXMLInfo{QStringLiteral("<ARQUIVO><X a=\"1\">&amp;</X></ARQUIVO>"), {}}}, QStringLiteral("retorno"));
  // One entry has all four fields and the other just its number, so the values must not slip from
  // one entry to the next.
  roundTrip(retornoRespondeIndisponibilidade{
                true, retornoRespondeIndisponibilidadeInfo{QStringLiteral("ok"), {},
                                                           {matriculas{QStringLiteral("D"), QStringLiteral("M1"), QStringLiteral("P"), QStringLiteral("S")},
                                                            matriculas{{}, QStringLiteral("M2"), {}, {}}}}},
            QStringLiteral("retorno"));
  // The list ends with an empty string, which must still come back as a third entry.
  roundTrip(retornoPesquisa{true, retornoPesquisaInfo{{}, documentos{QStringLiteral("111"), QStringLiteral("m"),
                                                                     {QStringLiteral("P1"), QStringLiteral("P2"), QString()}},
                                                      QStringLiteral("h")}},
            QStringLiteral("retorno"));
  roundTrip(auth{QStringLiteral("c"), QStringLiteral("s"), QStringLiteral("cert"), {}}, QStringLiteral("auth"));
  roundTrip(get_user_data{QStringLiteral("S1")}, QStringLiteral("get_user_data"));
  roundTrip(responde_indisponibilidade{QStringLiteral("S1"), QStringLiteral("<x/>")}, QStringLiteral("responde_indisponibilidade"));
  roundTrip(pesquisa{QStringLiteral("S1"), QStringLiteral("111")}, QStringLiteral("pesquisa"));
  // A request without any field has to give an element that can be read again.
  roundTrip(challenge_generator{}, QStringLiteral("challenge_generator"));
}

void TestCnibService::optionalAndRequiredElements() {
  const QByteArray connect = toXml(retornoConnectInfo{}, QStringLiteral("info"));
  // An empty element may be written in either of two forms, and both are valid XML.
  QVERIFY2(connect.contains("<session_id></session_id>") || connect.contains("<session_id/>"), connect.constData());
  QVERIFY(connect.contains("faultMessage"));
  // An empty list leaves no element behind, not even an empty one.
  QVERIFY(!connect.contains("instituicoes"));
  const QByteArray challenge = toXml(retornoChallengeInfo{}, QStringLiteral("info"));
  QVERIFY(challenge.contains("faultMessage"));
  QVERIFY(!challenge.contains("<challenge"));
  const QByteArray xml = toXml(retornoXML{}, QStringLiteral("retorno"));
  // A default value has success unset, which must not be written as false; the check below with an
  // explicit false shows the difference.
  QVERIFY(!xml.contains("success"));
  QVERIFY(!xml.contains("info"));
  QVERIFY(toXml(retornoXML{false, {}}, QStringLiteral("retorno")).contains("<success>false</success>"));
  const QByteArray list = toXml(documentos{{}, {}, {QStringLiteral("A"), QStringLiteral("B")}}, QStringLiteral("documento"));
  // Two values give two sibling elements of the same name, without a wrapper around them.
  QCOMPARE(list.count("<protocolos>"), 2);
  QVERIFY(list.contains("xmlns=\"urn:cnib\""));
}

void TestCnibService::writtenInLatin1WithReferencesBeyondIt() {
  const QByteArray xml = toXml(get_user_data{QStringLiteral("ção €")}, QStringLiteral("get_user_data"));
  QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
  // ç and ã exist in ISO-8859-1 and become the single bytes E7 and E3. The euro sign does not, so
  // it is written as a reference to its code point: U+20AC is 8364 in decimal.
  QVERIFY2(xml.contains("\xE7\xE3o &#8364;"), xml.constData());
  // A missing session_id would become an empty string here and fail the comparison, without an
  // access to an unset optional.
  QCOMPARE(fromXml<get_user_data>(xml).session_id.value_or(QString()), QStringLiteral("ção €"));
}

void TestCnibService::operationsAndActions() {
  QStringList names, actions;
  for (const Operation& o : operations()) {
    names << o.name;
    actions << o.soapAction();
    QCOMPARE(o.resultPart(), QStringLiteral("retorno"));
  }
  // The order is part of the check: first() and last() below rely on it.
  QCOMPARE(names, QStringList({QStringLiteral("challenge_generator"), QStringLiteral("auth"), QStringLiteral("get_user_data"),
                               QStringLiteral("get_xml"), QStringLiteral("responde_indisponibilidade"), QStringLiteral("pesquisa")}));
  // The action is the operation's name after "urn:".
  QCOMPARE(actions.first(), QStringLiteral("urn:challenge_generator"));
  QCOMPARE(actions.last(), QStringLiteral("urn:pesquisa"));
}

void TestCnibService::badTextIsRefused() {
  // Text that ends in the middle of an element must throw and not return a half-filled value.
  QVERIFY_THROWS_EXCEPTION(Exception, fromXml<retornoXML>("<retorno><success>"));
  // The XML is well-formed, but x1 is no number; it must not be read as 0 or as 1.
  QVERIFY_THROWS_EXCEPTION(Exception, fromXml<instituicao>("<i><id_instituicao>x1</id_instituicao></i>"));
  // The entity is declared and harmless, and the text is still refused for it.
  QVERIFY_THROWS_EXCEPTION(Exception, fromXml<instituicao>("<!DOCTYPE i [<!ENTITY a \"b\">]><i><nome>&a;</nome></i>"));
}

QTEST_MAIN(TestCnibService)
#include "tst_CnibService.moc"
