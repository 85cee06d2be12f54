// The rich-text object (a deed's compressed RTF flowing across pages) and the
// QR-code object, checked on the PDF the report gives: its text against
// unrtf's reading of the same RTF, its symbol through a barcode reader.
#include "SourceTree.h"
#include <QtTest>
#include <QPainter>
#include <QTextDocument>

#include "core/kernel/Compression.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/RichTextObject.h"
#include "reports/output/QrCode.h"
#include "reports/output/ReportRenderer.h"

namespace {

// Aborts the whole run when the file cannot be opened, so an absent sample is not taken for an
// empty deed.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) qFatal("%s missing", qPrintable(path));
  return f.readAll();
}

QByteArray deed() { return readFile(SourceTree::path("/tests/core/data/escritura.rtf")); }

// Gives an empty array when the program cannot be started, crashes or takes more than 60 seconds.
// The exit code is not looked at, so callers judge by the output, and a tool that is not installed
// shows up as a failed comparison.
QByteArray run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return QByteArray();
  return p.readAllStandardOutput();
}

// Words in order; characters a plain-text reading cannot show are dropped.
QStringList words(const QString& text) {
  QStringList out;
  QString cleaned;
  // Characters outside Cp1252 and question marks become null characters, which the next step
  // removes. Nothing is put in their place, so "a?b" becomes the one word "ab" in both readings
  // and not two words in one of them.
  for (QChar c : text) cleaned += Cp1252::canEncode(QString(c)) && c != QLatin1Char('?') ? c : QChar();
  cleaned.remove(QChar());
  // With Unicode properties \w also matches accented letters; otherwise "PÚBLICA" would fall into
  // pieces.
  static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
  for (auto it = word.globalMatch(cleaned); it.hasNext();) out << it.next().captured();
  return out;
}

// unrtf's text without its own header lines and the document information.
QStringList unrtfWords(const QString& rtfFile) {
  const QString text = Cp1252::decode(run(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtfFile}));
  QStringList kept;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // The filter goes by the start of the line, so a deed line beginning with one of these marks
    // would be dropped as well.
    if (line.startsWith(QLatin1String("###")) || line.startsWith(QLatin1String("TITLE:")) ||
        line.startsWith(QLatin1String("AUTHOR:")) || line.startsWith(QLatin1String("-----------------")))
      continue;
    kept << line;
  }
  // Joined with line breaks, so that the last word of a line does not merge with the first of the
  // next.
  return words(kept.join(QLatin1Char('\n')));
}

// Returns -1 when the output has no page line, also when pdfinfo could not run; this never equals
// a real page count.
int pdfPages(const QString& file) {
  const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {file}));
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page 0 means the whole document; a positive page is given as both first and last. The final "-"
// sends the text to standard output, where run() collects it.
QString pdfText(const QString& file, int page = 0) {
  QStringList args;
  if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
  args << file << QStringLiteral("-");
  return QString::fromUtf8(run(QStringLiteral("pdftotext"), args));
}

// One deed per row of "Atos", printed by a stretched band.
QByteArray deedTemplate(const QString& pageHeader = QString()) {
  // The band and the rich text are only 40 high in the design, so a whole deed prints only if both
  // stretch. The header, when given, goes in as a band of its own before the data band.
  return QStringLiteral(
             "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"20\" "
             "RightMargin=\"15\" TopMargin=\"15\" BottomMargin=\"15\">%1"
             "<TfrxMasterData Name=\"M\" Top=\"40\" Height=\"40\" DataSetName=\"Atos\" Stretched=\"True\">"
             "<TfrxRichView Name=\"Texto\" Left=\"0\" Top=\"0\" Width=\"660\" Height=\"40\" StretchMode=\"smActualHeight\" "
             "DataSetName=\"Atos\" DataField=\"procuracao\"/>"
             "</TfrxMasterData></TfrxReportPage></TfrxReport>")
      .arg(pageHeader)
      .toUtf8();
}

