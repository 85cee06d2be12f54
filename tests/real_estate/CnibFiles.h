/*
 * Builds order files as XML text, from the inside out: a person becomes an INDIVIDUO element, an
 * order wraps its people, and the writer puts the finished orders under one ARQUIVO root. Values
 * are inserted as they are, without XML escaping, so callers pass text that is already valid
 * inside an element. Nothing is kept between calls.
 */
#pragma once
// Order files of the asset-unavailability centre written by the tests.
#include <QFile>
#include <QString>
#include <QStringList>

namespace CnibFiles {

struct Person {
  QString nome, cpf;
  QStringList matriculas;  // "-" alone: an IMOVEIS element without MATRICULA
  // Each inner list needs at least three entries, since they are read by index.
  QList<QStringList> quotas;  // descricao, nome, cnpj
};

// No matriculas at all leaves IMOVEIS out, while "-" alone gives an empty IMOVEIS, so a test can
// produce both cases.
inline QString personXml(const Person& p) {
  QString x = QStringLiteral("<INDIVIDUO><NOME>%1</NOME><CPFCNPJ>%2</CPFCNPJ>").arg(p.nome, p.cpf);
  if (!p.matriculas.isEmpty()) {
    x += QStringLiteral("<IMOVEIS>");
    for (const QString& m : p.matriculas)
      if (m != QLatin1String("-")) x += QStringLiteral("<MATRICULA>%1</MATRICULA>").arg(m);
    x += QStringLiteral("</IMOVEIS>");
  }
  if (!p.quotas.isEmpty()) {
    x += QStringLiteral("<QUOTAS>");
    for (const QStringList& q : p.quotas)
      x += QStringLiteral("<DADOS><DESCRICAO>%1</DESCRICAO><NOME>%2</NOME><CNPJ>%3</CNPJ></DADOS>").arg(q[0], q[1], q[2]);
    x += QStringLiteral("</QUOTAS>");
  }
  return x + QStringLiteral("</INDIVIDUO>");
}

// The INDISPONIBILIDADE element is written even when there are no people. The apostrophe in the
// user's name gives the reader a value that needs quoting in SQL.
inline QString newOrder(const QString& protocolo, const QList<Person>& people, const QString& date = QStringLiteral("10/05/2024 14:30:00")) {
  QString x = QStringLiteral("<INDISPONIBILIDADE_ORDEM><PROTOCOLOINDISPONIBILIDADE>%1</PROTOCOLOINDISPONIBILIDADE>"
                             "<NUMERODOPROCESSO>PROC-%1</NUMERODOPROCESSO><DATAPEDIDO>%2</DATAPEDIDO>"
                             "<NOMEINSTITUICAO>TRIBUNAL DE JUSTIÇA</NOMEINSTITUICAO><FORUMVARA>1ª VARA CÍVEL</FORUMVARA>"
                             "<TELEFONE>86 3222-0000</TELEFONE><EMAIL>vara@tj.jus.br</EMAIL><USUARIO>JUIZ O'NEIL</USUARIO>")
                  .arg(protocolo, date);
  x += QStringLiteral("<INDISPONIBILIDADE>");
  for (const Person& p : people) x += personXml(p);
  return x + QStringLiteral("</INDISPONIBILIDADE></INDISPONIBILIDADE_ORDEM>");
}

// A cancellation protocol whose characters 22 and 23 are the scope code.
inline QString cancProtocol(const QString& scope, int n = 1) {
  // The fixed part is 21 characters long, which puts the scope at 22 and 23; n follows with four
  // digits, so 1 becomes "0001".
  return QStringLiteral("202405100000000000000") + scope + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Without people the CANCELAMENTO element is left out altogether. The date here is year first,
// unlike the day-first date of a new order. A different n gives a second cancellation of the same
// order its own protocol.
inline QString cancelOrder(const QString& protocolo, const QString& scope, const QList<Person>& people, int n = 1) {
  QString x = QStringLiteral("<ORDEM><CANCELAMENTODEINDISPONIBILIDADE>%1</CANCELAMENTODEINDISPONIBILIDADE>"
                             "<CANCELAMENTO_TIPO>CANCELAMENTO TOTAL</CANCELAMENTO_TIPO>"
                             "<CANCELAMENTO_DATA>2024-06-01 09:00:00</CANCELAMENTO_DATA>"
                             "<PROTOCOLOINDISPONIBILIDADE>%2</PROTOCOLOINDISPONIBILIDADE>")
                  .arg(cancProtocol(scope, n), protocolo);
  if (!people.isEmpty()) {
    x += QStringLiteral("<CANCELAMENTO>");
    for (const Person& p : people) x += personXml(p);
    x += QStringLiteral("</CANCELAMENTO>");
  }
  return x + QStringLiteral("</ORDEM>");
}

// The prolog lands between the XML declaration and the root element, the place for a DOCTYPE or a
// comment.
inline void write(const QString& path, const QStringList& orders, const QString& prolog = QString()) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  f.write(prolog.toUtf8());
  f.write("<ARQUIVO>\n");
  for (const QString& o : orders) {
    f.write(o.toUtf8());
    f.write("\n");
  }
  f.write("</ARQUIVO>\n");
}

}  // namespace CnibFiles
