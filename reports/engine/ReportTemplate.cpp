/*
 * Turns the bytes of an XML template into a tree of element, text and comment nodes, writes that
 * tree back as XML, and derives page, band and object specs from it. read() decodes the bytes and
 * parses them recursively into root; write() walks the same tree out again. The specs are not
 * stored: pages(), variables() and designPageCount() walk root anew on each call, so a change to
 * root shows in the next call, while a change to a returned spec never reaches write(). Band and
 * object tags the spec readers do not know are left out of the specs but stay in the tree, so they
 * are still written.
 */
#include "reports/engine/ReportTemplate.h"

#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "reports/engine/XmlText.h"

namespace {

// The encoding named in the XML declaration is not consulted. A byte order mark settles for UTF-8;
// otherwise strict UTF-8 is tried first and Windows-1252 is the fallback. The order matters,
// because single-byte accented text rarely forms valid UTF-8, while UTF-8 read as Windows-1252
// would give wrong letters without an error. For example, "ço" in Windows-1252 is E7 6F; E7 opens
// a three-byte sequence that 6F cannot continue, so the decoder reports an error.
QString decodeXml(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  // Stateless makes a sequence cut off at the end of the input count as an error too, instead of
  // being held back for a next call.
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (!decoder.hasError()) return text;
  return Cp1252::decode(bytes);
}

// Attribute values need more escaping than element text: an XML parser turns a literal line break
// or tab in an attribute into a space, so these are written as references there. In element text
// they survive as they are, and so does the quote.
void escapeInto(QString& out, QStringView text, bool attribute) {
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += attribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
      // A carriage return needs a reference in both places, since XML parsers turn a literal CR,
      // or a CR LF pair, into a single LF.
      case '\r': out += attribute ? QLatin1String("&#13;") : QLatin1String("&#13;"); break;
      case '\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
      case '\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
      default:
        if (XmlText::isControl(c.unicode())) out += XmlText::reference(c.unicode());
        else out += c;
    }
  }
}

// Appends one node and its subtree, indented by two spaces per level. Each path ends its output
// with exactly one newline, which the mixed-content branch relies on when it cuts that newline off
// again.
void writeNode(QString& out, const TemplateNode& n, int depth) {
  const QString indent(depth * 2, QLatin1Char(' '));
  // Comment text goes out unescaped, because references have no meaning inside an XML comment.
  // readElement() likewise stores it without XmlText::restore().
  if (n.kind == TemplateNode::Comment) {
    out += indent + QLatin1String("<!--") + n.text + QLatin1String("-->\n");
    return;
  }
  out += indent + QLatin1Char('<') + n.tag;
  for (const auto& a : n.attributes) {
    out += QLatin1Char(' ') + a.first + QLatin1String("=\"");
    escapeInto(out, a.second, true);
    out += QLatin1Char('"');
  }
  // An element without children is written in the short form, even if it was read as separate
  // start and end tags.
  if (n.children.empty()) {
    out += QLatin1String("/>\n");
    return;
  }
  // One text child is enough to turn off indentation for the whole element. Layout whitespace next
  // to text would become part of it: "abc" followed by a newline and indent would be read back as
  // "abc" plus those characters.
  const bool mixed = std::any_of(n.children.begin(), n.children.end(),
                                 [](const TemplateNode& c) { return c.kind == TemplateNode::Text; });
  out += QLatin1Char('>');
  if (mixed) {
    // Content with text is written as read, without layout whitespace.
    for (const auto& c : n.children) {
      if (c.kind == TemplateNode::Text) {
        // Blank text is written as references: the reader drops literal
        // layout whitespace, but keeps text that was given as characters.
        if (!c.text.isEmpty() && c.text.trimmed().isEmpty())
          for (QChar ch : c.text) out += XmlText::reference(ch.unicode());
        else
          escapeInto(out, c.text, false);
      } else {
        // The child is written at depth 0 so it gets no indent of its own, and chop(1) removes its
        // final newline, so nothing is added between it and the text around it.
        QString inner;
        writeNode(inner, c, 0);
        inner.chop(1);
        out += inner;
      }
    }
    out += QLatin1String("</") + n.tag + QLatin1String(">\n");
    return;
  }
  out += QLatin1Char('\n');
  for (const auto& c : n.children) writeNode(out, c, depth + 1);
  out += indent + QLatin1String("</") + n.tag + QLatin1String(">\n");
}

// Real templates nest a handful of levels; the bound keeps the recursion of
// reading, writing and freeing the tree off the end of the stack.
constexpr int kMaxNesting = 64;