// Takes the field as stored, compressed or not. The engine gets a pointer to the local data
// source, which is declared first and so outlives it; the report has to be prepared before this
// function returns.
PreparedReport runDeed(const QByteArray& stored, const QString& pageHeader = QString()) {
  MemoryDataSource atos(QStringLiteral("Atos"), {QStringLiteral("id"), QStringLiteral("procuracao")});
  atos.addRow({1, stored});
  ReportEngine engine;
  engine.loadTemplate(ReportTemplate::read(deedTemplate(pageHeader)));
  engine.addDataSource(&atos);
  return engine.prepare();
}

// The result has the form "QR-Code:text"; trimming removes the line end that zbarimg adds.
QString zbar(const QString& image) {
  return QString::fromUtf8(run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), image}))
      .trimmed();
}

}  // namespace

// The tests share one temporary directory, so each writes under its own file name. It is deleted
// together with the test object.
class tst_RichTextAndQr : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  void compressedDeedRendersOnTwoPagesWithUnrtfsWords() {
    const PreparedReport report = runDeed(CompressData(deed()));
    QCOMPARE(report.pageCount(), 2);  // the explicit page break before "TRASLADO"
    const QString pdf = dir_.filePath(QStringLiteral("deed.pdf"));
    ReportRenderer::exportPdf(report, pdf);
    // The variable holds a target path for looking at the PDF by hand. QFile::copy does not
    // overwrite, so an existing file there is kept.
    if (qEnvironmentVariableIsSet("LEDRANO_KEEP_PDF")) QFile::copy(pdf, qEnvironmentVariable("LEDRANO_KEEP_PDF"));
    // The same count as above, but read from the written file by another program.
    QCOMPARE(pdfPages(pdf), 2);
    QVERIFY(pdfText(pdf, 2).contains(QStringLiteral("TRASLADO")));
    QVERIFY(!pdfText(pdf, 1).contains(QStringLiteral("TRASLADO")));
    QVERIFY(pdfText(pdf, 1).contains(QStringLiteral("PROCURAÇÃO PÚBLICA")));

    const QString rtfFile = dir_.filePath(QStringLiteral("escritura.rtf"));
    QFile f(rtfFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(deed());
    // Closing flushes the data to disk before unrtf opens the file.
    f.close();
    const QStringList expected = unrtfWords(rtfFile);
    // Guards the comparison below: if unrtf gave nothing, two empty lists could otherwise count as
    // equal.
    QVERIFY(expected.size() > 150);
    QCOMPARE(words(pdfText(pdf)), expected);
  }

