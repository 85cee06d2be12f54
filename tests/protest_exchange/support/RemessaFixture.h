/*
 * Turns plain structs with usable defaults into the bytes of a remittance file, so that a test
 * sets only the fields it is about. A Remessa carries the header values and its list of Titulo;
 * bytes() fills the header, adds one detail per title in list order and closes with the trailler.
 * Counts and the balance sum are worked out from the list, which keeps header, details and
 * trailler in agreement. Nothing is shared between calls, as each builds a new message.
 */
#pragma once
// Distributed remittance files for the tests, written with the CRA line
// builder: a header of presenter 237 ("CRT", layout 043), detail lines with
// the fields the protest office reads, a trailler.
#include <QByteArray>
#include <QDate>
#include <QString>

#include "protest_exchange/cra/CraLine.h"

namespace fixture {

// Dates are eight digits, day, month and year, and amounts are whole cents: 12345 is 123,45. valor
// and saldo differ, so a reader that swaps them is noticed.
struct Titulo {
  int escritorio = 1;
  qint64 protocolo = 1;
  QString especie = QStringLiteral("DM ");
  QString devedor = QStringLiteral("JOSE DA SILVA");
  QString tipoDoc = QStringLiteral("002");  // position 345: 1 CNPJ, 2 CPF
  qint64 documento = 52998224725;           // a valid CPF
  QString emissao = QStringLiteral("01122026");
  QString vencimento = QStringLiteral("15122026");
  qint64 valor = 12345;  // cents
  qint64 saldo = 12000;
  qint64 custasDistribuidor = 870;
  QString endosso = QStringLiteral("M");
  QString aceite = QStringLiteral("S");
  QString falencia = QStringLiteral(" ");
  QString nossoNumero = QStringLiteral("NN0001");
  QString numero = QStringLiteral("T-1");
  QString cedente = QStringLiteral("CEDENTE LTDA");
  QString codigoCedente = QStringLiteral("1234/567890");
  QString sacador = QStringLiteral("SACADOR S.A.");
  qint64 docSacador = 11222333000181;  // a valid CNPJ
  QString endereco = QStringLiteral("RUA A, 10");
  QString bairro = QStringLiteral("CENTRO");
  QString cidade = QStringLiteral("FORTALEZA");
  QString dataProtocolo = QStringLiteral("14122026");
};

// An empty titulos is allowed and gives a header and a trailler only.
struct Remessa {
  int apresentante = 237;
  QString nome = QStringLiteral("BANCO BRADESCO S.A.");
  QString tipo = QStringLiteral("CRT");
  qint64 versao = 43;
  qint64 sequencia = 12;
  QString centralizadora = QStringLiteral("123456");
  QString ibge = QStringLiteral("2304400");
  QList<Titulo> titulos;
};

// Reads the digits as one number without checking the date: "01122026" becomes 1122026, without
// its leading zero, and text that is no number becomes 0.
inline qint64 dmy(const QString& s) { return s.toLongLong(); }

inline QByteArray bytes(const Remessa& r) {
  auto m = TProtestoCraBase::New();
  // The raw pointer stays valid only as long as m holds the record. The cast is unchecked and
  // relies on New() making records of these types.
  auto* h = static_cast<TProtestoCraBaseHeader*>(m->GetHeader().get());
  h->setT01(0);
  h->setT02(r.apresentante);
  h->setT03(r.nome);
  h->setT04(14122026);
  h->setT05(QStringLiteral("SDT"));
  h->setT06(QStringLiteral("BFO"));
  h->setT07(r.tipo);
  h->setT08(r.sequencia);
  h->setT09(r.titulos.size());
  h->setT13(r.centralizadora);
  h->setT14(r.versao);
  h->setT15(r.ibge);
  h->setT17(1);
  for (const Titulo& t : r.titulos) {
    auto* d = static_cast<TProtestoCraBaseRegistro*>(m->Add().get());
    d->setT02(r.apresentante);
    d->setT03(t.codigoCedente);
    d->setT04(t.cedente);
    d->setT05(t.sacador);
    d->setT06(QString::number(t.docSacador));
    // Address and city are used for both the drawer and the debtor; only the postal codes,
    // 60000000 and 60123456, tell the two apart.
    d->setT07(t.endereco);
    d->setT08(60000000);
    d->setT09(t.cidade);
    d->setT10(QStringLiteral("CE"));
    d->setT11(t.nossoNumero);
    d->setT12(t.especie);
    d->setT13(t.numero);
    d->setT14(dmy(t.emissao));
    d->setT15(dmy(t.vencimento));
    d->setT17(Money::fromInteger(t.valor));
    d->setT18(Money::fromInteger(t.saldo));
    d->setT20(t.endosso);
    d->setT21(t.aceite);
    d->setT23(t.devedor);
    d->setT24(t.tipoDoc.toLongLong());
    d->setT25(t.documento);
    d->setT26(QStringLiteral("RG123"));
    d->setT27(t.endereco);
    d->setT28(60123456);
    d->setT29(t.cidade);
    d->setT30(QStringLiteral("CE"));
    d->setT31(t.escritorio);
    d->setT32(QString::number(t.protocolo));
    d->setT34(dmy(t.dataProtocolo));
    d->setT39(t.bairro);
    d->setT40(Money::fromInteger(t.custasDistribuidor));
    d->setT48(t.falencia);
  }
  auto* tr = static_cast<TProtestoCraBaseTrailler*>(m->GetTrailler().get());
  tr->setT02(r.apresentante);
  tr->setT03(r.nome);
  tr->setT04(14122026);
  tr->setT05(r.titulos.size());
  qint64 saldos = 0;
  for (const Titulo& t : r.titulos) saldos += t.saldo;
  // The sum is passed as a plain number of cents, not as Money like the detail amounts: two
  // default titles give 24000.
  tr->setT06(saldos);
  // Counts every line, hence the 2 for header and trailler: three titles give 5.
  tr->setT08(r.titulos.size() + 2);
  return m->FileBytes();
}

}  // namespace fixture
