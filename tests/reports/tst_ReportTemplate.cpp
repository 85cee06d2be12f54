// Report templates: reading, writing with unknown parts kept, and the
// office's standard bands taken from the layout model.
#include "SourceTree.h"
#include <QtTest>

#include "core/kernel/Exceptions.h"
#include "reports/engine/LayoutModel.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/runner/ReportSeeds.h"

namespace {

// A sample with one feature per check: two design pages of which one is a data page, an element
// and an attribute the reader does not know, bands listed out of vertical order, and one object
// for each view type the tests look up. Several tests compare exact values from it, so a changed
// number here must be followed there.
const char* kTemplate = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9" ScriptLanguage="PascalScript" PrintOptions.Printer="Padrão">
  <Datasets>
    <item DataSetName="Atos"/>
  </Datasets>
  <Variables>
    <item Name=" Parametros"/>
  </Variables>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="148" PaperSize="256" LeftMargin="15" RightMargin="5" TopMargin="8" BottomMargin="12" Orientation="poPortrait" Futuro="x">
    <TfrxPageHeader Name="PageHeaderDEFAULT" Top="40" Height="30" Width="718" Child="Child1"/>
    <TfrxReportTitle Name="ReportTitle1" Top="10" Height="20" Width="718">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="718" Height="18" Font.Name="Times New Roman" Font.Height="-16" Font.Style="1" HAlign="haCenter" Text="[Cadastro.&#34;Razão Social&#34;]&#13;&#10;linha 2"/>
      <TfrxUnknownGizmo Name="G1" Whatever="1"><Inner A="b"/></TfrxUnknownGizmo>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Top="100" Height="20" DataSet="xAtos" DataSetName="Atos" Stretched="True" RowCount="0">
      <TfrxMemoView Name="Memo2" Left="10" Top="2" Width="200" Height="16" Font.Name="Arial" Font.Size="9" HAlign="haBlock" VAlign="vaCenter" WordWrap="False" StretchMode="smMaxHeight" Frame.Typ="9" Frame.Width="0.5" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" Text="[Atos.&#34;valor&#34;]"/>
      <TfrxPictureView Name="Picture1" Left="300" Top="0" Width="40" Height="40" DataField="LogoMarca" DataSetName="Cadastro"/>
      <TfrxLineView Name="Line1" Left="0" Top="19" Width="700" Height="0" Frame.Color="255"/>
      <TfrxShapeView Name="Shape1" Left="0" Top="0" Width="50" Height="10" Color="16777215"/>
      <TfrxBarCodeView Name="BarCode1" Left="400" Top="0" Width="200" Height="40" BarType="bcCode_2_5_interleaved" Expression="&#60;Atos.&#34;codigo&#34;&#62;"/>
      <TfrxRichView Name="Rich1" Left="0" Top="0" Width="10" Height="10"/>
    </TfrxMasterData>
    <TfrxChild Name="Child1" Top="75" Height="10"/>
  </TfrxReportPage>
</TfrxReport>
)";

// The model holds two page headers, and the expected Height of 50 shows that the first one is
// used. It has no report title, which lets a test check a band with no counterpart, and it has a
// line without a name, which must not gain a prefix.
ReportTemplate model() {
  return ReportTemplate::read(R"(<TfrxReport>
  <TfrxReportPage Name="Page1">
    <TfrxPageHeader Name="PageHeader1" Height="50" Top="20" Child="ChildModelo">
      <TfrxMemoView Name="Memo1" Text="[Cadastro.&#34;Serventia&#34;]"/>
      <TfrxPictureView Name="Picture1"/>
      <TfrxLineView Name=""/>
    </TfrxPageHeader>
    <TfrxPageHeader Name="PageHeader2" Height="5"/>
    <TfrxPageFooter Name="PageFooter1" Height="20"><TfrxMemoView Name="Rodape" Text="[Page#]"/></TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>)");
}

// A model drawn for a printable width w (in units): logo, office name up to
// the right edge, a full rule; the footer with a rule, the date on the left
// half and the page number against the right edge.
ReportTemplate modelFor(const QString& pageAttributes, double w) {
  // Geometry is written as text with two decimals, so every width in the model is already rounded
  // to 0.01. The tolerances in the fitting test follow from that.
  const QString n = QString::number(w, 'f', 2);
  const QString half = QString::number(w / 2, 'f', 2);
  // With w = 700 the name gets width 604.00 and ends at 96 + 604 = 700, and the page number gets
  // left 348.00 and width 352.00 and ends at 700 too. The multi-argument arg() replaces all the
  // markers in one pass, so text inside pageAttributes is not expanded again. The title band
  // carries a Width and the footer band does not, on purpose for the check of copied attributes.
  return ReportTemplate::read(QStringLiteral(R"(<TfrxReport><TfrxReportPage Name="Page1" %1>
    <TfrxReportTitle Name="ReportTitle1" Top="0" Height="98" Width="%2">
      <TfrxPictureView Name="Logo" Left="0" Top="0" Width="86" Height="86"/>
      <TfrxMemoView Name="Razao" Left="96" Top="0" Width="%3" Height="24" HAlign="haCenter"/>
      <TfrxLineView Name="Linha" Left="0" Top="92" Width="%2" Height="0"/>
    </TfrxReportTitle>
    <TfrxPageFooter Name="PageFooter1" Top="400" Height="24">
      <TfrxLineView Name="Linha" Left="0" Top="2" Width="%2" Height="0"/>
      <TfrxMemoView Name="Emissao" Left="0" Top="6" Width="%4" Height="16"/>
      <TfrxMemoView Name="Paginas" Left="%5" Top="6" Width="%6" Height="16" HAlign="haRight"/>
    </TfrxPageFooter>
  </TfrxReportPage></TfrxReport>)")
                                  .arg(pageAttributes, n, QString::number(w - 96, 'f', 2), half, QString::number(w / 2 - 2, 'f', 2),
                                       QString::number(w / 2 + 2, 'f', 2))
                                  .toUtf8());
}

// Right edge in the coordinates of the band, comparable with the printable width because the
// objects' Left counts from the left margin.
double rightOf(const TemplateNode& o) { return o.number("Left") + o.number("Width"); }

}  // namespace

