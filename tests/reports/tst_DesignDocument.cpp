// The designer's document: bands and objects edited on the template tree,
// what it does not know kept, undo and redo, the grid, and a template saved
// without edits written as it was.
#include "SourceTree.h"
#include <QDir>
#include <QFile>
#include <QTest>

#include "reports/designer/DesignDocument.h"
#include "reports/engine/ReportTemplate.h"

namespace {
// Drives DesignDocument through the edits a designer makes and checks the outcome both in the
// document and in what ReportTemplate reads from its written XML. Most tests start from the small
// template kForeign, whose bands and objects have known places, so expected numbers can be worked
// out by hand. Undo is checked by comparing written bytes with those from before the edit. Each
// test makes its own document and the shared template is constant, so the tests do not depend on
// their order.
QByteArray fileBytes(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Three bands with indexes 0 to 2: the title from 18.9 to 58.9, the master band from 80 to 100 and
// the page footer from 140 to 162. Object places count from the top of their band. Many tests rely
// on these numbers and on the names Memo1 and Memo2; the odd attributes, the comment and
// TfrxSomethingView are there to be preserved.
const QByteArray kForeign =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<TfrxReport Version=\"6.9\" ScriptLanguage=\"PascalScript\"><!-- office note -->"
    "<TfrxDataPage Name=\"Data\"/>"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" Extra=\"kept\">"
    "<TfrxReportTitle Name=\"ReportTitle1\" Top=\"18.9\" Height=\"40\" Width=\"718.1\" Unknown=\"1\">"
    "<TfrxMemoView Name=\"Memo1\" Left=\"10\" Top=\"5\" Width=\"200\" Height=\"18\" Text=\"Título\" Font.Height=\"-13\" Odd=\"x\"/>"
    "<TfrxSomethingView Name=\"Other1\" Left=\"1\" Top=\"1\" Width=\"2\" Height=\"2\"/>"
    "</TfrxReportTitle>"
    "<TfrxMasterData Name=\"MasterData1\" Top=\"80\" Height=\"20\" Width=\"718.1\" DataSetName=\"Dados1\">"
    "<TfrxMemoView Name=\"Memo2\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"18\" Text=\"[Dados1.&#34;nome&#34;]\"/>"
    "</TfrxMasterData>"
    "<TfrxPageFooter Name=\"PageFooter1\" Top=\"140\" Height=\"22\" Width=\"718.1\"/>"
    "</TfrxReportPage></TfrxReport>";
}  // namespace

// Qt Test runs the private slots it finds here, so a new test must be declared in this list. A
// slot named like a test plus _data is not a test itself but fills the table that test runs
// through.
class tst_DesignDocument : public QObject {
  Q_OBJECT
 private slots:
  void aBlankTemplateBecomesATwoBandReport();
  void unsavedTemplatesAreWrittenAsTheyWere_data();
  void unsavedTemplatesAreWrittenAsTheyWere();
  void whatTheDesignerDoesNotKnowSurvivesEdits();
  void newBandsGoBelowTheChosenOneAndPushTheRestDown();
  void movingBandsChangesThePrintOrder();
  void removingABandDropsTheChildLink();
  void anObjectDraggedOverAnotherBandMovesIntoIt();
  void alignmentFollowsTheFirstObject_data();
  void alignmentFollowsTheFirstObject();
  void undoAndRedoWalkTheSteps();
  void namesAreUniqueInTheWholeTemplate();
  void numbersAndGrid_data();
  void numbersAndGrid();
  void overlappingStoredTopsAreShownApart();
};

// Builds a report using only the document's own calls, then reads it with the engine's parser, so
// the designer and the engine must agree on tags and attributes.
void tst_DesignDocument::aBlankTemplateBecomesATwoBandReport() {
  DesignDocument doc;
  QVERIFY(!doc.modified());
  QCOMPARE(doc.addBand(QStringLiteral("TfrxReportTitle")), 0);
  // The second argument is the band to insert after, and the result is the index of the new band.
  QCOMPARE(doc.addBand(QStringLiteral("TfrxMasterData"), 0), 1);
  doc.setBandAttribute(1, QStringLiteral("DataSetName"), QStringLiteral("Dados1"));
  // addObject() returns the name it made up, which is the handle for later edits of the object.
  const QString memo = doc.addObject(1, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 200, 18));
  doc.setObjectAttribute(memo, QStringLiteral("Text"), QStringLiteral("[Dados1.\"nome\"]"));
  const QString line = doc.addObject(0, QStringLiteral("TfrxLineView"), QRectF(0, 30, 700, 0));
  QVERIFY(doc.modified());

