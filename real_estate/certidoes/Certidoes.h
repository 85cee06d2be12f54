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

// A performed act and the attendance's line it matched.
struct TVinculoCaixa {
  int codigo = 0;
  int linha = 0;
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
// The registration the certificate names: its first registration object,
// else its first object.
QString Matricula(const TCertidao& c);
// The certificate acts of the registry (7021, 7020, 7013); 7019 is the search.
bool EhCertidao(int codigo);
// Concludes the attendance's receipt book with an occurrence "CONCLUÍDO"
// that keeps the objects and the certificate data, and records the
// certificate with the attendance's lines that charged it (those the
// finalisation matched, by code), in one transaction; returns the book's id
// (0 when the attendance has no book: nothing written).
int Concluir(DbConnection& db, const QString& atendimento, const TCertidao& c, const QList<TVinculoCaixa>& vinculos = {});
}  // namespace Certidoes
