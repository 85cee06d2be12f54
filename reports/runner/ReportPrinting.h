#pragma once
// The printers of the system (through Qt's printer list, i.e. CUPS) and
// printing of prepared pages through QPrinter.
#include <QString>
#include <QStringList>

class PreparedReport;

// What the pre-print dialog hands on: printer, page range and copies.
struct PrintOptions {
  QString printer;
  QString pageNumbers;  // "2-5"; empty for every page
  int copies = 1;
  bool showDialog = false;
};

namespace ReportPrinting {
// Installed printer names, in the system's order.
QStringList installedPrinters();
// The current (default) printer; empty when there is none.
QString currentPrinter();
// The name when such a printer is installed, else the current printer.
QString resolve(const QString& name);
// "2-5" as its first and last page (1-based; 0 for the last page).
void pageRange(const QString& pageNumbers, int& from, int& to);
// Prints on the printer of that name (resolved as above); throws Exception
// when the printer cannot be used.
void print(const PreparedReport& report, const PrintOptions& options);

// For tests and headless runs: the printers the system has, and a PDF file
// that every print writes (instead of a real printer). Empty list and file: the system's.
void setSimulatedPrinters(const QStringList& names, const QString& current, const QString& pdfFile);
// The printer names printed on so far (simulation only).
QStringList simulatedLog();
}  // namespace ReportPrinting