  const ReportTemplate back = ReportTemplate::read(doc.write());
  // Two design pages are counted, but pages() gives just the one that holds the bands.
  QCOMPARE(back.designPageCount(), 2);
  const QList<PageSpec> pages = back.pages();
  QCOMPARE(pages.size(), 1);
  QCOMPARE(pages[0].bands.size(), 2);
  QCOMPARE(pages[0].bands[0].kind, BandKind::ReportTitle);
  QCOMPARE(pages[0].bands[1].kind, BandKind::MasterData);
  QCOMPARE(pages[0].bands[1].dataSet, QStringLiteral("Dados1"));
  // No tops were given to addBand(); the document must have placed the second band clear of the
  // first.
  QVERIFY(pages[0].bands[1].top >= pages[0].bands[0].top + pages[0].bands[0].height);
  QCOMPARE(pages[0].bands[1].objects.size(), 1);
  QCOMPARE(pages[0].bands[1].objects[0].kind, ObjectKind::Text);
  QCOMPARE(pages[0].bands[1].objects[0].name, memo);
  QCOMPARE(pages[0].bands[1].objects[0].text, QStringLiteral("[Dados1.\"nome\"]"));
  QCOMPARE(pages[0].bands[0].objects[0].kind, ObjectKind::Line);
  QCOMPARE(pages[0].bands[0].objects[0].name, line);
  // A line has no height, and a rectangle of zero height must not be dropped or stretched.
  QCOMPARE(pages[0].bands[0].objects[0].rect, QRectF(0, 30, 700, 0));
}

void tst_DesignDocument::unsavedTemplatesAreWrittenAsTheyWere_data() {
  QTest::addColumn<QByteArray>("xml");
  QTest::newRow("foreign attributes and elements") << kForeign;
  const QDir data(SourceTree::testData());
  // An .xml file added to the test data directory is picked up as a further row by itself.
  for (const QString& f : data.entryList({QStringLiteral("*.xml")}))
    QTest::newRow(qPrintable(f)) << fileBytes(data.filePath(f));
  QTest::newRow("seeded 1001") << fileBytes(SourceTree::path("/reports/report_definitions/1001_usuarios/modelo.xml"));
  QTest::newRow("layout model")
      << fileBytes(SourceTree::path("/reports/report_definitions/modelos/modelo_padrao/modelo.xml"));
}

void tst_DesignDocument::unsavedTemplatesAreWrittenAsTheyWere() {
  QFETCH(QByteArray, xml);
  // fileBytes() gives an empty array when a file cannot be opened, so a missing sample stops here
  // and not in a confusing comparison.
  QVERIFY(!xml.isEmpty());
  // A file may be laid out differently from what write() produces. One read and write first gives
  // the form to compare with, so only changes made by the document count.
  const QByteArray stored = ReportTemplate::read(xml).write();
  DesignDocument doc(ReportTemplate::read(stored));
  // Asking for the band count and the shown positions must not alter the tree, even when the
  // stored tops overlap.
  doc.bandCount();
  doc.displayTops();
  QCOMPARE(doc.write(), stored);
  // An edit undone leaves it so as well.
  if (doc.bandCount() > 0) {
    // The height 99 must differ from that of the first band in each sample, or the next check
    // would find no change.
    doc.setBandHeight(0, 99);
    QVERIFY(doc.write() != stored);
    doc.undo();
    QVERIFY(!doc.modified());
  }
  QCOMPARE(doc.write(), stored);
}

