/*
 * Shows a report template as a sheet of paper that is edited with the mouse, the keyboard,
 * toolbars and a property table. TReportDesigner owns the document, the selection and the active
 * tool, while DesignSheet and TRuler refer back to it and read that state as they paint. During a
 * mouse drag the sheet changes its own drag state, and the document is edited when the button is
 * released. Edits end in refresh(), which first drops selected names that no longer exist and then
 * rebuilds the band list, the property table and the sheet. Saving copies the document into
 * Modelo, and DesenharRelatorio() passes that copy to the caller.
 */
#include "reports/designer/ReportDesigner.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/designer/ExpressionEditor.h"

namespace {
constexpr double kSheetMargin = 24;  // pixels around the paper
constexpr double kHandle = 3;        // half a selection handle, pixels

// The icons come from the application's Qt resources: "go-up" becomes :/designer/go-up.svg.
QIcon icon(const char* name) { return QIcon(QStringLiteral(":/designer/%1.svg").arg(QLatin1String(name))); }

// One row of the property table: the attribute as the template spells it, the caption shown to the
// user, and the values offered.
struct PropertyDef {
  QString attribute;
  QString caption;
  QStringList choices;  // a combo box; empty: free text
};

const QStringList kBool = {QStringLiteral("True"), QStringLiteral("False")};

// These four are stored in template units and shown in millimetres. property() and setProperty()
// both ask here, so reading and writing convert the same set; an attribute converted on one side
// alone would change its value with every edit.
bool isMmAttribute(const QString& a) {
  return a == QLatin1String("Left") || a == QLatin1String("Top") || a == QLatin1String("Width") ||
         a == QLatin1String("Height");
}

// Builds the rows for one object: position and size first, then those of its kind, then the ones
// common to all kinds. The order here is the order on screen. An attribute left out still appears
// at the end of the table under its raw name, added by refreshProperties().
QList<PropertyDef> objectProperties(ObjectKind kind, const QString& tag, const QStringList& dataSets) {
  QList<PropertyDef> p = {{QStringLiteral("Name"), QStringLiteral("Nome"), {}},
                          {QStringLiteral("Left"), QStringLiteral("Esquerda (mm)"), {}},
                          {QStringLiteral("Top"), QStringLiteral("Topo (mm)"), {}},
                          {QStringLiteral("Width"), QStringLiteral("Largura (mm)"), {}},
                          {QStringLiteral("Height"), QStringLiteral("Altura (mm)"), {}}};
  // The empty first entry lets the user clear the attribute; the same holds for the other lists
  // that begin with an empty string.
  const QStringList ds = QStringList{QString()} + dataSets;
  const QStringList stretch = {QString(), QStringLiteral("smActualHeight"), QStringLiteral("smMaxHeight")};
  switch (kind) {
    case ObjectKind::Text:
      p << PropertyDef{QStringLiteral("Text"), QStringLiteral("Texto"), {}}
        << PropertyDef{QStringLiteral("DataSetName"), QStringLiteral("Conjunto de dados"), ds}
        << PropertyDef{QStringLiteral("DataField"), QStringLiteral("Campo"), {}}
        << PropertyDef{QStringLiteral("Font.Name"), QStringLiteral("Fonte"), {}}
        << PropertyDef{QStringLiteral("Font.Size"), QStringLiteral("Tamanho da fonte (pt)"), {}}
        << PropertyDef{QStringLiteral("Font.Style"), QStringLiteral("Estilo (1 negrito, 2 itálico, 4 sublinhado)"), {}}
        << PropertyDef{QStringLiteral("Font.Color"), QStringLiteral("Cor da fonte"), {}}
        << PropertyDef{QStringLiteral("HAlign"), QStringLiteral("Alinhamento"),
                       {QString(), QStringLiteral("haLeft"), QStringLiteral("haCenter"), QStringLiteral("haRight"), QStringLiteral("haBlock")}}
        << PropertyDef{QStringLiteral("VAlign"), QStringLiteral("Alinhamento vertical"),
                       {QString(), QStringLiteral("vaTop"), QStringLiteral("vaCenter"), QStringLiteral("vaBottom")}}
        << PropertyDef{QStringLiteral("WordWrap"), QStringLiteral("Quebra de linha"), QStringList{QString()} + kBool}
        << PropertyDef{QStringLiteral("StretchMode"), QStringLiteral("Esticar"), stretch}
        << PropertyDef{QStringLiteral("DisplayFormat.Kind"), QStringLiteral("Formato"),
                       {QString(), QStringLiteral("fkText"), QStringLiteral("fkNumeric"), QStringLiteral("fkDateTime"), QStringLiteral("fkBoolean")}}
        << PropertyDef{QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("Máscara do formato"), {}}
        << PropertyDef{QStringLiteral("HideZeros"), QStringLiteral("Ocultar zeros"), QStringList{QString()} + kBool}
        << PropertyDef{QStringLiteral("Frame.Typ"), QStringLiteral("Bordas (1 esq., 2 dir., 4 topo, 8 base)"), {}}
        << PropertyDef{QStringLiteral("Frame.Width"), QStringLiteral("Espessura da borda"), {}}
        << PropertyDef{QStringLiteral("Color"), QStringLiteral("Cor de fundo"), {}};
      break;
    case ObjectKind::Picture:
      p << PropertyDef{QStringLiteral("DataSetName"), QStringLiteral("Conjunto de dados"), ds}
        << PropertyDef{QStringLiteral("DataField"), QStringLiteral("Campo"), {}}
        << PropertyDef{QStringLiteral("KeepAspectRatio"), QStringLiteral("Manter proporção"), kBool}
        << PropertyDef{QStringLiteral("Stretched"), QStringLiteral("Ajustar ao quadro"), kBool};
      break;
    case ObjectKind::Line:
      p << PropertyDef{QStringLiteral("Diagonal"), QStringLiteral("Diagonal"), QStringList{QString()} + kBool}
        << PropertyDef{QStringLiteral("Frame.Width"), QStringLiteral("Espessura"), {}}
        << PropertyDef{QStringLiteral("Frame.Color"), QStringLiteral("Cor"), {}}
        << PropertyDef{QStringLiteral("StretchMode"), QStringLiteral("Esticar"), stretch};
      break;
    case ObjectKind::Rectangle:
      p << PropertyDef{QStringLiteral("Frame.Width"), QStringLiteral("Espessura da borda"), {}}
        << PropertyDef{QStringLiteral("Frame.Color"), QStringLiteral("Cor da borda"), {}}
        << PropertyDef{QStringLiteral("Color"), QStringLiteral("Cor de fundo"), {}}
        << PropertyDef{QStringLiteral("StretchMode"), QStringLiteral("Esticar"), stretch};
      break;
    case ObjectKind::Barcode:
      p << PropertyDef{QStringLiteral("Expression"), QStringLiteral("Expressão"), {}}
        << PropertyDef{QStringLiteral("Text"), QStringLiteral("Texto"), {}}
        << PropertyDef{QStringLiteral("DataSetName"), QStringLiteral("Conjunto de dados"), ds}
        << PropertyDef{QStringLiteral("DataField"), QStringLiteral("Campo"), {}};
      // Two elements share the Barcode kind, so the tag decides here: the 2D one gets error
      // correction and quiet zone, the other the choice of bar type.
      if (tag == QLatin1String("TfrxBarcode2DView"))
        p << PropertyDef{QStringLiteral("ErrorLevels"), QStringLiteral("Correção de erros"),
                         {QString(), QStringLiteral("ecL"), QStringLiteral("ecM"), QStringLiteral("ecQ"), QStringLiteral("ecH")}}
          << PropertyDef{QStringLiteral("QuietZone"), QStringLiteral("Margem (módulos)"), {}};
      else
        p << PropertyDef{QStringLiteral("BarType"), QStringLiteral("Tipo"),
                         {QStringLiteral("bcCode128"), QStringLiteral("bcCode_2_5_interleaved"), QStringLiteral("bcCode39"),
                          QStringLiteral("bcCode93"), QStringLiteral("bcCodeEAN13"), QStringLiteral("bcCodeEAN8"),
                          QStringLiteral("bcCodeCodabar"), QStringLiteral("bcCodeQR")}};
      break;
    case ObjectKind::RichText:
      p << PropertyDef{QStringLiteral("DataSetName"), QStringLiteral("Conjunto de dados"), ds}
        << PropertyDef{QStringLiteral("DataField"), QStringLiteral("Campo"), {}}
        << PropertyDef{QStringLiteral("Text"), QStringLiteral("Texto"), {}}
        << PropertyDef{QStringLiteral("StretchMode"), QStringLiteral("Esticar"), stretch};
      break;
    case ObjectKind::Unknown: break;
  }
  p << PropertyDef{QStringLiteral("Visible"), QStringLiteral("Visível"), QStringList{QString()} + kBool}
    << PropertyDef{QStringLiteral("ShiftMode"), QStringLiteral("Deslocar"),
                   {QString(), QStringLiteral("smAlways"), QStringLiteral("smWhenOverlapped"), QStringLiteral("smDontShift")}};
  return p;
}

// Builds the rows for a band. Data set and row count are offered for the three data bands, the
// condition for group headers, and the first-page and last-page switches for page headers and
// footers as the cases below allow. childBands holds the names of the page's TfrxChild bands.
QList<PropertyDef> bandProperties(BandKind kind, const QStringList& dataSets, const QStringList& childBands) {
  QList<PropertyDef> p = {{QStringLiteral("Name"), QStringLiteral("Nome"), {}},
                          {QStringLiteral("Height"), QStringLiteral("Altura (mm)"), {}}};
  if (kind == BandKind::MasterData || kind == BandKind::DetailData || kind == BandKind::SubdetailData)
    p << PropertyDef{QStringLiteral("DataSetName"), QStringLiteral("Conjunto de dados"), QStringList{QString()} + dataSets}
      << PropertyDef{QStringLiteral("RowCount"), QStringLiteral("Linhas sem conjunto"), {}};
  if (kind == BandKind::GroupHeader) p << PropertyDef{QStringLiteral("Condition"), QStringLiteral("Condição do grupo"), {}};
  if (kind == BandKind::PageFooter || kind == BandKind::PageHeader)
    p << PropertyDef{QStringLiteral("PrintOnFirstPage"), QStringLiteral("Na primeira página"), QStringList{QString()} + kBool};
  if (kind == BandKind::PageFooter)
    p << PropertyDef{QStringLiteral("PrintOnLastPage"), QStringLiteral("Na última página"), QStringList{QString()} + kBool};
  p << PropertyDef{QStringLiteral("Child"), QStringLiteral("Banda filha"), QStringList{QString()} + childBands}
    << PropertyDef{QStringLiteral("Stretched"), QStringLiteral("Esticar"), QStringList{QString()} + kBool}
    << PropertyDef{QStringLiteral("StartNewPage"), QStringLiteral("Nova página antes"), QStringList{QString()} + kBool}
    << PropertyDef{QStringLiteral("Visible"), QStringLiteral("Visível"), QStringList{QString()} + kBool};
  return p;
}

// Paper sizes and margins are edited as stored, since isMmAttribute() does not list them.
// Report.Name is no page attribute: property() and setProperty() redirect it to the Name of the
// template's root element.
QList<PropertyDef> pageProperties() {
  return {{QStringLiteral("Report.Name"), QStringLiteral("Nome do relatório"), {}},
          {QStringLiteral("PaperWidth"), QStringLiteral("Largura do papel (mm)"), {}},
          {QStringLiteral("PaperHeight"), QStringLiteral("Altura do papel (mm)"), {}},
          {QStringLiteral("Orientation"), QStringLiteral("Orientação"), {QString(), QStringLiteral("poPortrait"), QStringLiteral("poLandscape")}},
          {QStringLiteral("LeftMargin"), QStringLiteral("Margem esquerda (mm)"), {}},
          {QStringLiteral("RightMargin"), QStringLiteral("Margem direita (mm)"), {}},
          {QStringLiteral("TopMargin"), QStringLiteral("Margem superior (mm)"), {}},
          {QStringLiteral("BottomMargin"), QStringLiteral("Margem inferior (mm)"), {}},
          {QStringLiteral("TitleBeforeHeader"), QStringLiteral("Título antes do cabeçalho"), QStringList{QString()} + kBool}};
}

// Related bands share a colour, so a group header and its footer are seen to belong together.
// Kinds not listed get the neutral grey.
QColor bandColor(BandKind k) {
  switch (k) {
    case BandKind::ReportTitle:
    case BandKind::Summary: return QColor(0xE8, 0xF0, 0xFB);
    case BandKind::PageHeader:
    case BandKind::PageFooter: return QColor(0xEF, 0xF6, 0xE9);
    case BandKind::MasterData:
    case BandKind::DetailData:
    case BandKind::SubdetailData: return QColor(0xFD, 0xF3, 0xE3);
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: return QColor(0xF3, 0xEC, 0xF8);
    default: return QColor(0xF2, 0xF2, 0xF2);
  }
}

// The size in points, whichever way the template stores it. Font.Size wins when present; otherwise
// Font.Height is taken as pixels at 96 per inch whatever its sign, so -16 gives 16 * 72 / 96 = 12.
// With neither attribute the text is empty.
QString fontSizeText(const TemplateNode& n) {
  if (n.hasAttribute(QStringLiteral("Font.Size"))) return n.attribute(QStringLiteral("Font.Size"));
  if (n.hasAttribute(QStringLiteral("Font.Height")))
    return DesignDocument::number(std::abs(n.number(QStringLiteral("Font.Height"))) * 72.0 / 96.0);
  return QString();
}
}  // namespace

