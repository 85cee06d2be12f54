#pragma once
// The numbering of the civil books (births and deaths): registration numbers
// run across books of 300 leaves, one leaf per registration. A new record
// shows the next position as a proposal; its save takes the position again
// under a lock on the registration with the largest number, so two desks
// never write the same number (a unique key on `numero` backs the lock).
#include <QString>
#include <optional>

class DbConnection;
class TTabela;

namespace CivilBook {

constexpr int kLeavesPerBook = 300;

struct Position {
  int numero = 1;
  int livro = 1;
  int folha = 1;
  bool operator==(const Position&) const = default;
};

// The registration with the largest number as stored: book 1 when empty,
// leaf 0 when empty.
struct Last {
  int numero = 0;
  std::optional<int> livro;
  std::optional<int> folha;
};

// The position after the last registration; the first ever without one.
Position next(const std::optional<Last>& last);

// The last registration of the table (at most one row, the largest number);
// lock: read inside the caller's transaction with FOR UPDATE.
std::optional<Last> last(DbConnection& db, const QString& table, bool lock);

// The proposal a new record shows.
Position propose(DbConnection& db, const QString& table);

struct Saved {
  Position position;
  QString chave;
  int id = 0;
};

// Saves the editor's new row (with its children) in one transaction that
// first takes the next position under the lock and writes it into the row;
// conflicts repeat the whole unit. Throws the database's error otherwise.
Saved saveNew(DbConnection& db, TTabela& editor);

// The text a desk sees when another desk took the proposed number first.
QString takenByAnotherText(const Position& proposed, const Position& saved);

}  // namespace CivilBook
