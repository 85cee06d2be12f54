// Band layout and pagination into prepared pages.
#include "SourceTree.h"
#include <QtTest>

#include "core/kernel/Exceptions.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/TextLayout.h"
#include "support/SampleReports.h"

namespace {

// A file that can't be opened gives a null string rather than a failure at this point. The fault
// then shows in the caller, for instance as a dump that differs from an empty expectation.
QString golden(const QString& name) {
  QFile f(SourceTree::testData("/") + name);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// Writes the actual dump beside the build when it differs, for review.
void compareWithGolden(const QString& actual, const QString& name) {
  const QString expected = golden(name);
  if (actual != expected) {
    // The dump is written before the comparison because a failing QCOMPARE leaves the function at
    // once. It goes into the current working directory, under the golden file's name plus
    // ".actual".
    QFile out(QDir::current().filePath(name + QStringLiteral(".actual")));
    if (out.open(QIODevice::WriteOnly)) out.write(actual.toUtf8());
  }
  // By default a failing QCOMPARE returns from this helper alone. The calling test is marked as
  // failed but runs on with its next statement.
  QCOMPARE(actual, expected);
}

// Returns the first item of that name in the page's item order, so for a row repeated down the
// page it is the one that was added first. The pointer leads into page.items and is good only
// while that page lives unchanged. Null means the name is not on the page, which some tests use to
// prove absence.
const PreparedItem* find(const PreparedPage& page, const QString& name) {
  for (const PreparedItem& it : page.items)
    if (it.name == name) return &it;
  return nullptr;
}

// The text replaces the file's %1 marker before the XML is parsed and is not escaped on the way.
// Callers must pass text that is valid inside XML, with markup characters and line breaks already
// written as references.
ReportTemplate stretchTemplate(const QString& longText) {
  return ReportTemplate::read(golden(QStringLiteral("stretch.xml")).arg(longText).toUtf8());
}

}  // namespace

// QtTest runs each private slot as a test of its own, and a slot ending in _data supplies the rows
// for the slot of the same name. The tests share no state: each builds its own engine, adds
// sources and variables, and calls prepare(). Data sources are handed over as raw pointers and are
// declared before the engine, so they are destroyed after it.
class tst_ReportLayout : public QObject {
  Q_OBJECT

 private slots:
  void masterDetailLaysOutTheExpectedPages() {
    auto data = SampleReports::masterDetailData(7);
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(SampleReports::masterDetailTemplate()));
    engine.addDataSource(data.atos.get());
    engine.addDataSource(data.itens.get());
    // The inner quotes are part of the expression and make it a string literal in the report's
    // language. setVariable() takes a finished value instead, as the date below shows.
    engine.setVariableExpression(QStringLiteral("Oficio"), QStringLiteral("'1º Ofício de Notas'"));
    engine.setVariable(QStringLiteral("Emissao"), QDate(2024, 12, 31));
    const PreparedReport r = engine.prepare();
    // Checked before the golden comparison, so that the dump is known to include at least one page
    // break.
    QVERIFY(r.pageCount() > 1);
    compareWithGolden(r.dump(), QStringLiteral("master_detail.txt"));
  }