// ---------------------------------------------------------------- sheet

DesignSheet::DesignSheet(TReportDesigner& designer, QWidget* parent) : QWidget(parent), d_(designer) {
  setObjectName(QStringLiteral("Folha"));
  // The sheet takes focus by click as well as by Tab, because the arrow, Delete and Enter keys are
  // handled in its keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events would arrive only while a button is held, and neither the cursor
  // shape nor the position in the status bar would follow the mouse.
  setMouseTracking(true);
  setAutoFillBackground(false);
}

double DesignSheet::scale() const { return d_.zoom(); }

// The pixel where the printable area begins: the grey border around the paper plus the page's left
// and top margins at the current zoom. Unit position (0, 0) lies here, so objects in the page
// margin have negative coordinates.
QPointF DesignSheet::origin() const {
  const PageSpec p = d_.document().pageSpec();
  return QPointF(kSheetMargin + p.leftMm * kUnitsPerMm * scale(), kSheetMargin + p.topMm * kUnitsPerMm * scale());
}

// toUnits() and toPixels() undo each other. With the origin at pixel 100 and a scale of 2, pixel
// 150 is unit 25, and unit 25 is pixel 150 again.
QPointF DesignSheet::toUnits(const QPointF& px) const { return (px - origin()) / scale(); }
QPointF DesignSheet::toPixels(const QPointF& u) const { return origin() + u * scale(); }

// An object's stored rectangle is relative to its band, so the band's display top is added to
// place it on the sheet. A top of 10 in a band displayed at 120 gives 130. An unknown name gives a
// null rectangle.
QRectF DesignSheet::sheetRect(const QString& name) const {
  const DesignDocument& doc = d_.document();
  const int b = doc.bandOfObject(name);
  if (b < 0) return QRectF();
  return doc.objectRect(name).translated(0, doc.displayTops()[b]);
}

// Sizes the widget to the paper at the current zoom. It has to run whenever the zoom, the page or
// the bands change, or the scroll area would keep the old extent.
void DesignSheet::relayout() {
  const DesignDocument& doc = d_.document();
  const PageSpec p = doc.pageSpec();
  double heightUnits = p.heightMm * kUnitsPerMm;
  // Bands may need more room than the paper has, as each also takes a caption. The sheet then
  // grows to the bottom of the last band plus both margins and 40 spare units, and the paper drawn
  // in paintEvent() grows with it.
  const QList<double> tops = doc.displayTops();
  if (!tops.isEmpty())
    heightUnits = std::max(heightUnits, (p.topMm + p.bottomMm) * kUnitsPerMm + tops.last() +
                                            doc.band(int(tops.size()) - 1).number(QStringLiteral("Height")) + 40);
  setFixedSize(int(2 * kSheetMargin + p.widthMm * kUnitsPerMm * scale()), int(2 * kSheetMargin + heightUnits * scale()));
  update();
}

QString DesignSheet::objectAt(const QPointF& u) const {
  const DesignDocument& doc = d_.document();
  // Topmost first: objects drawn last lie on top.
  for (int b = doc.bandCount() - 1; b >= 0; --b) {
    const QList<const TemplateNode*> objs = doc.objects(b);
    for (int i = int(objs.size()) - 1; i >= 0; --i) {
      const QString name = objs[i]->attribute(QStringLiteral("Name"));
      // Three pixels of tolerance whatever the zoom: at scale 2 that is 1.5 units. It also makes
      // lines clickable, as their rectangle has no width or no height. normalized() is needed for
      // lines stored with a negative extent.
      const double slack = 3 / scale();
      if (sheetRect(name).normalized().adjusted(-slack, -slack, slack, slack).contains(u)) return name;
    }
  }
  return QString();
}

// Returns the handle under the pixel, or -1. Handles exist when exactly one object is selected,
// matching what paintEvent() draws.
int DesignSheet::handleAt(const QPointF& px) const {
  if (d_.selection().size() != 1) return -1;
  const QRectF r(toPixels(sheetRect(d_.selection().first()).topLeft()),
                 toPixels(sheetRect(d_.selection().first()).bottomRight()));
  // The index in this list is the handle number kept in handle_: clockwise from the top left, 0 to
  // 7. The resize code depends on it, with 0, 6 and 7 moving the left edge, 2, 3 and 4 the right,
  // 0, 1 and 2 the top, and 4, 5 and 6 the bottom. paintEvent() draws them in the same order.
  const QList<QPointF> pts = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
                              r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
  // The reach is one pixel more than the drawn handle. On an object so small that handles overlap,
  // the lowest number wins.
  for (int i = 0; i < pts.size(); ++i)
    if (std::abs(px.x() - pts[i].x()) <= kHandle + 1 && std::abs(px.y() - pts[i].y()) <= kHandle + 1) return i;
  return -1;
}

