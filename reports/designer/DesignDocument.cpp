/*
 * Edits a report template as a tree of nodes, with undo. Bands are addressed by their position
 * from top to bottom, worked out anew from their Top values, and objects by their Name. An edit
 * calls checkpoint before it touches the tree, which saves a copy of the whole root; undo and redo
 * swap such copies. Tops of objects are relative to their band, while displayTops and bandAt work
 * in sheet coordinates. Pointers and references to nodes hold only until the tree changes next.
 */
#include "reports/designer/DesignDocument.h"

#include <algorithm>
#include <cmath>
#include <QSet>

#include "core/kernel/Exceptions.h"

namespace {
const QString kPage = QStringLiteral("TfrxReportPage");

// The kind is tested first because children can also hold nodes that are not elements; those are
// passed over and stay in the tree.
bool isBand(const TemplateNode& n) {
  return n.kind == TemplateNode::Element && ReportTemplate::bandKindOf(n.tag) != BandKind::Unknown;
}
bool isObject(const TemplateNode& n) {
  return n.kind == TemplateNode::Element && ReportTemplate::objectKindOf(n.tag) != ObjectKind::Unknown;
}

// Default heights of new bands, template units.
double defaultBandHeight(const QString& tag) {
  if (tag == QLatin1String("TfrxReportTitle")) return 60;
  if (tag == QLatin1String("TfrxMasterData") || tag == QLatin1String("TfrxDetailData") ||
      tag == QLatin1String("TfrxSubdetailData"))
    return 22;
  return 30;
}
}  // namespace

DesignDocument::DesignDocument() = default;

DesignDocument::DesignDocument(ReportTemplate report) : report_(std::move(report)) {}

// Finds the first report page only. Bands on further pages are out of reach of the band and object
// methods, though uniqueName and dataSetsUsed walk the whole tree.
TemplateNode* DesignDocument::pageNode() {
  for (TemplateNode* c : report_.root.elements())
    if (c->tag == kPage) return c;
  return nullptr;
}

const TemplateNode* DesignDocument::pageNode() const {
  for (const TemplateNode* c : report_.root.elements())
    if (c->tag == kPage) return c;
  return nullptr;
}

// Asks without creating anything, unlike page(), which adds a page when there is none.
bool DesignDocument::hasPage() const { return pageNode() != nullptr; }

// Changes the tree when no page exists, so callers take their checkpoint first; undoing the edit
// then also removes the page that was created for it.
TemplateNode& DesignDocument::page() {
  if (TemplateNode* p = pageNode()) return *p;
  // A blank template: the data page the engine counts, then an A4 page.
  if (report_.root.tag.isEmpty()) report_.root.tag = QStringLiteral("TfrxReport");
  bool hasData = false;
  for (const TemplateNode* c : report_.root.elements()) hasData = hasData || c->tag == QLatin1String("TfrxDataPage");
  if (!hasData)
    report_.root.append(TemplateNode::element(QStringLiteral("TfrxDataPage"),
                                              {{QStringLiteral("Name"), QStringLiteral("Data")},
                                               {QStringLiteral("Height"), QStringLiteral("1000")},
                                               {QStringLiteral("Width"), QStringLiteral("1000")}}));
  return report_.root.append(TemplateNode::element(kPage, {{QStringLiteral("Name"), QStringLiteral("Page1")},
                                                          {QStringLiteral("PaperWidth"), QStringLiteral("210")},
                                                          {QStringLiteral("PaperHeight"), QStringLiteral("297")},
                                                          {QStringLiteral("PaperSize"), QStringLiteral("9")},
                                                          {QStringLiteral("LeftMargin"), QStringLiteral("10")},
                                                          {QStringLiteral("RightMargin"), QStringLiteral("10")},
                                                          {QStringLiteral("TopMargin"), QStringLiteral("10")},
                                                          {QStringLiteral("BottomMargin"), QStringLiteral("10")}}));
}

