#pragma once
// How a page of a list is read. The plain page statement walks LIMIT's offset,
// which on a table of millions of rows costs the rows skipped; the pager gives
// the same rows by cheaper statements where it can: a page next to the one
// shown continues from that page's first or last row (keyset), and a page past
// the middle is read from the end in the reverse order and turned around.
// Rows compare on the list's order with the row id as the last tie-break, in
// the order an index on (column, numero DESC) hands them out.
#include <QList>
#include <QString>
#include <optional>

namespace ListPager {

struct Key {
  QString column;
  bool descending = false;
};

// The order of the page statement: the column with its direction, then
// NUMERO DESC (lists with a field numero) or ID DESC.
QList<Key> OrderKeys(const QString& column, bool hasNumero);
// The same order made total: ID added as the last key, repeated columns dropped.
QList<Key> TotalOrder(const QString& column, bool hasNumero);
QList<Key> Reversed(const QList<Key>& keys);
// "ORDER BY a, NUMERO DESC".
QString OrderText(const QList<Key>& keys);

// SQL literals of a row's values for the keys of TotalOrder; nullopt is NULL.
using Boundary = QList<std::optional<QString>>;
// The condition of the rows that come after the boundary row in that order
// (NULLs first in ascending order, last in descending, as the server sorts).
QString After(const QList<Key>& keys, const Boundary& row);

// The WHERE condition and ORDER BY of the rows after the boundary row, in a
// shape the column's index serves as a range from the boundary.
struct Keyset {
  QString condition;
  QString order;
};
Keyset KeysetAfter(const QList<Key>& keys, const Boundary& row, const QString& floor = QString());

struct Request {
  QString filter;   // "" or "WHERE …", as the listing or the search builds it
  QString column;   // the order column
  bool hasNumero = false;
  int limitMin = 0;  // first row of the page wanted
  int limite = 100;
  int total = 0;     // rows counted for the list
  // The page shown: its first row offset, whether it was full, its edge rows.
  int shownMin = -1;
  int shownRows = 0;
  std::optional<Boundary> shownFirst, shownLast;
  bool keysetAllowed = true;  // the template reads one table, columns by their own names
  // A literal below every value the order column can hold ('0000-00-00' for a
  // date), or empty where its type has none.
  QString floor;
};

enum class Method { Offset, Reverse, KeysetNext, KeysetPrior };

struct Plan {
  Method method = Method::Offset;
  QString where;        // in place of "<%WHERE%>"
  QString limit;        // "LIMIT a,b"
  bool reverseRows = false;  // the rows come in reverse order: turn them around
};

// Whether a template may be paged by keyset conditions, which name the
// table's columns bare in its WHERE: its own query reads one table (columns
// computed by subqueries of their own are fine), and the order column is one
// of the table's, not a name the template gives to a computed column.
bool KeysetAllowed(const QString& sqlSelect, const QString& column);

// The plain statement of the page (the rows every other plan must equal).
Plan PlainPlan(const Request& r);
Plan PlanFor(const Request& r);

}  // namespace ListPager