class tst_ReportTemplate : public QObject {
  Q_OBJECT

 private slots:
  // Reads, writes and reads again. Equal trees show that nothing was lost, and equal bytes on the
  // second writing show that the output is stable. The contains() checks are still needed, because
  // a part dropped by the first reading would be absent from both trees.
  void roundTripKeepsUnknownElementsAndAttributes() {
    const ReportTemplate t = ReportTemplate::read(kTemplate);
    const QByteArray written = t.write();
    const ReportTemplate again = ReportTemplate::read(written);
    QVERIFY(again.root == t.root);
    QCOMPARE(again.write(), written);
    QVERIFY(written.contains("<TfrxUnknownGizmo Name=\"G1\" Whatever=\"1\">"));
    QVERIFY(written.contains("<Inner A=\"b\"/>"));
    QVERIFY(written.contains("Futuro=\"x\""));
    // The literal is UTF-8, so this also requires the accented letter to be written as itself and
    // not as a character reference.
    QVERIFY(written.contains("PrintOptions.Printer=\"Padrão\""));
    // Attribute order is kept.
    QVERIFY(written.contains("<TfrxPageHeader Name=\"PageHeaderDEFAULT\" Top=\"40\" Height=\"30\" Width=\"718\" Child=\"Child1\"/>"));
    // The line break must be written as references: an XML parser turns raw line breaks inside an
    // attribute into spaces, which would join the memo's lines.
    QVERIFY(written.contains("&#13;&#10;linha 2"));
    // The data page counts as a design page here, while pages() gives only the report page.
    QCOMPARE(t.designPageCount(), 2);
  }

  void controlCharactersRoundTrip() {
    // A vertical tab pasted into a memo, and a form feed in text content.
    ReportTemplate t;
    // The literals are split because a hex escape takes every hex digit that follows: "\x0bb"
    // would be one character, not a vertical tab and a b. The returned reference is kept so that
    // the text node can be added to the same element below.
    TemplateNode& memo = t.root.append(TemplateNode::element(QStringLiteral("TfrxMemoView"),
                                                             {{QStringLiteral("Text"), QStringLiteral("a\x0b" "b\x01" "c\td")}}));
    TemplateNode text;
    text.kind = TemplateNode::Text;
    // No split is needed here, since y is not a hex digit.
    text.text = QStringLiteral("x\x0cy");
    memo.append(text);
    const QByteArray written = t.write();
    // XML 1.0 allows neither U+000B nor U+0001, even as references, so reading this back needs
    // more tolerance than a strict parser has. The tab is legal but would become a space if it
    // stood raw in an attribute.
    QVERIFY(written.contains("a&#11;b&#1;c&#9;d"));
    const ReportTemplate again = ReportTemplate::read(written);
    QVERIFY(again.root == t.root);
    QCOMPARE(again.write(), written);
    // Files written before hold the raw characters; they are read as well.
    const ReportTemplate old = ReportTemplate::read(QByteArray("<TfrxReport><TfrxMemoView Text=\"a\x0b" "b\"/></TfrxReport>"));
    QCOMPARE(old.root.elements().value(0)->attribute(QStringLiteral("Text")), QStringLiteral("a\x0b" "b"));
  }

