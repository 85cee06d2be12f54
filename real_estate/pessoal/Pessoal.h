#pragma once
// The personal index: the search over the client register with each
// client's personal-index record, and the record made on demand for a
// client version, numbered from the counters row under lock.
#include <QList>
#include <QString>

#include "core/db/DbConnection.h"

struct PessoalLinha {
  int id = 0;  // personal-index record; 0 when the version has none
  int numero = 0;
  QString cpfCnpj;
  QString nomeCompleto;
  int db_sist_cliente_historico_id = 0;
};

namespace Pessoal {
QString MensagemGerarFicha();
// The name pattern: the text unchanged when it holds "%", else followed by "%".
QString Padrao(const QString& texto);
// One row per client matching by personal-index number, formatted CPF/CNPJ
// or name, showing the client's latest version and that version's record;
// ordered by name. Each branch reads its own index.
QString BuscaSql(DbConnection& db, const QString& texto);
QList<PessoalLinha> Localizar(DbConnection& db, const QString& texto);
// The record of the version, made now when there is none (one per version);
// returns its id.
int GerarFicha(DbConnection& db, int historicoId);
}  // namespace Pessoal
