#pragma once
// One numbering run of a protocol book as one transaction that holds its
// book's row of sistema_livros_protocolo: a second desk waits for the first to
// commit and then reads what it wrote, or is refused after a short wait.
#include <QString>
#include <functional>

class DbConnection;

namespace BookLock {

// The message of a run refused because another desk holds the book.
QString busyText();

// Seconds a run waits for the book before it is refused (10 by default).
void setWaitSeconds(int seconds);
int waitSeconds();

// Runs work inside a transaction opened after the book's row was locked;
// work reads through db and writes with ExecInTransaction(…, &db). Commits
// when work returns, rolls back when it throws. Deadlocks and conflicts
// found at commit repeat the whole run; a book held past the wait throws
// Exception(busyText()).
void run(DbConnection& db, const QString& book, const std::function<void()>& work);

}  // namespace BookLock
