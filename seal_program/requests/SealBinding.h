#pragma once
// A seal and an execution date bound to an act line, through the seal
// stock's own reservation: the new seal is reserved and used, the line
// written and the stock row tied to the line, all in one transaction, so
// that two desks (or two attendances) never bind one seal. A seal the line
// gives up goes back to the stock as free while it is still only the
// program's to change: once its attendance is finished, its image written or
// the court told it was used (its SASE remittance), it stays with the act.
#include <QDate>
#include <QString>
#include <QStringList>

#include "cashier/seals/SealReservations.h"

class DbConnection;

namespace SealProgram {

class TDModule;

// The free seals of the type that the picker offers: neither reserved, used
// nor tied to a line, leaving out those of the quoted list (',' separated,
// as SelosJaSelecionados writes it), in seal order. Through the data module
// the query is the mapping layer's, logged in monitor.txt.
QStringList FreeSeals(TDModule& dm, int tipo, const QString& selosJaSelecionados);
QStringList FreeSeals(DbConnection& db, int tipo, const QString& selosJaSelecionados);

// The seal program's holder of reservations: this run, the logged-in user.
SealHolder SealProgramHolder(const QString& login);

struct BindRequest {
  int lineId = 0;
  int tipo = 0;       // the seal type of the act
  QString selo;       // the chosen seal; empty clears the line's seal
  QDate data;         // the execution date
};

// Binds (or clears) the line's seal and sets its date in one transaction,
// repeated whole after a conflict. Throws Exception when the chosen seal was
// taken meanwhile, or when the line would give up a seal that must stay
// (finished attendance, image written, sent to the court); nothing is then
// written.
void BindSeal(DbConnection& db, const BindRequest& request, const SealHolder& holder);

}  // namespace SealProgram