  void longDeedFlowsOverPagesWithoutLosingALine() {
    // Sixty numbered paragraphs: each must be printed once, in order.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
    // The number in each paragraph makes a lost, repeated or swapped one visible. \'e1 is the RTF
    // escape for á, so "Parágrafo" is expected in the PDF.
    for (int i = 1; i <= 60; ++i)
      rtf += "\\pard\\qj Par\\'e1grafo " + QByteArray::number(i) +
             " do ato: texto que se estende por mais de uma linha da folha para ser partido entre linhas "
             "e seguir na folha seguinte sem perder nada.\\par ";
    rtf += "}";
    const QString header = QStringLiteral(
        "<TfrxPageHeader Name=\"H\" Top=\"0\" Height=\"30\"><TfrxMemoView Name=\"Cab\" Left=\"0\" Top=\"0\" "
        "Width=\"300\" Height=\"20\" Text=\"Cabeçalho [Page#]\"/></TfrxPageHeader>");
    const PreparedReport report = runDeed(rtf, header);
    // At least three pages, so that one of them both continues the text from the page before and
    // passes it on.
    QVERIFY2(report.pageCount() >= 3, qPrintable(QString::number(report.pageCount())));
    const QString pdf = dir_.filePath(QStringLiteral("long.pdf"));
    ReportRenderer::exportPdf(report, pdf);
    const QStringList got = words(pdfText(pdf));
    QStringList expected;
    int page = 1;
    // The header words of page 1 are only a lead-in; mid(2) removes them again before the
    // comparison.
    expected << QStringLiteral("Cabeçalho") << QStringLiteral("1");
    for (int i = 1; i <= 60; ++i) {
      expected << QStringLiteral("Parágrafo") << QString::number(i);
      expected << words(QStringLiteral("do ato: texto que se estende por mais de uma linha da folha para ser partido entre "
                                       "linhas e seguir na folha seguinte sem perder nada."));
    }
    // Page headers interleave; take them out before comparing the deed's words.
    QStringList body;
    // "Cabeçalho" does not occur in the paragraphs, so each hit is a page header. The word after
    // it must be the next page number, and both are skipped.
    for (int i = 0; i < got.size(); ++i) {
      if (got[i] == QStringLiteral("Cabeçalho") && i + 1 < got.size()) {
        QCOMPARE(got[i + 1], QString::number(page++));
        ++i;
        continue;
      }
      body << got[i];
    }
    // The counter starts at 1 and goes up once per header, so after three headers it is 4 and
    // stands for three pages.
    QCOMPARE(page - 1, report.pageCount());
    QCOMPARE(body, expected.mid(2));
    // Every slice ends at a line: no slice of one page overlaps the next.
    double lastEnd = 0;
    for (const PreparedPage& p : report.pages)
      for (const PreparedItem& it : p.items)
        if (it.kind == PreparedItem::RichText) {
          // A slice is the part of the laid-out text from richOffset over the height of its
          // rectangle. If one ends at 600, the next may start at 600 but not at 590, which would
          // print a line twice. Gaps are allowed here, because lost lines already show in the word
          // comparison. The 0.01 absorbs rounding.
          QVERIFY(it.richOffset >= lastEnd - 0.01);
          lastEnd = it.richOffset + it.rect.height();
        }
  }

  void plainTextAndUncompressedRtfAreAccepted() {
    // RTF that is not compressed must come back byte for byte, and the compressed form must give
    // the same bytes.
    QCOMPARE(RichTextObject::rtfOf(deed()), deed());
    QCOMPARE(RichTextObject::rtfOf(CompressData(deed())), deed());
    // Text that is not RTF is wrapped into it. Braces are group marks in RTF and must be escaped,
    // and ≤ is not in Cp1252, so both would suffer in a careless conversion.
    auto doc = RichTextObject::layout(RichTextObject::rtfOf(QStringLiteral("linha {1}\nlinha ≤2").toUtf8()), 300);
    QCOMPARE(doc->toPlainText(), QStringLiteral("linha {1}\nlinha ≤2"));
  }

  void qrModuleCountFollowsTextAndLevel() {
    QCOMPARE(QrCode::encode(QStringLiteral("abc"), QStringLiteral("L")).size, 21);  // version 1
    // The level is accepted in both spellings, "L" and "ecL". For the same 100 characters level H
    // needs more correction data and therefore a larger symbol.
    const int low = QrCode::encode(QString(100, QLatin1Char('x')), QStringLiteral("ecL")).size;
    const int high = QrCode::encode(QString(100, QLatin1Char('x')), QStringLiteral("ecH")).size;
    QVERIFY(high > low);
    // The third argument asks for a version: three letters would fit into 21 modules, yet version
    // 5 gives 17 + 20 = 37.
    QCOMPARE(QrCode::encode(QStringLiteral("abc"), QStringLiteral("L"), 5).size, 17 + 4 * 5);
    // Beyond the capacity of the largest QR version, so encoding must throw and not cut the text.
    QVERIFY_THROWS_EXCEPTION(Exception, QrCode::encode(QString(8000, QLatin1Char('x')), QStringLiteral("H")));
  }