  void pagesBandsAndObjectsAreRead() {
    const QList<PageSpec> pages = ReportTemplate::read(kTemplate).pages();
    // The data page is left out, so one page remains of the two.
    QCOMPARE(pages.size(), 1);
    const PageSpec& p = pages[0];
    QCOMPARE(p.widthMm, 210.0);
    QCOMPARE(p.heightMm, 148.0);
    QCOMPARE(p.leftMm, 15.0);
    QCOMPARE(p.bottomMm, 12.0);
    // The file lists the bands with Top 40, 10, 100 and 75; the expected order is 10, 40, 75, 100.
    QCOMPARE(p.bands.size(), 4);
    // Ordered by position.
    QCOMPARE(p.bands[0].kind, BandKind::ReportTitle);
    QCOMPARE(p.bands[1].kind, BandKind::PageHeader);
    QCOMPARE(p.bands[1].child, QStringLiteral("Child1"));
    QCOMPARE(p.bands[2].kind, BandKind::Child);
    const BandSpec& data = p.bands[3];
    QCOMPARE(data.kind, BandKind::MasterData);
    // The band has DataSet "xAtos" and DataSetName "Atos", and the second one is what counts.
    QCOMPARE(data.dataSet, QStringLiteral("Atos"));
    QVERIFY(data.stretched);
    QCOMPARE(data.objects.size(), 6);

    const ObjectSpec title = p.bands[0].objects[0];
    // The character references are already resolved: quotes are plain and the break is a carriage
    // return with a line feed.
    QCOMPARE(title.text, QStringLiteral("[Cadastro.\"Razão Social\"]\r\nlinha 2"));
    QCOMPARE(title.font.name, QStringLiteral("Times New Roman"));
    // The memo gives Font.Height -16 and no Font.Size; the result is 16 × 72 / 96 = 12 points.
    QCOMPARE(title.font.sizePt, 12.0);
    QVERIFY(title.font.bold);
    QCOMPARE(title.hAlign, HAlign::Center);
    QCOMPARE(p.bands[0].objects.size(), 1);  // the unknown object is not laid out

    const ObjectSpec& m = data.objects[0];
    QCOMPARE(m.kind, ObjectKind::Text);
    // The rectangle is relative to the band: the band's own Top of 100 is not added.
    QCOMPARE(m.rect, QRectF(10, 2, 200, 16));
    // Font.Size is taken as points directly, without the conversion that Font.Height needs.
    QCOMPARE(m.font.sizePt, 9.0);
    QCOMPARE(m.hAlign, HAlign::Justify);
    QCOMPARE(m.vAlign, VAlign::Center);
    QVERIFY(!m.wordWrap);
    QCOMPARE(m.stretch, StretchMode::MaxHeight);
    // Frame.Typ is a set of bits, one for each side: 9 = 8 + 1 switches on two of them, left and
    // bottom.
    QVERIFY(m.frame.left && m.frame.bottom && !m.frame.right && !m.frame.top);
    QCOMPARE(m.frame.width, 0.5);
    QCOMPARE(m.displayFormat.format, QStringLiteral("%2.2n"));
    QCOMPARE(data.objects[1].kind, ObjectKind::Picture);
    QCOMPARE(data.objects[1].dataField, QStringLiteral("LogoMarca"));
    QCOMPARE(data.objects[2].kind, ObjectKind::Line);
    // Colours hold red in the lowest byte, so 255 is pure red. Reading the number as RRGGBB would
    // give blue.
    QCOMPARE(data.objects[2].frame.color, QColor(255, 0, 0));
    QCOMPARE(data.objects[3].kind, ObjectKind::Rectangle);
    QCOMPARE(data.objects[3].fill, QColor(255, 255, 255));
    QCOMPARE(data.objects[4].kind, ObjectKind::Barcode);
    // The angle brackets belong to the expression and are kept after the references are resolved.
    QCOMPARE(data.objects[4].expression, QStringLiteral("<Atos.\"codigo\">"));
    QCOMPARE(data.objects[5].kind, ObjectKind::RichText);
  }