// Expects the reader to stand on a start tag and returns once the matching end tag is consumed, so
// the caller's loop goes on with the next sibling. On malformed or truncated XML atEnd() becomes
// true, and the recursion unwinds with a partial tree; read() must therefore check hasError()
// before using the result.
TemplateNode readElement(QXmlStreamReader& xml, int depth) {
  // The root has depth 0, so an element at depth 64 is still accepted and one at 65 throws.
  if (depth > kMaxNesting)
    throw Exception(QStringLiteral("Modelo de relatório inválido: elementos aninhados demais (linha %1)").arg(xml.lineNumber()));
  TemplateNode n(xml.qualifiedName().toString());
  // The attributes belong to the current start tag and must be copied before the loop calls
  // readNext().
  for (const auto& a : xml.attributes())
    n.attributes.append({a.qualifiedName().toString(), XmlText::restore(a.value().toString())});
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      n.children.push_back(readElement(xml, depth + 1));
    } else if (token == QXmlStreamReader::EndElement) {
      break;
    } else if (token == QXmlStreamReader::Characters) {
      // Drops runs made only of whitespace, which are the line breaks and indents between
      // elements. Spaces around real text are part of its run and are kept.
      if (xml.isWhitespace()) continue;
      TemplateNode t;
      t.kind = TemplateNode::Text;
      t.text = XmlText::restore(xml.text().toString());
      n.children.push_back(t);
    } else if (token == QXmlStreamReader::Comment) {
      TemplateNode c;
      c.kind = TemplateNode::Comment;
      c.text = xml.text().toString();
      n.children.push_back(c);
    }
  }
  return n;
}

// Delphi colours: a number in BGR order, or the names of the standard colours.
QColor readColor(const QString& v, const QColor& fallback) {
  // A missing attribute arrives here as an empty string, so the caller's fallback also serves as
  // the default.
  if (v.isEmpty()) return fallback;
  static const QList<QPair<QString, QColor>> named = {
      {QStringLiteral("clBlack"), QColor(0, 0, 0)},       {QStringLiteral("clWhite"), QColor(255, 255, 255)},
      {QStringLiteral("clRed"), QColor(255, 0, 0)},       {QStringLiteral("clGreen"), QColor(0, 128, 0)},
      {QStringLiteral("clBlue"), QColor(0, 0, 255)},      {QStringLiteral("clGray"), QColor(128, 128, 128)},
      {QStringLiteral("clSilver"), QColor(192, 192, 192)}, {QStringLiteral("clNavy"), QColor(0, 0, 128)},
      {QStringLiteral("clMaroon"), QColor(128, 0, 0)},    {QStringLiteral("clYellow"), QColor(255, 255, 0)},
  };
  // Gives an invalid QColor whatever the fallback is, so an explicit "no colour" can be told from
  // a missing one.
  if (v == QLatin1String("clNone")) return QColor();
  for (const auto& n : named)
    if (n.first.compare(v, Qt::CaseInsensitive) == 0) return n.second;
  if (v.startsWith(QLatin1Char('#'))) return QColor(v);
  bool ok = false;
  // A leading $ marks hexadecimal. The lowest byte is red: 255 gives (255, 0, 0), and $FF0000
  // gives (0, 0, 255), which is blue. A name that is not in the table fails to parse as a number
  // and ends in the fallback.
  const qlonglong n = v.startsWith(QLatin1Char('$')) ? v.mid(1).toLongLong(&ok, 16) : v.toLongLong(&ok);
  if (!ok || n < 0) return fallback;
  return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

// Frame.Typ: a bit set (1 left, 2 right, 4 top, 8 bottom) or the names of the sides.
void readFrameSides(const QString& v, FrameSpec& f) {
  bool ok = false;
  // 5 sets left and top, 15 all four sides. An empty string is not a number, so it falls through
  // to the name search, which finds nothing and clears every side.
  const int bits = v.toInt(&ok);
  if (ok) {
    f.left = bits & 1;
    f.right = bits & 2;
    f.top = bits & 4;
    f.bottom = bits & 8;
    return;
  }
  f.left = v.contains(QLatin1String("ftLeft"));
  f.right = v.contains(QLatin1String("ftRight"));
  f.top = v.contains(QLatin1String("ftTop"));
  f.bottom = v.contains(QLatin1String("ftBottom"));
}

// Picture.Propdata: hex of an optional class-name string followed by the image file.
QByteArray readPictureData(const QString& hex) {
  QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  if (bytes.size() > 1) {
    // The first byte is taken as the length of a class name only if it is between 2 and 39, fits
    // in the data and is followed by a T. With length 7 and "TBitmap", 8 bytes are dropped. Image
    // files that start directly are left whole: PNG begins with 137, JPEG with 255 and BMP with
    // 66, all outside that range.
    const int n = uchar(bytes[0]);
    if (n > 1 && n < 40 && n + 1 < bytes.size() && bytes[1] == 'T') bytes = bytes.mid(n + 1);
  }
  return bytes;
}

}  // namespace

