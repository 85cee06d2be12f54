// Opens the preview of a 2,000-page list report ("Página N de M", so its
// pages are counted first): time from the start to the first page on screen
// while the rest is laid out, then pages down through every page, and prints
// the peak memory next to what holding every page as an image would take.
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

  // The preview lays the report out itself and shows page 1 as soon as it is ready.
  QElapsedTimer total;
  total.start();
  DotMatrixExport matrix;
  qint64 firstPageNs = -1;
  long rssFirst = 0;
  int pagesAtFirst = 0;
  qint64 preparedNs = 0;
  int rendered = 0, cached = 0, pageCount = 0;
  double scrollS = 0;
  QSize onePage;
  {
    Tsist_RelatorioPreview preview(engine, QStringLiteral("Lista"), PrintOptions(), matrix);
    preview.resize(1280, 900);
    QObject::connect(&preview, &Tsist_RelatorioPreview::pagesReady, [&](int n) {
      if (firstPageNs >= 0) return;
      // grab() paints the view as the screen would, also without a display.
      (void)preview.PageView->viewport()->grab();
      firstPageNs = total.nsecsElapsed();
      rssFirst = peakRssKb();
      pagesAtFirst = n;
    });
    preview.prepare();
    preparedNs = total.nsecsElapsed();
    pageCount = preview.PageView->pageCount();

    QElapsedTimer scroll;
    scroll.start();
    for (int p = 2; p <= pageCount; ++p) {
      preview.PageView->goToPage(p);
      (void)preview.PageView->viewport()->grab();
    }
    scrollS = scroll.nsecsElapsed() / 1e9;
    rendered = preview.PageView->renderedPages();
    cached = preview.PageView->cachedPages();
    onePage = QSize(int(210 * ReportPageView::screenPixelsPerMm() * preview.PageView->zoom() + 0.5),
                    int(297 * ReportPageView::screenPixelsPerMm() * preview.PageView->zoom() + 0.5));
  }
  const long rssPaged = peakRssKb();
  const double allImagesMb = double(onePage.width()) * onePage.height() * 4 * pageCount / 1048576.0;

  // For comparison: the whole layout before anything is shown.
  QElapsedTimer whole;
  whole.start();
  const int wholePages = engine.prepare().pageCount();
  const qint64 wholeNs = whole.nsecsElapsed();

  std::printf("bench_report_preview: %d pages\n", pageCount);
  std::printf("first page on screen from the start: %.3f s (%d page(s) laid out by then)\n", firstPageNs / 1e9,
              pagesAtFirst);
  std::printf("every page laid out in the preview: %.3f s\n", preparedNs / 1e9);
  std::printf("whole layout alone (%d pages): %.3f s\n", wholePages, wholeNs / 1e9);
  std::printf("paging through every page: %.2f s (%.0f pages/s), %d pages rendered, %d held as images\n", scrollS,
              (pageCount - 1) / scrollS, rendered, cached);
  std::printf("peak memory: %.1f MB before, %.1f MB at the first page, %.1f MB after paging through\n",
              rssBefore / 1024.0, rssFirst / 1024.0, rssPaged / 1024.0);
  std::printf("every page as an image at this zoom would take %.0f MB (%dx%d each)\n", allImagesMb, onePage.width(),
              onePage.height());
  return 0;
}
