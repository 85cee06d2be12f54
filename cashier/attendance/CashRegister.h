#pragma once
// A user's cash register: the open one, opening with a balance, the closing
// totals and the closing itself. Plain database work; the dialog is TAtd_Caixa.
#include <QString>

#include "core/kernel/Money.h"

class DbConnection;

namespace CashRegister {

// "H" + six digits for a register opened today, "P" + six digits for one
// opened on an earlier day, "X000000" when the user has none open.
QString openCode(DbConnection& db, int usuarioId);
inline QChar kindOf(const QString& code) { return code.isEmpty() ? QLatin1Char('X') : code.at(0); }
inline int numberOf(const QString& code) { return code.mid(1, 6).toInt(); }

// Opens a register with the balance; its id. The database refuses a second
// open register of the same user (the error reaches the caller).
int open(DbConnection& db, int usuarioId, Money inicial);

struct Totals {
  Money inicial;
  Money servicos;  // the full amounts of the act lines paid on it (shown only)
  Money entrada;   // payments taken on it and not reversed
  Money saida;     // its paid expenses, and payments taken elsewhere it gave back
  Money saldo() const { return inicial + entrada - saida; }
};
Totals totals(DbConnection& db, int caixaId);

// Closes the register with its totals; false when it was closed already.
bool close(DbConnection& db, int caixaId, const Totals& t);

}  // namespace CashRegister
