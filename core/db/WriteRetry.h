#pragma once
// A write unit the program takes in several steps (it reads, decides, then
// writes: a number, a seal, a book's next line): one explicit transaction,
// run whole and repeated whole when the server refuses it for a conflict.
//
// On one server a conflict is a deadlock or a lock wait that timed out. On a
// Galera cluster row locks do not reach the other nodes: two desks on two
// nodes both go ahead, and the one whose write set arrives second is refused
// at commit (or at any statement, when the first one's rows reach its node)
// with a deadlock; an INSERT … SELECT refused that way may report a failed
// auto-increment read instead. Every such refusal means nothing of the unit
// was written, so the unit is repeated after a short random pause. Saves
// through one node that follow each other without a gap (its desks hand the
// row over locally) refuse a unit on another node at every attempt, while
// its pauses grow and the others' do not: after a few refusals in a row the
// desk goes over to another node, the one every desk goes to first
// (DbConnection::moveAfterConflicts).
//
// A connection lost in the middle: the layer reconnects (when the user says
// so), looks the commit token up and either reports the unit done or says the
// transaction was lost, in which case it is repeated too. The commit goes
// through DbConnection::commitTransaction so that the token is written; a
// plain "COMMIT" could be lost after it committed and the unit repeated.
//
// A cluster node answers a "commit" sent in one batch after the transaction
// was aborted with success, though nothing of it stayed (the layer therefore
// sends a transaction's statements one by one on a cluster). As a second
// check the unit stores a mark of its own first, and after the commit the
// mark is looked up on the same node (which sees its own commits at once): a
// unit whose mark is missing did not commit and is repeated.
#include <QUuid>
#include <chrono>
#include <thread>
#include <type_traits>

#include "core/db/DbConnection.h"
#include "core/db/UnreadTriggers.h"
#include "core/kernel/Exceptions.h"

namespace WriteRetry {

constexpr unsigned kLockWaitTimeout = 1205;
constexpr unsigned kDeadlock = 1213;

struct Options {
  // Repeat a unit that waited too long for a row another desk holds; false
  // for callers that tell the user the thing is busy instead.
  bool retryLockWait = true;
  // Every read sees what the desk before committed (no snapshot older than
  // the lock the unit waited for).
  bool readCommitted = true;
  // Enough for eight desks over three nodes; the pauses grow to half a second.
  int attempts = 40;
};

inline bool isConflict(const EDatabaseError& e, bool lockWait = true) {
  return DbConnection::isConflict(e.code(), lockWait);
}

// The layer's pause before the next attempt.
inline void pause(int attempt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(DbConnection::conflictPauseMs(attempt)));
}

inline void rollbackQuietly(DbConnection& db) {
  try {
    db.rollbackTransaction();
  } catch (const std::exception&) {
  }
}

// Runs work inside one transaction on db and commits it; work reads and
// writes through db (ExecInTransaction(…, &db) nests in it). Inside a
// transaction the caller already opened, work is simply part of it.
// The mark of one attempt, or an empty text where the schema has no table
// for it.
inline QString mark(DbConnection& db) {
  const QString m = QUuid::createUuid().toString(QUuid::Id128);
  try {
    db.exec(QStringLiteral("insert into sistema_unidades_gravadas (token, gravado) values ('%1', now())").arg(m));
  } catch (const EDatabaseError& e) {
    if (e.code() == 1146) return QString();  // no such table
    throw;
  }
  return m;
}

inline bool marked(DbConnection& db, const QString& m) {
  return m.isEmpty() ||
         db.query(QStringLiteral("select count(*) from sistema_unidades_gravadas where token = '%1'").arg(m))
                 .text(0, 0)
                 .toInt() > 0;
}

// The look-up after a commit the server reported done. A failure of the
// look-up itself says nothing of the unit (a causal read that timed out
// answers 1205, a conflict's code): it is asked again, never the unit
// repeated, and an answer that never comes is reported as an unconfirmed save.
inline bool markedAfterCommit(DbConnection& db, const QString& m) {
  for (int attempt = 1;; ++attempt) {
    try {
      return marked(db, m);
    } catch (const EDatabaseError&) {
      if (attempt >= DbConnection::kTokenLookUps || !db.isConnected())
        throw EDatabaseError(QStringLiteral("A gravação foi enviada ao banco de dados, mas não foi possível confirmar "
                                            "se ela foi concluída. Confira os dados antes de gravar de novo."),
                             0, QStringLiteral("HY000"));
      pause(attempt);
    }
  }
}

template <class F>
auto run(DbConnection& db, F&& work, const Options& options = {}) -> decltype(work()) {
  using R = decltype(work());
  DbConnection::Hold hold(db);
  if (db.inTransaction()) return work();
  int clashes = 0;
  int reopenings = 0;
  // Refused for another node's saves, one attempt after the other.
  int refusedInARow = 0;
  int moves = 0;
  for (int attempt = 1;; ++attempt) {
    try {
      if (options.readCommitted) db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
      db.beginTransaction();
      const QString m = mark(db);
      // Work that rolled back on purpose (nothing to store) has no mark to find.
      if constexpr (std::is_void_v<R>) {
        work();
        const bool open = db.inTransaction();
        db.commitTransaction();
        if (!open || markedAfterCommit(db, m)) return;
      } else {
        R out = work();
        const bool open = db.inTransaction();
        db.commitTransaction();
        if (!open || markedAfterCommit(db, m)) return out;
      }
      if (attempt >= options.attempts) throw DbConnection::refusedEveryTime();
      pause(attempt);
    } catch (const EDatabaseError& e) {
      rollbackQuietly(db);
      // Lost and reconnected: the layer found the unit did not commit.
      const bool lostAndBack = e.isConnectionLoss() && db.isConnected();
      if (UnreadTriggers::is(e) && reopenings < UnreadTriggers::kRounds) {
        ++reopenings;
        pause(reopenings);
        if (db.isConnected()) UnreadTriggers::reopen(db);
        continue;
      }
      if ((lostAndBack || isConflict(e, options.retryLockWait)) && attempt < options.attempts) {
        refusedInARow = lostAndBack || e.code() == kLockWaitTimeout ? 0 : refusedInARow + 1;
        db.moveAfterConflicts(refusedInARow, moves);
        pause(attempt);
        continue;
      }
      refusedInARow = 0;
      if (isConflict(e, options.retryLockWait)) throw DbConnection::refusedEveryTime();
      if (db.isConnected() && db.isCluster() && DbConnection::isSpacingClash(e) &&
          ++clashes <= DbConnection::kSpacingClashRetries) {
        pause(attempt);
        continue;
      }
      throw;
    } catch (...) {
      rollbackQuietly(db);
      throw;
    }
  }
}

}  // namespace WriteRetry
