// Lays out and writes the 200-page list report as PDF, and draws the same
// primitives straight onto QPdfWriter in the same run: the engine's time next
// to direct drawing, medians of the rounds, and their ratio.
#include <QBuffer>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "reports/engine/ReportEngine.h"
#include "reports/engine/TextLayout.h"
#include "reports/output/ReportRenderer.h"
#include "tests/reports/support/SampleReports.cpp"

namespace {

// Goes through the engine's TextLayout::font, so the hand-drawn text gets its fonts from the same
// place as the report code.
QFont fontOf(const char* family, double pt, bool bold = false) {
  FontSpec spec;
  spec.name = QString::fromLatin1(family);
  spec.sizePt = pt;
  spec.bold = bold;
  return TextLayout::font(spec);
}

// The list as a program would draw it by hand: header, one line per row with
// its number and name and a rule under it, the page number at the foot.
qint64 drawDirect(int pages, int perPage) {
  const QStringList names = {QStringLiteral("João Conceição"), QStringLiteral("Márcia Gonçalves"),
                             QStringLiteral("Açougue São Tomé Ltda"), QStringLiteral("Lúcia Araújo")};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  // The page settings come before the painter is opened, because the first page takes the size and
  // resolution in force when painting begins. Zero margins put the origin at the paper's corner;
  // left and top below add the 10 mm margin by hand.
  writer.setResolution(600);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QSizeF(210, 297), QPageSize::Millimeter));
  QPainter p(&writer);
  // Positions are kept in units of 1/96 inch and multiplied by s, 600 / 96 = 6.25 dots per unit,
  // only when drawn.
  const double s = 600 / 96.0;
  const double left = 10 * kUnitsPerMm, top = 10 * kUnitsPerMm;
  const QFont head = fontOf("Arial", 12, true), mono = fontOf("Courier New", 9.75), serif = fontOf("Times New Roman", 9.75),
              foot = fontOf("Arial", 8.25);
  // Measured against the writer, so advances and ascents are already in its 600 dpi dots and must
  // not be multiplied by s again.
  const QFontMetricsF headM(head, &writer), monoM(mono, &writer), serifM(serif, &writer), footM(foot, &writer);
  QPen thin(Qt::black), rule(Qt::black);
  thin.setWidthF(s);
  rule.setWidthF(0.5 * s);
  int n = 0;
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) writer.newPage();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QString title = QStringLiteral("Relação de Títulos Protestados");
    p.setFont(head);
    p.setPen(Qt::black);
    // Centres the title in a box 714 units (4462.5 dots) wide: a title of 2000 dots starts 1231.25
    // dots into it. drawText takes the baseline, hence the added ascent.
    p.drawText(QPointF((left + 2) * s + (714 * s - headM.horizontalAdvance(title)) / 2, (top + 1) * s + headM.ascent()), title);
    p.setPen(thin);
    p.drawLine(QPointF(left * s, (top + 24) * s), QPointF((left + 718) * s, (top + 24) * s));
    for (int k = 0; k < perPage; ++k) {
      ++n;
      const double y = top + 30 + k * 24;
      const QString number = QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
      // The four names repeat in turn and the row number keeps each text distinct: row 5 is the
      // first name again, followed by 5.
      const QString name = names[(n - 1) % names.size()] + QStringLiteral(" %1").arg(n);
      p.setFont(mono);
      p.setPen(Qt::black);
      // Right-aligned by hand: the number's width is taken off the column's right edge at left +
      // 78.
      p.drawText(QPointF((left + 78) * s - monoM.horizontalAdvance(number), (y + 1) * s + monoM.ascent()), number);
      p.setFont(serif);
      p.drawText(QPointF((left + 92) * s, (y + 1) * s + serifM.ascent()), name);
      p.setPen(rule);
      p.drawLine(QPointF((left + 90) * s, (y + 24) * s), QPointF((left + 718) * s, (y + 24) * s));
    }
    const QString footer = QStringLiteral("Página %1 de %2").arg(page).arg(pages);
    p.setFont(foot);
    p.setPen(Qt::black);
    p.drawText(QPointF((left + 716) * s - footM.horizontalAdvance(footer), (297 * kUnitsPerMm - top - 20 + 1) * s + footM.ascent()),
               footer);
  }
  // Ending the painter finishes the PDF, and its closing part reaches the buffer only then; a size
  // read earlier would be too small.
  p.end();
  return bytes.size();
}

