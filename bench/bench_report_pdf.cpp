// Lays out and writes the 200-page list report as PDF; prints pages per second.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"
#include "tests/reports/support/SampleReports.cpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const int perPage = int((297 - 20) * kUnitsPerMm - 30 - 20) / 24;
  auto rows = SampleReports::listData(200 * perPage);
  ReportEngine engine;
  engine.loadTemplate(ReportTemplate::read(SampleReports::listTemplate()));
  engine.addDataSource(rows.get());

  qint64 layoutNs = 0, pdfNs = 0;
  int pages = 0;
  qint64 bytes = 0;
  for (int r = 0; r < rounds; ++r) {
    QElapsedTimer t;
    t.start();
    const PreparedReport report = engine.prepare();
    layoutNs += t.nsecsElapsed();
    t.restart();
    bytes = ReportRenderer::exportPdfToMemory(report).size();
    pdfNs += t.nsecsElapsed();
    pages = report.pageCount();
  }
  const double layoutS = layoutNs / 1e9 / rounds, pdfS = pdfNs / 1e9 / rounds;
  std::printf("bench_report_pdf: %d pages, %lld bytes of PDF, %d rounds\n", pages, static_cast<long long>(bytes), rounds);
  std::printf("layout: %.3f s (%.0f pages/s)\n", layoutS, pages / layoutS);
  std::printf("pdf:    %.3f s (%.0f pages/s)\n", pdfS, pages / pdfS);
  std::printf("total:  %.0f pages/s\n", pages / (layoutS + pdfS));
  return 0;
}
