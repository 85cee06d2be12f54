#include "core/books/BookLock.h"

#include <atomic>

#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace {
std::atomic<int> g_wait{10};
constexpr int kAttempts = 8;
constexpr unsigned kLockWaitTimeout = 1205;
constexpr unsigned kDeadlock = 1213;

void rollbackQuietly(DbConnection& db) {
  try {
    db.rollbackTransaction();
  } catch (const std::exception&) {
  }
}
}  // namespace

namespace BookLock {

QString busyText() {
  return QStringLiteral("Este livro está sendo numerado em outra estação.\rAguarde o término e tente novamente.");
}

void setWaitSeconds(int seconds) { g_wait = seconds < 0 ? 0 : seconds; }
int waitSeconds() { return g_wait; }

void run(DbConnection& db, const QString& book, const std::function<void()>& work) {
  DbConnection::Hold hold(db);
  for (int attempt = 1;; ++attempt) {
    try {
      // Every read after the lock sees what the desk before committed.
      db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED"));
      db.beginTransaction();
      const DbResult r = db.query(QStringLiteral("select versao from sistema_livros_protocolo where livro = %1 for update wait %2")
                                      .arg(db.quote(book))
                                      .arg(waitSeconds()));
      if (r.rowCount() == 0) throw Exception(QStringLiteral("Livro de protocolo desconhecido: ") + book);
      db.exec(QStringLiteral("update sistema_livros_protocolo set versao = versao + 1 where livro = %1").arg(db.quote(book)));
      work();
      db.commitTransaction();
      return;
    } catch (const EDatabaseError& e) {
      rollbackQuietly(db);
      if (e.isConnectionLoss()) throw;
      if (e.code() == kLockWaitTimeout) throw Exception(busyText());
      if (e.code() == kDeadlock && attempt < kAttempts) continue;
      throw;
    } catch (...) {
      rollbackQuietly(db);
      throw;
    }
  }
}

}  // namespace BookLock
