// Output of prepared pages: PDF, images, printers, dot-matrix text, barcodes.
#include "SourceTree.h"
#include <QtTest>
#include <QPrinter>
#include <numeric>

#include "core/kernel/Exceptions.h"
#include "reports/engine/ReportEngine.h"
#include "reports/output/Barcode.h"
#include "reports/output/DotMatrixExport.h"
#include "reports/engine/TextLayout.h"
#include "reports/output/ReportRenderer.h"
#include "support/SampleReports.h"

namespace {

// Gives back the standard output, or an empty string if the program can't be started, runs longer
// than 60 seconds, crashes or exits with a code other than 0. The callers look for expected
// content in the result, so each of these cases fails their checks.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the count from pdfinfo's "Pages:" line. The -1 for a missing line equals no real page
// count, so an unreadable PDF fails the comparison.
int pdfPages(const QString& file) {
  const QString info = run(QStringLiteral("pdfinfo"), {file});
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Pages count from 1, and giving the same number as first and last limits the output to that page.
// The final "-" sends the text to standard output, where run() picks it up, and -layout keeps the
// cells of a row on one line.
QString pdfText(const QString& file, int page) {
  return run(QStringLiteral("pdftotext"),
             {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
              QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The engine and the data sources end with this function while the report lives on in the tests. A
// prepared report must therefore hold everything that output needs.
PreparedReport masterDetail() {
  auto data = SampleReports::masterDetailData(7);
  ReportEngine engine;
  engine.loadTemplate(ReportTemplate::read(SampleReports::masterDetailTemplate()));
  engine.addDataSource(data.atos.get());
  engine.addDataSource(data.itens.get());
  engine.setVariable(QStringLiteral("Oficio"), QStringLiteral("1º Ofício"));
  engine.setVariable(QStringLiteral("Emissao"), QDate(2024, 12, 31));
  return engine.prepare();
}

}  // namespace

// The temporary directory is shared by the tests and removed with the test object. Each test
// writes under a file name of its own, so none depends on another having run.
class tst_ReportOutput : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void twoHundredPageListToPdf() {
    // Rows per page: what the A4 body holds between header and footer.
    const int perPage = int((297 - 20) * kUnitsPerMm - 30 - 20) / 24;
    // A body of 277 mm is 1046.9 units. Less 50 for header and footer that leaves 996, and 996 /
    // 24 in whole numbers is 41 rows per page. The 8200 rows fill exactly 200 pages, so a layout
    // that placed one row fewer per page would need more.
    auto rows = SampleReports::listData(200 * perPage);
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(SampleReports::listTemplate()));
    engine.addDataSource(rows.get());
    const PreparedReport report = engine.prepare();
    QCOMPARE(report.pageCount(), 200);
    const QString file = dir_.filePath(QStringLiteral("lista.pdf"));
    ReportRenderer::exportPdf(report, file, QStringLiteral("Relação"));
    QCOMPARE(pdfPages(file), 200);
    const QString first = pdfText(file, 1);
    QVERIFY2(first.contains(QStringLiteral("Relação de Títulos Protestados")), qPrintable(first.left(400)));
    QVERIFY(first.contains(QStringLiteral("João Conceição 1")));
    QVERIFY(first.contains(QStringLiteral("Açougue São Tomé Ltda 3")));
    QVERIFY(first.contains(QStringLiteral("000002")));
    QVERIFY(first.contains(QStringLiteral("Página 1 de 200")));
    const QString last = pdfText(file, 200);
    QVERIFY(last.contains(QStringLiteral("Página 200 de 200")));
    // The last row carries its number in its name, so finding it on page 200 shows that the list
    // was printed to its end.
    QVERIFY(last.contains(QStringLiteral("Lúcia Araújo %1").arg(200 * perPage)));
  }

  void pdfIntoMemoryAndPageSizes() {
    const PreparedReport report = masterDetail();
    const QByteArray pdf = ReportRenderer::exportPdfToMemory(report);
    QVERIFY(pdf.startsWith("%PDF-"));
    const QString file = dir_.filePath(QStringLiteral("memoria.pdf"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // Closing writes out buffered bytes. pdfinfo opens the file as a separate process and could
    // otherwise find it incomplete.
    f.close();
    QCOMPARE(pdfPages(file), report.pageCount());
    // PDF sizes are in points of 1/72 inch: 100 / 25.4 * 72 is 283.5 and 80 / 25.4 * 72 is 226.8,
    // which pdfinfo shows as 283 x 227.
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    // 100 x 80 mm
    QVERIFY2(info.contains(QStringLiteral("283 x 227 pts")), qPrintable(info));
    QVERIFY(pdfText(file, 1).contains(QStringLiteral("Relação de Atos – 1º Ofício")));
    QVERIFY(pdfText(file, 3).contains(QStringLiteral("7 atos: 351,75")));
  }

  void unwritablePdfTargetFails() {
    const PreparedReport report = masterDetail();
    // The directory "nada" is never created, so the file can't be opened. The export must throw
    // and not return as if a file had been written.
    QVERIFY_THROWS_EXCEPTION(Exception, ReportRenderer::exportPdf(report, dir_.filePath(QStringLiteral("nada/x.pdf"))));
  }

  void pagesPaintOnImages() {
    const PreparedReport report = masterDetail();
    const QImage image = ReportRenderer::renderPage(report.pages[0], 96);
    // At 96 dots per inch, 100 mm are 377.95 pixels and 80 mm are 302.4, rounded to 378 and 302.
    QCOMPARE(image.size(), QSize(378, 302));
    // Counts the dark pixels in a rectangle. Report units and pixels coincide at 96 dots per inch,
    // so an item's rectangle can be used on the image as it is. At another resolution it would
    // have to be scaled first.
    auto inked = [&](const QRectF& r) {
      int n = 0;
      for (int y = int(r.top()); y < int(r.bottom()); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x)
          if (qGray(image.pixel(x, y)) < 128) ++n;
      return n;
    };
    for (const PreparedItem& it : report.pages[0].items)
      if (it.kind == PreparedItem::Text && !it.lines.isEmpty()) QVERIFY2(inked(it.rect) > 5, qPrintable(it.name));
    // The margins stay white.
    QCOMPARE(inked(QRectF(0, 0, 378, 15)), 0);
    const QImage sharp = ReportRenderer::renderPage(report.pages[0], 300);
    QCOMPARE(sharp.width(), qRound(100 / 25.4 * 300));
  }

  void printerPrintsTheChosenRangeAndCopies() {
    const PreparedReport report = masterDetail();
    QPrinter printer(QPrinter::HighResolution);
    const QString file = dir_.filePath(QStringLiteral("impressora.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Prints pages 2 to 3 twice, which makes four pages. A PDF file takes the place of paper, so
    // the result can be counted and read.
    ReportRenderer::print(report, printer, 2, 3, 2);
    QCOMPARE(pdfPages(file), 4);
    QVERIFY(pdfText(file, 1).contains(QStringLiteral("Página 2 de 3")));
    // Output page 3 shows report page 2 again, so the copies are collated as 2, 3, 2, 3. Without
    // collation it would show page 3.
    QVERIFY(pdfText(file, 3).contains(QStringLiteral("Página 2 de 3")));
  }

  void dotMatrixMatchesTheGoldenFile() {
    // A receipt laid out on the printer's grid, longer than one form.
    QFile xml(SourceTree::testData("/recibo_matricial.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    MemoryDataSource cadastro(QStringLiteral("Cadastro"), {QStringLiteral("Razão Social")});
    cadastro.addRow({QStringLiteral("Cartório do 2º Ofício de Notas")});
    MemoryDataSource atos(QStringLiteral("Atos"), {QStringLiteral("descricao"), QStringLiteral("valor")});
    // Fourteen rows are enough to run past the first form. Their numbers are padded to two digits,
    // from 01 to 14, so the descriptions line up in a fixed-width column.
    for (int i = 1; i <= 14; ++i)
      atos.addRow({QStringLiteral("%1 Reconhecimento de firma").arg(i, 2, 10, QLatin1Char('0')), 7.35 * i});
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(xml.readAll()));
    engine.addDataSource(&cadastro);
    engine.addDataSource(&atos);
    engine.setVariable(QStringLiteral("Numero"), 1109);
    engine.setVariableExpression(QStringLiteral("Escrevente"), QStringLiteral("'José Araújo'"));
    const PreparedReport report = engine.prepare();
    QCOMPARE(report.pageCount(), 2);
    DotMatrixExport matrix;  // the runner's settings: Epson commands, no page breaks
    const QByteArray out = matrix.exportReport(report);
    QFile golden(SourceTree::testData("/recibo_matricial.prn"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    // The differing bytes are saved before QCOMPARE, which leaves the test when it fails.
    if (out != expected) {
      QFile actual(QStringLiteral("recibo_matricial.prn.actual"));
      if (actual.open(QIODevice::WriteOnly)) actual.write(out);
    }
    QCOMPARE(out, expected);
    // ESC @ resets an Epson printer, so it has to come before any other output.
    QVERIFY(out.startsWith("\x1B@"));
    // In the check after this one, the literals are split behind \x1B because E and F are
    // hexadecimal digits and would be read as part of the escape. ESC E and ESC F switch bold on
    // and off around the name.
    QVERIFY(!out.contains('\f'));
    QVERIFY(out.contains(ToCodePage850(QStringLiteral("\x1B" "ECartório do 2º Ofício de Notas\x1B" "F"))));
  }

  void dotMatrixPageBreaksAndPlainModel() {
    const PreparedReport report = masterDetail();
    DotMatrixExport matrix;
    matrix.pageBreaks = true;
    const QByteArray paged = matrix.exportReport(report);
    // One form feed per page means that the last page is ejected too. The lines per page below
    // come to 80 / 25.4 * 6 = 18.9, cut to 18 whole lines.
    QCOMPARE(paged.count('\f'), report.pageCount());
    // Full pages: 80 mm at 6 lines per inch.
    QCOMPARE(paged.count("\r\n"), report.pageCount() * int(80 / 25.4 * 6));
    // Model 0 writes no printer commands at all, so not a single escape character may be left in
    // the output.
    matrix.escapeModel = 0;
    matrix.pageBreaks = false;
    const QByteArray plain = matrix.exportReport(report);
    QVERIFY(!plain.contains('\x1B'));
    const QStringList lines = DotMatrixExport::pageLines(report.pages[0]);
    QVERIFY(lines.join('\n').contains(QStringLiteral("1. Reconhecimento de firma")));
    // These letters have places in code page 850 that differ from Latin-1, for example 0x87 for ç.
    // The euro sign has none and becomes a question mark, which keeps one byte per character and
    // so the columns in line.
    QCOMPARE(ToCodePage850(QStringLiteral("ÇçãõéÁ€")), QByteArray("\x80\x87\xC6\xE4\x82\xB5?"));
  }

  void windowsFontsPrintWithMetricCompatibleFreeFonts_data() {
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("free");
    QTest::newRow("Arial") << "Arial" << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman" << "Liberation Serif";
    QTest::newRow("Courier New") << "Courier New" << "Liberation Mono";
    QTest::newRow("Calibri") << "Calibri" << "Carlito";
    QTest::newRow("Cambria") << "Cambria" << "Caladea";
    // This font is mapped to itself, so the row covers a name that passes through unchanged.
    QTest::newRow("Tahoma") << "Tahoma" << "Tahoma";
  }
  void windowsFontsPrintWithMetricCompatibleFreeFonts() {
    QFETCH(QString, windows);
    QFETCH(QString, free);
    FontSpec spec;
    spec.name = windows;
    QCOMPARE(TextLayout::freeFamily(windows), free);
    // QFontInfo reports the font that the system really picked, not the one asked for. The check
    // therefore needs the free fonts installed on the machine that runs it.
    QCOMPARE(QFontInfo(TextLayout::font(spec)).family(), free);
  }

  void pdfEmbedsTheFreeFonts() {
    const QString file = dir_.filePath(QStringLiteral("fontes.pdf"));
    ReportRenderer::exportPdf(masterDetail(), file);
    // pdffonts may put a subset prefix before a font's name, so the checks look for the name
    // within the listing.
    const QString fonts = run(QStringLiteral("pdffonts"), {file});
    QVERIFY2(fonts.contains(QStringLiteral("LiberationSans")), qPrintable(fonts));
    QVERIFY(fonts.contains(QStringLiteral("LiberationSerif-Italic")));
    QVERIFY(fonts.contains(QStringLiteral("LiberationMono")));
  }

  void barcodePatterns() {
    // Every symbol of the Code 128 table is 11 modules wide; the stop is 13.
    for (int v = 0; v < 100; ++v) {
      const QString two = QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
      const std::vector<int> p = Barcode::pattern(QStringLiteral("bcCode128"), two);
      // Start, digit pair and check symbol have 6 bars and spaces each and the stop has 7, which
      // makes 25 widths. The two digits must share one symbol, as separate ones would make the
      // pattern longer.
      QCOMPARE(int(p.size()), 6 * 3 + 7);
      int sum = 0;
      for (int m : p) sum += m;
      QCOMPARE(sum, 11 * 3 + 13);
    }
    // "12" in subset C: start C (211232), 12 (112232), check (105 + 12) % 103 = 14 (122231), stop.
    const std::vector<int> c = Barcode::pattern(QStringLiteral("bcCode128"), QStringLiteral("12"));
    QCOMPARE(c, (std::vector<int>{2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 3, 2, 1, 2, 2, 2, 3, 1, 2, 3, 3, 1, 1, 1, 2}));
    // The digits are paired: 1 gives the bar widths 3 1 1 1 3 and 2 gives the space widths 1 3 1 1
    // 3. Interleaved they read 3 1 1 3 1 1 1 1 3 3, between the start 1 1 1 1 and the stop 3 1 1.
    const std::vector<int> i25 = Barcode::pattern(QStringLiteral("bcCode_2_5_interleaved"), QStringLiteral("12"));
    QCOMPARE(i25, (std::vector<int>{1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3, 3, 1, 1}));
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcCode_2_5_interleaved"), QStringLiteral("12a")));
  }

  void eachSymbologyDrawsItsOwnBars() {
    // A pattern lists the widths of bars and spaces in turn, so their sum is the width of the
    // whole code in modules.
    auto modules = [](const std::vector<int>& p) { return std::accumulate(p.begin(), p.end(), 0); };
    // EAN-13: 95 modules between the guards 101 ... 101, the check digit added or checked.
    const std::vector<int> ean = Barcode::pattern(QStringLiteral("bcCodeEAN13"), QStringLiteral("789100031550"));
    QCOMPARE(modules(ean), 95);
    QCOMPARE(std::vector<int>(ean.begin(), ean.begin() + 3), (std::vector<int>{1, 1, 1}));
    QCOMPARE(std::vector<int>(ean.end() - 3, ean.end()), (std::vector<int>{1, 1, 1}));
    // The check digit is worked out with weights 1 and 3: 22 + 3 * 17 = 73, and 7 more reach 80.
    // Twelve digits get the 7 added. Thirteen must already end in it, which is why the number
    // ending in 8 is refused.
    QCOMPARE(Barcode::pattern(QStringLiteral("bcCodeEAN13"), QStringLiteral("7891000315507")), ean);
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcCodeEAN13"), QStringLiteral("7891000315508")));
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcCodeEAN13"), QStringLiteral("78910")));
    // Code 39 starts with its asterisk: narrow, wide, narrow, narrow, wide, narrow, wide, narrow, narrow.
    const std::vector<int> c39 = Barcode::pattern(QStringLiteral("bcCode39"), QStringLiteral("ABC"));
    // The wide width is read from the pattern itself, so the test holds for any ratio of wide to
    // narrow above 1.
    const int w = c39[1];
    QVERIFY(w > 1);
    QCOMPARE(std::vector<int>(c39.begin(), c39.begin() + 9), (std::vector<int>{1, w, 1, 1, w, 1, w, 1, 1}));
    QVERIFY(c39 != Barcode::pattern(QStringLiteral("bcCode128"), QStringLiteral("ABC")));
    // What a symbology cannot hold is refused, never padded or dropped.
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcCode_2_5_interleaved"), QStringLiteral("123")));
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcCode128"), QStringLiteral("ação")));
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcCode39"), QStringLiteral("abc~")));
    // An unknown type is an error too and does not fall back to another symbology.
    QVERIFY_THROWS_EXCEPTION(Exception, Barcode::pattern(QStringLiteral("bcNada"), QStringLiteral("1")));
  }

  void barcodeThatCannotBeEncodedShowsWhy() {
    PreparedPage page;
    page.widthMm = 60;
    page.heightMm = 30;
    PreparedItem bars;
    bars.kind = PreparedItem::Barcode;
    bars.rect = QRectF(10, 10, 180, 60);
    bars.barType = QStringLiteral("bcCode_2_5_interleaved");
    // Three digits can't be paired, so this code is refused by the symbology. The page is built by
    // hand, without an engine, to bring the faulty code straight to the renderer.
    bars.code = QStringLiteral("123");
    page.items.append(bars);
    auto count = [](const QImage& image, const QRectF& r, auto pred) {
      int n = 0;
      for (int y = int(r.top()); y < int(r.bottom()); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x)
          if (pred(image.pixel(x, y))) ++n;
      return n;
    };
    auto red = [](QRgb c) { return qRed(c) > 160 && qGreen(c) < 120 && qBlue(c) < 120; };
    auto black = [](QRgb c) { return qGray(c) < 60; };
    QImage image = ReportRenderer::renderPage(page, 96);
    // The rectangle is taken in by 2 pixels on each side, so red along its edge alone would not be
    // enough.
    QVERIFY(count(image, bars.rect.adjusted(2, 2, -2, -2), red) > 30);
    QCOMPARE(count(image, bars.rect, black), 0);
    // The strip lies just below the box, which ends at 70. The message has to stay inside its own
    // object.
    QCOMPARE(count(image, QRectF(0, 75, 220, 30), red), 0);
    // Four digits make two pairs. The same item now draws black bars, and no red is left.
    page.items[0].code = QStringLiteral("1234");
    image = ReportRenderer::renderPage(page, 96);
    QVERIFY(count(image, bars.rect, black) > 1000);
    QCOMPARE(count(image, bars.rect, red), 0);
  }

  void textIsCutAtItsObjectsEdges() {
    PreparedPage page;
    page.widthMm = 100;
    page.heightMm = 50;
    PreparedItem wide;
    wide.kind = PreparedItem::Text;
    wide.rect = QRectF(10, 10, 60, 20);
    // The layout normally fills in the line height and the lines. This page is made by hand, so
    // both are set here, with one line of 24 letters that was never wrapped to the 60 units of its
    // box.
    wide.lineHeight = TextLayout::lineHeight(wide.font);
    wide.lines = {QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW")};
    // Copies the font and the line height of the first item, then puts four lines into a box 20
    // units high to test the lower edge.
    PreparedItem tall = wide;
    tall.rect = QRectF(10, 60, 60, 20);
    tall.lines = {QStringLiteral("Maria"), QStringLiteral("José"), QStringLiteral("João"), QStringLiteral("Ana")};
    page.items = {wide, tall};
    QCOMPARE(wide.clipRect(), wide.rect);
    const QImage image = ReportRenderer::renderPage(page, 96);
    // Gray values up to 199 count as ink, so the pale edge pixels of smoothed letters would also
    // be noticed outside the boxes.
    auto inked = [&](const QRectF& r) {
      int n = 0;
      for (int y = int(r.top()); y < int(r.bottom()); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x)
          if (qGray(image.pixel(x, y)) < 200) ++n;
      return n;
    };
    QVERIFY(inked(wide.rect) > 50);
    QVERIFY(inked(tall.rect) > 50);
    // Nothing right of the unwrapped text's box, nothing under the wrapped one's.
    QCOMPARE(inked(QRectF(71, 0, 300, 50)), 0);
    // The lower box ends at 80 and the counted area starts one pixel further down. The strip in
    // the line above does the same at the right edge, which is at 70.
    QCOMPARE(inked(QRectF(0, 81, 300, 100)), 0);
  }
};

QTEST_MAIN(tst_ReportOutput)
#include "tst_ReportOutput.moc"
