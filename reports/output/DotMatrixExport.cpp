/*
 * Turns each prepared page into a grid of character cells, then writes the grid row by row as
 * printer bytes. layoutPage places texts and level lines by converting template units to rows and
 * columns; pageLines and exportReport both start from it, so they share one placement.
 * exportReport adds escape commands where the style changes and converts the characters between
 * them to code page 850.
 */
#include "reports/output/DotMatrixExport.h"

#include <QVector>
#include <cmath>

namespace {

// The index is the code: entry i is the character of byte 0x80 + i, so the order must not change.
// U+00E9 is entry 2 and becomes byte 0x82.
const char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0
};

struct Cell {
  QChar ch = QLatin1Char(' ');
  quint8 style = 0;  // 1 bold, 2 italic, 4 underline
};

using Grid = QVector<QVector<Cell>>;

// Items are placed in page order, and a later one overwrites the cells of an earlier one. Kinds
// other than text and level lines leave no mark.
Grid layoutPage(const PreparedPage& page) {
  const int cols = std::max(1, int(std::floor(page.widthMm * kUnitsPerMm / DotMatrixExport::kCellWidth)));
  const int rows = std::max(1, int(std::floor(page.heightMm * kUnitsPerMm / DotMatrixExport::kCellHeight)));
  Grid grid(rows, QVector<Cell>(cols));
  auto put = [&](int row, int col, QChar c, quint8 style) {
    // Text past the page's edge is dropped here; nothing cuts it at its own object's width.
    if (row < 0 || row >= rows || col < 0 || col >= cols) return;
    grid[row][col] = Cell{c, style};
  };
  for (const PreparedItem& it : page.items) {
    if (it.kind == PreparedItem::Text) {
      const quint8 style = quint8((it.font.bold ? 1 : 0) | (it.font.italic ? 2 : 0) | (it.font.underline ? 4 : 0));
      const int left = int(std::lround((it.rect.left() + it.gapX) / DotMatrixExport::kCellWidth));
      const int width = std::max(1, int(std::floor((it.rect.width() - 2 * it.gapX) / DotMatrixExport::kCellWidth)));
      const double total = it.lines.size() * it.lineHeight;
      double top = it.rect.top() + it.gapY;
      if (it.vAlign == VAlign::Center) top += (it.rect.height() - 2 * it.gapY - total) / 2;
      else if (it.vAlign == VAlign::Bottom) top += it.rect.height() - 2 * it.gapY - total;
      for (int i = 0; i < it.lines.size(); ++i) {
        // A blank line becomes empty so that its spaces do not wipe cells already filled.
        const QString line = it.lines[i].trimmed().isEmpty() ? QString() : it.lines[i];
        // The line's middle picks the row: with top 20 and line height 14, the second line's
        // middle is at 41, and 41 / 16 gives row 2.
        const int row = int(std::floor((top + i * it.lineHeight + it.lineHeight / 2) / DotMatrixExport::kCellHeight));
        int col = left;
        // A line longer than the width starts left of its object: left 10, width 20 and 25
        // characters give column 5.
        if (it.hAlign == HAlign::Right) col = left + width - int(line.size());
        else if (it.hAlign == HAlign::Center) col = left + (width - int(line.size())) / 2;
        col = std::max(col, 0);
        for (int k = 0; k < line.size(); ++k) put(row, col + k, line[k], style);
      }
    } else if (it.kind == PreparedItem::Line && std::abs(it.p1.y() - it.p2.y()) < 0.5) {
      const int row = int(std::floor(it.p1.y() / DotMatrixExport::kCellHeight));
      const int c1 = int(std::lround(std::min(it.p1.x(), it.p2.x()) / DotMatrixExport::kCellWidth));
      const int c2 = int(std::lround(std::max(it.p1.x(), it.p2.x()) / DotMatrixExport::kCellWidth));
      // The end column is excluded: a line from 0 to 96 units fills columns 0 to 9.
      for (int c = c1; c < c2; ++c) put(row, c, QLatin1Char('-'), 0);
    }
  }
  return grid;
}

QString rowText(const QVector<Cell>& row) {
  QString s;
  for (const Cell& c : row) s += c.ch;
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

void appendStyleChange(QByteArray& out, quint8 from, quint8 to) {
  // The literals are split because E and F are hex digits and would be read as part of \x1B.
  if ((from & 1) != (to & 1)) out += (to & 1) ? "\x1B" "E" : "\x1B" "F";
  if ((from & 2) != (to & 2)) out += (to & 2) ? "\x1B" "4" : "\x1B" "5";
  // The explicit length keeps the zero byte, which would otherwise end the string.
  if ((from & 4) != (to & 4)) out += (to & 4) ? QByteArray("\x1B-\x01", 3) : QByteArray("\x1B-\x00", 3);
}

}  // namespace

QByteArray ToCodePage850(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      out += char(u);
      continue;
    }
    // A character outside the 16-bit range arrives as two surrogates and gives two question marks.
    char byte = '?';
    for (int i = 0; i < 128; ++i)
      if (kCp850High[i] == u) {
        byte = char(0x80 + i);
        break;
      }
    out += byte;
  }
  return out;
}

QStringList DotMatrixExport::pageLines(const PreparedPage& page) {
  QStringList lines;
  for (const auto& row : layoutPage(page)) lines.append(rowText(row));
  return lines;
}

QByteArray DotMatrixExport::exportReport(const PreparedReport& report) const {
  QByteArray out;
  if (escapeModel == 1) out += "\x1B@";  // printer reset
  for (int p = 0; p < report.pages.size(); ++p) {
    const Grid grid = layoutPage(report.pages[p]);
    int last = int(grid.size()) - 1;
    if (!pageBreaks)
      while (last >= 0 && rowText(grid[last]).isEmpty()) --last;
    for (int r = 0; r <= last; ++r) {
      const QVector<Cell>& row = grid[r];
      // Trailing plain blanks are dropped; styled ones stay, since an underlined space prints.
      int end = int(row.size());
      while (end > 0 && row[end - 1].ch == QLatin1Char(' ') && row[end - 1].style == 0) --end;
      quint8 style = 0;
      QString run;
      for (int c = 0; c < end; ++c) {
        const quint8 want = escapeModel == 1 ? row[c].style : 0;
        if (want != style) {
          // The collected characters still belong to the old style, so they go out before the
          // command.
          out += ToCodePage850(run);
          run.clear();
          appendStyleChange(out, style, want);
          style = want;
        }
        run += row[c].ch;
      }
      out += ToCodePage850(run);
      // Each row ends in plain style, which is what the next row's starting style of 0 relies on.
      appendStyleChange(out, style, 0);
      out += "\r\n";
    }
    if (pageBreaks) out += '\f';
  }
  return out;
}
