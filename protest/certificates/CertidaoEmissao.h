#pragma once
// Protest certificates: what a request finds (the titles a positive,
// cancellation or second-copy certificate covers, or why it is refused), the
// deadline rule the period certificates check, the issue of a certificate
// with its titles and its seal as one unit, its removal and the search.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

namespace Certidao {
// The kinds offered by the request form.
inline const QString kCinco = QStringLiteral("Certidão 05 Anos");
inline const QString kDez = QStringLiteral("Certidão 10 Anos");
inline const QString kCancelamento = QStringLiteral("Cancelamento");
inline const QString kSegundaVia = QStringLiteral("2ª Via");
inline const QString kOpcoes = QStringLiteral("Certidão 05 Anos,Certidão 10 Anos,Cancelamento,2ª Via");

struct Pedido {
  QString tipo;
  QString nome;
  QString documento;  // already formatted
  QString protocolo;
};

struct Preparo {
  enum class Fim { Emitir, Recusar, Reperguntar };
  Fim fim = Fim::Recusar;
  QString mensagem;  // shown when refused or asked again
  QString tipo;      // "Positiva", "Negativa", "Cancelamento", "2ª Via"
  QString tempo;     // "05", "10", "00"
  QString cliente;
  QString documento;
  int qtde = 0;
  QList<qint64> titulos;  // protocol numbers covered
};

// The request checked against the register.
Preparo preparar(DbConnection& db, const Pedido& p);

// A holiday row of the calendar: a full date, or a day and month every year.
struct Feriado {
  QDate data;
  int dia = 0;
  int mes = 0;
};
// The deadline a certificate counts for a title notified on n.
QDate prazo(const QDate& n, const QList<Feriado>& feriados);

struct Emitida {
  qint64 id = 0;
  int numero = 0;
};
// The certificate row, its title rows and the use of its seal (type 4), as
// one unit; the number is given by the database.
Emitida emitir(DbConnection& db, const Preparo& c, const QString& selo, const QString& usuario, const QDate& data);
// Deletes the certificate and its title rows (tag of the caller: "/*ERRO_PRT_000015*/" on a
// declined issue, "/*ERRO_PRT_000016*/" on a reversal).
void excluir(DbConnection& db, qint64 id, const QString& tag);

// The search kinds.
inline const QStringList kBuscas = {QStringLiteral("Data de Emissão"), QStringLiteral("Número da Certidão"),
                                    QStringLiteral("Nome do Cliente"), QStringLiteral("Documento do Cliente")};
// The search statement, or an empty text with the message to show.
struct Busca {
  QString sql;
  QString mensagem;
};
Busca busca(DbConnection& db, const QString& kind, const QString& texto, const QDate& hoje = QDate::currentDate());
// The list statement of one certificate.
QString umaSql(qint64 id);
}  // namespace Certidao
