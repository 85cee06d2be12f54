#pragma once
// The page statements of the program's lists, for the schema check that runs
// EXPLAIN over them: every order a list offers and every prefix search must
// be served by an index (no full scan, no sort of the whole table).
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

namespace ListCatalog {

struct Statement {
  QString list;  // "tb_protesto by dev_nome, last page"
  QString sql;
  // A statement that reads the whole (small) table on purpose may scan it, but not sort it.
  bool mayScan = false;
  // A keyset page seeks its first row: the index must be read as a range
  // from the boundary, never walked from its start up to it.
  bool seek = false;
};

// A register list of the controller: its template ("<%WHERE%>", "<%LIMIT%>"),
// the columns its grid orders by and searches on, whether it has a field numero.
struct RegisterList {
  QString name;
  QString sqlSelect;
  QStringList orderColumns;
  QStringList searchColumns;
  bool hasNumero = false;
  // Order columns of type DATE: a boundary row holds a date there, which the
  // statements compare as the controller sends it ('yyyy-mm-dd').
  QStringList dateColumns;
};

// Page 1, a page past the middle, the next page by keyset after a row with
// values and after a row with a null in the column, the prior page from a
// row with a null there, and a prefix search's
// page 1, for each column, as the controller's pager sends them.
QList<Statement> PageStatements(const RegisterList& list, int limite = 100, int total = 1000000);

// What EXPLAIN shows against the statement: empty when every table is read
// through an index and nothing is sorted outside one (and, for a seek, the
// index is read as a range).
QString PlanProblems(DbConnection& db, const Statement& s);

// The median time, in milliseconds, of reading the statement's page with its
// rows fetched, over runs: a column computed per row is seen here, not in the
// plan. For the benchmarks; tests check plans, never times.
double PageMilliseconds(DbConnection& db, const Statement& s, int runs = 5);

// Register lists of the modules, added by each module at start-up (and by
// the schema check before it runs).
void Register(const RegisterList& list);
const QList<RegisterList>& Registered();

}  // namespace ListCatalog
