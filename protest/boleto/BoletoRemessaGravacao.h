#pragma once
// Writing a boleto remittance file as one unit with its stamps: under the
// remittance lock the number of the day and the file number are drawn, the
// file is written to a temporary name beside its final one, the titles are
// stamped, and only after the commit does the file take its name. A failure
// anywhere leaves no file, no stamp and no number used.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "protest/boleto/BoletoRemessa.h"

class DbConnection;

struct BoletoRemessaPedido {
  QList<BoletoRemessaTitulo> titulos;   // in list order
  BoletoRemessaCedente cedente;
  QString pasta;
  // 0: a new remittance of today, whose titles are stamped. Otherwise the
  // remittance written again (not stamped again).
  int remessa = 0;
  bool retificador = false;
  // Called inside the unit once the file is written and the stamps are
  // sent, before the commit (tests hold the lock or fail here).
  std::function<void()> antesDoCommit;
};

struct BoletoRemessaGravada {
  QString caminho;
  int remessa = 0;
  QString sequencial;                   // header 111-117
  QList<int> incluidos;                 // ids written (and stamped)
  QStringList mensagens;                // one per title left out
};

namespace BoletoRemessaGravacao {
// Seconds a desk waits for another desk's remittance before it gives up.
constexpr int kEspera = 10;

// The file number after `ultimo`: the day's form (year digit, MMdd, the
// remittance number) while it is higher, else ultimo + 1, so the bank never
// gets a number twice or a lower one.
QString proximoSequencial(qint64 ultimo, const QString& doDia);
// The stamps of the titles written, tagged, one update per title (only a
// title still without remittance is stamped).
QString scriptCarimbos(DbConnection& db, const QList<BoletoRemessaTitulo>& titulos, const QList<int>& incluidos,
                       int remessa);

// Writes the file and, for a new remittance, stamps its titles. Throws
// Exception with the reason when nothing was stored; the titles left out
// come back in `mensagens` (titles stamped by another desk meanwhile among
// them). When every title was left out nothing is written or stored and
// `caminho` is empty.
BoletoRemessaGravada gravar(DbConnection& db, const BoletoRemessaPedido& pedido);
}  // namespace BoletoRemessaGravacao
