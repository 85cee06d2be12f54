#pragma once
// Two desks at once on a numbered book: a third session holds the book's row
// of sistema_livros_protocolo until both desks are waiting on it, then lets
// go, so that they really meet at the lock.
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

#include "core/books/BookLock.h"
#include "core/db/DbConnection.h"

namespace HeldBook {

// The sessions waiting on a book's lock, as `watcher` sees them.
inline int waitingDesks(DbConnection& watcher) {
  return watcher
      .query(QStringLiteral("select count(*) from information_schema.processlist where info like "
                            "'select versao from sistema_livros_protocolo%for update wait%'"))
      .text(0, 0)
      .toInt();
}

// Runs `work` for desks 0 and 1 at once, each on its own connection from
// `desk`, while a third holds the book `livro`; errors[k] is desk k's error,
// empty when it raised none. Check QTest::currentTestFailed() after it.
inline void twoDesksBehindAHolder(DbConnection& watcher, const std::function<std::unique_ptr<DbConnection>()>& desk,
                                  const QString& livro, const std::function<void(DbConnection&, int)>& work,
                                  QString (&errors)[2]) {
  // A desk must outwait the holder, however slowly the other desk connects:
  // with the office's 10 s a desk could give up before the other arrived.
  const int wait = BookLock::waitSeconds();
  BookLock::setWaitSeconds(120);
  auto holder = desk();
  holder->beginTransaction();
  holder->query(QStringLiteral("select versao from sistema_livros_protocolo where livro = '%1' for update").arg(livro));
  QThread* threads[2];
  for (int k = 0; k < 2; ++k) {
    threads[k] = QThread::create([k, &errors, &desk, &work] {
      try {
        auto c = desk();
        work(*c, k);
      } catch (const std::exception& e) {
        errors[k] = QString::fromUtf8(e.what());
      }
    });
    threads[k]->start();
  }
  // Connecting two desks takes a while on a loaded machine. Whatever the
  // wait shows, the holder lets go and the desks are joined before this
  // returns: they use the caller's locals.
  const bool bothWaiting = QTest::qWaitFor([&] { return waitingDesks(watcher) == 2; }, 60000);
  const int waiting = waitingDesks(watcher);
  holder->commitTransaction();
  bool finished = true;
  for (QThread* t : threads) finished = t->wait(180000) && finished;
  BookLock::setWaitSeconds(wait);
  if (finished)
    for (QThread* t : threads) delete t;
  QVERIFY2(finished, "a desk did not finish");
  QVERIFY2(bothWaiting, qPrintable(QStringLiteral("desks waiting on the held book: %1 of 2 (errors: \"%2\", \"%3\")")
                                       .arg(waiting)
                                       .arg(errors[0], errors[1])));
}

}  // namespace HeldBook
