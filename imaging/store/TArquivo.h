#pragma once
// The capture target: which page table a document's pages live in, how its
// pages are found and how new pages are coded; and the plain rules of page
// keys, empty slots, numbering and labels that the page set applies.
#include <QString>
#include <QStringList>
#include <vector>

enum class TArquivoTipo { PT = 0, LF = 1, PTID = 2 };

// The page tables the system images. Names come from here only, never from
// the user or a file.
enum class PageTable {
  NotasEscrituraDocs,
  NotasEscrituraLivro,
  NotasAutografoFicha,
  NotasAutografoDocs,
  RtdRegistroLivro,
};
// Header tables of PT and PTID targets.
enum class HeaderTable {
  None,
  NotasEscritura,
  NotasAutografo,
  RtdRegistro,
};

QString PageTableName(PageTable table);
QString HeaderTableName(HeaderTable table);

// The frame has a capture target of its own under this name (the one module
// windows fill to open the imaging window): this one lives in a namespace so
// that the two never share their symbols. No unit includes both.
namespace imaging {
struct TArquivo {
  TArquivoTipo Tipo = TArquivoTipo::PT;
  QString LV;
  int PTN = 0;
  int FI = 0;
  int FF = 0;
  bool UV = false;
  bool AB = false;
  PageTable Tabela = PageTable::NotasEscrituraDocs;
  HeaderTable Matriz = HeaderTable::None;
  bool Gracycale = false;
  int Quality = 40;
};
}  // namespace imaging
using imaging::TArquivo;

namespace PageRules {
constexpr int kAbertura = 0;
constexpr int kEncerramento = 999999;
// JPEG bytes an insert script gathers before it is sent.
constexpr qint64 kScriptBytes = 5237930;

// Seven characters: the leaf as six digits and the side (0 front, 1 back).
QString PageKey(int folha, bool verso);
// The next side (with backs) or the next leaf's front.
QString Successor(const QString& key, bool uv);

// One stored row of an LF range, in the load's order.
struct StoredLeaf {
  int id = 0;
  int folha = 0;
  bool verso = false;
};
// One page of the set as the load makes it: a stored row or an empty slot (-1).
struct LoadedPage {
  int id = -1;
  bool repeated = false;
  bool operator==(const LoadedPage&) const = default;
};
// The pages of an LF load: every row, the repeated mark on a row with the
// key of the row before it, and one empty slot for every leaf (and back,
// with UV) missing between two stored pages.
std::vector<LoadedPage> LayOutLeaves(const std::vector<StoredLeaf>& rows, bool uv);

// Number and label of each page, by the rules of the target kind.
struct PageNumber {
  int folha = 0;
  bool verso = false;
  QString label;
};
std::vector<PageNumber> NumberPages(const TArquivo& a, const std::vector<bool>& repeated);

// Where a page moves when the clerk gives it the number `typed`: returns
// false with the message when the number is refused; otherwise the index it
// goes to and the new focus. numbers: the pages' current numbers in order.
struct Renumbering {
  bool ok = false;
  QString message;
  int to = 0;
  int focus = 0;
};
Renumbering Renumber(const std::vector<int>& numbers, int focused, const QString& typed);

// The pages numbered past FF in an LF set (not the closing page): the leaves
// a save would store outside the range it replaces.
std::vector<int> LeavesPastRange(const TArquivo& a, const std::vector<PageNumber>& numbers);

// Indexes after which an insert script is sent: the running JPEG total
// reached the script size, or the last page.
std::vector<int> ScriptEnds(const std::vector<qint64>& pageBytes);
}  // namespace PageRules