// Paints from back to front: desk, paper, grid, margin frame, then each band with its objects, and
// last the selection and the drag outline so that nothing covers them. The document is read and
// never changed here.
void DesignSheet::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.fillRect(rect(), QColor(0x9A, 0xA5, 0xA8));
  const DesignDocument& doc = d_.document();
  const PageSpec p = doc.pageSpec();
  const double s = scale();
  // The height comes from the widget and not from the page, because relayout() may have made the
  // sheet longer than the paper.
  const QRectF paper(kSheetMargin, kSheetMargin, p.widthMm * kUnitsPerMm * s, height() - 2 * kSheetMargin);
  g.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 60));
  g.fillRect(paper, Qt::white);
  const QPointF o = origin();
  const double areaW = (p.widthMm - p.leftMm - p.rightMm) * kUnitsPerMm * s;
  // The millimetre grid: a dot every grid step, a faint line every centimetre.
  if (d_.gridVisible()) {
    // The dots are never closer than 1 mm: a 0.5 mm grid still snaps at 0.5 but is drawn with a
    // dot every millimetre.
    const double step = std::max(1.0, d_.gridMm() > 0 ? d_.gridMm() : 1.0) * kUnitsPerMm * s;
    g.setPen(QColor(0xE4, 0xE8, 0xEC));
    for (int i = 0; o.x() + i * 10 * kUnitsPerMm * s <= paper.right(); ++i)
      g.drawLine(QPointF(o.x() + i * 10 * kUnitsPerMm * s, paper.top()), QPointF(o.x() + i * 10 * kUnitsPerMm * s, paper.bottom()));
    // Below four pixels between dots the grid would turn into a grey area and cost many draw
    // calls, so the dots are left out and the centimetre lines remain.
    if (step * 1 >= 4) {
      g.setPen(QColor(0xC8, 0xCE, 0xD4));
      for (double y = o.y(); y < paper.bottom(); y += step)
        for (double x = o.x(); x < o.x() + areaW; x += step) g.drawPoint(QPointF(x, y));
    }
  }
  g.setPen(QPen(QColor(0xB0, 0xB8, 0xC0), 1, Qt::DashLine));
  g.drawRect(QRectF(o.x(), o.y(), areaW, paper.bottom() - o.y() - p.bottomMm * kUnitsPerMm * s));

  const QList<double> tops = doc.displayTops();
  QFont caption(QStringLiteral("Tahoma"), 8);
  for (int b = 0; b < doc.bandCount(); ++b) {
    const TemplateNode& band = doc.band(b);
    const BandKind kind = ReportTemplate::bandKindOf(band.tag);
    const double h = band.number(QStringLiteral("Height"));
    const QRectF br(toPixels(QPointF(0, tops[b])), QSizeF(areaW, h * s));
    // The caption strip lies above the band's top, in the gap that displayTops() leaves. Its
    // height scales with the zoom like the band itself, so mousePressEvent() can test for it in
    // units.
    const QRectF cap(br.left(), br.top() - DesignDocument::kBandGap * s, br.width(), DesignDocument::kBandGap * s);
    // A band is highlighted when it is selected itself. While objects are selected, their band's
    // index is still held, but the highlight goes to the objects.
    const bool sel = d_.selectedBand() == b && d_.selection().isEmpty();
    g.fillRect(cap, sel ? QColor(0x34, 0x47, 0x4B) : bandColor(kind).darker(108));
    g.setPen(sel ? Qt::white : QColor(0x34, 0x47, 0x4B));
    g.setFont(caption);
    QString title = band.attribute(QStringLiteral("Name")) + QStringLiteral(": ") + TReportDesigner::bandCaption(band.tag);
    if (!band.attribute(QStringLiteral("DataSetName")).isEmpty()) title += QStringLiteral(" — ") + band.attribute(QStringLiteral("DataSetName"));
    if (!band.attribute(QStringLiteral("Condition")).isEmpty()) title += QStringLiteral(" — ") + band.attribute(QStringLiteral("Condition"));
    g.drawText(cap.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    // The fill is translucent, so the grid stays visible through the band.
    QColor fill = bandColor(kind);
    fill.setAlpha(110);
    g.fillRect(br, fill);
    g.setPen(QColor(0x90, 0x9A, 0xA0));
    g.drawRect(br);

    for (const TemplateNode* on : doc.objects(b)) {
      // The template's attributes are read into a plain description for each paint, so the picture
      // follows the document without a cache to keep up to date.
      const ObjectSpec ob = ReportTemplate::readObject(*on);
      const QRectF r(toPixels(QPointF(ob.rect.left(), tops[b] + ob.rect.top())), QSizeF(ob.rect.width() * s, ob.rect.height() * s));
      // Pen, font and clipping set for one object must not leak into the next; restore() at the
      // end of the loop undoes them.
      g.save();
      switch (ob.kind) {
        case ObjectKind::Line: {
          g.setPen(QPen(ob.frame.color.isValid() ? ob.frame.color : Qt::black, std::max(1.0, ob.frame.width * s)));
          // A line with both extents, or one marked diagonal, goes corner to corner. With height
          // alone it is drawn down the left side, and otherwise across the top.
          g.drawLine(r.topLeft(), ob.diagonal || (r.width() > 0 && r.height() > 0) ? r.bottomRight()
                                  : r.height() > 0 ? r.bottomLeft() : r.topRight());
          break;
        }
        case ObjectKind::Rectangle:
          if (ob.fill.isValid()) g.fillRect(r, ob.fill);
          g.setPen(QPen(ob.frame.color, std::max(1.0, ob.frame.width * s)));
          g.drawRect(r);
          break;
        case ObjectKind::Picture: {
          QImage img;
          // Embedded image data is drawn when it can be decoded. An empty picture, or data Qt
          // cannot read, gets a dashed frame with an icon and the name of the field that will
          // supply the image.
          if (!ob.picture.isEmpty() && img.loadFromData(ob.picture)) {
            g.drawImage(r, img);
          } else {
            g.fillRect(r, QColor(0xF4, 0xF6, 0xF8));
            g.setPen(QPen(QColor(0x80, 0x90, 0xA0), 1, Qt::DashLine));
            g.drawRect(r);
            icon("insert-image").paint(&g, QRect(int(r.center().x()) - 8, int(r.center().y()) - 8, 16, 16));
            g.setFont(caption);
            g.drawText(r.adjusted(2, 2, -2, -2), Qt::AlignBottom | Qt::AlignHCenter,
                       ob.dataField.isEmpty() ? QStringLiteral("Imagem") : ob.dataSet + QLatin1Char('.') + ob.dataField);
          }
          break;
        }
        case ObjectKind::Barcode: {
          g.fillRect(r, Qt::white);
          g.setPen(Qt::NoPen);
          // Both barcode drawings are placeholders and encode nothing. The value is normally an
          // expression that has no result while designing.
          const bool qr = ob.barType == QLatin1String("bcCodeQR");
          if (qr) {
            const double side = std::min(r.width(), r.height());
            const QRectF q(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
            const int n = 9;
            // A 9 by 9 pattern: the formula scatters dark cells, and three solid 3 by 3 corners
            // give it the look of a QR code. It is kept square and centred in the object.
            for (int y = 0; y < n; ++y)
              for (int x = 0; x < n; ++x)
                if ((x * 7 + y * 3 + x * y) % 3 == 0 || (x < 3 && y < 3) || (x > 5 && y < 3) || (x < 3 && y > 5))
                  g.fillRect(QRectF(q.left() + x * side / n, q.top() + y * side / n, side / n, side / n), Qt::black);
          } else {
            // Bars are spaced in screen pixels, so zooming in shows more bars and not wider ones.
            // The 14 pixels taken off the height leave room for the text below.
            for (double x = r.left() + 2; x < r.right() - 2; x += 3)
              g.fillRect(QRectF(x, r.top() + 2, (int(x) % 7 == 0) ? 2 : 1, std::max(1.0, r.height() - 14)), Qt::black);
            g.setPen(Qt::black);
            g.setFont(caption);
            g.drawText(r, Qt::AlignBottom | Qt::AlignHCenter, ob.expression.isEmpty() ? ob.text : ob.expression);
          }
          break;
        }
        case ObjectKind::Text:
        case ObjectKind::RichText:
        case ObjectKind::Unknown: {
          if (ob.fill.isValid()) g.fillRect(r, ob.fill);
          QFont f(ob.font.name);
          // Points become pixels at 96 per inch and are then zoomed: 12 pt is 16 pixels at scale 1
          // and 32 at scale 2. The lower limit of 1 is needed because Qt refuses a pixel size of
          // zero.
          f.setPixelSize(std::max(1, int(std::round(ob.font.sizePt * 96.0 / 72.0 * s))));
          f.setBold(ob.font.bold);
          f.setItalic(ob.font.italic);
          f.setUnderline(ob.font.underline);
          f.setStrikeOut(ob.font.strikeOut);
          g.setFont(f);
          g.setPen(ob.font.color);
          int align = ob.hAlign == HAlign::Right ? Qt::AlignRight : ob.hAlign == HAlign::Center ? Qt::AlignHCenter
                                                                                            : Qt::AlignLeft;
          align |= ob.vAlign == VAlign::Bottom ? Qt::AlignBottom : ob.vAlign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignTop;
          if (ob.wordWrap) align |= Qt::TextWordWrap;
          QString t = ob.text;
          // An object bound to a field without text of its own shows the field as an expression,
          // such as [Vendas."Total"].
          if (t.isEmpty() && !ob.dataField.isEmpty()) t = QLatin1Char('[') + DesignerData::fieldExpression(ob.dataSet, ob.dataField) + QLatin1Char(']');
          // RTF source would be unreadable on the sheet, so a short label stands in for it. The
          // stored text is not touched.
          if (ob.kind == ObjectKind::RichText && t.startsWith(QLatin1String("{\\rtf"))) t = QStringLiteral("(texto rico)");
          t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
          // Long text is cut at the object's edge, with one pixel to spare, and does not run over
          // its neighbours.
          g.setClipRect(r.adjusted(-1, -1, 1, 1));
          g.drawText(r.adjusted(2, 1, -2, -1), align, t);
          g.setClipping(false);
          g.setPen(QPen(QColor(0xA8, 0xB4, 0xC0), 1, Qt::DotLine));
          // Objects without a border get a dotted outline, or an empty one could not be seen on
          // the sheet.
          if (!ob.frame.any()) g.drawRect(r);
          break;
        }
      }
      // Lines and rectangles used their frame settings when they were drawn above. For the other
      // kinds each side is drawn separately, since any mix of the four may be set.
      if (ob.frame.any() && ob.kind != ObjectKind::Line && ob.kind != ObjectKind::Rectangle) {
        g.setPen(QPen(ob.frame.color, std::max(1.0, ob.frame.width * s)));
        if (ob.frame.left) g.drawLine(r.topLeft(), r.bottomLeft());
        if (ob.frame.right) g.drawLine(r.topRight(), r.bottomRight());
        if (ob.frame.top) g.drawLine(r.topLeft(), r.topRight());
        if (ob.frame.bottom) g.drawLine(r.bottomLeft(), r.bottomRight());
      }
      g.restore();
    }
  }

  // Selection: handles on one object, a frame on each of several; the drag outline.
  g.setRenderHint(QPainter::Antialiasing, false);
  QPointF delta;
  if (drag_ == Drag::Move) {
    delta = nowUnits_ - pressUnits_;
    // The offset is snapped exactly as in mouseReleaseEvent(), so the outline shows where the
    // objects will land.
    delta = QPointF(DesignDocument::snap(delta.x(), d_.gridMm()), DesignDocument::snap(delta.y(), d_.gridMm()));
  }
  for (const QString& name : d_.selection()) {
    QRectF u = sheetRect(name);
    // While resizing, the changing rectangle is drawn further down; the frame and handles of the
    // old size would only confuse.
    if (drag_ == Drag::Resize) continue;
    u.translate(delta);
    const QRectF r(toPixels(u.topLeft()), toPixels(u.bottomRight()));
    g.setPen(QPen(QColor(0x00, 0x80, 0xFF), 1, Qt::DashLine));
    g.setBrush(Qt::NoBrush);
    g.drawRect(r.normalized());
    if (d_.selection().size() == 1) {
      g.setPen(QColor(0x00, 0x50, 0xA0));
      g.setBrush(QColor(0x00, 0x80, 0xFF));
      const QList<QPointF> pts = {r.topLeft(), QPointF(r.center().x(), r.top()), r.topRight(), QPointF(r.right(), r.center().y()),
                                  r.bottomRight(), QPointF(r.center().x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), r.center().y())};
      for (const QPointF& pt : pts) g.drawRect(QRectF(pt.x() - kHandle, pt.y() - kHandle, 2 * kHandle, 2 * kHandle));
    }
  }
  if (drag_ == Drag::Create || drag_ == Drag::Rubber || drag_ == Drag::Resize) {
    // For creating and for the rubber band, the outline is the rectangle between the pressed point
    // and the mouse. A resize replaces it with the object's rectangle, of which the grabbed edges
    // follow the mouse.
    QRectF u = QRectF(pressUnits_, nowUnits_).normalized();
    if (drag_ == Drag::Resize && !d_.selection().isEmpty()) {
      u = sheetRect(d_.selection().first());
      const QPointF dd = nowUnits_ - pressUnits_;
      if (handle_ == 0 || handle_ == 6 || handle_ == 7) u.setLeft(u.left() + dd.x());
      if (handle_ == 2 || handle_ == 3 || handle_ == 4) u.setRight(u.right() + dd.x());
      if (handle_ == 0 || handle_ == 1 || handle_ == 2) u.setTop(u.top() + dd.y());
      if (handle_ == 4 || handle_ == 5 || handle_ == 6) u.setBottom(u.bottom() + dd.y());
    }
    g.setPen(QPen(QColor(0x00, 0x80, 0xFF), 1, drag_ == Drag::Rubber ? Qt::DotLine : Qt::SolidLine));
    g.setBrush(QColor(0x00, 0x80, 0xFF, 30));
    g.drawRect(QRectF(toPixels(u.topLeft()), toPixels(u.bottomRight())));
  }
}

