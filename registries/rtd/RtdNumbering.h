#pragma once
#include <QDate>
// The numbering of the RTD and RPJ books: registration numbers continue
// across books of 300 pages, and a registration occupies one or more pages.
// A new registration shows the position after the last numbered row (the row
// inserted last, not the highest number) as a proposal only; its save takes
// the position again in its own transaction under a lock on that row, backed
// by the unique key on `numero`, so two desks never write one number. The
// delete of "the last registration" checks and deletes under the same lock.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DbConnection;

class RtdNumbering {
 public:
  static constexpr int kPagesPerBook = 300;

  struct Position {
    int numero = 1;
    int livro = 1;
    int folhai = 1;
    int folhaf = 1;
    bool operator==(const Position&) const = default;
  };

  // The last numbered row as the proposal reads it: book 1 when empty, last
  // page 0 when empty; its category and nature.
  struct Last {
    int id = 0;
    int numero = 0;
    int livro = 1;
    int folhaf = 0;
    QString tipo;
    QString natureza;
  };

  struct Saved {
    Position position;
    int id = 0;
    QString chave;
    bool changed = false;  // another desk took the proposal meanwhile
  };

  // The statements that write a new row at this position; sets *chave to the
  // row's record key. Called again when the unit is repeated.
  using ScriptFn = std::function<QStringList(const Position& position, QString* chave)>;

  // `table` is tb_rtd_b_registro or tb_rpj_b_registro (a program constant).
  RtdNumbering(DbConnection& db, QString table);

  // The position after `last` for a registration of `paginas` pages (at
  // least one); number 1, book 1, page 1 without a last row.
  static Position next(const std::optional<Last>& last, int paginas = 1);
  // The value of the digits of a text ("A-012" is 12); none count as 0.
  static int digits(const QString& text);
  // The server's date, which a new registration's proposal carries (the
  // desk's clock may be wrong); the desk's own when the server gives none.
  static QDate today(DbConnection& db);
  // Page arithmetic of the entry: the last page of a count, and the count of
  // two pages.
  static int lastPageOf(int folhai, int paginas) { return folhai + (paginas < 1 ? 1 : paginas) - 1; }
  static int pageCountOf(int folhai, int folhaf) { return folhaf - folhai + 1; }

  // The last numbered row, read plainly or under a lock (inside the caller's transaction).
  std::optional<Last> last(bool lock = false) const;
  Position propose(int paginas = 1) const { return next(last(), paginas); }
  // The highest number of the table (0 when none): only its row may change its pages.
  int highestNumber() const;
  // The id of the row inserted last (0 when the table is empty).
  int lastId() const;

  // Saves a new numbered row: one transaction that takes the position under
  // the lock and runs `script` for it; conflicts repeat the unit, a number a
  // desk without a row to lock met at the unique key is taken again. Throws
  // the database's error otherwise.
  Saved saveNew(const Position& proposed, int paginas, const ScriptFn& script) const;

  // Deletes the registration `id` with `script` when it is the row inserted
  // last, checked under the lock in the same transaction; false (nothing
  // deleted) when it is not.
  bool deleteLast(int id, const std::function<QStringList()>& script) const;

  // The text a desk sees when another desk took the proposed number first.
  static QString takenByAnotherText(const Position& proposed, const Position& saved);
  // The refusal of a deletion of any registration but the last.
  static QString deleteRefusedText();

 private:
  std::optional<Last> lockLast() const;
  DbConnection& db_;
  QString table_;
};
