#pragma once
// The dot-matrix text export: the prepared pages as fixed-pitch text (10
// characters per inch, 6 lines per inch) in the PC character table (code
// page 850), with Epson escape commands for bold, italic and underline.
#include <QByteArray>

#include "reports/engine/PreparedReport.h"

class DotMatrixExport {
 public:
  // 0: plain text without escape commands; 1: Epson ESC/P.
  int escapeModel = 1;
  // On: a form feed ends every page. Off: the pages follow each other, each
  // without its trailing blank lines (continuous paper).
  bool pageBreaks = false;

  QByteArray exportReport(const PreparedReport& report) const;
  // The page as the grid of characters it prints, without escape commands.
  static QStringList pageLines(const PreparedPage& page);

  static constexpr double kCellWidth = 96.0 / 10;   // template units per column
  static constexpr double kCellHeight = 96.0 / 6;   // template units per line
};

// The PC character table used by matrix printers; '?' for characters it lacks.
QByteArray ToCodePage850(const QString& text);