// Decides what the press begins, the first match winning: an active tool, a handle of the selected
// object, a band's lower edge, an object, a band's caption, and last empty space. The choice is
// left in drag_ for the move and release events. Reordering the tests changes what wins where
// targets overlap.
void DesignSheet::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  const DesignDocument& doc = d_.document();
  // Both points are kept in units and start out equal, so a release without movement gives a
  // distance of zero.
  pressUnits_ = nowUnits_ = toUnits(e->position());
  band_ = doc.bandAt(pressUnits_.y());
  if (!d_.tool().isEmpty()) {
    // A new object needs a band to live in. A press outside every band creates nothing, and the
    // tool stays active for another try.
    drag_ = band_ >= 0 ? Drag::Create : Drag::None;
    return;
  }
  handle_ = handleAt(e->position());
  if (handle_ >= 0) {
    drag_ = Drag::Resize;
    return;
  }
  // The lower edge of a band resizes it.
  const QList<double> tops = doc.displayTops();
  for (int b = 0; b < doc.bandCount(); ++b) {
    // The distance is turned into pixels, so the edge can be grabbed within 3 pixels at any zoom.
    // An object lying on the edge wins over it.
    const double bottom = tops[b] + doc.band(b).number(QStringLiteral("Height"));
    if (std::abs(pressUnits_.y() - bottom) * scale() <= 3 && doc.objects(b).isEmpty() == doc.objects(b).isEmpty() &&
        objectAt(pressUnits_).isEmpty()) {
      band_ = b;
      drag_ = Drag::BandHeight;
      d_.selectBand(b);
      return;
    }
  }
  const QString hit = objectAt(pressUnits_);
  const bool add = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
  if (!hit.isEmpty()) {
    QStringList sel = d_.selection();
    if (add) {
      // With Shift or Ctrl a click toggles the object in the selection and starts no drag.
      if (sel.contains(hit)) sel.removeAll(hit);
      else sel << hit;
      d_.select(sel);
      drag_ = Drag::None;
      return;
    }
    // Pressing on an object that is already selected keeps the whole selection, so several objects
    // can be dragged together.
    if (!sel.contains(hit)) d_.select({hit});
    drag_ = Drag::Move;
    return;
  }
  // A band's caption or empty space: the band, and a rubber band over its objects.
  int capBand = -1;
  for (int b = 0; b < doc.bandCount(); ++b)
    if (pressUnits_.y() >= tops[b] - DesignDocument::kBandGap && pressUnits_.y() < tops[b]) capBand = b;
  if (capBand >= 0) {
    d_.selectBand(capBand);
    drag_ = Drag::None;
    return;
  }
  // band_ is -1 outside every band, which selects nothing and makes the table show the page. With
  // Shift or Ctrl the selection is kept, and the rubber band adds to it on release.
  if (!add) d_.select({}, band_);
  drag_ = Drag::Rubber;
}

// Tracks the mouse and repaints the outline. The document is left alone until the button is
// released, so a long drag does not fill the undo list with steps.
void DesignSheet::mouseMoveEvent(QMouseEvent* e) {
  nowUnits_ = toUnits(e->position());
  // The status bar shows millimetres from the corner of the printable area, counted down the sheet
  // across bands and their captions.
  const QPointF mm = nowUnits_ / kUnitsPerMm;
  d_.Situacao->setText(QStringLiteral("%1 ; %2 mm").arg(mm.x(), 0, 'f', 1).arg(mm.y(), 0, 'f', 1));
  if (drag_ != Drag::None) update();
  else if (handleAt(e->position()) >= 0) setCursor(Qt::SizeFDiagCursor);
  else if (!d_.tool().isEmpty()) setCursor(Qt::CrossCursor);
  else if (!objectAt(nowUnits_).isEmpty()) setCursor(Qt::SizeAllCursor);
  else unsetCursor();
}

// Turns the finished drag into an edit of the document. Positions were kept in sheet units, so
// they are converted to band units where the document expects those.
void DesignSheet::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  nowUnits_ = toUnits(e->position());
  DesignDocument& doc = d_.document();
  const double grid = d_.gridMm();
  const Drag drag = drag_;
  // The drag is ended before the edit, because select() and refresh() below cause repaints that
  // must no longer draw the outline.
  drag_ = Drag::None;
  // Taken before the edit, so the positions still match the layout the user was dragging on.
  const QList<double> tops = doc.displayTops();
  switch (drag) {
    case Drag::None: break;
    case Drag::Move: {
      const QPointF dd = nowUnits_ - pressUnits_;
      const double dx = DesignDocument::snap(dd.x(), grid), dy = DesignDocument::snap(dd.y(), grid);
      // A plain click, or a move too short to reach the next grid step, snaps to 0 and leaves no
      // undo step behind.
      if (dx != 0 || dy != 0) doc.moveObjects(d_.selection(), dx, dy);
      break;
    }
    case Drag::Resize: {
      const QString name = d_.selection().value(0);
      QRectF u = doc.objectRect(name);
      const QPointF dd = nowUnits_ - pressUnits_;
      // A resize snaps the edge itself and not the distance moved, so an edge that was off the
      // grid lands on it. An edge not being dragged keeps its position.
      auto sx = [grid](double v) { return DesignDocument::snap(v, grid); };
      if (handle_ == 0 || handle_ == 6 || handle_ == 7) u.setLeft(sx(u.left() + dd.x()));
      if (handle_ == 2 || handle_ == 3 || handle_ == 4) u.setRight(sx(u.right() + dd.x()));
      if (handle_ == 0 || handle_ == 1 || handle_ == 2) u.setTop(sx(u.top() + dd.y()));
      if (handle_ == 4 || handle_ == 5 || handle_ == 6) u.setBottom(sx(u.bottom() + dd.y()));
      const bool line = ReportTemplate::objectKindOf(doc.object(name)->tag) == ObjectKind::Line;
      // Dragging an edge past the opposite one turns the rectangle over; normalizing makes its
      // width and height positive again. Lines are left as they are, because the sign of their
      // extent gives their direction.
      if (!line) u = u.normalized();
      if (dd != QPointF()) doc.setObjectRect(name, u);
      break;
    }
    case Drag::BandHeight: {
      // The new height is the distance from the band's top to the mouse. Dragging above the top
      // would make it negative, so it stops at 0, and an unchanged height makes no edit.
      const double h = DesignDocument::snap(nowUnits_.y() - tops[band_], grid);
      if (h != doc.band(band_).number(QStringLiteral("Height"))) doc.setBandHeight(band_, std::max(0.0, h));
      break;
    }
    case Drag::Create: {
      QRectF u = QRectF(pressUnits_, nowUnits_).normalized();
      u = QRectF(QPointF(DesignDocument::snap(u.left(), grid), DesignDocument::snap(u.top(), grid)),
                 QPointF(DesignDocument::snap(u.right(), grid), DesignDocument::snap(u.bottom(), grid)));
      // From sheet units to band units: a rectangle drawn at 150 in a band displayed at 120 is
      // stored with a top of 30.
      u.translate(0, -tops[band_]);
      const ObjectKind kind = ReportTemplate::objectKindOf(d_.tool());
      if (kind == ObjectKind::Line) {
        // A line goes across or down, whichever way it was drawn longer.
        if (u.width() >= u.height()) u.setHeight(0);
        else u.setWidth(0);
        if (u.width() == 0 && u.height() == 0) u.setWidth(100);
      } else {
        // A click, or a drag too small to be of use, gets a default size. Width and height are
        // checked separately, so a text drawn 200 by 2 becomes 200 by 18.
        if (u.width() < 4) u.setWidth(kind == ObjectKind::Text ? 100 : 64);
        if (u.height() < 4) u.setHeight(kind == ObjectKind::Text ? 18 : 64);
      }
      const QString name = doc.addObject(band_, d_.tool(), u);
      // One object per choice of tool: the pointer comes back, and the new object is selected so
      // that its properties can be filled in at once.
      d_.setTool(QString());
      d_.select({name});
      break;
    }
    case Drag::Rubber: {
      const QRectF area = QRectF(pressUnits_, nowUnits_).normalized();
      // Under 3 pixels both ways counts as a click on empty space; the press has already dealt
      // with the selection.
      if (area.width() * scale() < 3 && area.height() * scale() < 3) break;
      QStringList sel = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier) ? d_.selection() : QStringList();
      for (int b = 0; b < doc.bandCount(); ++b)
        for (const TemplateNode* o : doc.objects(b)) {
          const QString n = o->attribute(QStringLiteral("Name"));
          // Qt never counts a rectangle without width or height as intersecting, so each is
          // widened by half a unit; otherwise the rubber band would miss horizontal and vertical
          // lines.
          if (area.intersects(sheetRect(n).normalized().adjusted(-0.5, -0.5, 0.5, 0.5)) && !sel.contains(n)) sel << n;
        }
      d_.select(sel);
      break;
    }
  }
  d_.refresh();
}