ReportTemplate::ReportTemplate() : root(QStringLiteral("TfrxReport")) {}

ReportTemplate ReportTemplate::read(const QByteArray& bytes) {
  // protect() has to run on the text before the parser sees it; readElement() then applies
  // restore() to attribute values and text.
  QXmlStreamReader xml(XmlText::protect(decodeXml(bytes)));
  ReportTemplate t;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      // Whatever precedes the root element is skipped, and reading stops at the root's end tag, so
      // comments outside the root are not kept.
      t.root = readElement(xml, 0);
      break;
    }
  }
  // Tested after the loop because a parse error inside readElement() does not throw; it only ends
  // the loops early. Without this test a truncated file would pass as a shorter template.
  if (xml.hasError())
    throw Exception(QStringLiteral("Modelo de relatório inválido: %1 (linha %2)")
                        .arg(xml.errorString())
                        .arg(xml.lineNumber()));
  if (t.root.tag.isEmpty())
    throw Exception(QStringLiteral("Modelo de relatório inválido: documento vazio"));
  return t;
}

// The declaration names utf-8, so it must stay in step with toUtf8() below. No byte order mark is
// written, so read() takes its strict UTF-8 path for this output.
QByteArray ReportTemplate::write() const {
  QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
  writeNode(out, root, 0);
  return out.toUtf8();
}

