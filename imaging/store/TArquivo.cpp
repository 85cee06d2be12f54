/*
 * Gives the table names of a capture target and applies the rules for page keys, gaps, numbers and
 * script sizes. Nothing here touches the database or keeps state: each function works out its
 * result from its arguments. Keys are text of fixed width, so that comparing two of them gives the
 * order of the pages. The load uses them to find repeated and missing leaves, and the save uses
 * the range and script rules.
 */
#include "imaging/store/TArquivo.h"

#include <algorithm>
#include <set>

QString PageTableName(PageTable table) {
  switch (table) {
    case PageTable::NotasEscrituraDocs: return QStringLiteral("tb_notas_escritura_docs");
    case PageTable::NotasEscrituraLivro: return QStringLiteral("tb_notas_escritura_livro");
    case PageTable::NotasAutografoFicha: return QStringLiteral("tb_notas_autografo_ficha");
    case PageTable::NotasAutografoDocs: return QStringLiteral("tb_notas_autografo_docs");
    case PageTable::RtdRegistroLivro: return QStringLiteral("tb_rtd_b_registro_livro");
  }
  return QString();
}

QString HeaderTableName(HeaderTable table) {
  switch (table) {
    case HeaderTable::None: return QString();
    case HeaderTable::NotasEscritura: return QStringLiteral("tb_notas_escritura");
    case HeaderTable::NotasAutografo: return QStringLiteral("tb_notas_autografo");
    case HeaderTable::RtdRegistro: return QStringLiteral("tb_rtd_b_registro");
  }
  return QString();
}

namespace PageRules {

// The padding makes text order equal page order: leaf 12 gives "0000120" for the front and
// "0000121" for the back.
QString PageKey(int folha, bool verso) {
  return QStringLiteral("%1%2").arg(folha, 6, 10, QLatin1Char('0')).arg(verso ? 1 : 0);
}

// With backs, "0000120" is followed by "0000121" and then "0000130"; without them, by "0000130"
// directly.
QString Successor(const QString& key, bool uv) {
  const int folha = key.left(6).toInt();
  const bool verso = key.mid(6, 1) == QLatin1String("1");
  if (uv && !verso) return PageKey(folha, true);
  return PageKey(folha + 1, false);
}

std::vector<LoadedPage> LayOutLeaves(const std::vector<StoredLeaf>& rows, bool uv) {
  std::vector<LoadedPage> out;
  out.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString key = PageKey(rows[i].folha, rows[i].verso);
    // Only the row before is compared, so the rows must arrive sorted by leaf and side.
    const bool repeated = i > 0 && key == PageKey(rows[i - 1].folha, rows[i - 1].verso);
    out.push_back({rows[i].id, repeated});
    // Nothing is missing after the last row (the closing page's successor
    // would not even compare as a key).
    if (i + 1 == rows.size()) break;
    const QString next = PageKey(rows[i + 1].folha, rows[i + 1].verso);
    // No gap is filled beside the opening or closing page: from leaf 10 to 999999 the loop below
    // would add almost a million slots.
    if (rows[i].folha == kAbertura || rows[i + 1].folha == kEncerramento) continue;
    // From the front of leaf 3 to the front of leaf 5 this adds three slots with backs (3 back, 4
    // front, 4 back) and one without (4 front).
    for (QString cur = Successor(key, uv); cur < next; cur = Successor(cur, uv)) out.push_back({-1, false});
  }
  return out;
}

std::vector<PageNumber> NumberPages(const TArquivo& a, const std::vector<bool>& repeated) {
  std::vector<PageNumber> out(repeated.size());
  // A range that starts below 1 is numbered from 1, since 0 is the opening page's number.
  int folha = a.FI < 1 ? 1 : a.FI;
  bool verso = false;
  const int n = int(repeated.size());
  for (int i = 0; i < n; ++i) {
    PageNumber& p = out[size_t(i)];
    if (a.Tipo != TArquivoTipo::LF) {
      p.folha = i + 1;
      p.label = QStringLiteral("N: %1\rF: %2").arg(a.PTN, 6, 10, QLatin1Char('0')).arg(i + 1, 3, 10, QLatin1Char('0'));
      continue;
    }
    // Tested before the closing page, so a single page becomes the opening. Neither advances
    // folha, and the page after the opening still gets FI.
    if (a.AB && i == 0) {
      p.folha = kAbertura;
      p.label = QStringLiteral("ABERTURA");
      continue;
    }
    if (a.AB && i == n - 1) {
      p.folha = kEncerramento;
      p.label = QStringLiteral("ENCERRAMENTO");
      continue;
    }
    p.folha = folha;
    p.verso = verso;
    p.label = QStringLiteral("L: %1\rF: %2%3")
                  .arg(a.LV)
                  .arg(folha, 3, 10, QLatin1Char('0'))
                  .arg(verso ? QStringLiteral("V") : QString());
    // A repeated page keeps the number of the one before it: from FI 5 without UV, four pages with
    // the third repeated get 5, 6, 6, 7.
    if (i + 1 < n && !repeated[size_t(i + 1)]) {
      if (a.UV && !verso) {
        verso = true;
      } else {
        verso = false;
        ++folha;
      }
    }
  }
  return out;
}

Renumbering Renumber(const std::vector<int>& numbers, int focused, const QString& typed) {
  Renumbering r;
  bool isNumber = false;
  const int n = typed.trimmed().toInt(&isNumber);
  if (!isNumber) {
    r.message = QStringLiteral("Numero inválido!");
    return r;
  }
  // The first and last numbers serve as the limits, so numbers must be in ascending order.
  if (numbers.empty() || n < numbers.front() || n > numbers.back()) {
    r.message = QStringLiteral("Folha inválida!");
    return r;
  }
  const int count = int(numbers.size());
  // t is the first page numbered above n, or count when there is none.
  int t = count;
  for (int i = 0; i < count; ++i)
    if (numbers[size_t(i)] > n) {
      t = i;
      break;
    }
  r.ok = true;
  // Taking out a page that stands before t shifts the rest down by one. With numbers 1 to 5,
  // typing 3 on the first page gives t = 3 and moves it to index 2; typing 2 on the last gives t =
  // 2 and index 2.
  r.to = focused < t ? t - 1 : t;
  r.to = std::min(r.to, count - 1);
  r.focus = std::min(t, count - 1);
  return r;
}

std::vector<int> LeavesPastRange(const TArquivo& a, const std::vector<PageNumber>& numbers) {
  // The set sorts the leaves and counts the front and back of one leaf once.
  std::set<int> leaves;
  if (a.Tipo == TArquivoTipo::LF)
    for (const PageNumber& p : numbers)
      if (p.folha > a.FF && p.folha != kEncerramento) leaves.insert(p.folha);
  return {leaves.begin(), leaves.end()};
}

std::vector<int> ScriptEnds(const std::vector<qint64>& pageBytes) {
  std::vector<int> ends;
  qint64 total = 0;
  for (size_t i = 0; i < pageBytes.size(); ++i) {
    total += pageBytes[i];
    // The page that reaches the limit stays in its script, so a script can exceed it. Sizes of
    // 3000000, 3000000 and 1000000 give ends 1 and 2.
    if (total >= kScriptBytes || i + 1 == pageBytes.size()) {
      ends.push_back(int(i));
      total = 0;
    }
  }
  return ends;
}

}  // namespace PageRules
