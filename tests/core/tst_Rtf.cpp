// RTF reader and writer: the deed fixture read into a document with its
// formats, written back and read again unchanged, characters beyond the code
// page through \u escapes, damaged input read without harm.
#include "SourceTree.h"
#include <QtTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "core/text/TextDocumentDump.h"

namespace {

// Reads the file afresh on each call. A missing file stops the whole run through qFatal, so no
// test goes on with an empty array in place of the document.
QByteArray fixture() {
  QFile f(SourceTree::testData("/escritura.rtf"));
  if (!f.open(QIODevice::ReadOnly)) qFatal("escritura.rtf missing");
  return f.readAll();
}

// The top-level blocks and tables in order.
struct Top {
  // Blocks inside table cells are not listed here, only those lying directly in the root frame.
  // Both lists refer into the document and hold only while it lives.
  QList<QTextBlock> blocks;
  QList<QTextTable*> tables;
};
Top topLevel(QTextDocument& doc) {
  Top t;
  // The root frame's iterator stands either on a child frame or on a block. A table counts as one
  // step, so the numbering of blocks runs on across it, and a child frame that is no table goes
  // into neither list.
  for (auto it = doc.rootFrame()->begin(); !it.atEnd(); ++it) {
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) t.tables.append(table);
    else if (!it.currentFrame()) t.blocks.append(it.currentBlock());
  }
  return t;
}