// Makes three kinds of edit, to an attribute, a position and the band list, so that each has a
// chance to lose something unknown.
void tst_DesignDocument::whatTheDesignerDoesNotKnowSurvivesEdits() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  doc.setObjectAttribute(QStringLiteral("Memo1"), QStringLiteral("Text"), QStringLiteral("Outro título"));
  doc.moveObjects({QStringLiteral("Memo2")}, 10, 0);
  doc.addBand(QStringLiteral("TfrxReportSummary"), 1);
  const QByteArray out = doc.write();
  // Searching the raw output is needed because the parsed pages may not expose these pieces.
  for (const char* kept : {"<!-- office note -->", "ScriptLanguage=\"PascalScript\"", "Extra=\"kept\"", "Unknown=\"1\"",
                           "Odd=\"x\"", "<TfrxSomethingView Name=\"Other1\""})
    QVERIFY2(out.contains(kept), kept);
  QVERIFY(out.contains("Text=\"Outro título\""));
  const ReportTemplate back = ReportTemplate::read(out);
  QCOMPARE(back.pages()[0].bands.size(), 4);
  QCOMPARE(back.pages()[0].bands[2].kind, BandKind::Summary);
  // Memo2 started at left 0 and was moved by 10; the summary went in after its band, so the master
  // band is still at index 1.
  QCOMPARE(back.pages()[0].bands[1].objects[0].rect.left(), 10.0);
}

void tst_DesignDocument::newBandsGoBelowTheChosenOneAndPushTheRestDown() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  // Taken before the insertion, while the footer is still at index 2 with its stored top of 140.
  const double footerTop = doc.band(2).number(QStringLiteral("Top"));
  const int at = doc.addBand(QStringLiteral("TfrxFooter"), 1);
  QCOMPARE(at, 2);
  QCOMPARE(doc.band(2).tag, QStringLiteral("TfrxFooter"));
  QCOMPARE(doc.band(3).tag, QStringLiteral("TfrxPageFooter"));
  QVERIFY(doc.band(3).number(QStringLiteral("Top")) > footerTop);
  const QList<double> tops = doc.displayTops();
  // Each band must start at least kBandGap below the end of the one before. The 0.001 leaves room
  // for rounding, as tops are stored as decimal text.
  for (int i = 1; i < tops.size(); ++i)
    QVERIFY(tops[i] >= tops[i - 1] + doc.band(i - 1).number(QStringLiteral("Height")) + DesignDocument::kBandGap - 0.001);
  // Taller band: the ones below keep their distance.
  doc.setBandHeight(0, 100);
  // The title grows from 40 to 100, and the master band must follow to exactly kBandGap below its
  // new lower edge.
  QCOMPARE(doc.band(1).number(QStringLiteral("Top")), doc.band(0).number(QStringLiteral("Top")) + 100 + DesignDocument::kBandGap);
}

// Print order is the order of the bands in the tree, so the move has to show in the parsed pages
// and not only in the document. moveBand() returns the index where the band ends up.
void tst_DesignDocument::movingBandsChangesThePrintOrder() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  QCOMPARE(doc.moveBand(2, -1), 1);
  QCOMPARE(doc.band(1).attribute(QStringLiteral("Name")), QStringLiteral("PageFooter1"));
  QCOMPARE(doc.band(2).attribute(QStringLiteral("Name")), QStringLiteral("MasterData1"));
  const QList<PageSpec> pages = ReportTemplate::read(doc.write()).pages();
  QCOMPARE(pages[0].bands[1].name, QStringLiteral("PageFooter1"));
  QCOMPARE(pages[0].bands[2].name, QStringLiteral("MasterData1"));
  QCOMPARE(doc.moveBand(0, -1), 0);  // nothing above the first
}

// Bands are linked by name through the Child attribute. A link left behind would name a band that
// is no longer there, so removal has to clear it in the band that refers to it.
void tst_DesignDocument::removingABandDropsTheChildLink() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  const int child = doc.addBand(QStringLiteral("TfrxChild"), 1);
  const QString name = doc.band(child).attribute(QStringLiteral("Name"));
  doc.setBandAttribute(1, QStringLiteral("Child"), name);
  QCOMPARE(ReportTemplate::read(doc.write()).pages()[0].bands[1].child, name);
  // The child sits at index 2, below the band that refers to it, so index 1 still means the master
  // band afterwards.
  doc.removeBand(child);
  QVERIFY(!doc.band(1).hasAttribute(QStringLiteral("Child")));
  QCOMPARE(doc.bandCount(), 3);
}