// Without a page it returns the defaults of PageSpec, since a const read must not create one.
PageSpec DesignDocument::pageSpec() const {
  if (const TemplateNode* p = pageNode()) return ReportTemplate::readPage(*p);
  return PageSpec();
}

void DesignDocument::setPageAttribute(const QString& name, const QString& value) {
  checkpoint();
  page().setAttribute(name, value);
}

// Translates band numbers into positions in the page's children. If child 0 is no band, child 1
// has Top 100 and child 2 has Top 20, the result is 2, 1: band 0 is child 2. The list is out of
// date once a child is erased or a Top changes the order.
QList<int> DesignDocument::bandChildIndexes() const {
  QList<int> out;
  const TemplateNode* p = pageNode();
  if (!p) return out;
  for (int i = 0; i < int(p->children.size()); ++i)
    if (isBand(p->children[size_t(i)])) out << i;
  // The sort is stable, so bands with equal Top keep their order in the tree and their numbers do
  // not jump between calls.
  std::stable_sort(out.begin(), out.end(), [p](int a, int b) {
    return p->children[size_t(a)].number(QStringLiteral("Top")) < p->children[size_t(b)].number(QStringLiteral("Top"));
  });
  return out;
}

int DesignDocument::bandCount() const { return int(bandChildIndexes().size()); }

// Throws on an index out of range. removeBand and addObject reach this check before their
// checkpoint, so a bad index leaves no undo step there.
const TemplateNode& DesignDocument::band(int index) const {
  const QList<int> idx = bandChildIndexes();
  if (index < 0 || index >= idx.size()) throw Exception(QStringLiteral("Banda inexistente."));
  return pageNode()->children[size_t(idx[index])];
}

// The cast only removes the const that band() added; the document is not const here, so writing
// through the result is allowed.
TemplateNode& DesignDocument::bandNode(int index) { return const_cast<TemplateNode&>(band(index)); }

int DesignDocument::bandIndex(const QString& name) const {
  for (int i = 0; i < bandCount(); ++i)
    if (band(i).attribute(QStringLiteral("Name")) == name) return i;
  return -1;
}

// Gives the tops at which bands are shown, leaving the stored ones alone. A band that would
// overlap the one above is pushed below it: with Tops 0 and 10 and a first height of 30, the
// second is shown at 30 plus kBandGap.
QList<double> DesignDocument::displayTops() const {
  QList<double> out;
  const int n = bandCount();
  for (int i = 0; i < n; ++i) {
    const TemplateNode& b = band(i);
    double top = b.number(QStringLiteral("Top"));
    // Compares with the shown top of the previous band, not its stored one, so a push carries on
    // to the bands below.
    if (i > 0) top = std::max(top, out[i - 1] + band(i - 1).number(QStringLiteral("Height")) + kBandGap);
    out << top;
  }
  return out;
}

// The top edge belongs to the band and the bottom edge does not. A point in the gap between bands
// gives -1, and a band of height zero is not hit.
int DesignDocument::bandAt(double sheetY) const {
  const QList<double> tops = displayTops();
  for (int i = 0; i < tops.size(); ++i)
    if (sheetY >= tops[i] && sheetY < tops[i] + band(i).number(QStringLiteral("Height"))) return i;
  return -1;
}

// Places the bands from this index on right under their predecessors, closing gaps as well as
// overlaps. It takes no checkpoint, so the caller must have done so.
void DesignDocument::restack(int from) {
  // The order is fixed before the loop, so the Tops rewritten below cannot reshuffle the bands
  // halfway through.
  const QList<int> idx = bandChildIndexes();
  TemplateNode& p = page();
  // Starts at 1 at the earliest: the first band has no predecessor and keeps its Top.
  for (int i = std::max(from, 1); i < idx.size(); ++i) {
    const TemplateNode& prev = p.children[size_t(idx[i - 1])];
    const double top = prev.number(QStringLiteral("Top")) + prev.number(QStringLiteral("Height")) + kBandGap;
    p.children[size_t(idx[i])].setAttribute(QStringLiteral("Top"), number(top));
  }
}

