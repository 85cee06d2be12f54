#pragma once
// A report template in its XML form (see reports/TEMPLATES.md): the element
// tree as stored, plus typed reading of the pages, bands and objects that the
// layout engine uses. Positions of bands and objects are in template units
// (1/96 inch, the designer's pixels); page sizes and margins in millimetres.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include "reports/engine/TemplateNode.h"

enum class BandKind {
  ReportTitle, PageHeader, PageFooter, MasterData, DetailData, SubdetailData,
  GroupHeader, GroupFooter, Summary, Child, DataHeader, DataFooter, Unknown
};
enum class ObjectKind { Text, Picture, Line, Rectangle, Barcode, RichText, Unknown };
enum class HAlign { Left, Right, Center, Justify };
enum class VAlign { Top, Center, Bottom };
enum class StretchMode { None, ActualHeight, MaxHeight };
// How an object moves when an object above it in its band stretches.
enum class ShiftMode { Always, WhenOverlapped, DontShift };

struct FontSpec {
  QString name = QStringLiteral("Arial");
  double sizePt = 10;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  QColor color = Qt::black;
  bool operator==(const FontSpec&) const = default;
};

struct FrameSpec {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
  double width = 1;
  QColor color = Qt::black;
  bool any() const { return left || right || top || bottom; }
};

struct DisplayFormatSpec {
  QString kind;    // "fkText" (none), "fkNumeric", "fkDateTime", "fkBoolean"
  QString format;  // FormatStr
  bool isSet() const { return !kind.isEmpty() && kind != QLatin1String("fkText") && !format.isEmpty(); }
};

struct ObjectSpec {
  ObjectKind kind = ObjectKind::Unknown;
  QString tag;
  QString name;
  QRectF rect;  // relative to its band
  bool visible = true;
  // text
  QString text;
  FontSpec font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = true;
  StretchMode stretch = StretchMode::None;
  ShiftMode shift = ShiftMode::Always;
  FrameSpec frame;
  QColor fill;  // invalid: transparent
  DisplayFormatSpec displayFormat;
  bool hideZeros = false;
  // bound field (text, picture, barcode)
  QString dataSet;
  QString dataField;
  // picture
  QByteArray picture;  // image file bytes held in the template
  bool keepAspect = true;
  bool stretchPicture = true;
  // line
  bool diagonal = false;
  // barcode
  QString barType;
  QString expression;
  // QR code
  QString qrLevel;
  int qrVersion = 0;
  int quietZone = 4;
};

struct BandSpec {
  BandKind kind = BandKind::Unknown;
  QString tag;
  QString name;
  double top = 0;
  double height = 0;
  bool visible = true;
  bool stretched = false;
  bool startNewPage = false;
  bool printOnFirstPage = true;
  bool printOnLastPage = true;
  QString dataSet;    // DataSetName
  int rowCount = 1;   // data band without data set
  QString condition;  // group header
  QString child;      // name of the child band printed after this one
  QList<ObjectSpec> objects;
};

struct PageSpec {
  QString name;
  double widthMm = 210;
  double heightMm = 297;
  double leftMm = 10;
  double rightMm = 10;
  double topMm = 10;
  double bottomMm = 10;
  bool titleBeforeHeader = true;
  QList<BandSpec> bands;  // ordered by their position, document order for ties
};

class ReportTemplate {
 public:
  ReportTemplate();
  // Throws Exception when the bytes are not an XML template.
  static ReportTemplate read(const QByteArray& bytes);
  QByteArray write() const;

  bool isEmpty() const { return root.children.empty() && root.attributes.isEmpty(); }
  QList<PageSpec> pages() const;
  // The design pages (the data page included), as the engine counts them.
  int designPageCount() const;
  // The variables saved in the template (Variables/item with Name and Value);
  // the category items, without a value, are left out.
  QList<QPair<QString, QString>> variables() const;

  static BandKind bandKindOf(const QString& tag);
  static ObjectKind objectKindOf(const QString& tag);
  static PageSpec readPage(const TemplateNode& page);
  static BandSpec readBand(const TemplateNode& band);
  static ObjectSpec readObject(const TemplateNode& object);

  TemplateNode root;  // TfrxReport
};

// Template units per millimetre (96 per inch).
constexpr double kUnitsPerMm = 96.0 / 25.4;
