#pragma once
// The recognition history: the search over the recorded recognitions and the
// same-day reversal of one recognition key.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

namespace Estorno {

enum class Local { Numero, Nome, Selo, Chave, Todos };
// "Número", "Nome", "Selo", "Chave", "Todos".
QStringList Locais();
Local LocalDe(const QString& texto);

struct Linha {
  int id = 0;
  QString chave;
  int firma_id = 0;
  QString forma;
  QDateTime data;
  QString selo;
  QString nome;
  QString usuario;
};

// The statement of the search (values quoted on db), ordered by data, selo.
QString BuscaSql(DbConnection& db, Local local, const QString& valor, const QDate& inicio, const QDate& fim);
QList<Linha> Buscar(DbConnection& db, Local local, const QString& valor, const QDate& inicio, const QDate& fim);

int Contar(DbConnection& db, const QString& chave);
QString Pergunta(const QString& chave, int firmas);

inline QString MensagemOutroDia() { return QStringLiteral("Não é possivel estornar em data posterior!"); }
QString MensagemCobrado();
inline QString MensagemSucesso() { return QStringLiteral("Cancelamento efetuado com sucesso!"); }

// Deletes the rows of the key in one transaction; refused (Exception) when a
// row is not of the server's today or the cashier already charged one. The
// seals stay used. Returns the rows deleted.
int Estornar(DbConnection& db, const QString& chave);

}  // namespace Estorno