// Inserts a band below band number after and returns the index of the new one. An unknown tag
// throws before the checkpoint.
int DesignDocument::addBand(const QString& tag, int after) {
  if (ReportTemplate::bandKindOf(tag) == BandKind::Unknown) throw Exception(QStringLiteral("Banda desconhecida: %1").arg(tag));
  checkpoint();
  // Creates the page if needed, so that the count and the page measures used below come from a
  // real page.
  TemplateNode& p = page();
  const int count = bandCount();
  // An index out of range means below the last band. On a page without bands it becomes -1, so the
  // new band starts at kBandGap and gets index 0.
  if (after < 0 || after >= count) after = count - 1;
  double top = kBandGap;
  if (after >= 0) {
    const TemplateNode& prev = band(after);
    top = prev.number(QStringLiteral("Top")) + prev.number(QStringLiteral("Height")) + kBandGap;
  }
  QString prefix = namePrefixOf(tag);
  // The width is the page width less both side margins: a page of 210 mm with margins of 10 mm
  // gives 190 mm, converted to template units.
  TemplateNode b = TemplateNode::element(tag, {{QStringLiteral("Name"), uniqueName(prefix)},
                                              {QStringLiteral("Height"), number(defaultBandHeight(tag))},
                                              {QStringLiteral("Left"), QStringLiteral("0")},
                                              {QStringLiteral("Top"), number(top)},
                                              {QStringLiteral("Width"), number(pageSpec().widthMm * kUnitsPerMm -
                                                                               (pageSpec().leftMm + pageSpec().rightMm) * kUnitsPerMm)}});
  // Bands after it move down first, so that the new one sorts into its place.
  const QList<int> idx = bandChildIndexes();
  // Must use the same height as the new band was given. A TfrxMasterData band takes 22, so the
  // bands below move down by 22 plus kBandGap.
  const double room = defaultBandHeight(tag) + kBandGap;
  for (int i = after + 1; i < idx.size(); ++i) {
    TemplateNode& n = p.children[size_t(idx[i])];
    n.setAttribute(QStringLiteral("Top"), number(n.number(QStringLiteral("Top")) + room));
  }
  // Appending at the end of the children is enough, because the position of a band comes from its
  // Top and not from the order of nodes.
  p.append(std::move(b));
  return after + 1;
}

void DesignDocument::removeBand(int index) {
  // Copied before the band is erased, as it is needed afterwards to find the bands that refer to
  // it. An invalid index throws here, ahead of the checkpoint.
  const QString name = band(index).attribute(QStringLiteral("Name"));
  checkpoint();
  TemplateNode& p = page();
  const QList<int> idx = bandChildIndexes();
  p.children.erase(p.children.begin() + idx[index]);
  // A band whose child it was prints nothing after it now.
  for (TemplateNode& c : p.children)
    if (isBand(c) && c.attribute(QStringLiteral("Child")) == name) c.removeAttribute(QStringLiteral("Child"));
  // The band that followed now has this index and moves up under its predecessor. When the first
  // band was removed, the new first one keeps its Top.
  restack(index);
}

// Returns the index the band has afterwards, or the old one when the move would leave the list.
// Meant for a delta of 1 or -1, as it swaps the neighbours upper and upper + 1.
int DesignDocument::moveBand(int index, int delta) {
  const int other = index + delta;
  if (index < 0 || index >= bandCount() || other < 0 || other >= bandCount()) return index;
  checkpoint();
  const int upper = std::min(index, other);
  const QList<int> idx = bandChildIndexes();
  TemplateNode& p = page();
  TemplateNode& a = p.children[size_t(idx[upper])];
  TemplateNode& b = p.children[size_t(idx[upper + 1])];
  // The lower band takes the upper one's place; the upper one follows it.
  const double top = a.number(QStringLiteral("Top"));
  // Only the Tops change; the nodes keep their places in children, so the references a and b stay
  // valid. With a at Top 10 and b 20 high, b goes to 10 and a to 30 plus kBandGap.
  b.setAttribute(QStringLiteral("Top"), number(top));
  a.setAttribute(QStringLiteral("Top"), number(top + b.number(QStringLiteral("Height")) + kBandGap));
  restack(upper + 1);
  return other;
}

