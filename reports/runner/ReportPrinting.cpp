/*
 * Chooses a printer, works out pages and copies, and hands the prepared report to the renderer.
 * While a simulation is set, the printer list and the default come from it and the output goes to
 * a PDF file, with each printer name logged. All of this shares one static state.
 */
#include "reports/runner/ReportPrinting.h"

#include <QPrinter>
#include <QPrinterInfo>

#include "core/kernel/Exceptions.h"
#include "reports/engine/PreparedReport.h"
#include "reports/output/ReportRenderer.h"

namespace ReportPrinting {
namespace {
struct Simulation {
  bool on = false;
  QStringList names;
  QString current;
  QString pdfFile;
  QStringList log;
};
Simulation& sim() {
  static Simulation s;
  return s;
}
}  // namespace

void setSimulatedPrinters(const QStringList& names, const QString& current, const QString& pdfFile) {
  Simulation& s = sim();
  // Either a printer name or a file switches the simulation on; setting it again also empties the
  // log.
  s.on = !names.isEmpty() || !pdfFile.isEmpty();
  s.names = names;
  s.current = current;
  s.pdfFile = pdfFile;
  s.log.clear();
}

QStringList simulatedLog() { return sim().log; }

QStringList installedPrinters() {
  if (sim().on) return sim().names;
  return QPrinterInfo::availablePrinterNames();
}

QString currentPrinter() {
  if (sim().on) return sim().current;
  return QPrinterInfo::defaultPrinterName();
}

QString resolve(const QString& name) {
  return installedPrinters().contains(name) ? name : currentPrinter();
}

// "2-5" gives 2 and 5, "3" gives 3 and 3, and "5-2" or "5-" gives 5 and 5. Text whose first part
// is no number from 1 up gives 1 and 0, the whole report.
void pageRange(const QString& pageNumbers, int& from, int& to) {
  from = 1;
  to = 0;
  const QStringList parts = pageNumbers.split(QLatin1Char('-'));
  bool ok = false;
  const int a = parts.value(0).trimmed().toInt(&ok);
  if (!ok || a < 1) return;
  from = a;
  to = parts.size() > 1 ? std::max(a, parts.value(1).trimmed().toInt()) : a;
}

void print(const PreparedReport& report, const PrintOptions& options) {
  const QString name = resolve(options.printer);
  int from = 1, to = 0;
  pageRange(options.pageNumbers, from, to);
  // Zero or negative copies print one.
  const int copies = std::max(1, options.copies);
  QPrinter printer(QPrinter::HighResolution);
  if (sim().on) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(sim().pdfFile);
    sim().log << name;
  } else {
    if (name.isEmpty()) throw Exception(QStringLiteral("Nenhuma impressora instalada."));
    printer.setPrinterName(name);
    if (!printer.isValid()) throw Exception(QStringLiteral("Impressora indisponível: ") + name);
  }
  ReportRenderer::print(report, printer, from, to, copies);
}
}  // namespace ReportPrinting