// Selects the object under the mouse alone before editing, because EditarTexto() works on a single
// selected object.
void DesignSheet::mouseDoubleClickEvent(QMouseEvent* e) {
  const QString hit = objectAt(toUnits(e->position()));
  if (hit.isEmpty()) return;
  d_.select({hit});
  // The editor is modal, so no drag may remain open for the release that follows the double click.
  drag_ = Drag::None;
  d_.EditarTexto();
}

void DesignSheet::keyPressEvent(QKeyEvent* e) {
  // An arrow moves by one grid step, but by no less than 1 mm; with Ctrl it moves by a single
  // template unit for fine placement.
  const double step = e->modifiers() & Qt::ControlModifier ? 1 : std::max(1.0, d_.gridMm()) * kUnitsPerMm;
  double dx = 0, dy = 0;
  switch (e->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    // Delete and Enter are handled here and not as shortcuts, so in the property table those keys
    // keep their normal meaning while a value is typed.
    case Qt::Key_Delete: d_.Excluir(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: d_.EditarTexto(); return;
    default: QWidget::keyPressEvent(e); return;
  }
  if (d_.selection().isEmpty()) return;
  if (e->modifiers() & Qt::ShiftModifier) {
    // Shift and an arrow resize instead of moving.
    for (const QString& n : d_.selection()) {
      // Right and Down enlarge, Left and Up shrink, and the top left corner stays where it is.
      QRectF r = d_.document().objectRect(n);
      r.setWidth(r.width() + dx);
      r.setHeight(r.height() + dy);
      d_.document().setObjectRect(n, r);
    }
  } else {
    d_.document().moveObjects(d_.selection(), dx, dy);
  }
  d_.refresh();
}

// ---------------------------------------------------------------- rulers

TRuler::TRuler(Qt::Orientation o, TReportDesigner& designer, QWidget* parent) : QWidget(parent), o_(o), d_(designer) {
  setObjectName(o == Qt::Horizontal ? QStringLiteral("ReguaH") : QStringLiteral("ReguaV"));
  // This height and the width below match the 26 by 22 corner widget in the designer's grid, which
  // lines the rulers up with the sheet.
  if (o == Qt::Horizontal) setFixedHeight(22);
  else setFixedWidth(26);
}

void TRuler::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.fillRect(rect(), QColor(0xF4, 0xF5, 0xF6));
  g.setPen(QColor(0xB8, 0xBE, 0xC4));
  if (o_ == Qt::Horizontal) g.drawLine(0, height() - 1, width(), height() - 1);
  else g.drawLine(width() - 1, 0, width() - 1, height());
  // The zero mark follows the sheet as it scrolls: its origin is mapped into the visible area,
  // next to which the ruler lies without any gap. The sheet must already be inside the scroll area
  // for this mapping to work.
  const QPointF zero = d_.Folha->mapTo(d_.Rolagem->viewport(), d_.Folha->origin().toPoint());
  const double perMm = kUnitsPerMm * d_.zoom();
  const double start = o_ == Qt::Horizontal ? zero.x() : zero.y();
  const int length = o_ == Qt::Horizontal ? width() : height();
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(9);
  g.setFont(f);
  // The range of millimetres in view, with one to spare at each end. With zero at pixel 100, 4
  // pixels per millimetre and a ruler of 500 pixels, it runs from -26 to 101, and the marks
  // outside the ruler are skipped below.
  const int first = int(std::floor(-start / perMm)) - 1;
  const int last = int(std::ceil((length - start) / perMm)) + 1;
  for (int mm = first; mm <= last; ++mm) {
    const double p = start + mm * perMm;
    if (p < 0 || p > length) continue;
    // Long marks every centimetre, medium ones every 5 mm, short ones in between. The short ones
    // are dropped when a millimetre takes less than 2.5 pixels, as they would run together.
    const int tick = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
    if (tick == 3 && perMm < 2.5) continue;
    g.setPen(QColor(0x60, 0x6A, 0x70));
    if (o_ == Qt::Horizontal) {
      g.drawLine(QPointF(p, height() - 1), QPointF(p, height() - 1 - tick));
      // The numbers are centimetres, negative before the start of the printable area: mark -20
      // reads -2.
      if (mm % 10 == 0) g.drawText(QPointF(p + 2, 10), QString::number(mm / 10));
    } else {
      g.drawLine(QPointF(width() - 1, p), QPointF(width() - 1 - tick, p));
      if (mm % 10 == 0) g.drawText(QPointF(2, p + 10), QString::number(mm / 10));
    }
  }
}

// ---------------------------------------------------------------- designer

QString TReportDesigner::bandCaption(const QString& tag) {
  // An element that is not in this table is shown under its own tag, so a band from another
  // template still has a caption.
  static const QList<QPair<QString, QString>> captions = {
      {QStringLiteral("TfrxReportTitle"), QStringLiteral("Título do relatório")},
      {QStringLiteral("TfrxPageHeader"), QStringLiteral("Cabeçalho de página")},
      {QStringLiteral("TfrxHeader"), QStringLiteral("Cabeçalho dos dados")},
      {QStringLiteral("TfrxGroupHeader"), QStringLiteral("Cabeçalho de grupo")},
      {QStringLiteral("TfrxMasterData"), QStringLiteral("Dados mestre")},
      {QStringLiteral("TfrxDetailData"), QStringLiteral("Dados detalhe")},
      {QStringLiteral("TfrxSubdetailData"), QStringLiteral("Dados subdetalhe")},
      {QStringLiteral("TfrxGroupFooter"), QStringLiteral("Rodapé de grupo")},
      {QStringLiteral("TfrxFooter"), QStringLiteral("Rodapé dos dados")},
      {QStringLiteral("TfrxReportSummary"), QStringLiteral("Sumário")},
      {QStringLiteral("TfrxPageFooter"), QStringLiteral("Rodapé de página")},
      {QStringLiteral("TfrxChild"), QStringLiteral("Banda filha")},
  };
  for (const auto& c : captions)
    if (c.first == tag) return c.second;
  return tag;
}

// The bands offered in the add menu, in menu order. A tag added here also needs an entry in
// bandCaption(), or the menu shows the raw tag.
QStringList TReportDesigner::bandTags() {
  return {QStringLiteral("TfrxReportTitle"), QStringLiteral("TfrxPageHeader"), QStringLiteral("TfrxHeader"),
          QStringLiteral("TfrxGroupHeader"), QStringLiteral("TfrxMasterData"), QStringLiteral("TfrxDetailData"),
          QStringLiteral("TfrxSubdetailData"), QStringLiteral("TfrxGroupFooter"), QStringLiteral("TfrxFooter"),
          QStringLiteral("TfrxReportSummary"), QStringLiteral("TfrxPageFooter"), QStringLiteral("TfrxChild")};
}