// Tags are compared exactly, case included. readPage() uses Unknown to skip elements that are not
// bands, so a new band type needs an entry here before it can appear in a PageSpec.
BandKind ReportTemplate::bandKindOf(const QString& tag) {
  static const QList<QPair<QString, BandKind>> kinds = {
      {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
      {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
      {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
      {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
      {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
      {QStringLiteral("TfrxSubdetailData"), BandKind::SubdetailData},
      {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
      {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
      {QStringLiteral("TfrxReportSummary"), BandKind::Summary},
      {QStringLiteral("TfrxChild"), BandKind::Child},
      {QStringLiteral("TfrxHeader"), BandKind::DataHeader},
      {QStringLiteral("TfrxFooter"), BandKind::DataFooter},
  };
  for (const auto& k : kinds)
    if (k.first == tag) return k.second;
  return BandKind::Unknown;
}

// Several tags can share one kind. readObject() keeps the tag as well, and uses it to tell the two
// barcode elements apart.
ObjectKind ReportTemplate::objectKindOf(const QString& tag) {
  if (tag == QLatin1String("TfrxMemoView") || tag == QLatin1String("TfrxSysMemoView")) return ObjectKind::Text;
  if (tag == QLatin1String("TfrxPictureView")) return ObjectKind::Picture;
  if (tag == QLatin1String("TfrxLineView")) return ObjectKind::Line;
  if (tag == QLatin1String("TfrxShapeView")) return ObjectKind::Rectangle;
  if (tag == QLatin1String("TfrxBarCodeView") || tag == QLatin1String("TfrxBarcode2DView")) return ObjectKind::Barcode;
  if (tag == QLatin1String("TfrxRichView")) return ObjectKind::RichText;
  return ObjectKind::Unknown;
}

ObjectSpec ReportTemplate::readObject(const TemplateNode& n) {
  ObjectSpec o;
  o.tag = n.tag;
  o.kind = objectKindOf(n.tag);
  o.name = n.attribute(QStringLiteral("Name"));
  o.rect = QRectF(n.number(QStringLiteral("Left")), n.number(QStringLiteral("Top")),
                  n.number(QStringLiteral("Width")), n.number(QStringLiteral("Height")));
  o.visible = n.flag(QStringLiteral("Visible"), true);
  o.text = n.attribute(QStringLiteral("Text"));
  o.font.name = n.attribute(QStringLiteral("Font.Name"), o.font.name);
  // Font.Size wins over Font.Height. The height is in pixels at 96 per inch and may be negative,
  // hence abs(): -16 becomes 16 * 72 / 96 = 12 points. With neither attribute the spec keeps its
  // own default size.
  if (n.hasAttribute(QStringLiteral("Font.Size")))
    o.font.sizePt = n.number(QStringLiteral("Font.Size"), 10);
  else if (n.hasAttribute(QStringLiteral("Font.Height")))
    o.font.sizePt = std::abs(n.number(QStringLiteral("Font.Height"), -13)) * 72.0 / 96.0;
  // A bit set: 5 is bold and underlined. A missing or non-numeric value converts to 0, which
  // leaves all four off.
  const int style = n.attribute(QStringLiteral("Font.Style")).toInt();
  o.font.bold = style & 1;
  o.font.italic = style & 2;
  o.font.underline = style & 4;
  o.font.strikeOut = style & 8;
  o.font.color = readColor(n.attribute(QStringLiteral("Font.Color")), Qt::black);
  const QString h = n.attribute(QStringLiteral("HAlign"));
  // Unrecognised or missing names fall to the last choice in this and the similar chains below:
  // left, top, no stretching, always shift.
  o.hAlign = h == QLatin1String("haRight")    ? HAlign::Right
             : h == QLatin1String("haCenter") ? HAlign::Center
             : h == QLatin1String("haBlock")  ? HAlign::Justify
                                              : HAlign::Left;
  const QString v = n.attribute(QStringLiteral("VAlign"));
  o.vAlign = v == QLatin1String("vaCenter")   ? VAlign::Center
             : v == QLatin1String("vaBottom") ? VAlign::Bottom
                                              : VAlign::Top;
  o.wordWrap = n.flag(QStringLiteral("WordWrap"), true);
  const QString s = n.attribute(QStringLiteral("StretchMode"));
  o.stretch = s == QLatin1String("smActualHeight") ? StretchMode::ActualHeight
              : s == QLatin1String("smMaxHeight")  ? StretchMode::MaxHeight
                                                   : StretchMode::None;
  const QString sh = n.attribute(QStringLiteral("ShiftMode"));
  o.shift = sh == QLatin1String("smWhenOverlapped") ? ShiftMode::WhenOverlapped
            : sh == QLatin1String("smDontShift")    ? ShiftMode::DontShift
                                                    : ShiftMode::Always;
  readFrameSides(n.attribute(QStringLiteral("Frame.Typ")), o.frame);
  o.frame.width = n.number(QStringLiteral("Frame.Width"), 1);
  o.frame.color = readColor(n.attribute(QStringLiteral("Frame.Color")), Qt::black);
  // The clNone default makes a missing Color an invalid QColor, the same result as an explicit
  // clNone.
  o.fill = readColor(n.attribute(QStringLiteral("Color"), QStringLiteral("clNone")), QColor());
  // Overrides whatever Frame.Typ said, so it has to come after readFrameSides(). The frame's width
  // and colour still come from the attributes.
  if (o.kind == ObjectKind::Rectangle) o.frame.left = o.frame.right = o.frame.top = o.frame.bottom = true;
  o.displayFormat.kind = n.attribute(QStringLiteral("DisplayFormat.Kind"));
  o.displayFormat.format = n.attribute(QStringLiteral("DisplayFormat.FormatStr"));
  // A format string without a kind is taken as numeric; with both missing the kind stays empty.
  if (o.displayFormat.kind.isEmpty() && !o.displayFormat.format.isEmpty())
    o.displayFormat.kind = QStringLiteral("fkNumeric");
  o.hideZeros = n.flag(QStringLiteral("HideZeros"), false);
  o.dataSet = n.attribute(QStringLiteral("DataSetName"));
  o.dataField = n.attribute(QStringLiteral("DataField"));
  o.picture = readPictureData(n.attribute(QStringLiteral("Picture.Propdata")));
  o.keepAspect = n.flag(QStringLiteral("KeepAspectRatio"), true);
  o.stretchPicture = n.flag(QStringLiteral("Stretched"), true);
  o.diagonal = n.flag(QStringLiteral("Diagonal"), false);
  // The default symbology depends on the tag: QR for the 2D element, Code 128 for the other.
  o.barType = n.attribute(QStringLiteral("BarType"), n.tag == QLatin1String("TfrxBarcode2DView")
                                                         ? QStringLiteral("bcCodeQR")
                                                         : QStringLiteral("bcCode128"));
  o.expression = n.attribute(QStringLiteral("Expression"));
  o.qrLevel = n.attribute(QStringLiteral("ErrorLevels"), QStringLiteral("ecM"));
  o.qrVersion = int(n.number(QStringLiteral("Version"), 0));
  o.quietZone = int(n.number(QStringLiteral("QuietZone"), 4));
  return o;
}

BandSpec ReportTemplate::readBand(const TemplateNode& n) {
  BandSpec b;
  b.tag = n.tag;
  b.kind = bandKindOf(n.tag);
  b.name = n.attribute(QStringLiteral("Name"));
  b.top = n.number(QStringLiteral("Top"));
  b.height = n.number(QStringLiteral("Height"));
  b.visible = n.flag(QStringLiteral("Visible"), true);
  b.stretched = n.flag(QStringLiteral("Stretched"), false);
  b.startNewPage = n.flag(QStringLiteral("StartNewPage"), false);
  b.printOnFirstPage = n.flag(QStringLiteral("PrintOnFirstPage"), true);
  b.printOnLastPage = n.flag(QStringLiteral("PrintOnLastPage"), true);
  b.dataSet = n.attribute(QStringLiteral("DataSetName"));
  // The clamp comes before the cast because converting a double beyond the range of int is
  // undefined. -5 becomes 0, 3000000000 becomes 2147483647, and a missing attribute gives 1.
  b.rowCount = int(std::clamp(n.number(QStringLiteral("RowCount"), 1), 0.0, double(std::numeric_limits<int>::max())));
  b.condition = n.attribute(QStringLiteral("Condition"));
  b.child = n.attribute(QStringLiteral("Child"));
  // Takes direct child elements only, in document order.
  for (const TemplateNode* c : n.elements())
    if (objectKindOf(c->tag) != ObjectKind::Unknown) b.objects.append(readObject(*c));
  return b;
}

PageSpec ReportTemplate::readPage(const TemplateNode& n) {
  PageSpec p;
  p.name = n.attribute(QStringLiteral("Name"));
  p.widthMm = n.number(QStringLiteral("PaperWidth"), 210);
  p.heightMm = n.number(QStringLiteral("PaperHeight"), 297);
  // Swaps only when the stored size is still upright, so 210 x 297 becomes 297 x 210, while a
  // landscape page already saved as 297 x 210 is not turned back.
  if (n.attribute(QStringLiteral("Orientation")) == QLatin1String("poLandscape") && p.widthMm < p.heightMm)
    std::swap(p.widthMm, p.heightMm);
  p.leftMm = n.number(QStringLiteral("LeftMargin"), 10);
  p.rightMm = n.number(QStringLiteral("RightMargin"), 10);
  p.topMm = n.number(QStringLiteral("TopMargin"), 10);
  p.bottomMm = n.number(QStringLiteral("BottomMargin"), 10);
  p.titleBeforeHeader = n.flag(QStringLiteral("TitleBeforeHeader"), true);
  for (const TemplateNode* c : n.elements())
    if (bandKindOf(c->tag) != BandKind::Unknown) p.bands.append(readBand(*c));
  // Bands are put in order of their Top on the design page, whatever their order in the XML. The
  // stable sort keeps bands with the same Top in document order.
  std::stable_sort(p.bands.begin(), p.bands.end(),
                   [](const BandSpec& a, const BandSpec& b) { return a.top < b.top; });
  return p;
}

// Parses the pages afresh and returns copies, picture bytes decoded from hex included, so a caller
// that needs them repeatedly should keep the list.
QList<PageSpec> ReportTemplate::pages() const {
  QList<PageSpec> out;
  for (const TemplateNode* c : root.elements())
    if (c->tag == QLatin1String("TfrxReportPage")) out.append(readPage(*c));
  return out;
}

// Also counts data and dialog pages, so the result can be larger than the size of pages().
int ReportTemplate::designPageCount() const {
  int n = 0;
  for (const TemplateNode* c : root.elements())
    if (c->tag == QLatin1String("TfrxReportPage") || c->tag == QLatin1String("TfrxDataPage") ||
        c->tag == QLatin1String("TfrxDialogPage"))
      ++n;
  return n;
}

// Pairs come in document order and duplicate names are kept, so the caller decides which one wins.
// Items without a Value attribute are skipped; an empty Value still counts.
QList<QPair<QString, QString>> ReportTemplate::variables() const {
  QList<QPair<QString, QString>> out;
  for (const TemplateNode* c : root.elements()) {
    if (c->tag != QLatin1String("Variables")) continue;
    for (const TemplateNode* item : c->elements())
      if (item->hasAttribute(QStringLiteral("Value")))
        out.append({item->attribute(QStringLiteral("Name")), item->attribute(QStringLiteral("Value"))});
  }
  return out;
}