// A negative height becomes 0. The bands below are stacked again, while the objects inside the
// band keep their positions and sizes.
void DesignDocument::setBandHeight(int index, double height) {
  checkpoint();
  bandNode(index).setAttribute(QStringLiteral("Height"), number(std::max(0.0, height)));
  restack(index + 1);
}

void DesignDocument::setBandAttribute(int index, const QString& name, const QString& value) {
  checkpoint();
  TemplateNode& b = bandNode(index);
  // Clearing a value removes the attribute instead of storing an empty one. Name is the exception
  // and is written even when empty.
  if (value.isEmpty() && name != QLatin1String("Name"))
    b.removeAttribute(name);
  else
    b.setAttribute(name, value);
  // A new height shifts the bands below. Other attributes cause no restacking, and a new Top can
  // give the band another index.
  if (name == QLatin1String("Height")) restack(index + 1);
}

QList<const TemplateNode*> DesignDocument::objects(int bandIndex) const {
  QList<const TemplateNode*> out;
  for (const TemplateNode& c : band(bandIndex).children)
    if (isObject(c)) out << &c;
  return out;
}

// Returns the first match, going through the bands from top to bottom and looking only at their
// direct children. bandOut is written only on a match, so callers set it to -1 beforehand.
TemplateNode* DesignDocument::objectNode(const QString& name, int* bandOut) {
  for (int b = 0; b < bandCount(); ++b)
    for (TemplateNode& c : bandNode(b).children)
      if (isObject(c) && c.attribute(QStringLiteral("Name")) == name) {
        if (bandOut) *bandOut = b;
        return &c;
      }
  return nullptr;
}

const TemplateNode* DesignDocument::object(const QString& name) const {
  // The cast lets the const lookup share the search; objectNode itself changes nothing in the
  // tree.
  return const_cast<DesignDocument*>(this)->objectNode(name);
}

int DesignDocument::bandOfObject(const QString& name) const {
  int b = -1;
  const_cast<DesignDocument*>(this)->objectNode(name, &b);
  return b;
}

QString DesignDocument::namePrefixOf(const QString& tag) {
  static const QList<QPair<QString, QString>> prefixes = {
      {QStringLiteral("TfrxMemoView"), QStringLiteral("Memo")},
      {QStringLiteral("TfrxPictureView"), QStringLiteral("Picture")},
      {QStringLiteral("TfrxLineView"), QStringLiteral("Line")},
      {QStringLiteral("TfrxShapeView"), QStringLiteral("Shape")},
      {QStringLiteral("TfrxBarCodeView"), QStringLiteral("BarCode")},
      {QStringLiteral("TfrxBarcode2DView"), QStringLiteral("Barcode2D")},
      {QStringLiteral("TfrxRichView"), QStringLiteral("Rich")},
      {QStringLiteral("TfrxHeader"), QStringLiteral("Header")},
      {QStringLiteral("TfrxFooter"), QStringLiteral("Footer")},
      {QStringLiteral("TfrxReportSummary"), QStringLiteral("ReportSummary")},
  };
  for (const auto& p : prefixes)
    if (p.first == tag) return p.second;
  // Tags not listed just lose their leading Tfrx: TfrxMasterData gives MasterData, and so names
  // like MasterData1. A tag without it is used whole.
  return tag.startsWith(QLatin1String("Tfrx")) ? tag.mid(4) : tag;
}