TReportDesigner::TReportDesigner(const ReportTemplate& report, const DesignerData& data, QWidget* parent)
    : QDialog(parent), Modelo(report), doc_(report), data_(data) {
  setObjectName(QStringLiteral("ReportDesigner"));
  setWindowTitle(QStringLiteral("Desenho do relatório"));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(1200, 780);
  // The state at opening counts as saved. Later comparisons use these bytes, so changes that were
  // undone or typed back do not count as changes.
  savedBytes_ = doc_.write();

  Janela = new QMainWindow(this);
  Janela->setObjectName(QStringLiteral("Janela"));
  // A QMainWindow is normally a window of its own. As a plain widget it sits inside the dialog and
  // still provides the docks, toolbars and status bar.
  Janela->setWindowFlags(Qt::Widget);
  Janela->setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(Janela);

  // The sheet with its rulers.
  auto* centre = new QWidget(Janela);
  auto* grid = new QGridLayout(centre);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  Rolagem = new QScrollArea(centre);
  Rolagem->setObjectName(QStringLiteral("Rolagem"));
  Rolagem->setFrameShape(QFrame::NoFrame);
  Rolagem->setBackgroundRole(QPalette::Dark);
  // No parent is given, because setWidget() makes the scroll area the sheet's owner.
  Folha = new DesignSheet(*this);
  Rolagem->setWidget(Folha);
  Rolagem->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  ReguaH = new TRuler(Qt::Horizontal, *this, centre);
  ReguaV = new TRuler(Qt::Vertical, *this, centre);
  auto* corner = new QWidget(centre);
  corner->setFixedSize(26, 22);
  grid->addWidget(corner, 0, 0);
  grid->addWidget(ReguaH, 0, 1);
  grid->addWidget(ReguaV, 1, 0);
  grid->addWidget(Rolagem, 1, 1);
  Janela->setCentralWidget(centre);
  // The rulers lie outside the scroll area and do not move with it, so each repaints when its
  // scroll bar moves.
  connect(Rolagem->horizontalScrollBar(), &QScrollBar::valueChanged, ReguaH, [this] { ReguaH->update(); });
  connect(Rolagem->verticalScrollBar(), &QScrollBar::valueChanged, ReguaV, [this] { ReguaV->update(); });

  // Docks: bands, data, properties.
  auto* bandDock = new QDockWidget(QStringLiteral("Bandas"), Janela);
  bandDock->setObjectName(QStringLiteral("DockBandas"));
  auto* bandPane = new QWidget(bandDock);
  auto* bandLay = new QVBoxLayout(bandPane);
  bandLay->setContentsMargins(2, 2, 2, 2);
  auto* bandBar = new QToolBar(bandPane);
  bandBar->setIconSize(QSize(16, 16));
  auto* add = new QToolButton(bandBar);
  add->setObjectName(QStringLiteral("btAdicionarBanda"));
  add->setIcon(icon("list-add"));
  add->setToolTip(QStringLiteral("Adicionar banda"));
  add->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(add);
  menu->setObjectName(QStringLiteral("MenuBandas"));
  for (const QString& tag : bandTags()) {
    QAction* a = menu->addAction(bandCaption(tag));
    // The object name drops the "Tfrx" prefix: TfrxHeader gives acBanda_Header.
    a->setObjectName(QStringLiteral("acBanda_") + tag.mid(4));
    connect(a, &QAction::triggered, this, [this, tag] { AdicionarBanda(tag); });
  }
  add->setMenu(menu);
  bandBar->addWidget(add);
  QAction* rem = bandBar->addAction(icon("list-remove"), QStringLiteral("Remover banda"), this, &TReportDesigner::RemoverBanda);
  rem->setObjectName(QStringLiteral("acRemoverBanda"));
  QAction* up = bandBar->addAction(icon("go-up"), QStringLiteral("Subir banda"), this, [this] { MoverBanda(-1); });
  up->setObjectName(QStringLiteral("acSubirBanda"));
  QAction* down = bandBar->addAction(icon("go-down"), QStringLiteral("Descer banda"), this, [this] { MoverBanda(1); });
  down->setObjectName(QStringLiteral("acDescerBanda"));
  Bandas = new QListWidget(bandPane);
  Bandas->setObjectName(QStringLiteral("Bandas"));
  bandLay->addWidget(bandBar);
  bandLay->addWidget(Bandas);
  bandDock->setWidget(bandPane);
  Janela->addDockWidget(Qt::LeftDockWidgetArea, bandDock);
  connect(Bandas, &QListWidget::currentRowChanged, this, [this](int row) {
    // refreshBands() also changes the current row. Without filling_ that would call selectBand(),
    // which refreshes again and would recurse.
    if (!filling_ && row >= 0) selectBand(row);
  });

  auto* dataDock = new QDockWidget(QStringLiteral("Dados"), Janela);
  dataDock->setObjectName(QStringLiteral("DockDados"));
  Dados = new QTreeWidget(dataDock);
  Dados->setObjectName(QStringLiteral("Dados"));
  Dados->setHeaderLabel(QStringLiteral("Conjuntos, campos e variáveis"));
  for (const QString& ds : data_.dataSets) {
    auto* n = new QTreeWidgetItem(Dados, {ds});
    n->setIcon(0, icon("grid-rectangular"));
    // Fields are loaded on first expansion, so the arrow has to show before there are any
    // children.
    n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  }
  auto* vars = new QTreeWidgetItem(Dados, {QStringLiteral("Variáveis")});
  for (const QString& v : data_.variables) new QTreeWidgetItem(vars, {v});
  connect(Dados, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // Only top-level items load fields, and only once. A data set that already has children is not
    // asked again.
    if (item->parent() || item->childCount() > 0 || !data_.fields) return;
    for (const QString& f : data_.fields(item->text(0))) new QTreeWidgetItem(item, {f});
  });
  connect(Dados, &QTreeWidget::itemDoubleClicked, this, &TReportDesigner::dataDoubleClicked);
  dataDock->setWidget(Dados);
  Janela->addDockWidget(Qt::LeftDockWidgetArea, dataDock);

  auto* propDock = new QDockWidget(QStringLiteral("Propriedades"), Janela);
  propDock->setObjectName(QStringLiteral("DockPropriedades"));
  Propriedades = new QTableWidget(0, 2, propDock);
  Propriedades->setObjectName(QStringLiteral("Propriedades"));
  Propriedades->setHorizontalHeaderLabels({QStringLiteral("Propriedade"), QStringLiteral("Valor")});
  Propriedades->horizontalHeader()->setStretchLastSection(true);
  Propriedades->horizontalHeader()->resizeSection(0, 170);
  Propriedades->verticalHeader()->hide();
  Propriedades->verticalHeader()->setDefaultSectionSize(22);
  Propriedades->setAlternatingRowColors(true);
  propDock->setWidget(Propriedades);
  Janela->addDockWidget(Qt::RightDockWidgetArea, propDock);
  connect(Propriedades, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // filling_ is set while the table is being built, when every cell reports a change that is no
    // edit. Column 0 holds the captions, which carry the attribute name.
    if (!filling_ && item->column() == 1) propertyEdited(item->row());
  });
  connect(Propriedades, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    const QString a = Propriedades->item(row, 0)->data(Qt::UserRole).toString();
    // These can be long expressions, so a double click on their row opens the expression editor.
    if (a == QLatin1String("Text") || a == QLatin1String("Expression") || a == QLatin1String("Condition")) EditarTexto();
  });

  Situacao = new QLabel(Janela);
  Situacao->setObjectName(QStringLiteral("Situacao"));
  Janela->statusBar()->addWidget(Situacao, 1);
  // Must come before refresh(), which enables and disables the actions created there.
  buildActions();
  Janela->resizeDocks({bandDock, dataDock}, {260, 260}, Qt::Vertical);
  Janela->resizeDocks({bandDock, propDock}, {240, 300}, Qt::Horizontal);
  refresh();
  Folha->setFocus();
}

void TReportDesigner::buildActions() {
  QToolBar* file = Janela->addToolBar(QStringLiteral("Arquivo"));
  file->setObjectName(QStringLiteral("BarraArquivo"));
  file->setIconSize(QSize(20, 20));
  acSalvar = file->addAction(icon("document-save"), QStringLiteral("Salvar"), this, &TReportDesigner::Salvar);
  acSalvar->setObjectName(QStringLiteral("acSalvar"));
  acSalvar->setShortcut(QKeySequence::Save);
  acVisualizar = file->addAction(icon("document-print-preview"), QStringLiteral("Visualizar"), this, &TReportDesigner::Visualizar);
  acVisualizar->setObjectName(QStringLiteral("acVisualizar"));
  acVisualizar->setShortcut(Qt::Key_F9);
  // Without a preview function from the caller the action stays visible but greyed out.
  acVisualizar->setEnabled(bool(data_.preview));
  file->addSeparator();
  acDesfazer = file->addAction(icon("edit-undo"), QStringLiteral("Desfazer"), this, &TReportDesigner::Desfazer);
  acDesfazer->setObjectName(QStringLiteral("acDesfazer"));
  acDesfazer->setShortcut(QKeySequence::Undo);
  acRefazer = file->addAction(icon("edit-redo"), QStringLiteral("Refazer"), this, &TReportDesigner::Refazer);
  acRefazer->setObjectName(QStringLiteral("acRefazer"));
  // The platform's redo keys, plus Ctrl+Y where that is not among them.
  acRefazer->setShortcuts({QKeySequence::Redo, QKeySequence(Qt::CTRL | Qt::Key_Y)});
  acExcluir = file->addAction(icon("edit-delete"), QStringLiteral("Excluir"), this, &TReportDesigner::Excluir);
  acExcluir->setObjectName(QStringLiteral("acExcluir"));
  QAction* expr = file->addAction(icon("insert-math-expression"), QStringLiteral("Editar expressão"), this, &TReportDesigner::EditarTexto);
  expr->setObjectName(QStringLiteral("acExpressao"));

  QToolBar* tools = Janela->addToolBar(QStringLiteral("Objetos"));
  tools->setObjectName(QStringLiteral("BarraObjetos"));
  tools->setIconSize(QSize(20, 20));
  Ferramentas = new QActionGroup(this);
  // Icon, caption, element tag and object name. The tag is what setTool() receives and what a new
  // object is created as; the empty tag is the pointer.
  const QList<std::tuple<const char*, QString, QString, QString>> list = {
      {"tool-pointer", QStringLiteral("Selecionar"), QString(), QStringLiteral("acSelecionar")},
      {"draw-text", QStringLiteral("Texto"), QStringLiteral("TfrxMemoView"), QStringLiteral("acTexto")},
      {"insert-image", QStringLiteral("Imagem"), QStringLiteral("TfrxPictureView"), QStringLiteral("acImagem")},
      {"draw-line", QStringLiteral("Linha"), QStringLiteral("TfrxLineView"), QStringLiteral("acLinha")},
      {"draw-rectangle", QStringLiteral("Retângulo"), QStringLiteral("TfrxShapeView"), QStringLiteral("acRetangulo")},
      {"view-barcode", QStringLiteral("Código de barras"), QStringLiteral("TfrxBarCodeView"), QStringLiteral("acCodigoBarras")},
      {"view-barcode-qr", QStringLiteral("Código QR"), QStringLiteral("TfrxBarcode2DView"), QStringLiteral("acCodigoQR")},
      {"insert-text", QStringLiteral("Texto rico"), QStringLiteral("TfrxRichView"), QStringLiteral("acTextoRico")},
  };
  for (const auto& [ic, caption, tag, name] : list) {
    QAction* a = tools->addAction(icon(ic), caption);
    a->setObjectName(name);
    a->setCheckable(true);
    a->setData(tag);
    Ferramentas->addAction(a);
    if (tag.isEmpty()) a->setChecked(true);
    // The init capture copies the tag into the lambda, as the loop variable is gone by the time
    // the action is triggered.
    connect(a, &QAction::triggered, this, [this, tag = tag] { setTool(tag); });
  }

  QToolBar* align = Janela->addToolBar(QStringLiteral("Alinhamento"));
  align->setObjectName(QStringLiteral("BarraAlinhamento"));
  align->setIconSize(QSize(20, 20));
  const QList<std::tuple<const char*, QString, DesignDocument::Align, QString>> aligns = {
      {"align-horizontal-left", QStringLiteral("Alinhar à esquerda"), DesignDocument::Align::Left, QStringLiteral("acAlinharEsquerda")},
      {"align-horizontal-right", QStringLiteral("Alinhar à direita"), DesignDocument::Align::Right, QStringLiteral("acAlinharDireita")},
      {"align-vertical-top", QStringLiteral("Alinhar ao topo"), DesignDocument::Align::Top, QStringLiteral("acAlinharTopo")},
      {"align-vertical-bottom", QStringLiteral("Alinhar à base"), DesignDocument::Align::Bottom, QStringLiteral("acAlinharBase")},
      {"format-justify-center", QStringLiteral("Centralizar na horizontal"), DesignDocument::Align::HCenter, QStringLiteral("acCentralizar")},
      {"zoom-out", QStringLiteral("Mesma largura"), DesignDocument::Align::SameWidth, QStringLiteral("acMesmaLargura")},
      {"zoom-in", QStringLiteral("Mesma altura"), DesignDocument::Align::SameHeight, QStringLiteral("acMesmaAltura")},
  };
  for (const auto& [ic, caption, how, name] : aligns) {
    QAction* a = align->addAction(icon(ic), caption, this, [this, how = how] { Alinhar(how); });
    a->setObjectName(name);
  }
  align->addSeparator();
  QAction* bold = align->addAction(icon("format-text-bold"), QStringLiteral("Negrito"), this, [this] {
    // The style is a sum of bits, of which bold is 1 and italic 2. The exclusive or flips one bit
    // and keeps the rest: 3 (bold and italic) becomes 2, and an empty style counts as 0 and
    // becomes 1. The starting value is that of the first selected object, and the result goes to
    // all of them.
    const int st = property(QStringLiteral("Font.Style")).toInt();
    setProperty(QStringLiteral("Font.Style"), QString::number(st ^ 1));
  });
  bold->setObjectName(QStringLiteral("acNegrito"));
  QAction* italic = align->addAction(icon("format-text-italic"), QStringLiteral("Itálico"), this, [this] {
    const int st = property(QStringLiteral("Font.Style")).toInt();
    setProperty(QStringLiteral("Font.Style"), QString::number(st ^ 2));
  });
  italic->setObjectName(QStringLiteral("acItalico"));
  for (const auto& [ic, caption, value] : QList<std::tuple<const char*, QString, QString>>{
           {"format-justify-left", QStringLiteral("Texto à esquerda"), QStringLiteral("haLeft")},
           {"format-justify-center", QStringLiteral("Texto centralizado"), QStringLiteral("haCenter")},
           {"format-justify-right", QStringLiteral("Texto à direita"), QStringLiteral("haRight")}}) {
    QAction* a = align->addAction(icon(ic), caption, this, [this, v = value] { setProperty(QStringLiteral("HAlign"), v); });
    a->setObjectName(QStringLiteral("acTexto_") + value);
  }

  QToolBar* view = Janela->addToolBar(QStringLiteral("Grade"));
  view->setObjectName(QStringLiteral("BarraGrade"));
  view->setIconSize(QSize(20, 20));
  acGrade = view->addAction(icon("grid-rectangular"), QStringLiteral("Mostrar grade"));
  acGrade->setObjectName(QStringLiteral("acGrade"));
  acGrade->setCheckable(true);
  acGrade->setChecked(true);
  connect(acGrade, &QAction::toggled, this, [this](bool on) {
    gridVisible_ = on;
    Folha->update();
  });
  acAjustar = view->addAction(icon("kdenlive-snap"), QStringLiteral("Ajustar à grade"));
  acAjustar->setObjectName(QStringLiteral("acAjustar"));
  acAjustar->setCheckable(true);
  acAjustar->setChecked(true);
  // This switches snapping alone; whether the grid is drawn is up to the action before it.
  connect(acAjustar, &QAction::toggled, this, [this](bool on) { snap_ = on; });
  auto* gridSize = new QComboBox(view);
  gridSize->setObjectName(QStringLiteral("TamanhoGrade"));
  for (const QString& s : {QStringLiteral("0,5 mm"), QStringLiteral("1 mm"), QStringLiteral("2 mm"), QStringLiteral("5 mm")})
    gridSize->addItem(s);
  // Set before the signal is connected, so it does not assign gridMm_; the index has to agree with
  // the starting value of that field.
  gridSize->setCurrentIndex(1);
  connect(gridSize, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The numbers stand in the same order as the combo box entries. An index outside the list
    // falls back to 1 mm.
    gridMm_ = QList<double>{0.5, 1, 2, 5}.value(i, 1);
    Folha->update();
  });
  view->addWidget(gridSize);
  // Both zoom actions use the factor 1.25, so zooming in and out again returns to the same scale,
  // unless a limit in setZoom() was reached.
  QAction* zin = view->addAction(icon("zoom-in"), QStringLiteral("Aumentar"), this, [this] { setZoom(zoom_ * 1.25); });
  zin->setObjectName(QStringLiteral("acAumentar"));
  QAction* zout = view->addAction(icon("zoom-out"), QStringLiteral("Diminuir"), this, [this] { setZoom(zoom_ / 1.25); });
  zout->setObjectName(QStringLiteral("acDiminuir"));
}