void tst_DesignDocument::anObjectDraggedOverAnotherBandMovesIntoIt() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  const QList<double> tops = doc.displayTops();
  // Memo1 at title top + 5 goes down into the master band, 3 units below its top.
  const double dy = tops[1] + 3 - (tops[0] + 5);
  doc.moveObjects({QStringLiteral("Memo1")}, 0, dy);
  QCOMPARE(doc.bandOfObject(QStringLiteral("Memo1")), 1);
  // Changing bands must convert the position to the new band's origin; otherwise the object would
  // jump on the page.
  QCOMPARE(doc.objectRect(QStringLiteral("Memo1")).top(), 3.0);
  // One undo takes back both the move and the change of band.
  doc.undo();
  QCOMPARE(doc.bandOfObject(QStringLiteral("Memo1")), 0);
  // Into the space between bands: it stays where it is, outside its band.
  doc.moveObjects({QStringLiteral("Memo1")}, 0, 45);
  QCOMPARE(doc.bandOfObject(QStringLiteral("Memo1")), 0);
}

void tst_DesignDocument::alignmentFollowsTheFirstObject_data() {
  QTest::addColumn<int>("how");
  // The expected place of the second object, which starts at (50,40) with size 300x30 in the title
  // band.
  QTest::addColumn<QRectF>("second");
  // First (10,5 200x18), second moved from (0,0 300x18) in band 2 after the move below.
  QTest::newRow("left") << int(DesignDocument::Align::Left) << QRectF(10, 40, 300, 30);
  // The right edge of the first object is 10 + 200 = 210, so the left becomes 210 - 300 = -90.
  // Negative places are not clamped.
  QTest::newRow("right") << int(DesignDocument::Align::Right) << QRectF(-90, 40, 300, 30);
  QTest::newRow("top") << int(DesignDocument::Align::Top) << QRectF(50, 5, 300, 30);
  // The lower edge of the first object is 5 + 18 = 23, so the top becomes 23 - 30 = -7.
  QTest::newRow("bottom") << int(DesignDocument::Align::Bottom) << QRectF(50, -7, 300, 30);
  // The size options change one dimension and leave the position alone.
  QTest::newRow("same width") << int(DesignDocument::Align::SameWidth) << QRectF(50, 40, 200, 30);
  QTest::newRow("same height") << int(DesignDocument::Align::SameHeight) << QRectF(50, 40, 300, 18);
}

void tst_DesignDocument::alignmentFollowsTheFirstObject() {
  QFETCH(int, how);
  QFETCH(QRectF, second);
  DesignDocument doc(ReportTemplate::read(kForeign));
  // Put in the same band as Memo1, so both rectangles count from the same origin and can be
  // compared directly.
  const QString memo = doc.addObject(0, QStringLiteral("TfrxMemoView"), QRectF(50, 40, 300, 30));
  // The first name in the list is the reference, which must stay where it is.
  doc.align({QStringLiteral("Memo1"), memo}, DesignDocument::Align(how));
  QCOMPARE(doc.objectRect(memo), second);
  QCOMPARE(doc.objectRect(QStringLiteral("Memo1")), QRectF(10, 5, 200, 18));
  // One undo step.
  doc.undo();
  QCOMPARE(doc.objectRect(memo), QRectF(50, 40, 300, 30));
}

// Keeps the written bytes after each step as snapshots; undo and redo must lead back to exactly
// these.
void tst_DesignDocument::undoAndRedoWalkTheSteps() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  const QByteArray s0 = doc.write();
  doc.setObjectAttribute(QStringLiteral("Memo1"), QStringLiteral("Text"), QStringLiteral("A"));
  const QByteArray s1 = doc.write();
  doc.removeObjects({QStringLiteral("Memo2")});
  const QByteArray s2 = doc.write();
  QVERIFY(!doc.object(QStringLiteral("Memo2")));
  doc.undo();
  QCOMPARE(doc.write(), s1);
  QVERIFY(doc.object(QStringLiteral("Memo2")));
  doc.undo();
  QCOMPARE(doc.write(), s0);
  // Undoing back to the start also clears the modified flag, so there is nothing left to save.
  QVERIFY(!doc.modified());
  QVERIFY(!doc.canUndo());
  doc.redo();
  doc.redo();
  QCOMPARE(doc.write(), s2);
  QVERIFY(!doc.canRedo());
  // A new edit drops what could be redone.
  doc.undo();
  // At this point the removal of Memo2 could still be redone. A page attribute counts as an edit
  // like any other and discards it.
  doc.setPageAttribute(QStringLiteral("LeftMargin"), QStringLiteral("15"));
  QVERIFY(!doc.canRedo());
  QCOMPARE(doc.pageSpec().leftMm, 15.0);
}