  void qrQuietZoneIsLeftLight() {
    const QrCode::Symbol s = QrCode::encode(QStringLiteral("selo"), QStringLiteral("L"));
    const int module = 10;
    // One module is added on each side and each is 10 pixels wide, so a 21-module symbol gives an
    // image of 230 pixels.
    QImage img((s.size + 2) * module, (s.size + 2) * module, QImage::Format_RGB32);
    // Gray is neither of the symbol's colours, so a quiet zone that was never painted would not
    // pass as white.
    img.fill(Qt::gray);
    QPainter p(&img);
    QrCode::paint(p, QRectF(0, 0, img.width(), img.height()), s, 1);
    p.end();
    // One light module all round, then the finder pattern's dark corner.
    QCOMPARE(img.pixelColor(module / 2, module / 2), QColor(Qt::white));
    QCOMPARE(img.pixelColor(img.width() - module / 2, img.height() / 2), QColor(Qt::white));
    // Pixel (15, 15) is the centre of the first module inside the quiet zone. Sampling at centres
    // keeps clear of blurred module edges.
    QCOMPARE(img.pixelColor(module + module / 2, module + module / 2), QColor(Qt::black));
  }

  void qrCodeInPdfDecodesBackToItsText_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("level");
    QTest::addColumn<int>("quiet");
    QTest::addColumn<QString>("link");
    // The two rows cover both object types, two correction levels and two quiet zones; the second
    // link also has letters outside ASCII.
    QTest::newRow("2D object, level L, one module")
        << "TfrxBarcode2DView" << "ecL" << 1 << "https://selodigital.example/consulta?selo=ABC12345&cod=9F3A";
    QTest::newRow("barcode object, level H, accents")
        << "TfrxBarCodeView" << "ecH" << 4 << "https://selodigital.example/consulta?selo=ABC12345&cod=Ação 1º";
  }
  void qrCodeInPdfDecodesBackToItsText() {
    QFETCH(QString, tag);
    QFETCH(QString, level);
    QFETCH(int, quiet);
    QFETCH(QString, link);
    // The replacement for %1 ends inside an open attribute value, and the quote after %1 closes
    // it. That way BarType is added for the one tag and a plain Version for the other. The
    // expression's angle brackets are escaped, because raw ones would break the XML.
    const QByteArray xml =
        QStringLiteral(
            "<TfrxReport><TfrxReportPage Name=\"P\" PaperWidth=\"100\" PaperHeight=\"100\" LeftMargin=\"10\" "
            "RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\"><TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"200\">"
            "<TfrxMemoView Name=\"L\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"Selo\"/>"
            "<%1\" Name=\"QR\" Left=\"20\" Top=\"30\" Width=\"150\" Height=\"150\" ErrorLevels=\"%2\" QuietZone=\"%3\" "
            "Expression=\"&lt;Link&gt;\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>")
            .arg(tag == QLatin1String("TfrxBarCodeView") ? QStringLiteral("TfrxBarCodeView BarType=\"bcCodeQR")
                                                          : QStringLiteral("TfrxBarcode2DView Version=\"0"))
            .arg(level)
            .arg(quiet)
            .toUtf8();
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(xml));
    // The link is handed over as a variable and not through the XML, so its & needs no escaping.
    engine.setVariable(QStringLiteral("Link"), link);
    const PreparedReport report = engine.prepare();
    const QString pdf = dir_.filePath(QStringLiteral("qr.pdf"));
    ReportRenderer::exportPdf(report, pdf);
    const QString png = dir_.filePath(QStringLiteral("qr"));
    // With -singlefile pdftoppm adds only ".png" and no page number to the name, which is why the
    // path is given without an extension. run() does not report a failure here, so the file's
    // existence is checked next.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png});
    QVERIFY(QFile::exists(png + QStringLiteral(".png")));
    QCOMPARE(zbar(png + QStringLiteral(".png")), QStringLiteral("QR-Code:") + link);
  }
};

// Unlike a guiless main, this creates an application with GUI support, which laying out text with
// fonts and painting need.
QTEST_MAIN(tst_RichTextAndQr)
#include "tst_RichTextAndQr.moc"
