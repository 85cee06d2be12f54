#pragma once
// The life of a seal taken by an act: reserved when a desk takes it (nobody
// else can take it then), used in the act's own transaction, or released when
// the act is given up. Every module that seals acts goes through these.
//
//   QStringList s = Seals::reserveNext(db, 5, 2);        // or the picker
//   script += Seals::consumeSql(db, 5, s, use);          // in the act's save
//   Seals::release(db, 5, s);                            // the act was cancelled
//
// A reservation belongs to a holder: this program run (a key of its own) and
// the logged-in user. Reservations left behind by a program that ended
// without using or releasing them are freed by releaseStale (see there).
#include <QString>
#include <QStringList>

#include "core/kernel/Exceptions.h"

class DbConnection;

struct SealHolder {
  QString key;      // written into EMPENHO
  QString usuario;  // empenho_usuario
  // This program run's key and the logged-in user's nick.
  static SealHolder current();
};

// Where the seals of an act went (the record of used seals).
struct SealUse {
  int caixa = 0;   // saida_caixa: the cash register, 0 for none
  QString local;   // saida_local: the module or table of the act
  QString numero;  // saida_numero: the act's number or reference
};

namespace Seals {
// The seal numbers trimmed, empty ones left out, each once, in seal order.
QStringList normalized(const QStringList& seals);

// Reserves the next free seals of the type in seal order, skipping those that
// other desks are taking at this moment. Empty when fewer are free than asked.
// One transaction, repeated whole after a deadlock or a write conflict.
QStringList reserveNext(DbConnection& db, int tipo, int quantidade, const SealHolder& holder = SealHolder::current());

// Reserves exactly these seals of the type, all or none. Returns the seals
// that could not be reserved (used, reserved by someone else, not in stock);
// empty means all are now reserved for the holder.
QStringList reserveChosen(DbConnection& db, int tipo, const QStringList& seals,
                          const SealHolder& holder = SealHolder::current());

// The statement that marks the holder's reserved seals used and records them
// in caixa_selos_utilizados: add it to the act's script so that both are
// written in one transaction. It fails (SQLSTATE 45000, so the act's
// transaction rolls back) when any seal is not reserved for the holder.
// Throws Exception for an empty list or a blank seal number.
QString consumeSql(DbConnection& db, int tipo, const QStringList& seals, const SealUse& use,
                   const SealHolder& holder = SealHolder::current());
// Runs consumeSql in a transaction of its own, or inside the open one.
void consume(DbConnection& db, int tipo, const QStringList& seals, const SealUse& use,
             const SealHolder& holder = SealHolder::current());

// Frees the holder's reserved seals that are not used; returns how many.
int release(DbConnection& db, int tipo, const QStringList& seals, const SealHolder& holder = SealHolder::current());
QString releaseSql(DbConnection& db, int tipo, const QStringList& seals,
                   const SealHolder& holder = SealHolder::current());
// Frees every unused reservation of the holder (the program is closing).
int releaseAll(DbConnection& db, const SealHolder& holder = SealHolder::current());

// The stale-reservation rule. A reservation made through these routines
// carries the database session that made it; it is stale, and freed, when
//  - that session is no longer connected to the server (the program closed
//    or died, the connection was lost), or
//  - it was made before the server last started, or
//  - it was made on another server of a cluster more than a day ago.
// Reservations without a session (the plain EMPENHO mark) are left alone.
// Sessions are seen through the process list, which shows an account its
// own sessions: the desks share the office's database account. A desk whose
// reservation was freed this way cannot use it any more (consume fails), so a
// seal is never used twice. Returns the number of seals freed.
int releaseStale(DbConnection& db);
}  // namespace Seals