// Names must not repeat, because objects are found by them. Takes the lowest free number: with
// Memo1 and Memo3 in use, the result is Memo2.
QString DesignDocument::uniqueName(const QString& prefix) const {
  QSet<QString> used;
  used.insert(report_.root.attribute(QStringLiteral("Name")));
  // Covers the whole tree, not just the edited page, so a new name does not clash with one on
  // another page.
  report_.root.forEachElement([&used](const TemplateNode& n) { used.insert(n.attribute(QStringLiteral("Name"))); });
  for (int i = 1;; ++i) {
    const QString name = prefix + QString::number(i);
    if (!used.contains(name)) return name;
  }
}

// Writes at most four decimals, with a point in any locale: 12.5 gives 12.5 and not 12.5000. The
// trimming stops once the point is gone, so 100 keeps its zeros.
QString DesignDocument::number(double value) {
  QString s = QString::number(std::round(value * 10000.0) / 10000.0, 'f', 4);
  while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
  // A tiny negative such as -0.00001 rounds to minus zero, which would otherwise be stored as
  // "-0".
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

double DesignDocument::snap(double units, double gridMm) {
  // A grid of zero or less turns snapping off. Otherwise the nearest multiple of the step wins:
  // with a step of 10 units, 24 becomes 20 and 26 becomes 30.
  if (gridMm <= 0) return units;
  const double step = gridMm * kUnitsPerMm;
  return std::round(units / step) * step;
}

// Adds an object with starting attributes for its kind and returns its generated name, by which
// the other methods find it. The rectangle is in template units relative to the band.
QString DesignDocument::addObject(int bandIndex, const QString& tag, const QRectF& rect) {
  if (ReportTemplate::objectKindOf(tag) == ObjectKind::Unknown) throw Exception(QStringLiteral("Objeto desconhecido: %1").arg(tag));
  TemplateNode& b = bandNode(bandIndex);
  // Taken after bandNode has checked the index. It copies the tree and leaves the current nodes in
  // place, so b is still valid.
  checkpoint();
  const QString name = uniqueName(namePrefixOf(tag));
  TemplateNode o = TemplateNode::element(tag, {{QStringLiteral("Name"), name},
                                              {QStringLiteral("Left"), number(rect.left())},
                                              {QStringLiteral("Top"), number(rect.top())},
                                              {QStringLiteral("Width"), number(rect.width())},
                                              {QStringLiteral("Height"), number(rect.height())}});
  const ObjectKind kind = ReportTemplate::objectKindOf(tag);
  if (kind == ObjectKind::Text) {
    o.setAttribute(QStringLiteral("Font.Charset"), QStringLiteral("1"));
    o.setAttribute(QStringLiteral("Font.Color"), QStringLiteral("0"));
    o.setAttribute(QStringLiteral("Font.Height"), QStringLiteral("-13"));
    o.setAttribute(QStringLiteral("Font.Name"), QStringLiteral("Arial"));
    o.setAttribute(QStringLiteral("Font.Style"), QStringLiteral("0"));
    o.setAttribute(QStringLiteral("ParentFont"), QStringLiteral("False"));
    // Written although it is empty, since an object without Text is read differently from one with
    // an empty Text.
    o.setAttribute(QStringLiteral("Text"), QString());
  } else if (kind == ObjectKind::Line) {
    o.setAttribute(QStringLiteral("Color"), QStringLiteral("0"));
    o.setAttribute(QStringLiteral("Frame.Typ"), QStringLiteral("4"));
  } else if (kind == ObjectKind::Rectangle) {
    o.setAttribute(QStringLiteral("Frame.Width"), QStringLiteral("1"));
  } else if (kind == ObjectKind::Barcode) {
    // The barcode kind is not limited to this tag; for other tags BarType is left out.
    if (tag == QLatin1String("TfrxBarCodeView")) o.setAttribute(QStringLiteral("BarType"), QStringLiteral("bcCode128"));
    o.setAttribute(QStringLiteral("Expression"), QString());
    o.setAttribute(QStringLiteral("Text"), QStringLiteral("12345678"));
  } else if (kind == ObjectKind::Picture) {
    o.setAttribute(QStringLiteral("KeepAspectRatio"), QStringLiteral("True"));
    o.setAttribute(QStringLiteral("Stretched"), QStringLiteral("True"));
  } else if (kind == ObjectKind::RichText) {
    o.setAttribute(QStringLiteral("Text"), QString());
  }
  b.append(std::move(o));
  return name;
}

void DesignDocument::removeObjects(const QStringList& names) {
  // One checkpoint for the whole list, so a single undo brings all the objects back.
  checkpoint();
  for (const QString& name : names)
    for (int b = 0; b < bandCount(); ++b) {
      auto& ch = bandNode(b).children;
      for (auto it = ch.begin(); it != ch.end(); ++it)
        if (isObject(*it) && it->attribute(QStringLiteral("Name")) == name) {
          ch.erase(it);
          // The erase has invalidated the iterator, so this band's loop must end here. The search
          // goes on in the remaining bands, and the same name there is removed too.
          break;
        }
    }
}

QRectF DesignDocument::objectRect(const QString& name) const {
  const TemplateNode* n = object(name);
  if (!n) return QRectF();
  return QRectF(n->number(QStringLiteral("Left")), n->number(QStringLiteral("Top")), n->number(QStringLiteral("Width")),
                n->number(QStringLiteral("Height")));
}

void DesignDocument::setObjectRect(const QString& name, const QRectF& r) {
  TemplateNode* n = objectNode(name);
  // An unknown name returns before the checkpoint and so leaves no empty undo step.
  if (!n) return;
  checkpoint();
  n->setAttribute(QStringLiteral("Left"), number(r.left()));
  n->setAttribute(QStringLiteral("Top"), number(r.top()));
  n->setAttribute(QStringLiteral("Width"), number(r.width()));
  n->setAttribute(QStringLiteral("Height"), number(r.height()));
}

// Moves objects by a distance in template units and hands them over to another band when their top
// edge lands on it. Unknown names are skipped, and the whole move is one undo step.
void DesignDocument::moveObjects(const QStringList& names, double dx, double dy) {
  if (names.isEmpty()) return;
  checkpoint();
  const bool outer = batching_;
  batching_ = true;
  for (const QString& name : names) {
    int b = -1;
    TemplateNode* n = objectNode(name, &b);
    if (!n) continue;
    const double left = n->number(QStringLiteral("Left")) + dx;
    double top = n->number(QStringLiteral("Top")) + dy;
    // Written before the band is decided, so that the copy made for another band already carries
    // the new Left.
    n->setAttribute(QStringLiteral("Left"), number(left));
    // Over another band: the object moves into it, keeping its place on the sheet.
    const QList<double> tops = displayTops();
    // Turns the Top within the band into a position on the sheet, using the shown tops that bandAt
    // also uses.
    const double sheetTop = tops[b] + top;
    if (top < 0 || top >= band(b).number(QStringLiteral("Height"))) {
      const int target = bandAt(sheetTop);
      // Example: in a band shown at 40 and 30 high, a Top of 35 is 75 on the sheet; if the band
      // shown at 72 covers that point, the object goes there with Top 3. Where no band covers it,
      // the object stays in its band with a Top outside it.
      if (target >= 0 && target != b) {
        // The copy must come before the erase, which destroys the node n points to.
        TemplateNode moved = *n;
        moved.setAttribute(QStringLiteral("Top"), number(sheetTop - tops[target]));
        auto& ch = bandNode(b).children;
        ch.erase(ch.begin() + (n - ch.data()));
        bandNode(target).append(std::move(moved));
        // n no longer points to this object, so the write after the block must be skipped.
        continue;
      }
    }
    n->setAttribute(QStringLiteral("Top"), number(top));
  }
  batching_ = outer;
}

void DesignDocument::setObjectAttribute(const QString& name, const QString& attribute, const QString& value) {
  setObjectAttributes({name}, attribute, value);
}

void DesignDocument::setObjectAttributes(const QStringList& names, const QString& attribute, const QString& value) {
  // Taken once for all names, so one undo restores them together, and taken even when none of the
  // names is found.
  checkpoint();
  for (const QString& name : names)
    if (TemplateNode* n = objectNode(name)) {
      // An emptied property goes back to its default (the engine's reading of no attribute),
      // but Text stays: the engine prints an empty text, not the bound field, only then.
      if (value.isEmpty() && attribute != QLatin1String("Text") && attribute != QLatin1String("Name"))
        n->removeAttribute(attribute);
      else
        n->setAttribute(attribute, value);
    }
}

// The first name is the model and is not changed; the others follow it. Rectangles are relative to
// their own bands, so aligning tops across bands gives equal distances from each band's top, not
// one line on the sheet.
void DesignDocument::align(const QStringList& names, Align how) {
  if (names.size() < 2) return;
  const QRectF first = objectRect(names.first());
  checkpoint();
  // setObjectRect calls checkpoint for each object; with batching_ set those calls do nothing and
  // the step taken above covers them all. The old value is restored instead of false, so that an
  // enclosing batch stays in force.
  const bool outer = batching_;
  batching_ = true;
  for (int i = 1; i < names.size(); ++i) {
    QRectF r = objectRect(names[i]);
    switch (how) {
      // The move calls shift the rectangle and keep its size; setWidth and setHeight keep its top
      // left corner.
      case Align::Left: r.moveLeft(first.left()); break;
      case Align::Right: r.moveRight(first.right()); break;
      case Align::Top: r.moveTop(first.top()); break;
      case Align::Bottom: r.moveBottom(first.bottom()); break;
      case Align::HCenter: r.moveCenter(QPointF(first.center().x(), r.center().y())); break;
      case Align::VCenter: r.moveCenter(QPointF(r.center().x(), first.center().y())); break;
      case Align::SameWidth: r.setWidth(first.width()); break;
      case Align::SameHeight: r.setHeight(first.height()); break;
    }
    setObjectRect(names[i], r);
  }
  batching_ = outer;
}

// Lists the names in the order they first appear in the tree, without repeats or empty ones.
QStringList DesignDocument::dataSetsUsed() const {
  QStringList out;
  report_.root.forEachElement([&out](const TemplateNode& n) {
    const QString ds = n.attribute(QStringLiteral("DataSetName"));
    if (!ds.isEmpty() && !out.contains(ds)) out << ds;
  });
  return out;
}

// Saves the state as it is now, so it has to run before the change. While batching_ is set it does
// nothing, and the revision does not move either.
void DesignDocument::checkpoint() {
  if (batching_) return;
  undo_.append({report_.root, revision_});
  // A new edit starts another line of changes, so the steps undone before it can no longer be
  // redone.
  redo_.clear();
  // Numbers are not reused: after undoing from revision 5 to 4, the next edit becomes 6, so two
  // different trees do not share a number.
  revision_ = nextRevision_++;
  // Templates are small; a long session keeps its last hundred steps.
  if (undo_.size() > 100) undo_.removeFirst();
}

void DesignDocument::undo() {
  if (undo_.isEmpty()) return;
  // The current tree goes to the redo list before it is overwritten. Its revision travels with it,
  // so undoing back to a state also brings back that state's number.
  redo_.append({report_.root, revision_});
  Step s = undo_.takeLast();
  report_.root = std::move(s.root);
  revision_ = s.revision;
}

void DesignDocument::redo() {
  if (redo_.isEmpty()) return;
  // Needs no limit of its own: undo and redo only pass steps from one list to the other, so
  // together they stay within what checkpoint allowed.
  undo_.append({report_.root, revision_});
  Step s = redo_.takeLast();
  report_.root = std::move(s.root);
  revision_ = s.revision;
}
