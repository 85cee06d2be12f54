#pragma once
// The day books of the top menu: the protest protocol book over tb_protesto
// and the distribution book over tb_pt_distribuicao, each closed day by day in
// its day table; and the renumbering of the protest instrument book.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/books/TLivro.h"

class DbConnection;

namespace DayBook {

enum class Kind { Protesto, Distribuicao };

// The tables and columns of one day book.
struct Layout {
  QString book;       // its row of sistema_livros_protocolo
  QString dayTable;   // closed days
  QString itemTable;  // numbered items
  QString dateColumn;
  QString orderColumn;  // tie-break within a day
  QString livro, folha, folhan, flado;
};
const Layout& layout(Kind kind);

struct Item {
  qint64 id = 0;
  QDate data;
};
struct Position {
  int livro = 0;
  int folha = 0;
  int folhan = 0;
  bool verso = false;
  bool operator==(const Position&) const = default;
};
struct Placement {
  qint64 id = 0;
  Position pos;
};
struct ClosedDay {
  QDate data;
  Position pos;
  int qtde = 0;
};
struct Plan {
  QList<Placement> items;
  QList<ClosedDay> days;
};

// Places the items (in book order) from the book's working position, whose
// Data is the first day not yet closed: every day before an item's day is
// closed with one entry, a weekend day or holiday only when it had items. The
// last item's day stays open.
Plan number(TLivro livro, const QList<Item>& items, const std::function<bool(const QDate&)>& isHoliday);

// The statements that write the plan, one a line.
QStringList statements(const Layout& layout, const Plan& plan);

struct RunResult {
  int items = 0;
  int days = 0;
};
// One run of the book on db under its lock, all of it in one transaction.
// bothSides: both sides of a leaf are used (always for the distribution book).
RunResult run(DbConnection& db, Kind kind, bool bothSides);
// Deletes the closed days after the date, committed by itself.
void reset(DbConnection& db, Kind kind, const QDate& after);

// Places the titles after book/leaf (the last correct instrument position),
// one title per leaf, 300 leaves per book; returns how many were placed.
int renumberInstrumentBook(DbConnection& db, int livro, int folha);

}  // namespace DayBook