  // An unclosed document and an empty one must both raise the program's own Exception, not give a
  // template without pages.
  void damagedTemplateThrows() {
    QVERIFY_THROWS_EXCEPTION(Exception, ReportTemplate::read("<TfrxReport><TfrxReportPage>"));
    QVERIFY_THROWS_EXCEPTION(Exception, ReportTemplate::read(""));
  }

  void defaultBandsTakeTheModelsBands() {
    ReportTemplate t = ReportTemplate::read(R"(<TfrxReport><TfrxReportPage Name="Page1">
      <TfrxPageHeader Name="PageHeaderDEFAULT" Height="30" Child="Child1"/>
      <TfrxPageHeader Name="PageHeader1" Height="31"/>
      <TfrxPageFooter Name="rodape_default" Height="9"/>
      <TfrxReportTitle Name="TituloDEFAULT" Height="9"/>
    </TfrxReportPage>
    <TfrxReportPage Name="Page2"><TfrxPageHeader Name="CabDefault2" Height="1"/></TfrxReportPage>
    </TfrxReport>)");
    // Three bands are replaced: the page header and footer of Page1 and the header of Page2. The
    // title is not counted, because the model offers none.
    QCOMPARE(ApplyLayoutModel(t, model()), 3);
    // The indexes into children work because the line breaks between the elements do not become
    // nodes of their own.
    const TemplateNode& page1 = t.root.children[0];
    const TemplateNode& header = page1.children[0];
    // Name and Child stay those of the report, because its other parts refer to them; the model's
    // "ChildModelo" would point to a band this report does not have. Height and the objects come
    // from the model.
    QCOMPARE(header.attribute("Name"), QStringLiteral("PageHeaderDEFAULT"));
    QCOMPARE(header.attribute("Child"), QStringLiteral("Child1"));
    QCOMPARE(header.attribute("Height"), QStringLiteral("50"));
    // Objects are prefixed with the band's name, which keeps names distinct when one model band
    // lands in several places.
    QCOMPARE(header.children[0].attribute("Name"), QStringLiteral("PageHeaderDEFAULT_Memo1"));
    QCOMPARE(header.children[1].attribute("Name"), QStringLiteral("PageHeaderDEFAULT_Picture1"));
    QCOMPARE(header.children[2].attribute("Name"), QString());
    QCOMPARE(header.children[0].attribute("Text"), QStringLiteral("[Cadastro.\"Serventia\"]"));
    // A band without DEFAULT stays; the footer matches without regard to case.
    QCOMPARE(page1.children[1].attribute("Height"), QStringLiteral("31"));
    QCOMPARE(page1.children[2].attribute("Name"), QStringLiteral("rodape_default"));
    QCOMPARE(page1.children[2].children[0].attribute("Name"), QStringLiteral("rodape_default_Rodape"));
    // The model has no report title: that band stays as it was.
    QCOMPARE(page1.children[3].attribute("Height"), QStringLiteral("9"));
    QVERIFY(page1.children[3].children.empty());
    // The second replacement prefixes the already prefixed names again, and a
    // template band without Child leaves the copy without one.
    const TemplateNode& second = t.root.children[1].children[0];
    // The pages are handled in order, so the names here depend on Page1 having been done before:
    // Memo1 became PageHeaderDEFAULT_Memo1 there and gets CabDefault2_ in front now.
    QCOMPARE(second.attribute("Name"), QStringLiteral("CabDefault2"));
    QVERIFY(!second.hasAttribute("Child"));
    QCOMPARE(second.children[0].attribute("Name"), QStringLiteral("CabDefault2_PageHeaderDEFAULT_Memo1"));
  }