// CPU time of this thread: on a busy machine it varies far less than the clock on the wall.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Sorts its own copy, so the caller's rounds keep their order. With an even count it takes the
// upper middle value, the third of four. The list must not be empty, which main ensures by running
// at least one round.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QGuiApplication, which picks its platform when constructed. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // atoi gives 0 for text that is not a number, which max raises to one round.
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  // Rows of 24 units that fit between the margins after 30 units of header and 20 of footer. At 96
  // units per inch, 277 mm is about 1046.9 units, less 50 leaves 996, and the integer division
  // gives 41 rows.
  const int perPage = int((297 - 20) * kUnitsPerMm - 30 - 20) / 24;
  auto rows = SampleReports::listData(200 * perPage);
  ReportEngine engine;
  engine.loadTemplate(ReportTemplate::read(SampleReports::listTemplate()));
  // The engine gets a bare pointer, so rows must outlive its use; being declared before the
  // engine, it is also destroyed after it.
  engine.addDataSource(rows.get());

  std::vector<double> layoutS, pdfS, engineS, directS, engineCpu, directCpu;
  int pages = 0;
  qint64 bytes = 0, directBytes = 0;
  drawDirect(2, perPage);  // fonts loaded before the clock starts
  for (int r = 0; r < rounds; ++r) {
    QElapsedTimer t;
    double cpu = cpuSeconds();
    t.start();
    const PreparedReport report = engine.prepare();
    layoutS.push_back(t.nsecsElapsed() / 1e9);
    t.restart();
    bytes = ReportRenderer::exportPdfToMemory(report).size();
    pdfS.push_back(t.nsecsElapsed() / 1e9);
    engineS.push_back(layoutS.back() + pdfS.back());
    // One CPU figure spans layout and PDF together, while the wall clock times them apart.
    engineCpu.push_back(cpuSeconds() - cpu);
    pages = report.pageCount();
    cpu = cpuSeconds();
    t.restart();
    // Draws as many pages as the engine just produced, in the same round, so both sides cover
    // equal page counts under similar machine load.
    directBytes = drawDirect(pages, perPage);
    directS.push_back(t.nsecsElapsed() / 1e9);
    directCpu.push_back(cpuSeconds() - cpu);
  }
  // The median of the per-round totals need not equal the sum of the two medians printed: layouts
  // 1, 2, 9 with PDFs 5, 1, 1 total 6, 3, 10, median 6, not 2 + 1.
  const double e = median(engineS), d = median(directS);
  std::printf("bench_report_pdf: %d pages, %d rows, %d rounds (medians)\n", pages, 200 * perPage, rounds);
  std::printf("engine layout:  %.3f s\n", median(layoutS));
  std::printf("engine pdf:     %.3f s (%lld bytes)\n", median(pdfS), static_cast<long long>(bytes));
  std::printf("engine total:   %.3f s (%.0f pages/s)\n", e, pages / e);
  std::printf("direct drawing: %.3f s (%.0f pages/s, %lld bytes)\n", d, pages / d, static_cast<long long>(directBytes));
  std::printf("cpu time: engine %.3f s, direct %.3f s\n", median(engineCpu), median(directCpu));
  // The leading ratio is of CPU time, with wall clock in brackets; above 1 the engine is the
  // slower side.
  std::printf("ratio engine/direct: %.2f (wall clock %.2f)\n", median(engineCpu) / median(directCpu), e / d);
  return 0;
}