// Called by the toolbar and by the sheet after it has created an object, so the checked button is
// brought into line here. setChecked() does not emit triggered, so this does not call itself.
void TReportDesigner::setTool(const QString& tag) {
  tool_ = tag;
  for (QAction* a : Ferramentas->actions())
    if (a->data().toString() == tag) a->setChecked(true);
}

void TReportDesigner::setZoom(double zoom) {
  // Limits the zoom to between a quarter and four times; scale() divides pixel positions, so it
  // must never reach zero.
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  Folha->relayout();
  ReguaH->update();
  ReguaV->update();
}

// The selection is kept as object names and not as pointers, so it survives undo and redo, which
// may replace the nodes.
void TReportDesigner::select(const QStringList& objects, int band) {
  selection_ = objects;
  // With objects selected, the current band is that of the first one, whatever band was passed in.
  // The band commands then act where the user is working.
  band_ = objects.isEmpty() ? band : doc_.bandOfObject(objects.first());
  refresh();
}

void TReportDesigner::selectBand(int band) {
  selection_.clear();
  band_ = band;
  refresh();
}

// Brings everything on screen into line with the document and must follow each edit. The selection
// and the band index are corrected first, because the code that fills the table uses them without
// checking.
void TReportDesigner::refresh() {
  // Names that an undo or a removal took away leave the selection.
  QStringList kept;
  for (const QString& n : selection_)
    if (doc_.object(n)) kept << n;
  selection_ = kept;
  // After bands were removed or undone the index moves to the last band, or to -1 when the page
  // has none, and then the page's properties are shown.
  if (band_ >= doc_.bandCount()) band_ = doc_.bandCount() - 1;
  acDesfazer->setEnabled(doc_.canUndo());
  acRefazer->setEnabled(doc_.canRedo());
  acExcluir->setEnabled(!selection_.isEmpty() || band_ >= 0);
  refreshBands();
  refreshProperties();
  Folha->relayout();
  ReguaH->update();
  ReguaV->update();
  // The asterisk compares what would be written with what was last saved, so it disappears when
  // undo leads back to the saved state.
  setWindowTitle(QStringLiteral("Desenho do relatório") + (doc_.write() != savedBytes_ ? QStringLiteral(" *") : QString()));
}

// Rows are added in the document's band order, so a row number can be used directly as a band
// index.
void TReportDesigner::refreshBands() {
  filling_ = true;
  Bandas->clear();
  for (int b = 0; b < doc_.bandCount(); ++b) {
    const TemplateNode& n = doc_.band(b);
    QString t = n.attribute(QStringLiteral("Name")) + QStringLiteral(" — ") + bandCaption(n.tag);
    if (!n.attribute(QStringLiteral("DataSetName")).isEmpty()) t += QStringLiteral(" (") + n.attribute(QStringLiteral("DataSetName")) + QLatin1Char(')');
    Bandas->addItem(t);
  }
  // A band_ of -1 leaves no row current.
  Bandas->setCurrentRow(band_);
  filling_ = false;
}

// Rebuilds the table for the first selected object, else for the current band, else for the page.
// property() follows the same order, so rows and values belong to the same element.
void TReportDesigner::refreshProperties() {
  filling_ = true;
  // This deletes the old items and combo boxes, so it must not run from inside one of their
  // signals; propertyEdited() defers its work for that reason.
  Propriedades->setRowCount(0);
  QList<PropertyDef> defs;
  const TemplateNode* node = nullptr;
  if (!selection_.isEmpty()) {
    // Not null here, because refresh() has already removed names the document no longer has.
    node = doc_.object(selection_.first());
    defs = objectProperties(ReportTemplate::objectKindOf(node->tag), node->tag, data_.dataSets);
  } else if (band_ >= 0) {
    node = &doc_.band(band_);
    QStringList children;
    for (int b = 0; b < doc_.bandCount(); ++b)
      if (doc_.band(b).tag == QLatin1String("TfrxChild")) children << doc_.band(b).attribute(QStringLiteral("Name"));
    defs = bandProperties(ReportTemplate::bandKindOf(node->tag), data_.dataSets, children);
  } else {
    defs = pageProperties();
  }
  // Attributes the panel has no row for are listed after, as stored.
  if (node) {
    QStringList known;
    for (const PropertyDef& d : defs) known << d.attribute;
    for (const auto& a : node->attributes)
      if (!known.contains(a.first) && a.first != QLatin1String("Font.Height") && a.first != QLatin1String("Picture.Propdata"))
        defs << PropertyDef{a.first, a.first, {}};
  }
  for (const PropertyDef& d : defs) {
    const int row = Propriedades->rowCount();
    Propriedades->insertRow(row);
    auto* cap = new QTableWidgetItem(d.caption);
    cap->setFlags(Qt::ItemIsEnabled);
    // The caption is for reading; the attribute name stored behind it is what the edit handlers
    // use.
    cap->setData(Qt::UserRole, d.attribute);
    Propriedades->setItem(row, 0, cap);
    auto* val = new QTableWidgetItem(property(d.attribute));
    Propriedades->setItem(row, 1, val);
    if (!d.choices.isEmpty()) {
      auto* combo = new QComboBox(Propriedades);
      combo->setObjectName(QStringLiteral("Escolha_") + d.attribute);
      combo->addItems(d.choices);
      combo->setEditable(false);
      // A stored value missing from the choices is added to the list, so that opening the table
      // neither hides nor alters it.
      const int at = combo->findText(val->text());
      if (at < 0) combo->addItem(val->text());
      combo->setCurrentText(val->text());
      Propriedades->setCellWidget(row, 1, combo);
      // The combo box passes its choice to the cell beneath it, so both kinds of row reach
      // propertyEdited() through itemChanged.
      connect(combo, &QComboBox::currentTextChanged, this, [this, val](const QString& t) {
        if (!filling_) val->setText(t);
      });
    }
  }
  filling_ = false;
}