  // The standard bands span the printable width of the page they land on,
  // whatever the orientation of the page and of the model.
  void defaultBandsFitThePrintableWidth_data() {
    QTest::addColumn<QString>("modelPage");
    QTest::addColumn<double>("modelWidth");
    QTest::addColumn<QString>("page");
    QTest::addColumn<double>("printable");
    const QString a4 = QStringLiteral(R"(PaperWidth="210" PaperHeight="297" Orientation="poPortrait")");
    // The page attributes give no margins, so the defaults apply and take 20 mm in all: 210 - 20 =
    // 190, and 297 - 20 = 277 for landscape.
    const double a4w = 190 * kUnitsPerMm;
    QTest::newRow("portrait on portrait") << a4 << a4w << a4 << a4w;
    QTest::newRow("landscape") << a4 << a4w << QStringLiteral(R"(PaperWidth="297" PaperHeight="210" Orientation="poLandscape")")
                               << 277 * kUnitsPerMm;
    // The sizes are in portrait order but the orientation is landscape, so the longer side must be
    // taken as the width: 297 - 20 = 277, the same as in the row before.
    QTest::newRow("landscape given as portrait sizes")
        << a4 << a4w << QStringLiteral(R"(PaperWidth="210" PaperHeight="297" Orientation="poLandscape")") << 277 * kUnitsPerMm;
    // Margins that are given replace the defaults: 356 - 20 - 15 = 321.
    QTest::newRow("legal landscape, wide margins")
        << a4 << a4w
        << QStringLiteral(R"(PaperWidth="356" PaperHeight="216" Orientation="poLandscape" LeftMargin="20" RightMargin="15")")
        << 321 * kUnitsPerMm;
    // The page is narrower than half the model (70 mm against 95 mm), so the footer's objects
    // cannot just keep their size.
    QTest::newRow("narrow receipt") << a4 << a4w
                                    << QStringLiteral(R"(PaperWidth="80" PaperHeight="200" LeftMargin="5" RightMargin="5")")
                                    << 70 * kUnitsPerMm;
    // The opposite direction: a wide model has to shrink to 190 mm.
    QTest::newRow("landscape model on portrait")
        << QStringLiteral(R"(PaperWidth="297" PaperHeight="210" Orientation="poLandscape")") << 277 * kUnitsPerMm << a4 << a4w;
  }

  void defaultBandsFitThePrintableWidth() {
    QFETCH(QString, modelPage);
    QFETCH(double, modelWidth);
    QFETCH(QString, page);
    QFETCH(double, printable);
    ReportTemplate t = ReportTemplate::read(QStringLiteral(R"(<TfrxReport><TfrxReportPage Name="Page1" %1>
      <TfrxReportTitle Name="ReportTitleDEFAULT" Top="0" Height="98"/>
      <TfrxMasterData Name="MasterData1" Top="110" Height="20"><TfrxMemoView Name="M" Left="0" Width="300"/></TfrxMasterData>
      <TfrxPageFooter Name="PageFooterDEFAULT" Top="400" Height="24"/>
    </TfrxReportPage></TfrxReport>)")
                                                .arg(page)
                                                .toUtf8());
    const ReportTemplate m = modelFor(modelPage, modelWidth);
    // Title and footer are replaced, the data band is not. A wrong count ends the test here,
    // before the lookups below dereference their results.
    QCOMPARE(ApplyLayoutModel(t, m), 2);
    // Left and Width are each rounded to two decimals, so their sum can miss the exact edge by
    // about 0.01.
    const auto near = [](double a, double b) { return std::abs(a - b) < 0.02; };
    TemplateNode& title = *t.root.findByName("ReportTitleDEFAULT");
    QVERIFY2(near(title.number("Width"), printable), qPrintable(title.attribute("Width")));
    const TemplateNode& logo = *t.root.findByName("ReportTitleDEFAULT_Logo");
    // Compared as text: an object that does not reach the right edge is not scaled, and its
    // attributes are not even reformatted.
    QCOMPARE(logo.attribute("Left"), QStringLiteral("0"));
    QCOMPARE(logo.attribute("Width"), QStringLiteral("86"));
    const TemplateNode& razao = *t.root.findByName("ReportTitleDEFAULT_Razao");
    // The left edge stays beside the logo and only the width follows the page.
    QCOMPARE(razao.number("Left"), 96.0);
    QVERIFY2(near(rightOf(razao), printable), qPrintable(razao.attribute("Width")));
    TemplateNode& footer = *t.root.findByName("PageFooterDEFAULT");
    QVERIFY(!footer.hasAttribute("Width"));  // the copy gains no attribute the model band lacks
    for (TemplateNode* band : {&title, &footer}) {
      // Both model bands have an object named Linha; the band's prefix tells the two copies apart.
      const TemplateNode& rule = *band->findByName(band->attribute("Name") + "_Linha");
      QCOMPARE(rule.number("Left"), 0.0);
      QVERIFY2(near(rightOf(rule), printable), qPrintable(band->attribute("Name") + " " + rule.attribute("Width")));
      for (const TemplateNode* o : band->elements())  // nothing past the margin
        QVERIFY2(o->number("Left") >= 0 && rightOf(*o) <= printable + 0.02, qPrintable(o->attribute("Name")));
    }
    // The date keeps its place and its size where it fits; the page number
    // ends at the right margin.
    const TemplateNode& emissao = *t.root.findByName("PageFooterDEFAULT_Emissao");
    QCOMPARE(emissao.number("Left"), 0.0);
    // On the receipt the model's half is 95 mm and is cut to the printable 70 mm. With the
    // landscape model it is 138.5 mm, fits into 190 mm and stays. The rounding repeats the two
    // decimals used by modelFor.
    QVERIFY(near(emissao.number("Width"), std::min(std::round(modelWidth / 2 * 100) / 100, printable)));
    const TemplateNode& paginas = *t.root.findByName("PageFooterDEFAULT_Paginas");
    QVERIFY2(near(rightOf(paginas), printable), qPrintable(paginas.attribute("Left") + " " + paginas.attribute("Width")));
    // On the receipt the model's Left lies beyond the page, so reaching the right edge alone would
    // not rule out a negative width or position.
    QVERIFY(paginas.number("Left") >= 0 && paginas.number("Width") > 0);
    // The report's own bands are not touched; the model keeps its geometry.
    QCOMPARE(t.root.findByName("M")->attribute("Width"), QStringLiteral("300"));
    // Fitting must work on a copy, because one model serves many reports; a freshly built model is
    // the reference.
    QVERIFY(m.root == modelFor(modelPage, modelWidth).root);
  }

