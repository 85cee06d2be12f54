#include "core/books/BookLock.h"

#include <atomic>

#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/kernel/Exceptions.h"

namespace {
std::atomic<int> g_wait{10};
}  // namespace

namespace BookLock {

QString busyText() {
  return QStringLiteral("Este livro está sendo numerado em outra estação.\rAguarde o término e tente novamente.");
}

void setWaitSeconds(int seconds) { g_wait = seconds < 0 ? 0 : seconds; }
int waitSeconds() { return g_wait; }

void run(DbConnection& db, const QString& book, const std::function<void()>& work) {
  WriteRetry::Options o;
  // A book held past the wait is reported busy, not waited for again.
  o.retryLockWait = false;
  try {
    WriteRetry::run(
        db,
        [&] {
          const DbResult r =
              db.query(QStringLiteral("select versao from sistema_livros_protocolo where livro = %1 for update wait %2")
                           .arg(db.quote(book))
                           .arg(waitSeconds()));
          if (r.rowCount() == 0) throw Exception(QStringLiteral("Livro de protocolo desconhecido: ") + book);
          // The bump also makes two runs on two nodes of a cluster conflict.
          db.exec(QStringLiteral("update sistema_livros_protocolo set versao = versao + 1 where livro = %1")
                      .arg(db.quote(book)));
          work();
        },
        o);
  } catch (const EDatabaseError& e) {
    if (e.code() == WriteRetry::kLockWaitTimeout) throw Exception(busyText());
    throw;
  }
}

}  // namespace BookLock
