#pragma once
// A certificate request of the real-estate registry: its objects, the check
// against the receipt books of the last 30 days, the SASE descriptions of
// the certificate and search acts, and the closing occurrence of its book.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "cashier/sase/Model_Caixa_Sase_Atendimento.h"

class DbConnection;

struct TObjetoCertidao {
  QString tipo;    // "MATRÍCULA", "CPF/CNPJ" or "ENDEREÇO"
  QString objeto;  // as listed
  bool operator==(const TObjetoCertidao&) const = default;
};

struct TCertidao {
  QString numero;
  QDate data;
  QString descricao;
  QList<TObjetoCertidao> objetos;
};

struct TTalaoRecente {
  QString tipo;
  QString objeto;
  int protocolo = 0;
};

namespace Certidoes {
constexpr int kCertidao = 7021;
constexpr int kBusca = 7019;

// A valid CPF or CNPJ in its masked form, else the text as typed.
QString ValorDaBusca(const QString& entrada);
TObjetoCertidao Classificar(const QString& entrada);
// The first receipt book of the last 30 days (today included back to today
// minus 30) holding the registration or the person.
std::optional<TTalaoRecente> Consultar(DbConnection& db, const QString& entrada, const QDate& hoje = QDate::currentDate());
QString PerguntaRecente(const TTalaoRecente& t);

// The SASE description of the act for the attendance, from its fee record
// (today's catalogue row), the attendance's line of that code and the
// certificate's data.
IModelSaseAtoPtr Descricao(DbConnection& db, int codigo, const TModelSaseAtendimento& atendimento, const TCertidao& c);
// The occurrence text of the objects and certificate data.
QString TextoDaOcorrencia(const TCertidao& c);
// Concludes the attendance's receipt book with an occurrence "CONCLUÍDO"
// that keeps the objects and the certificate data, in one transaction;
// returns the book's id (0 when the attendance has no book: nothing written).
int Concluir(DbConnection& db, const QString& atendimento, const TCertidao& c);
}  // namespace Certidoes
