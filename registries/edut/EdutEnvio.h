#pragma once
// The batch sender's logic: the eDUT registrations still to send, sending
// each ticked one to the eDUT system, and the credentials question.
#include <QDate>
#include <QList>
#include <QString>

class DbConnection;
class IEdutClient;

namespace EdutEnvio {

struct Item {
  int id = 0;
  int numero = 0;
  QDate data;
  int cecaf = 0;
  int imagens = 0;
  QString selo;  // the first nine characters
  QString servico = QStringLiteral("DUT [ENVIAR]");
  bool SN = true;
};

// Registrations of category "eDUT" with status "PENDENTE" or "[P] ENVIAR"
// and a transfer number, each ticked.
QList<Item> lista(DbConnection& db);

// Every registration of the transfer becomes "CONCLUIDO" (one transaction).
void concluir(DbConnection& db, int cecaf);

enum class Resultado { Processado, SenhaRecusada, SemConexao };
// Signs in with the settings' user and password and registers every ticked
// item; those the eDUT system took are concluded and leave the list.
Resultado processar(DbConnection& db, IEdutClient& client, QList<Item>& itens);

// Stores the user and, when the answer is not empty, the password
// (protected), in one transaction; an empty password keeps the stored one.
void salvarCredenciais(DbConnection& db, const QString& usuario, const QString& senha);

}  // namespace EdutEnvio