  // The hook gets the report as far as it is finished plus the total page count, and its return
  // value decides whether prepare() goes on. The test compares three results: a run without a
  // hook, the pages collected by the hook, and the report returned by the run with the hook.
  void pageHookSeesEachFinishedPageOnce() {
    auto data = SampleReports::masterDetailData(7);
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(SampleReports::masterDetailTemplate()));
    engine.addDataSource(data.atos.get());
    engine.addDataSource(data.itens.get());
    engine.setVariable(QStringLiteral("Oficio"), QStringLiteral("x"));
    engine.setVariable(QStringLiteral("Emissao"), QDate(2024, 12, 31));
    // Prepared before the hook is set, so this dump is the reference for both later results.
    const QString whole = engine.prepare().dump();
    // Pages as they are finished, kept by sharing: the same report comes out.
    PreparedReport seen;
    // Takes one entry per hook call. It is compared below with QList<int>(n, n), which is n
    // entries of value n: a report of three pages must give 3, 3, 3.
    QList<int> totals;
    engine.onPage = [&](const PreparedReport& sofar, int total) {
      // Each call must bring exactly one new page. A page skipped or reported twice returns false,
      // which makes prepare() throw and the test fail.
      if (sofar.pageCount() != seen.pageCount() + 1) return false;
      seen.pages.append(sofar.pages.last());
      totals.append(total);
      return true;
    };
    const PreparedReport r = engine.prepare();
    // countPages() runs while the hook is still set. Had it called the hook, the size check there
    // would have refused the page, since seen already holds the full report.
    QCOMPARE(engine.countPages(), r.pageCount());
    QCOMPARE(seen.pageCount(), r.pageCount());  // counting calls no hook
    QCOMPARE(seen.dump(), whole);
    QCOMPARE(r.dump(), whole);
    // The template counts its pages first, so every call knows the total.
    QCOMPARE(totals, QList<int>(r.pageCount(), r.pageCount()));
    // Stopping: prepare() throws, after the pages that were finished.
    int calls = 0;
    // The first call compares 1 < 2 and goes on, the second compares 2 < 2 and stops. The report
    // therefore needs at least two pages for the exception to come.
    engine.onPage = [&](const PreparedReport&, int) { return ++calls < 2; };
    QVERIFY_THROWS_EXCEPTION(Exception, engine.prepare());
    // A count of 2 also shows that no further page reaches the hook once it has returned false.
    QCOMPARE(calls, 2);
  }

  void aggregatesAndPageNumbersAreRight() {
    auto data = SampleReports::masterDetailData(7);
    ReportEngine engine;
    engine.loadTemplate(ReportTemplate::read(SampleReports::masterDetailTemplate()));
    engine.addDataSource(data.atos.get());
    engine.addDataSource(data.itens.get());
    engine.setVariable(QStringLiteral("Oficio"), QStringLiteral("x"));
    engine.setVariable(QStringLiteral("Emissao"), QDate(2024, 12, 31));
    const PreparedReport r = engine.prepare();
    // Every page says its number out of the real count and adds up its own rows;
    // the page subtotals add up to the total.
    auto amount = [](QString t) { return t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    double subtotal = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
      // Looked up on each page in turn, because the page number and the subtotal have to be right
      // on every one of them and not just on the last.
      const PreparedItem* pagina = find(r.pages[p], QStringLiteral("Pagina"));
      QVERIFY(pagina);
      const QString text = pagina->lines.join(QString());
      QVERIFY2(text.startsWith(QStringLiteral("Página %1 de %2 – subtotal ").arg(p + 1).arg(r.pageCount())),
               qPrintable(text));
      // Adds up the row amounts as printed on this page. A subtotal that was not reset at the page
      // break would come out larger than this sum from the second page on.
      double own = 0;
      for (const PreparedItem& it : r.pages[p].items)
        if (it.name == QLatin1String("AtoValor")) own += amount(it.lines.join(QString()));
      // The text after "subtotal " is a number in Brazilian notation. amount() drops the thousands
      // dots and turns the comma into a point, so "1.234,50" becomes 1234.5. Text that is no
      // number becomes 0.
      QCOMPARE(amount(text.section(QStringLiteral("subtotal "), 1)), own);
      subtotal += own;
    }
    // 12.5 * (1 + ... + 7) + 7 * 0.25
    QCOMPARE(subtotal, 351.75);
    const PreparedItem* total = find(r.pages.last(), QStringLiteral("AtosTotal"));
    QVERIFY(total);
    QCOMPARE(total->lines.join(QString()), QStringLiteral("7 atos: 351,75"));
    // Detail footers: act 2 has 3 items (2 + 4 + 6).
    QStringList itemTotals;
    // The footers are gathered over all pages first, because an act's details can end on a later
    // page than the one they began on. The list keeps the order of printing, so index 0 belongs to
    // the first act.
    for (const PreparedPage& page : r.pages)
      for (const PreparedItem& it : page.items)
        if (it.name == QLatin1String("ItensTotal")) itemTotals << it.lines.join(QString());
    QCOMPARE(itemTotals.size(), 7);
    // Quantities run 2, 4, 6 within an act: two items make 6, three make 12 and one makes 2. A sum
    // carried over from act 1 would show 18 for act 2.
    QCOMPARE(itemTotals[0], QStringLiteral("Itens: 2, quantidade 6"));
    QCOMPARE(itemTotals[1], QStringLiteral("Itens: 3, quantidade 12"));
    QCOMPARE(itemTotals[2], QStringLiteral("Itens: 1, quantidade 2"));
    // The report title is on the first page only, the page header on every page.
    QVERIFY(find(r.pages[0], QStringLiteral("Titulo")));
    QVERIFY(!find(r.pages[1], QStringLiteral("Titulo")));
    for (const PreparedPage& page : r.pages) QVERIFY(find(page, QStringLiteral("CabAto")));
    // With 31 as the day, a swapped day and month could not pass unnoticed.
    QCOMPARE(find(r.pages.last(), QStringLiteral("Resumo"))->lines.join(QString()),
             QStringLiteral("Emitido em 31/12/2024"));
  }

  // The same template is prepared twice, with a text that fits its box and with one that does not.
  // The first run gives the positions without stretching, the second shows what the growth of one
  // memo does to its neighbour, to the following rows and to the page count.
  void stretchingBandMovesWhatFollowsAndBreaksThePage() {
    ReportEngine shortRun;
    shortRun.loadTemplate(stretchTemplate(QStringLiteral("curto")));
    const PreparedReport a = shortRun.prepare();
    QCOMPARE(a.pageCount(), 1);
    // With the short text the first following row starts at 20, the position that growth would
    // push down.
    QCOMPARE(find(a.pages[0], QStringLiteral("Seguinte"))->rect.top(), 20.0);

    const QString longText = QStringLiteral("Texto longo que quebra em várias linhas dentro da caixa estreita ").repeated(3);
    ReportEngine longRun;
    longRun.loadTemplate(stretchTemplate(longText));
    const PreparedReport b = longRun.prepare();
    const PreparedItem* longo = find(b.pages[0], QStringLiteral("Longo"));
    QVERIFY(longo->lines.size() > 5);
    // The box grows to the height of its lines plus 2 units. Ten lines of height 15 would make it
    // 152 high.
    QCOMPARE(longo->rect.height(), longo->lines.size() * longo->lineHeight + 2);
    // The neighbour stretches to the band's height.
    QCOMPARE(find(b.pages[0], QStringLiteral("Lado"))->rect.height(), longo->rect.height());
    // The rows after it start below it, and the ones that no longer fit go to page 2.
    const PreparedItem* next = find(b.pages[0], QStringLiteral("Seguinte"));
    QVERIFY(next);
    // The two edges have to meet: a gap would mean the band grew more than its memo, an overlap
    // that the row was placed by the band's design height.
    QCOMPARE(next->rect.top(), longo->rect.bottom());
    QCOMPARE(b.pageCount(), 2);
    const PreparedItem* moved = find(b.pages[1], QStringLiteral("Seguinte"));
    QVERIFY(moved);
    QCOMPARE(moved->rect.top(), 0.0);
    // The row's text names its page, so it must be evaluated after the row has moved. Evaluated
    // before the break, it would still say page 1.
    QVERIFY(moved->lines.join(QString()).endsWith(QStringLiteral("da página 2")));
    // Justified lines: all but each paragraph's last.
    QVERIFY(!longo->paragraphEnds.first());
    QVERIFY(longo->paragraphEnds.last());
  }

  // The template places several objects under and beside one growing memo, each reacting to the
  // growth in its own way. Their design positions are fixed in the checks, so a change to
  // shift.xml has to be carried over here.
  void objectsBelowAStretchedMemoMoveDown() {
    const QString longText = QStringLiteral("Texto longo que quebra em várias linhas dentro da caixa ").repeated(2);
    ReportEngine e;
    e.loadTemplate(ReportTemplate::read(golden(QStringLiteral("shift.xml")).arg(longText).toUtf8()));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 1);
    const PreparedItem* cima = find(r.pages[0], QStringLiteral("Cima"));
    QVERIFY(cima->lines.size() > 3);
    // The memo is designed 20 units high, so anything above that is growth. With a height of 50
    // the growth is 30: the line moves from 40 to 70 and the next band from 60 to 90.
    const double growth = cima->rect.height() - 20;
    // Under the memo: moved by its growth; beside it: only the shift modes that say so.
    QCOMPARE(find(r.pages[0], QStringLiteral("Baixo"))->rect.top(), cima->rect.bottom());
    // A line object is checked by its end point p1, not by its rectangle.
    QCOMPARE(find(r.pages[0], QStringLiteral("Traco"))->p1.y(), 40 + growth);
    // This object stands beside the memo and keeps its top at 20. The next two both start at 40,
    // but one follows the growth and the other stays.
    QCOMPARE(find(r.pages[0], QStringLiteral("Coluna"))->rect.top(), 20.0);
    QCOMPARE(find(r.pages[0], QStringLiteral("Sempre"))->rect.top(), 40 + growth);
    QCOMPARE(find(r.pages[0], QStringLiteral("Parado"))->rect.top(), 40.0);
    // The band ends under its lowest object, and the side memo reaches down to it.
    QCOMPARE(find(r.pages[0], QStringLiteral("Seguinte"))->rect.top(), 60 + growth);
    QCOMPARE(find(r.pages[0], QStringLiteral("AoLado"))->rect.height(), 60 + growth);
    compareWithGolden(r.dump(), QStringLiteral("shift.txt"));

    // A memo that needs no more room moves nothing.
    ReportEngine shortRun;
    shortRun.loadTemplate(ReportTemplate::read(golden(QStringLiteral("shift.xml")).arg(QStringLiteral("curto")).toUtf8()));
    const PreparedReport a = shortRun.prepare();
    // With no growth the same objects stand at their design positions, 20 for the one under the
    // memo and 60 for the next band.
    QCOMPARE(find(a.pages[0], QStringLiteral("Baixo"))->rect.top(), 20.0);
    QCOMPARE(find(a.pages[0], QStringLiteral("Seguinte"))->rect.top(), 60.0);
  }

  // A band that fits on no page has to be cut between two lines of its memo. The test follows the
  // twenty numbered lines over the break, then looks at what stands below the memo and below the
  // band.
  void bandTallerThanAPageContinuesOnTheNext() {
    QStringList lines;
    for (int i = 1; i <= 20; ++i) lines << QStringLiteral("Linha %1").arg(i);
    ReportEngine e;
    e.loadTemplate(ReportTemplate::read(
        golden(QStringLiteral("split.xml")).arg(lines.join(QStringLiteral("&#13;&#10;"))).toUtf8()));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 2);
    // Every line printed once, in order, none below the page footer's top.
    const double footerTop = 60 * kUnitsPerMm - 20;
    QStringList printed;
    for (const PreparedPage& page : r.pages) {
      for (const PreparedItem& it : page.items) {
        // The footer itself is left out because it lies below this limit on purpose. For the rest,
        // a page of 60 mm is 226.8 units high, less 20 for the footer gives 206.8. The 0.01
        // absorbs rounding of doubles.
        QVERIFY2(it.name == QLatin1String("Rodape") || it.rect.bottom() <= footerTop + 0.01, qPrintable(it.name));
        // Each page holds its own piece of the memo under the same name. Joining the pieces' lines
        // in page order lets one comparison find a line that was lost, printed twice or put in the
        // wrong order.
        if (it.name == QLatin1String("Longo")) printed << it.lines;
      }
      QVERIFY(find(page, QStringLiteral("Cabecalho")));
      QVERIFY(find(page, QStringLiteral("Rodape")));
    }
    QCOMPARE(printed, lines);
    // The memo under the long one follows its last line; the next band follows the band.
    QVERIFY(!find(r.pages[0], QStringLiteral("Baixo")));
    const PreparedItem* rest = find(r.pages[1], QStringLiteral("Longo"));
    // The rest of the memo starts under the repeated page header, not at the page's top edge.
    QCOMPARE(rest->rect.top(), 20.0);
    QCOMPARE(find(r.pages[1], QStringLiteral("Baixo"))->rect.top(), rest->rect.bottom());
    QCOMPARE(find(r.pages[1], QStringLiteral("Seguinte"))->lines.join(QString()), QStringLiteral("seguinte na página 2"));
    compareWithGolden(r.dump(), QStringLiteral("split.txt"));
  }

  void objectsThatCannotBeCutStillEnd_data() {
    // Each row gives a paper height, a band height, the objects in the band and the expected
    // result. Five hundred units don't fit on two pages of 226.8, which hold 453.6, so the
    // rectangle needs three.
    QTest::addColumn<double>("paperHeight");
    QTest::addColumn<int>("bandHeight");
    QTest::addColumn<QString>("objects");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("perPage");  // item names of each page, space-separated
    // A page is 226.8 units high at 60 mm, 15.1 at 4 mm.
    QTest::newRow("rectangle cut") << 60.0 << 500 << "<TfrxShapeView Name=\"R\" Width=\"50\" Height=\"500\"/>" << 3
                                   << QStringList{"R", "R", "R"};
    // The picture would reach from 100 to 300, past the page's 226.8. It is 200 high and fits on
    // an empty page, so it moves there uncut while the memo stays behind.
    QTest::newRow("picture moves whole")
        << 60.0 << 300 << "<TfrxMemoView Name=\"T\" Width=\"50\" Height=\"20\" Text=\"x\"/><TfrxPictureView Name=\"I\" Top=\"100\" Width=\"50\" Height=\"200\"/>"
        << 2 << QStringList{"T", "I"};
    // At 400 units the picture fits on no page, so moving it on would never end. It is placed
    // where it stands, and no second page follows.
    QTest::newRow("picture taller than a page") << 60.0 << 400 << "<TfrxPictureView Name=\"I\" Width=\"50\" Height=\"400\"/>" << 1
                                                << QStringList{"I"};
    // Not even one line fits on such a page. One line is placed per page all the same, so the
    // three lines take three pages and the layout comes to an end.
    QTest::newRow("page shorter than a line")
        << 4.0 << 5 << "<TfrxMemoView Name=\"T\" Width=\"100\" Height=\"5\" StretchMode=\"smActualHeight\" Text=\"a&#13;&#10;b&#13;&#10;c\"/>"
        << 3 << QStringList{"T", "T", "T"};
  }
  void objectsThatCannotBeCutStillEnd() {
    QFETCH(double, paperHeight);
    QFETCH(int, bandHeight);
    QFETCH(QString, objects);
    QFETCH(int, pages);
    QFETCH(QStringList, perPage);
    ReportEngine e;
    // With all margins at zero the band has the full paper to itself. The objects are inserted by
    // the last arg() call, so a percent sign in them could not be mistaken for a marker by a later
    // one.
    e.loadTemplate(ReportTemplate::read(
        QStringLiteral("<TfrxReport><TfrxReportPage PaperWidth=\"100\" PaperHeight=\"%1\" LeftMargin=\"0\" RightMargin=\"0\" "
                       "TopMargin=\"0\" BottomMargin=\"0\"><TfrxMasterData Name=\"M\" Height=\"%2\" RowCount=\"1\" "
                       "Stretched=\"True\">%3</TfrxMasterData></TfrxReportPage></TfrxReport>")
            .arg(paperHeight).arg(bandHeight).arg(objects).toUtf8()));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), pages);
    QStringList names;
    double rectHeight = 0;
    for (const PreparedPage& page : r.pages) {
      QStringList onPage;
      for (const PreparedItem& it : page.items) {
        onPage << it.name;
        if (it.kind == PreparedItem::Rect) rectHeight += it.rect.height();
        if (it.kind == PreparedItem::Text) QCOMPARE(it.lines.size(), 1);
      }
      names << onPage.join(QLatin1Char(' '));
    }
    QCOMPARE(names, perPage);
    // The pieces of the cut rectangle must add up to its design height. Rows without a rectangle
    // leave the sum at 0 and skip this check.
    if (rectHeight > 0) QCOMPARE(qRound(rectHeight), 500);
  }

  // The rows are sorted by group, and the new group begins where the value changes from A to B.
  // The source is added before the template is loaded, the reverse of the tests above, and both
  // orders must be complete before prepare().
  void groupsStartNewPageAndChildBands() {
    MemoryDataSource s(QStringLiteral("Dados"), {QStringLiteral("grupo"), QStringLiteral("v")});
    s.addRow({QStringLiteral("A"), 1});
    s.addRow({QStringLiteral("A"), 2});
    s.addRow({QStringLiteral("B"), 5});
    ReportEngine e;
    e.addDataSource(&s);
    e.loadTemplate(ReportTemplate::read(golden(QStringLiteral("groups.xml")).toUtf8()));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 2);
    // Heights add up down the page: header 0 to 10, child band 10 to 15, then rows at 15 and 25
    // and the footer at 35. The sum is 1 + 2 = 3 for A and starts afresh for B, giving 5 and not
    // 8.
    QCOMPARE(r.dump(), QStringLiteral(
        "PAGE 1 100.0x100.0mm\n"
        "TEXT G 0.0,0.0 100.0x10.0 \"Arial\" 10.0 L \"Grupo A\"\n"
        "RECT R 0.0,10.0 50.0x5.0\n"
        "TEXT V 0.0,15.0 100.0x10.0 \"Arial\" 10.0 L \"1\"\n"
        "TEXT V 0.0,25.0 100.0x10.0 \"Arial\" 10.0 L \"2\"\n"
        "TEXT S 0.0,35.0 100.0x10.0 \"Arial\" 10.0 L \"soma 3\"\n"
        "PAGE 2 100.0x100.0mm\n"
        "TEXT G 0.0,0.0 100.0x10.0 \"Arial\" 10.0 L \"Grupo B\"\n"
        "RECT R 0.0,10.0 50.0x5.0\n"
        "TEXT V 0.0,15.0 100.0x10.0 \"Arial\" 10.0 L \"5\"\n"
        "TEXT S 0.0,25.0 100.0x10.0 \"Arial\" 10.0 L \"soma 5\"\n"));
  }

  void faultsOfTheTemplateAreReported_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("message");
    // The message spells out the path walked, ending with the band met for the second time. The
    // cycle hangs under the page header, so child bands have to be followed from there as well as
    // from data bands.
    QTest::newRow("child cycle under the page header")
        << "<TfrxPageHeader Name=\"PH\" Height=\"10\" Child=\"C1\"/><TfrxChild Name=\"C1\" Top=\"20\" Height=\"10\" Child=\"C2\"/>"
           "<TfrxChild Name=\"C2\" Top=\"40\" Height=\"10\" Child=\"C1\"/>"
        << "Bandas filhas em ciclo: PH → C1 → C2 → C1";
    QTest::newRow("band its own child") << "<TfrxMasterData Name=\"M\" Height=\"10\" RowCount=\"1\" Child=\"M\"/>"
                                        << "Bandas filhas em ciclo: M → M";
    // 1e300 is far outside any integer type, so it must be refused before it is converted for the
    // division. The message starts with the name of the memo that holds the expression.
    QTest::newRow("integer division trap") << "<TfrxReportTitle Name=\"T\" Height=\"10\"><TfrxMemoView Name=\"D\" Text=\"[1e300 div -1]\"/></TfrxReportTitle>"
                                           << "D: Valor fora do intervalo";
    QTest::newRow("unknown data set") << "<TfrxMasterData Name=\"M\" Height=\"10\" DataSetName=\"Nada\"/>" << "Nada";
    // The parser turns &#34; into a double quote, so the expression reads Nada."y" and the message
    // repeats it in that form.
    QTest::newRow("unknown field") << "<TfrxMasterData Name=\"M\" Height=\"10\" RowCount=\"1\"><TfrxMemoView Name=\"X\" Text=\"[Nada.&#34;y&#34;]\"/></TfrxMasterData>"
                                   << "X: Campo Nada.\"y\"";
    QTest::newRow("syntax") << "<TfrxReportTitle Name=\"T\" Height=\"10\"><TfrxMemoView Name=\"Y\" Text=\"[1 +]\"/></TfrxReportTitle>" << "Y:";
    // Runaway row counts end in the limits' errors, not in minutes of layout.
    QTest::newRow("rows of no height") << "<TfrxMasterData Name=\"M\" Height=\"0\" RowCount=\"2000000000\"/>"
                                       << "O relatório passou de 100000 linhas numa página";
    // Rows with a height do fill pages, so they end at the limit on pages. Rows of height 0 never
    // fill one, which is why the row above needs a separate limit on rows per page.
    QTest::newRow("rows past the page limit")
        << "<TfrxMasterData Name=\"M\" Height=\"10\" RowCount=\"2000000000\"><TfrxMemoView Name=\"T\" Width=\"100\" "
           "Height=\"10\" Text=\"[Line#]\"/></TfrxMasterData>"
        << "O relatório passou de 100000 páginas";
  }
  void faultsOfTheTemplateAreReported() {
    QFETCH(QString, band);
    QFETCH(QString, message);
    ReportEngine e;
    // Loading stands outside the try block: the template must load without an exception, and the
    // fault must come from prepare().
    e.loadTemplate(ReportTemplate::read(("<TfrxReport><TfrxReportPage>" + band + "</TfrxReportPage></TfrxReport>").toUtf8()));
    try {
      e.prepare();
      QFAIL("prepared");
    } catch (const Exception& ex) {
      // Looks for a part of the message, as some rows give just the name of the faulty object or
      // its beginning.
      QVERIFY2(ex.message().contains(message), qPrintable(ex.message()));
    }
  }

  void templateNestedTooDeepIsRefused() {
    QByteArray xml = "<TfrxReport><TfrxReportPage>";
    // The elements are never closed, so the document is malformed as well. Checking the message
    // shows that the depth limit stopped the parser, not the missing end tags.
    for (int i = 0; i < 50000; ++i) xml += "<a>";
    try {
      ReportTemplate::read(xml);
      QFAIL("read");
    } catch (const Exception& ex) {
      QVERIFY2(ex.message().contains(QStringLiteral("aninhados demais")), qPrintable(ex.message()));
    }
  }

  void longUnbrokenWordsWrapInLinearTime() {
    // A base64 field or a URL: one word of 40,000 characters broken at the box's edge.
    QString word;
    // The pattern has 38 characters and no space, so the wrapper finds no natural place to break.
    for (int i = 0; i < 40000; ++i) word += QLatin1Char("AbCdEfGhIjKlMnOpQrStUvWxYz0123456789+/"[i % 38]);
    FontSpec font;
    QList<bool> ends;
    const QStringList lines = TextLayout::wrap(font, QStringLiteral("início ") + word + QStringLiteral(" fim"), 200, true, &ends);
    QVERIFY(lines.size() > 100);
    // The long word starts on a line of its own instead of filling up the rest of the first one.
    QCOMPARE(lines.first(), QStringLiteral("início"));
    // Joined without a separator, the pieces must give back the word exactly, so breaking may
    // neither add a hyphen nor lose a character.
    QCOMPARE(lines.mid(1).join(QString()).remove(QStringLiteral(" fim")), word);
    for (const QString& l : lines) QVERIFY2(TextLayout::textWidth(font, l) <= 200, qPrintable(l));
    // Each broken line is as long as fits: one more character would not.
    QVERIFY(TextLayout::textWidth(font, lines[1] + lines[2].left(1)) > 200);
    // The text has no line break and is one paragraph, however many lines it takes, so one flag is
    // true.
    QCOMPARE(ends.count(true), 1);
  }

  void stretchedTitleTallerThanThePageContinuesOnTheNext() {
    QStringList lines;
    for (int i = 1; i <= 40; ++i) lines << QStringLiteral("Cláusula %1").arg(i);
    ReportEngine e;
    // The line breaks are written as character references because an XML parser turns raw ones
    // inside an attribute into spaces. The forty clauses would then run together as one paragraph.
    e.loadTemplate(ReportTemplate::read(
        QStringLiteral("<TfrxReport><TfrxReportPage PaperWidth=\"100\" PaperHeight=\"60\" LeftMargin=\"0\" RightMargin=\"0\" "
                       "TopMargin=\"0\" BottomMargin=\"0\"><TfrxReportTitle Name=\"T\" Height=\"20\" Stretched=\"True\">"
                       "<TfrxMemoView Name=\"Longo\" Width=\"300\" Height=\"20\" StretchMode=\"smActualHeight\" Text=\"%1\"/>"
                       "</TfrxReportTitle><TfrxPageHeader Name=\"PH\" Top=\"30\" Height=\"15\">"
                       "<TfrxMemoView Name=\"Cab\" Width=\"300\" Height=\"15\" Text=\"cabeçalho [Page#]\"/></TfrxPageHeader>"
                       "<TfrxPageFooter Name=\"PF\" Top=\"60\" Height=\"15\"><TfrxMemoView Name=\"Rod\" Width=\"300\" Height=\"15\" Text=\"rodapé\"/>"
                       "</TfrxPageFooter></TfrxReportPage></TfrxReport>")
            .arg(lines.join(QStringLiteral("&#13;&#10;")))
            .toUtf8()));
    const PreparedReport r = e.prepare();
    QVERIFY(r.pageCount() >= 3);
    const double footerTop = 60 * kUnitsPerMm - 15;
    QStringList printed;
    for (int p = 0; p < r.pageCount(); ++p) {
      for (const PreparedItem& it : r.pages[p].items) {
        QVERIFY2(it.name == QLatin1String("Rod") || it.rect.bottom() <= footerTop + 0.01, qPrintable(it.name));
        if (it.name == QLatin1String("Longo")) printed << it.lines;
      }
      // The first page holds the title's memo and the footer. Later pages hold the page header, a
      // piece of the memo and the footer, which makes three.
      QCOMPARE(r.pages[p].items.count(), p == 0 ? 2 : 3);
      QVERIFY(find(r.pages[p], QStringLiteral("Rod")));
    }
    QCOMPARE(printed, lines);
    // The page header goes on the pages after the first, above the title's rest.
    QCOMPARE(find(r.pages[1], QStringLiteral("Cab"))->rect.top(), 0.0);
    // The header is 15 units high, so the rest of the memo begins right below it.
    QCOMPARE(find(r.pages[1], QStringLiteral("Longo"))->rect.top(), 15.0);
  }

  void templateVariablesAndHiddenBands() {
    ReportEngine e;
    e.loadTemplate(ReportTemplate::read(golden(QStringLiteral("variables.xml")).toUtf8()));
    QCOMPARE(e.variableNames(), (QStringList{QStringLiteral("Dobro"), QStringLiteral("Protocolo")}));
    // The saved variables are used as they come from the file: 77 doubled is 154. The dump lists a
    // single item, so a hidden band that printed anything would break the comparison.
    QCOMPARE(e.prepare().dump(), QStringLiteral(
        "PAGE 1 100.0x50.0mm\n"
        "TEXT X 0.0,0.0 300.0x10.0 \"Arial\" 10.0 L \"Protocolo 77, dobro 154\"\n"));
    // The runner replaces the saved variables with the answers of the run.
    e.clearVariables();
    e.setVariable(QStringLiteral("Protocolo"), 5);
    // The expression refers to another variable by its name in angle brackets and takes the new
    // value 5, giving 10 in the next line.
    e.setVariableExpression(QStringLiteral("Dobro"), QStringLiteral("<Protocolo> * 2"));
    QCOMPARE(e.prepare().pages[0].items[0].lines.join(QString()), QStringLiteral("Protocolo 5, dobro 10"));
    e.clearVariables();
    // Clearing also drops the variables that came with the template, and prepare() doesn't bring
    // them back. The memo then refers to unknown names, which is an error.
    QVERIFY_THROWS_EXCEPTION(Exception, e.prepare());
  }

  void registeredFunctionsAndEmptyReports() {
    ReportEngine e;
    QStringList seen;
    // The template calls the function in lower case, so the lookup ignores case. The callback gets
    // the name as the template spells it, which the check on seen confirms.
    e.registerFunction(QStringLiteral("UpCaseFirst"), [&](const QString& name, const QVariantList& args) {
      seen << name;
      // value(0) gives an empty variant when the call has no argument, so the callback needs no
      // size check.
      return QVariant(args.value(0).toString().left(1).toUpper() + args.value(0).toString().mid(1));
    });
    e.loadTemplate(ReportTemplate::read(
        "<TfrxReport><TfrxReportPage><TfrxReportTitle Name=\"T\" Height=\"10\"><TfrxMemoView Name=\"X\" "
        "Width=\"300\" Height=\"10\" Text=\"[upcasefirst(&#39;cartório&#39;)] [Desconhecida(1)]\"/>"
        "</TfrxReportTitle></TfrxReportPage></TfrxReport>"));
    const PreparedReport r = e.prepare();
    QCOMPARE(r.pageCount(), 1);
    // A call to an unknown function prints "erro" in its place and the report goes on. An unknown
    // field, in contrast, makes prepare() throw.
    QCOMPARE(r.pages[0].items[0].lines.join(QString()), QStringLiteral("Cartório erro"));
    QCOMPARE(seen, QStringList{QStringLiteral("upcasefirst")});
    QCOMPARE(e.designPageCount(), 1);
  }
};

// Supplies main() and runs the slots. The moc output is included after it because the Q_OBJECT
// class is declared in a .cpp file, where no header brings it in.
QTEST_MAIN(tst_ReportLayout)
#include "tst_ReportLayout.moc"
