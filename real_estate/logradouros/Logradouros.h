#pragma once
// Streets with dated names: the street search, the checks of a name, the
// record's read and its save with the names in one transaction.
#include <QDate>
#include <QList>
#include <QString>

#include "core/db/DbConnection.h"

struct LogradouroDenominacao {
  int id = 0;  // 0 for a name not yet stored
  QDate data;
  QString legislacao;
  QString nome;
  QString bairro;
};

struct LogradouroRegistro {
  int id = 0;  // 0 for a new street
  QString numero;
  QString cep;  // eight digits, no hyphen
  QString descricao;
  QList<LogradouroDenominacao> nomes;  // in date order
  QList<int> removidos;                // stored names taken off the list
};

struct LogradouroBuscaLinha {
  int id = 0;      // the dated name
  int indice = 0;  // its street
  int numero = 0;
  QString nome;
  QString bairro;
};

namespace Logradouros {
QString MensagemSemNome();
QString MensagemSemBairro();
QString MensagemSemDenominacao();
QString MensagemItemRelacionado();

// The name pattern: the text unchanged when it holds "%", else followed by "%".
QString Padrao(const QString& texto);
// One row per dated name whose name or neighbourhood matches the pattern, or
// of the street whose number is the text (not 0). Each branch reads its own index.
QString BuscaSql(DbConnection& db, const QString& texto);
QList<LogradouroBuscaLinha> Buscar(DbConnection& db, const QString& texto);

// The check of a name before it enters the list: the message, or empty.
QString ValidarDenominacao(const LogradouroDenominacao& d);
// Keeps the names in date order (stable for equal dates).
void OrdenarPorData(QList<LogradouroDenominacao>& nomes);

LogradouroRegistro Ler(DbConnection& db, int id);
// Whether a property record points to that dated name.
bool ItemRelacionado(DbConnection& db, int itemId);
// The one script: the street, @Id by the fresh key, the names in date order
// and the removal of the names taken off the list.
QString Script(DbConnection& db, const LogradouroRegistro& r, const QString& chave);
// Writes the street and its names in one transaction. A name taken off the
// list that a property points to refuses the whole save (Exception with
// MensagemItemRelacionado) and nothing is written.
void Gravar(DbConnection& db, const LogradouroRegistro& r);
// "0000 - name - neighbourhood" of a dated name (id 0: "0000 -  - ").
QString TextoDoItem(DbConnection& db, int itemId);
}  // namespace Logradouros