// The value as the table shows it, for the first selected object, else the current band, else the
// page. It must stay the inverse of setProperty(), since propertyEdited() compares the two to
// detect a change.
QString TReportDesigner::property(const QString& a) const {
  const TemplateNode* node = nullptr;
  if (!selection_.isEmpty()) node = doc_.object(selection_.first());
  else if (band_ >= 0) node = &doc_.band(band_);
  if (!node) {
    if (a == QLatin1String("Report.Name")) return doc_.report().root.attribute(QStringLiteral("Name"));
    const TemplateNode* page = nullptr;
    for (const TemplateNode* c : doc_.report().root.elements())
      if (c->tag == QLatin1String("TfrxReportPage")) page = c;
    return page ? page->attribute(a) : QString();
  }
  if (a == QLatin1String("Font.Size")) return fontSizeText(*node);
  // A missing attribute stays empty and is not shown as 0, so the user can tell that it is not
  // set.
  if (isMmAttribute(a) && node->hasAttribute(a)) return DesignDocument::number(node->number(a) / kUnitsPerMm);
  return node->attribute(a);
}

// Takes a value as typed, converts it to the stored form and applies it to the selected objects,
// else to the current band, else to the page. Every branch ends in refresh().
void TReportDesigner::setProperty(const QString& a, const QString& rawValue) {
  QString value = rawValue;
  // A decimal comma is accepted: 12,5 is read as 12.5 mm and then stored in template units. Empty
  // text is passed on unconverted.
  if (isMmAttribute(a) && !value.isEmpty()) value = DesignDocument::number(QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * kUnitsPerMm);
  if (!selection_.isEmpty()) {
    if (a == QLatin1String("Font.Size")) {
      // Templates keep either the point size or the pixel height; the one it has is changed.
      const double pt = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
      // The first object decides which of the two attributes is written to the whole selection.
      const TemplateNode* n = doc_.object(selection_.first());
      if (n->hasAttribute(QStringLiteral("Font.Size")))
        doc_.setObjectAttributes(selection_, QStringLiteral("Font.Size"), DesignDocument::number(pt));
      else
        doc_.setObjectAttributes(selection_, QStringLiteral("Font.Height"), DesignDocument::number(-std::round(pt * 96.0 / 72.0)));
    } else if (a == QLatin1String("Name")) {
      if (value.isEmpty() || (doc_.uniqueName(value) != value + QLatin1Char('1') && value != selection_.first() &&
                              (doc_.object(value) || doc_.bandIndex(value) >= 0))) {
        ShowMessageBox(QStringLiteral("Nome inválido ou já usado: %1").arg(value));
      } else {
        doc_.setObjectAttribute(selection_.first(), a, value);
        // The selection holds names, so it has to follow the rename; otherwise refresh() would
        // drop the object from it.
        selection_ = {value};
      }
    } else {
      doc_.setObjectAttributes(selection_, a, value);
    }
  } else if (band_ >= 0) {
    doc_.setBandAttribute(band_, a, value);
  } else if (a == QLatin1String("Report.Name")) {
    // The root's name is written directly and not through one of the document's edits, so the undo
    // step is started here, before the change, to keep the old name.
    doc_.checkpoint();
    const_cast<TemplateNode&>(doc_.report().root).setAttribute(QStringLiteral("Name"), value);
  } else {
    doc_.setPageAttribute(a, value);
  }
  refresh();
}

void TReportDesigner::propertyEdited(int row) {
  const QString a = Propriedades->item(row, 0)->data(Qt::UserRole).toString();
  const QString v = Propriedades->item(row, 1)->text();
  // Putting the same text back is no edit and must not add an undo step.
  if (v == property(a)) return;
  // Changing the panel rebuilds it: do that after this signal returns.
  QMetaObject::invokeMethod(this, [this, a, v] { setProperty(a, v); }, Qt::QueuedConnection);
}

// Puts a field or variable into the selected object. A barcode's expression is replaced, while
// text gets the field added at its end. With a master data band selected, the field's data set
// becomes that of the band.
void TReportDesigner::dataDoubleClicked(QTreeWidgetItem* item) {
  // Top-level items are data sets or the variables heading, and a double click there merely opens
  // them.
  if (!item->parent()) return;
  QString insert;
  if (item->parent()->text(0) == QLatin1String("Variáveis") && !item->parent()->parent())
    insert = QLatin1Char('[') + item->text(0) + QLatin1Char(']');
  else
    insert = QLatin1Char('[') + DesignerData::fieldExpression(item->parent()->text(0), item->text(0)) + QLatin1Char(']');
  if (selection_.size() == 1) {
    const TemplateNode* n = doc_.object(selection_.first());
    const ObjectKind k = ReportTemplate::objectKindOf(n->tag);
    // A barcode's Expression takes the text without brackets: [Vendas."Total"] is cut to
    // Vendas."Total".
    if (k == ObjectKind::Barcode) setProperty(QStringLiteral("Expression"), insert.mid(1, insert.size() - 2));
    else if (k == ObjectKind::Text) setProperty(QStringLiteral("Text"), n->attribute(QStringLiteral("Text")) + insert);
  } else if (band_ >= 0 && ReportTemplate::bandKindOf(doc_.band(band_).tag) == BandKind::MasterData && item->parent()->parent() == nullptr &&
             data_.dataSets.contains(item->parent()->text(0))) {
    doc_.setBandAttribute(band_, QStringLiteral("DataSetName"), item->parent()->text(0));
    refresh();
  }
}

// Opens the expression editor for a single selected object or for a group header's condition.
// Other kinds have no expression to edit, and the call returns without effect.
void TReportDesigner::EditarTexto() {
  QString attribute = QStringLiteral("Text");
  if (selection_.size() != 1) {
    if (band_ < 0 || ReportTemplate::bandKindOf(doc_.band(band_).tag) != BandKind::GroupHeader) return;
    attribute = QStringLiteral("Condition");
  } else {
    const TemplateNode* n = doc_.object(selection_.first());
    const ObjectKind k = ReportTemplate::objectKindOf(n->tag);
    if (k == ObjectKind::Barcode) attribute = QStringLiteral("Expression");
    else if (k != ObjectKind::Text && k != ObjectKind::RichText) return;
  }
  QString text = property(attribute);
  // Cancelling leaves the document untouched and adds no undo step.
  if (!EditExpression(data_, text, this)) return;
  setProperty(attribute, text);
}

// Nothing is written to disk here. The document is copied into Modelo, which DesenharRelatorio()
// hands to its caller once the dialog has closed; edits made after this are not in that copy until
// the next save.
void TReportDesigner::Salvar() {
  Modelo = doc_.report();
  savedBytes_ = doc_.write();
  Salvo = true;
  refresh();
}

void TReportDesigner::Visualizar() {
  if (!data_.preview) return;
  // Shows the document as it is now, including unsaved edits. A template being edited may well
  // fail to run, and Qt does not support exceptions that leave a slot, so they are shown to the
  // user here.
  try {
    data_.preview(doc_.report());
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void TReportDesigner::Desfazer() {
  doc_.undo();
  refresh();
}

void TReportDesigner::Refazer() {
  doc_.redo();
  refresh();
}

// Selected objects go first; the band is removed only when no object is selected.
void TReportDesigner::Excluir() {
  if (!selection_.isEmpty()) {
    doc_.removeObjects(selection_);
    selection_.clear();
  } else if (band_ >= 0) {
    doc_.removeBand(band_);
    // The index now belongs to the band that came after the removed one. If the last was removed
    // it steps back by one, giving -1 when no band is left.
    band_ = std::min(band_, doc_.bandCount() - 1);
  }
  refresh();
}

// Adds a band below the current one, or at the end when there is none, selects it and returns its
// index.
int TReportDesigner::AdicionarBanda(const QString& tag) {
  const int after = band_;
  const int at = doc_.addBand(tag, after);
  // A child band prints after the band it was added to.
  if (tag == QLatin1String("TfrxChild") && after >= 0 && doc_.band(after).attribute(QStringLiteral("Child")).isEmpty()) {
    const QString name = doc_.band(at).attribute(QStringLiteral("Name"));
    doc_.setBandAttribute(after, QStringLiteral("Child"), name);
  }
  selectBand(at);
  return at;
}

void TReportDesigner::RemoverBanda() {
  if (band_ < 0) return;
  // Clearing the selection makes Excluir() take the band and not the objects in it.
  selection_.clear();
  Excluir();
}

void TReportDesigner::MoverBanda(int delta) {
  if (band_ < 0) return;
  // The document returns the band's new index, so the same band stays selected and can be moved
  // again.
  band_ = doc_.moveBand(band_, delta);
  refresh();
}

// The first name in the selection is the one the others are aligned with, so the order in which
// objects were selected matters.
void TReportDesigner::Alinhar(DesignDocument::Align how) {
  doc_.align(selection_, how);
  refresh();
}

bool TReportDesigner::askToKeep() {
  // Compares the bytes, so closing after every change was undone does not ask.
  if (doc_.write() == savedBytes_) return true;
  if (AskYesNo(QStringLiteral("Salvar as alterações do desenho?"))) Salvar();
  return true;
}

void TReportDesigner::closeEvent(QCloseEvent* e) {
  // The close box ends in reject(), which asks.
  QDialog::closeEvent(e);
}

void TReportDesigner::reject() {
  askToKeep();
  // Whatever the answer was, the present state now counts as settled, and a second call does not
  // ask again. Modelo and Salvo still reflect the last save.
  savedBytes_ = doc_.write();
  QDialog::reject();
}

// Runs the designer on a copy of the report. The caller's report is replaced only if the user
// saved at least once, and then by the last saved state, even when later edits were given up. The
// result tells whether it was replaced.
bool DesenharRelatorio(ReportTemplate& report, const DesignerData& data) {
  TReportDesigner designer(report, data);
  ShowModalPlain(&designer);
  if (designer.Salvo) report = designer.Modelo;
  return designer.Salvo;
}