// Gives the format of the first fragment that holds the word whole. A fragment ends where the
// character format changes, so a word with mixed formats is not found and yields an empty format
// with no property set.
QTextCharFormat formatAt(const QTextBlock& b, const QString& word) {
  for (auto it = b.begin(); !it.atEnd(); ++it)
    if (it.fragment().text().contains(word)) return it.fragment().charFormat();
  return {};
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and fills
// the rows, and the test of the same name is then called once per row, with QFETCH picking the
// columns.
class tst_Rtf : public QObject {
  Q_OBJECT

 private slots:
  void deedFixtureKeepsItsFormats() {
    auto doc = RtfReader::read(fixture());
    Top t = topLevel(*doc);
    // A failed QCOMPARE or QVERIFY leaves the test function at once, so the size checks here guard
    // the fixed indexes used further down.
    QCOMPARE(t.tables.size(), 1);
    QVERIFY(t.blocks.size() >= 9);

    const QTextBlock title = t.blocks[0];
    QCOMPARE(title.text(), QStringLiteral("PROCURAÇÃO PÚBLICA"));
    QCOMPARE(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // RTF measures in twips, 1440 to the inch. At 96 pixels to the inch, 15 twips make a pixel, so
    // 240 becomes 16. The same division applies to the indent, tab stops and column widths below.
    QCOMPARE(title.blockFormat().topMargin(), 240 / 15.0);
    const QTextCharFormat tf = formatAt(title, QStringLiteral("PÚBLICA"));
    QCOMPARE(tf.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    // RTF states font sizes in half-points, so 14 points correspond to \fs28.
    QCOMPARE(tf.fontPointSize(), 14.0);
    QCOMPARE(tf.fontWeight(), int(QFont::Bold));

    QCOMPARE(t.blocks[1].text(), QStringLiteral("Livro 0123 – Folhas 045/046"));
    QVERIFY(formatAt(t.blocks[1], QStringLiteral("Livro")).fontItalic());

    const QTextBlock body = t.blocks[2];
    QCOMPARE(body.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QCOMPARE(body.blockFormat().textIndent(), 709 / 15.0);
    QCOMPARE(body.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    // With ProportionalHeight the number is a percentage: 150 means one and a half lines.
    QCOMPARE(body.blockFormat().lineHeight(), 150.0);
    QCOMPARE(formatAt(body, QStringLiteral("OUTORGANTE")).fontWeight(), int(QFont::Bold));
    QVERIFY(formatAt(body, QStringLiteral("Saibam")).fontWeight() != int(QFont::Bold));
    QVERIFY(formatAt(body, QStringLiteral("Gonçalves")).fontUnderline());
    QVERIFY(body.text().contains(QStringLiteral("José Antônio da Conceição")));
    QVERIFY(body.text().contains(QStringLiteral("nº 12.345.678")));

    // \u escapes, their "?" fallback skipped.
    QVERIFY2(t.blocks[3].text().contains(QStringLiteral("escreve \u1E9E\u1E9Frgen em")), qPrintable(t.blocks[3].text()));
    QVERIFY(t.blocks[3].text().contains(QStringLiteral("e \u2264 500 metros")));

    const QTextBlock tabs = t.blocks[4];
    QCOMPARE(tabs.text(), QStringLiteral("Emolumentos:\tTabela I\tR$ 1.234,56"));
    const QList<QTextOption::Tab> stops = tabs.blockFormat().tabPositions();
    QCOMPARE(stops.size(), 2);
    QCOMPARE(stops[0].position, 2835 / 15.0);
    QCOMPARE(stops[1].type, QTextOption::RightTab);

    QTextTable* table = t.tables[0];
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 2);
    QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("Qualificação"));
    QCOMPARE(table->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("Antônio Luís Gonçalves"));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 2);
    QCOMPARE(widths[0].rawValue(), 4535 / 15.0);
    // RTF gives each cell's right edge, not its width, so the second column is the difference of
    // two edges: 9071 - 4535 = 4536 twips, or 302.4 pixels.
    QCOMPARE(widths[1].rawValue(), (9071 - 4535) / 15.0);
    QCOMPARE(table->format().border(), 1.0);

    // The paragraph after the table, then the page break before "TRASLADO".
    int traslado = -1;
    for (int i = 0; i < t.blocks.size(); ++i)
      if (t.blocks[i].text() == QLatin1String("TRASLADO")) traslado = i;
    // Fails for -1, when the heading was not found, and for 0 as well, because the block before it
    // is read below.
    QVERIFY(traslado > 0);
    QVERIFY(t.blocks[traslado].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    // The break must belong to this one paragraph; a flag carried over to earlier blocks would
    // show here.
    for (int i = 0; i < traslado; ++i)
      QVERIFY(!(t.blocks[i].blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
    QVERIFY(t.blocks[traslado - 1].text().startsWith(QStringLiteral("Assim o disseram")));
    const QTextBlock fe = t.blocks[traslado + 1];
    QCOMPARE(fe.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(formatAt(fe, QStringLiteral("Dou")).foreground().color(), QColor(192, 0, 0));
    QVERIFY(formatAt(t.blocks[traslado + 2], QStringLiteral("rasura")).fontStrikeOut());
    QCOMPARE(t.blocks[traslado + 2].text(), QStringLiteral("rasura sem efeito § 2º"));
    // Info, generator and font table leave no text behind.
    QVERIFY(!doc->toPlainText().contains(QStringLiteral("Escritura")));
    QVERIFY(!doc->toPlainText().contains(QStringLiteral("Times")));
  }

  void writtenDocumentReadsBackTheSame() {
    auto doc = RtfReader::read(fixture());
    const QByteArray written = RtfWriter::write(*doc);
    auto again = RtfReader::read(written);
    // The dumps are compared as well as the bytes: the dumps show that reading back loses nothing,
    // the bytes that writing is repeatable.
    QCOMPARE(DumpTextDocument(*again), DumpTextDocument(*doc));
    // And once more: the writer's own output is a fixed point.
    QCOMPARE(RtfWriter::write(*again), written);
  }

  void documentsBuiltInCodeRoundTrip_data() {
    QTest::addColumn<QString>("html");
    QTest::newRow("table first") << "<table border=1><tr><td>a</td><td>b</td></tr></table><p>depois</p>";
    QTest::newRow("table last") << "<p>antes</p><table><tr><td>x</td></tr><tr><td>y</td></tr></table>";
    QTest::newRow("empty paragraphs") << "<p></p><p>meio</p><p></p>";
    QTest::newRow("empty cell") << "<table><tr><td></td><td>b</td></tr></table>";
    QTest::newRow("cell with two paragraphs") << "<table><tr><td><p>um</p><p>dois</p></td></tr></table>";
    QTest::newRow("styles") << "<p><b>n</b><i>i</i><u>s</u><s>r</s><sup>2</sup><sub>x</sub>"
                               "<span style='color:#123456;background:#ffff00'>c</span></p>";
    // The text is {a\b} \par, made of RTF's own syntax characters. Written without escapes, the
    // braces would open and close a group and \par would turn into a paragraph break.
    QTest::newRow("braces and backslashes") << "<p>{a\\b} \\par</p>";
  }
  void documentsBuiltInCodeRoundTrip() {
    QFETCH(QString, html);
    QTextDocument doc;
    doc.setHtml(html);
    auto once = RtfReader::read(RtfWriter::write(doc));
    auto twice = RtfReader::read(RtfWriter::write(*once));
    // Formats are compared between the first and second reading, not with the HTML document, so a
    // property that RTF does not carry may drop out on the first pass. The text has to match the
    // original from the start.
    QCOMPARE(DumpTextDocument(*twice), DumpTextDocument(*once));
    QCOMPARE(once->toPlainText(), doc.toPlainText());
  }

  void charactersBeyondTheCodePageUseUnicodeEscapes() {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Ação ẞ ≤ € \U0001F600 fim"));
    const QByteArray rtf = RtfWriter::write(doc);
    // Plain char may be signed, and a byte such as 0xE7 would then be negative and pass the
    // comparison; the cast prevents that.
    for (char c : rtf) QVERIFY2(uchar(c) < 0x80, "RTF must be 7-bit");
    QVERIFY(rtf.contains("A\\'e7\\'e3o"));
    QVERIFY(rtf.contains("\\u7838?"));
    QVERIFY(rtf.contains("\\u8804?"));
    QVERIFY(rtf.contains("\\'80"));  // the euro sign is in the code page
    QVERIFY(rtf.contains("\\u-10179?\\u-8704?"));  // a character beyond 16 bits: both halves
    QCOMPARE(RtfReader::read(rtf)->toPlainText(), doc.toPlainText());
  }

  void unicodeFallbackCount_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("uc1") << QByteArray("{\\rtf1\\uc1 a\\u8804?b}") << QStringLiteral("a\u2264b");
    // The blank only ends the control word and is not counted; the two characters skipped are "<"
    // and "=".
    QTest::newRow("uc2") << QByteArray("{\\rtf1\\uc2 a\\u8804 <=b}") << QStringLiteral("a\u2264b");
    QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0 a\\u8804 b}") << QStringLiteral("a\u2264b");
    QTest::newRow("hex fallback") << QByteArray("{\\rtf1 a\\u233\\'e9b}") << QStringLiteral("aéb");
    // Three characters are due to be skipped, but the closing brace ends the skipping, so "bc"
    // outside the group stays.
    QTest::newRow("fallback ends with its group") << QByteArray("{\\rtf1\\uc3 {a\\u8804}bc}") << QStringLiteral("a\u2264bc");
    // -4064 + 65536 = 61472, which is U+F020.
    QTest::newRow("negative") << QByteArray("{\\rtf1 \\u-4064?}") << QStringLiteral("\uF020");
    QTest::newRow("special words") << QByteArray("{\\rtf1 a\\~b\\emdash c\\lquote d\\rdblquote}")
                                   << QStringLiteral("a\u00A0b\u2014c\u2018d\u201D");
    QTest::newRow("field keeps its result") << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt sitio}}}")
                                            << QStringLiteral("sitio");
    // The four bytes after the blank are raw data, so their braces close nothing. The "b" still
    // belongs to the picture group and is dropped with it.
    QTest::newRow("binary data skipped") << QByteArray("{\\rtf1 a{\\pict\\bin4 }}}}b}c}") << QStringLiteral("ac");
  }
  void unicodeFallbackCount() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    // Raw text: the plain one turns no-break spaces into blanks.
    QCOMPARE(RtfReader::read(rtf)->toRawText(), text);
  }

  void damagedInputReadsAsFarAsItGoes() {
    const QByteArray rtf = fixture();
    // Cuts the file every seven bytes, from empty input on, so the end falls inside control words,
    // escapes and groups alike. Nothing is compared; each call just has to return.
    for (qsizetype n = 0; n <= rtf.size(); n += 7) RtfReader::read(rtf.left(n));
    QVERIFY(RtfReader::read(rtf.left(rtf.indexOf("instrumento")))->toPlainText().endsWith(QStringLiteral("este público ")));
    // Unbalanced braces, runaway nesting, a parameter too large.
    RtfReader::read(QByteArray("}}}{\\rtf1 x}}}}"));
    // A reader that called itself once per open brace would need a hundred thousand nested calls
    // here.
    RtfReader::read(QByteArray(100000, '{') + "x");
    // Neither number fits in 32 bits, and the text after them must still come through.
    QCOMPARE(RtfReader::read(QByteArray("{\\rtf1\\fs99999999999999 \\li-99999999999 y}"))->toPlainText(), QStringLiteral("y"));
    // Cell and row ends without a table before them. Only the last character is checked, so what
    // they leave in front of it is left open.
    QCOMPARE(RtfReader::read(QByteArray("{\\rtf1 \\cell\\cell\\row\\row z}"))->toPlainText().right(1), QStringLiteral("z"));
    // A colour beyond the table's last entry: automatic colour.
    auto beyond = RtfReader::read(QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf2 a\\cf1 b}"));
    // The table holds entry 0, the empty one before the first semicolon, and entry 1, red. \cf2
    // points past both, so the first fragment must carry no foreground at all.
    QVERIFY(!beyond->begin().begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
  }
};

QTEST_MAIN(tst_Rtf)
#include "tst_Rtf.moc"
