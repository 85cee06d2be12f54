// Opens the preview of a 2,000-page list report: time to the first page on
// screen (layout included, and the preview alone), then pages down through
// every page, and prints the peak memory next to what holding every page as
// an image would take.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"
#include "reports/runner/sist_RelatorioPreview_Unit.h"
#include "tests/reports/support/SampleReports.cpp"

namespace {
long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
  const int perPage = int((297 - 20) * kUnitsPerMm - 30 - 20) / 24;
  auto rows = SampleReports::listData(pages * perPage);
  ReportEngine engine;
  engine.loadTemplate(ReportTemplate::read(SampleReports::listTemplate()));
  engine.addDataSource(rows.get());
  const long rssBefore = peakRssKb();

  QElapsedTimer total;
  total.start();
  const PreparedReport report = engine.prepare();
  const qint64 layoutNs = total.nsecsElapsed();
  QElapsedTimer view;
  view.start();
  DotMatrixExport matrix;
  Tsist_RelatorioPreview preview(report, QStringLiteral("Lista"), PrintOptions(), matrix);
  preview.resize(1280, 900);
  preview.show();
  // grab() paints the view as the screen would, also without a display.
  (void)preview.PageView->viewport()->grab();
  const qint64 firstPageNs = view.nsecsElapsed();
  const qint64 totalNs = total.nsecsElapsed();
  const long rssFirst = peakRssKb();

  QElapsedTimer scroll;
  scroll.start();
  for (int p = 2; p <= report.pageCount(); ++p) {
    preview.PageView->goToPage(p);
    (void)preview.PageView->viewport()->grab();
  }
  const double scrollS = scroll.nsecsElapsed() / 1e9;
  const QSize onePage = ReportRenderer::renderPage(report.pages.first(), ReportPageView::screenPixelsPerMm() *
                                                                              preview.PageView->zoom() * 25.4).size();
  const double allImagesMb = double(onePage.width()) * onePage.height() * 4 * report.pageCount() / 1048576.0;

  std::printf("bench_report_preview: %d pages\n", report.pageCount());
  std::printf("layout:              %.3f s\n", layoutNs / 1e9);
  std::printf("preview, first page: %.3f s (after layout)\n", firstPageNs / 1e9);
  std::printf("first page on screen from the start: %.3f s\n", totalNs / 1e9);
  std::printf("paging through every page: %.2f s (%.0f pages/s), %d pages rendered, %d held as images\n", scrollS,
              (report.pageCount() - 1) / scrollS, preview.PageView->renderedPages(), preview.PageView->cachedPages());
  std::printf("peak memory: %.1f MB before layout, %.1f MB at the first page, %.1f MB after paging through\n",
              rssBefore / 1024.0, rssFirst / 1024.0, peakRssKb() / 1024.0);
  std::printf("every page as an image at this zoom would take %.0f MB (%dx%d each)\n", allImagesMb, onePage.width(),
              onePage.height());
  return 0;
}