void tst_DesignDocument::namesAreUniqueInTheWholeTemplate() {
  DesignDocument doc(ReportTemplate::read(kForeign));
  // Memo2 is in another band than the one added to, yet its number is taken: names are unique over
  // the template, not per band.
  QCOMPARE(doc.addObject(0, QStringLiteral("TfrxMemoView"), QRectF(0, 0, 10, 10)), QStringLiteral("Memo3"));
  QCOMPARE(doc.addObject(1, QStringLiteral("TfrxShapeView"), QRectF(0, 0, 10, 10)), QStringLiteral("Shape1"));
  // The name is the tag without "Tfrx" and "View" plus a number, so a digit inside the tag stays
  // and the count still starts at 1.
  QCOMPARE(doc.addObject(1, QStringLiteral("TfrxBarcode2DView"), QRectF(0, 0, 10, 10)), QStringLiteral("Barcode2D1"));
  QCOMPARE(doc.band(doc.addBand(QStringLiteral("TfrxMasterData"))).attribute(QStringLiteral("Name")), QStringLiteral("MasterData2"));
  // An unknown tag is refused with an exception.
  QVERIFY_THROWS_EXCEPTION(std::exception, doc.addObject(0, QStringLiteral("TfrxNothing"), QRectF()));
}

// One millimetre is 96 / 25.4 = 3.7795 units. For 6 units on a 1 mm grid, 6 / 3.7795 = 1.59 rounds
// to 2 steps, or 7.5591; for 100 units on a 5 mm grid, 100 / 18.8976 = 5.29 rounds to 5 steps, or
// 94.4882.
void tst_DesignDocument::numbersAndGrid_data() {
  QTest::addColumn<double>("units");
  QTest::addColumn<double>("gridMm");
  QTest::addColumn<QString>("snapped");
  // A grid of 0 turns snapping off, and the number is still written with at most four decimals.
  QTest::newRow("no grid") << 12.34567 << 0.0 << "12.3457";
  QTest::newRow("1 mm down") << 5.0 << 1.0 << "3.7795";
  QTest::newRow("1 mm up") << 6.0 << 1.0 << "7.5591";
  QTest::newRow("5 mm") << 100.0 << 5.0 << "94.4882";
  // Rounding a small negative number gives a negative zero in floating point, which must be
  // written as "0" and not "-0".
  QTest::newRow("zero") << -0.4 << 1.0 << "0";
  QTest::newRow("whole") << 20.0 << 0.0 << "20";
}

void tst_DesignDocument::numbersAndGrid() {
  QFETCH(double, units);
  QFETCH(double, gridMm);
  QFETCH(QString, snapped);
  QCOMPARE(DesignDocument::number(DesignDocument::snap(units, gridMm)), snapped);
}

// Both bands are stored at top 0, so drawn as stored they would cover each other. Only the shown
// positions are spread; the tree keeps its values, which is why the document must remain
// unmodified.
void tst_DesignDocument::overlappingStoredTopsAreShownApart() {
  const QByteArray xml =
      "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxReportTitle Name=\"T\" Top=\"0\" Height=\"30\"/>"
      "<TfrxMasterData Name=\"M\" Top=\"0\" Height=\"20\"/></TfrxReportPage></TfrxReport>";
  DesignDocument doc(ReportTemplate::read(xml));
  const QList<double> tops = doc.displayTops();
  QCOMPARE(tops[0], 0.0);
  QCOMPARE(tops[1], 30 + DesignDocument::kBandGap);
  QCOMPARE(doc.bandAt(tops[1] + 1), 1);
  // The first band ends at 30, so 31 falls between the bands and belongs to none. This holds only
  // while kBandGap is larger than 1.
  QCOMPARE(doc.bandAt(31), -1);
  QVERIFY(!doc.modified());
}

// The document and its rectangles need no window, so this runs without a GUI application.
QTEST_GUILESS_MAIN(tst_DesignDocument)
#include "tst_DesignDocument.moc"