  // Every delivered report on the office's standard model gets its title and
  // footer across its own page: the landscape ones included.
  void deliveredReportsSpanTheirPages() {
    const QString root = SourceTree::root();
    const ReportSeeds::Model standard = ReportSeeds::readModel(root + "/reports/report_definitions/modelos/modelo_padrao");
    const ReportTemplate model = ReportTemplate::read(standard.report);
    int landscape = 0;
    for (const QString& folder : ReportSeeds::definitionFolders(root)) {
      const ReportSeeds::Definition d = ReportSeeds::readDefinition(folder);
      // A definition names its model by title; those on another model are skipped.
      if (d.layout != standard.titulo) continue;
      ReportTemplate t = ReportTemplate::read(d.report);
      // Zero means that no standard band was replaced, so there is nothing to measure.
      if (ApplyLayoutModel(t, model) == 0) continue;
      for (const TemplateNode* pageNode : t.root.elements()) {
        if (pageNode->tag != QLatin1String("TfrxReportPage")) continue;
        const auto page = ReportTemplate::readPage(*pageNode);
        // Taken from the page as the engine reads it, so the expected width follows the same
        // margin and orientation rules as the layout.
        const double printable = (page.widthMm - page.leftMm - page.rightMm) * kUnitsPerMm;
        if (page.widthMm > page.heightMm) ++landscape;
        for (const TemplateNode* band : pageNode->elements()) {
          if (!band->attribute("Name").toUpper().contains("DEFAULT")) continue;
          double right = 0;
          for (const TemplateNode* o : band->elements()) right = std::max(right, rightOf(*o));
          // Without objects the right edge would stay 0 and be reported as an error.
          if (band->elements().isEmpty()) continue;
          // The rightmost object must end at the margin, neither short of it nor past it. One unit
          // of play is left, since real models are not drawn as exactly as modelFor.
          QVERIFY2(std::abs(right - printable) < 1, qPrintable(QStringLiteral("%1 %2: %3 of %4")
                                                                   .arg(folder.section('/', -1), band->attribute("Name"))
                                                                   .arg(right)
                                                                   .arg(printable)));
        }
      }
    }
    // Makes sure the loop met a landscape page at all; with no definitions found it would
    // otherwise pass without checking anything.
    QVERIFY(landscape >= 1);  // 1718
  }

  // Covers both ways to get zero: a report whose only DEFAULT band was renamed, and a report that
  // still has one but meets an empty model.
  void templateWithoutDefaultBandsIsUnchanged() {
    ReportTemplate t = ReportTemplate::read(kTemplate);
    ReportTemplate plain = ReportTemplate::read(kTemplate);
    plain.root.findByName("PageHeaderDEFAULT")->setAttribute("Name", "PageHeader9");
    const ReportTemplate before = plain;
    QCOMPARE(ApplyLayoutModel(plain, model()), 0);
    QVERIFY(plain.root == before.root);
    QCOMPARE(ApplyLayoutModel(t, ReportTemplate()), 0);
  }
};

// No GUI application is created, which is enough here: the tests read and compare trees and values
// but draw nothing. The .moc include is needed because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(tst_ReportTemplate)
#include "tst_ReportTemplate.moc"
