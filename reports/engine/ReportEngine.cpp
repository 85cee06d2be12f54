/*
 * Lays a report template out into pages of positioned primitives. The layouter first sorts the
 * template's bands into a plan per page, with data bands as nested blocks, and parses their texts;
 * then a pass walks the blocks row by row, renders bands and breaks pages. Expressions read the
 * run's current state (row, page number, line, totals) through the scope the layouter implements,
 * so the order in which that state changes decides what gets printed. The plans must be built
 * before a pass. A pass can also merely count pages, which is how a total is known before the
 * final layout starts.
 */
#include "reports/engine/ReportEngine.h"

#include "reports/engine/RichTextObject.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <map>
#include <memory>

#include "core/kernel/Exceptions.h"
#include "reports/engine/Expression.h"
#include "reports/engine/TextLayout.h"

void ReportEngine::loadTemplate(const ReportTemplate& report) {
  template_ = report;
  // The template's variables overwrite those of the same name set earlier, so a caller's own value
  // has to be set after the template is loaded.
  for (const auto& [name, value] : report.variables()) setVariableExpression(name, value);
}

void ReportEngine::setVariable(const QString& name, const QVariant& value) {
  // The key is lower case, which makes lookups case-insensitive; the struct keeps the spelling
  // given, for variableNames().
  variables_.insert(name.toLower(), Variable{name, value, QString(), false});
}

// Stores the text unparsed: variable() parses and evaluates it at each use, so a syntax error
// shows up during layout and not here.
void ReportEngine::setVariableExpression(const QString& name, const QString& expression) {
  variables_.insert(name.toLower(), Variable{name, QVariant(), expression, true});
}

QStringList ReportEngine::variableNames() const {
  QStringList out;
  for (const auto& v : variables_) out.append(v.name);
  out.sort();
  return out;
}

void ReportEngine::registerFunction(const QString& name, UserFunction fn) {
  functions_.insert(name.toLower(), std::move(fn));
}

namespace {

// An object with its expressions parsed once for all the rows it prints on. The accumulators are
// keyed by the addresses of the aggregate calls in these texts, so the compiled lists must stay
// unchanged once the aggregates are collected.
struct CompiledObject {
  ObjectSpec spec;
  TextExpression text;
  Expression barcode;
  bool barcodeIsExpression = false;
  double lineHeight = 0;
};

// One group level of a data band; `last` holds the condition's value on the previous row, and a
// different value ends the group.
struct GroupSlot {
  const BandSpec* header = nullptr;
  const BandSpec* footer = nullptr;
  Expression condition;
  QVariant last;
};

// A data band with the bands that print around its rows. Without a source it repeats for the
// band's fixed row count. The groups run from the outermost to the innermost, and the children run
// once per row.
struct Block {
  const BandSpec* band = nullptr;
  ReportDataSource* source = nullptr;
  const BandSpec* header = nullptr;
  const BandSpec* footer = nullptr;
  std::vector<GroupSlot> groups;
  std::vector<Block*> children;
};

// The plan's band pointers refer to the bands inside its own `spec`, so that copy may neither be
// changed nor moved while the plan is in use.
struct PagePlan {
  PageSpec spec;
  const BandSpec* title = nullptr;
  const BandSpec* pageHeader = nullptr;
  const BandSpec* pageFooter = nullptr;
  const BandSpec* summary = nullptr;
  std::vector<Block*> blocks;
  // A deque, because adding at its end leaves the addresses of earlier blocks valid; other blocks
  // and `owner` point to them.
  std::deque<Block> storage;
  QHash<QString, const BandSpec*> byName;
  QHash<const BandSpec*, Block*> owner;  // footers and data bands to their block
};

struct Accumulator {
  QString target;  // data band name, lower case
  double sum = 0;
  qlonglong count = 0;
  // Set when a value summed is fractional or a double; aggregate() then returns a double instead
  // of a whole number.
  bool fractional = false;
};

// What the layout keeps of each printed object besides its primitive.
struct ItemLayout {
  ShiftMode shift = ShiftMode::Always;
  bool fillsBand = false;  // smMaxHeight: reaches down to the band's bottom
};

struct BandOutput {
  double height = 0;
  QList<PreparedItem> items;  // positions relative to the band
  QList<ItemLayout> layout;   // one per item
  void append(const PreparedItem& it, const ItemLayout& l) {
    items.append(it);
    layout.append(l);
  }
  void append(PreparedItem&& it, const ItemLayout& l) {
    items.append(std::move(it));
    layout.append(l);
  }
};

// Tolerance for comparing positions, in template units, so that rounding errors in added heights
// do not decide whether something fits.
constexpr double kEps = 0.01;

double itemTop(const PreparedItem& it) {
  return it.kind == PreparedItem::Line ? std::min(it.p1.y(), it.p2.y()) : it.rect.top();
}
double itemBottom(const PreparedItem& it) {
  return it.kind == PreparedItem::Line ? std::max(it.p1.y(), it.p2.y()) : it.rect.bottom();
}
// Moves the rectangle and both line ends whatever the kind, so the two descriptions of a line stay
// together.
void moveItem(PreparedItem& it, double dy) {
  it.rect.translate(0, dy);
  it.p1.ry() += dy;
  it.p2.ry() += dy;
}
// Edges that just touch count as side by side: a box ending at 100 and one starting at 100 do not
// overlap.
bool sideBySide(const QRectF& a, const QRectF& b) { return a.right() <= b.left() || b.right() <= a.left(); }
// Whether an object lying below `above` moves with it.
bool shiftsUnder(const ItemLayout& l, const QRectF& rect, const QRectF& above) {
  if (l.shift == ShiftMode::DontShift) return false;
  return l.shift == ShiftMode::Always || !sideBySide(rect, above);
}

// Objects whose top is at or below the bottom of a stretched object move down
// by its growth (and by the moves of the objects it lies under); `designed`
// holds the positions as drawn. The band reaches down to the lowest object moved.
void shiftBelowStretched(BandOutput& out, const std::vector<QRectF>& designed, const std::vector<double>& growth) {
  const int n = int(out.items.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Going from top to bottom, the shift of an object is final before those under it read it. At
  // equal tops the lower height comes first, since an object of no height counts as lying above
  // one that starts at the same place.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (designed[a].top() != designed[b].top()) return designed[a].top() < designed[b].top();
    return designed[a].height() < designed[b].height();
  });
  std::vector<double> shift(n, 0);
  for (int j : order) {
    for (int i : order) {
      if (i == j) continue;
      // The largest push wins; pushes are not added up. With A at 0 to 20 growing by 15, B at 20
      // to 40 growing by 5 and C at 40, B moves 15; C gets 15 from A and 15 + 5 from B, and moves
      // 20.
      const double push = shift[i] + growth[i];
      if (push <= 0 || designed[j].top() < designed[i].bottom() - kEps) continue;
      if (shiftsUnder(out.layout[j], designed[j], designed[i])) shift[j] = std::max(shift[j], push);
    }
  }
  for (int j = 0; j < n; ++j) {
    if (shift[j] > 0) moveItem(out.items[j], shift[j]);
    // Objects that neither moved nor grew are left out, so one drawn beyond the band's bottom does
    // not make the band taller.
    if (shift[j] > 0 || growth[j] > 0) out.height = std::max(out.height, itemBottom(out.items[j]));
  }
}

void fillToBandBottom(BandOutput& out) {
  // Runs once the band's height is final, as the objects are stretched to that height. Heights are
  // only raised: an object at 10, 20 high, in a band of 50 becomes 40 high, and one that already
  // reaches lower keeps its size.
  for (int i = 0; i < out.items.size(); ++i) {
    if (!out.layout[i].fillsBand) continue;
    PreparedItem& it = out.items[i];
    if (it.kind == PreparedItem::Line) {
      QPointF& low = it.p1.y() > it.p2.y() ? it.p1 : it.p2;
      low.setY(std::max(low.y(), out.height));
      // The rectangle is rebuilt from the moved end, because splitBand() records a line's
      // rectangle when it cuts the line.
      it.rect = QRectF(it.p1, it.p2).normalized();
      continue;
    }
    it.rect.setHeight(std::max(it.rect.height(), out.height - it.rect.top()));
  }
}

// Cuts a band that does not fit at `cut`: what lies above goes on this page,
// the rest forms the band's continuation, its text broken between lines.
// False when the cut would leave the continuation no shorter and the page empty.
bool splitBand(const BandOutput& in, double cut, BandOutput& head, BandOutput& rest) {
  // Sorts the items into those wholly above the cut, those wholly below it and those it runs
  // through. The continuation has its own coordinates, in which the cut is at 0: with a cut at
  // 100, an item at 130 moves to 30.
  head = BandOutput();
  rest = BandOutput();
  head.height = cut;
  struct Cut {
    QRectF rect;    // the whole object, relative to the band
    double bottom;  // of its continuation, relative to the continuation
  };
  std::vector<Cut> cuts;
  std::vector<int> below;  // continuation items that lay wholly under the cut
  for (int i = 0; i < in.items.size(); ++i) {
    const PreparedItem& it = in.items[i];
    const ItemLayout& l = in.layout[i];
    const double top = itemTop(it);
    const double bottom = itemBottom(it);
    if (bottom <= cut + kEps) {
      head.append(it, l);
      continue;
    }
    if (top >= cut - kEps) {
      PreparedItem moved = it;
      moveItem(moved, -cut);
      below.push_back(int(rest.items.size()));
      rest.append(moved, l);
      continue;
    }
    if (it.kind == PreparedItem::RichText) {
      // Rich text flows on between its lines; a line that does not fit moves on whole.
      PreparedItem upper, lower;
      if (RichTextObject::split(it, cut - top, upper, lower, top <= kEps)) {
        head.append(upper, l);
        cuts.push_back({it.rect, lower.rect.bottom()});
        rest.append(lower, l);
      } else {
        PreparedItem moved = it;
        // An object that goes on whole is moved by its own top and not by the cut: one at 80 with
        // a cut at 100 has to start at 0, where moving by the cut would give -20.
        moveItem(moved, -top);
        cuts.push_back({it.rect, itemBottom(moved)});
        rest.append(moved, l);
      }
      continue;
    }
    // Text boxes, rectangles and upright lines can be cut in two. Pictures, barcodes and slanted
    // lines stay whole. A level line does not get this far, as it lies above or below the cut.
    const bool splits = it.kind == PreparedItem::Text || it.kind == PreparedItem::Rect ||
                        (it.kind == PreparedItem::Line && it.p1.x() == it.p2.x());
    if (!splits) {
      // An object at the very top of the band would meet the same cut again on the next page and
      // never be printed, so it is not moved on.
      if (top <= kEps) {
        head.append(it, l);  // taller than the page itself: printed as it is
      } else {
        PreparedItem moved = it;
        moveItem(moved, -top);
        cuts.push_back({it.rect, itemBottom(moved)});
        rest.append(moved, l);
      }
      continue;
    }
    PreparedItem upper = it;
    PreparedItem lower = it;
    // An object from 40 to 130 with a cut at 100 gives an upper part from 40 to 100 and a lower
    // part from 0 to 30.
    upper.rect.setBottom(cut);
    lower.rect = QRectF(it.rect.left(), 0, it.rect.width(), bottom - cut);
    if (it.kind == PreparedItem::Line) {
      upper.p1.setY(top), upper.p2.setY(cut);
      lower.p1.setY(0), lower.p2.setY(bottom - cut);
    }
    // The lower part of a bare text box shows nothing once its lines are used up, so it is kept
    // only for a frame, a fill or remaining lines.
    bool keepLower = it.kind != PreparedItem::Text || it.frame.any() || it.fill.isValid();
    if (it.kind == PreparedItem::Text) {
      const qsizetype n = it.lines.size();
      // Whole lines that fit above the cut, after the upper gap. With a cut at 100, a top at 40, a
      // gap of 1 and lines of 15, 59.01 / 15 gives 3 lines. Without a line height all lines stay
      // above, which also avoids dividing by zero.
      qsizetype k = it.lineHeight > 0 ? qsizetype(std::floor((cut - top - it.gapY + kEps) / it.lineHeight)) : n;
      k = std::clamp<qsizetype>(k, 0, n);
      if (k == 0 && n > 0 && top > kEps) {
        // Not a single line fits under the cut: the whole object goes on.
        PreparedItem moved = it;
        moveItem(moved, -top);
        cuts.push_back({it.rect, moved.rect.bottom()});
        rest.append(moved, l);
        continue;
      }
      // Taking one line even though it does not fit makes each cut use up some text, so the
      // splitting comes to an end.
      if (k == 0 && n > 0) k = 1;  // a page shorter than one line
      // The three lists run in parallel and are cut at the same index. Line widths may be empty,
      // and stay so in both parts.
      upper.lines = it.lines.mid(0, k);
      upper.paragraphEnds = it.paragraphEnds.mid(0, k);
      upper.lineWidths = it.lineWidths.mid(0, k);
      lower.lines = it.lines.mid(k);
      lower.paragraphEnds = it.paragraphEnds.mid(k);
      lower.lineWidths = it.lineWidths.mid(k);
      if (!lower.lines.isEmpty()) {
        keepLower = true;
        // The gaps are needed again around the remaining lines. Five lines of 15 in a box from 40
        // to 117, cut at 100, leave two lines and 17 units of box; they need 2 * 15 + 2 = 32, so
        // the lower part grows by 15.
        lower.rect.setHeight(std::max(lower.rect.height(), lower.lines.size() * it.lineHeight + 2 * it.gapY));
      }
    }
    head.append(upper, l);
    if (keepLower) {
      cuts.push_back({it.rect, lower.rect.bottom()});
      rest.append(lower, l);
    } else {
      // Recorded with exactly the height cut off, so this object counts as not grown and pushes
      // nothing.
      cuts.push_back({it.rect, bottom - cut});
    }
  }
  // A continuation that came out taller than the part cut off pushes what lay under it.
  for (int j : below) {
    PreparedItem& it = rest.items[j];
    // Back in the coordinates of the whole band, where the cut objects' rectangles are kept, to
    // tell which of them this item lay under.
    QRectF original = it.rect.translated(0, cut);
    double push = 0;
    for (const Cut& c : cuts) {
      // How much taller the continued part is than what was cut off. In the case of the box ending
      // at 117, 32 - (117 - 100) = 15, so an item drawn at 120 is first moved to 20 and then
      // pushed to 35.
      const double grown = c.bottom - (c.rect.bottom() - cut);
      if (grown > 0 && original.top() >= c.rect.bottom() - kEps && shiftsUnder(rest.layout[j], original, c.rect))
        push = std::max(push, grown);
    }
    if (push > 0) moveItem(it, push);
  }
  rest.height = in.height - cut;
  // Pushed or grown items may reach below the height left over, so the continuation takes the
  // lower of the two ends before its full-height objects are stretched to it.
  for (const PreparedItem& it : std::as_const(rest.items)) rest.height = std::max(rest.height, itemBottom(it));
  fillToBandBottom(rest);
  return !head.items.isEmpty() || rest.height < in.height - kEps;
}

// The first explicit page break of the band's rich text above `limit`, or 0.
double forcedCut(const BandOutput& out, double limit) {
  double first = 0;
  for (const PreparedItem& it : out.items) {
    const double at = RichTextObject::forcedBreak(it);
    if (at <= 0) continue;
    const double y = it.rect.top() + at;
    // A break at the band's very top is passed over, as a cut there would put nothing on the page.
    // Zero can therefore stand for "no break".
    if (y > kEps && y <= limit + kEps && (first == 0 || y < first)) first = y;
  }
  return first;
}

}  // namespace

// The state of one run over an engine, which it refers to and which must outlive it. As the scope
// of all expressions, it answers for the moment of evaluation, so bands have to be rendered when
// their row, page and line are current.
class ReportLayouter : public ExpressionScope {
 public:
  explicit ReportLayouter(ReportEngine& engine) : e_(engine) {}

  PreparedReport run() {
    buildPlans();
    needTotalPages_ = false;
    for (const auto& [band, objects] : compiled_)
      for (const CompiledObject& o : objects)
        if (o.text.uses(SpecialValue::TotalPages)) needTotalPages_ = true;
    // A band repeated without a data set for more rows than a report has pages
    // is counted first: the counting pass, which lays out no text, meets the
    // page limit in a moment where the full pass would take minutes.
    bool longFixedBand = false;
    // Walks the nested blocks too, since a detail band can be the long one. Bands with a data set
    // are skipped: their number of rows is not known in advance.
    std::function<void(const Block*)> look = [&](const Block* b) {
      if (!b->source && b->band->rowCount > e_.pageLimit) longFixedBand = true;
      for (const Block* c : b->children) look(c);
    };
    for (const auto& plan : plans_)
      for (const Block* b : plan->blocks) look(b);
    // A single pass is enough when no text asks for the total. Otherwise the passes follow each
    // other on the same plans, as each one resets its own state and rewinds the sources.
    if (!needTotalPages_ && !longFixedBand) return pass(false);
    // The first pass only counts the pages.
    totalPages_ = pass(true).pageCount();
    return pass(false);
  }

  int count() {
    buildPlans();
    return pass(true).pageCount();
  }

  // ExpressionScope
  bool field(const QString& dataSet, const QString& f, QVariant& value) const override {
    ReportDataSource* s = source(dataSet);
    // An unknown data set gives false just like an unknown field, and the caller decides whether
    // that is an error.
    return s && s->value(f, value);
  }
  bool variable(const QString& name, QVariant& value) const override {
    auto it = e_.variables_.constFind(name.toLower());
    if (it == e_.variables_.constEnd()) return false;
    if (!it->isExpression) {
      value = it->value;
      return true;
    }
    // `resolving_` holds the variables being evaluated further up the call stack. With A defined
    // by B and B by A, the second request for A finds its key there and throws instead of
    // recursing without end.
    if (resolving_.contains(it.key())) throw Exception(QStringLiteral("Variável circular: %1").arg(name));
    resolving_.insert(it.key());
    try {
      // Evaluated at each use, so the result follows the current row, page and totals.
      value = Expression::parse(it->expression).evaluate(*this);
    } catch (...) {
      // The mark is removed on failure too; otherwise the next use of the variable would be
      // reported as circular.
      resolving_.remove(it.key());
      throw;
    }
    resolving_.remove(it.key());
    return true;
  }
  QVariant special(SpecialValue which) const override {
    switch (which) {
      case SpecialValue::Page: return pageNo_;
      // Still zero while the counting pass runs, as its result is what sets it.
      case SpecialValue::TotalPages: return totalPages_;
      case SpecialValue::Line: return line_;
    }
    return QVariant();
  }
  QVariant aggregate(const AggregateCall& call) const override {
    auto it = acc_.constFind(&call);
    if (it == acc_.constEnd()) return 0;
    if (call.kind == AggregateCall::Count) return it->count;
    // A sum of whole numbers is returned as an integer, so 3 and 4 give 7. Sums beyond about 9e18
    // would not fit a qlonglong and stay double; the negated test keeps NaN out of the conversion
    // as well.
    if (it->fractional || !(std::fabs(it->sum) < 9e18)) return it->sum;
    return qlonglong(it->sum);
  }
  bool userFunction(const QString& name, const QVariantList& args, QVariant& result) const override {
    auto it = e_.functions_.constFind(name.toLower());
    if (it == e_.functions_.constEnd()) return false;
    result = it.value()(name, args);
    return true;
  }

 private:
  ReportDataSource* source(const QString& name) const {
    // The first source of that name wins, whatever the case of its letters; null when there is
    // none.
    for (ReportDataSource* s : e_.sources_)
      if (s->name().compare(name, Qt::CaseInsensitive) == 0) return s;
    return nullptr;
  }

  void compileBand(const BandSpec& band) {
    // Keyed by the band's address, so it must be called with the band inside the plan and not with
    // a copy.
    std::vector<CompiledObject>& list = compiled_[&band];
    for (const ObjectSpec& o : band.objects) {
      CompiledObject c;
      c.spec = o;
      // Measured once here rather than for each row printed.
      if (o.kind == ObjectKind::Text) c.lineHeight = TextLayout::lineHeight(o.font);
      try {
        if (o.kind == ObjectKind::Text) c.text = TextExpression::parse(o.text);
        if (o.kind == ObjectKind::Barcode) {
          // An expression takes precedence over the barcode's text.
          if (!o.expression.isEmpty()) {
            c.barcode = Expression::parse(o.expression);
            c.barcodeIsExpression = true;
          } else {
            c.text = TextExpression::parse(o.text);
          }
        }
      } catch (const Exception& ex) {
        // The error is passed on with the object's name in front, so the user can find it in the
        // template.
        throw Exception(QStringLiteral("%1: %2").arg(o.name, ex.message()));
      }
      list.push_back(std::move(c));
    }
  }

  void buildPlans() {
    // Reads the bands in document order. Data and group headers stand before their data band and
    // wait for the next one; footers stand after it and are matched backwards. The order of the
    // bands thus decides how they nest.
    pageSpecs_ = e_.template_.pages();
    plans_.clear();
    compiled_.clear();
    for (const PageSpec& spec : pageSpecs_) {
      auto plan = std::make_unique<PagePlan>();
      plan->spec = spec;
      PagePlan& p = *plan;
      const BandSpec* pendingHeader = nullptr;
      std::vector<const BandSpec*> pendingGroups;
      Block* master = nullptr;
      Block* detail = nullptr;
      std::vector<Block*> seen;
      auto newBlock = [&](const BandSpec& b) {
        p.storage.push_back(Block{});
        Block* blk = &p.storage.back();
        blk->band = &b;
        if (!b.dataSet.isEmpty()) {
          blk->source = source(b.dataSet);
          if (!blk->source)
            throw Exception(QStringLiteral("Conjunto de dados \"%1\" da banda %2 não encontrado").arg(b.dataSet, b.name));
        }
        blk->header = pendingHeader;
        // Cleared so that the header belongs to this data band alone; the same goes for the
        // waiting groups below.
        pendingHeader = nullptr;
        for (const BandSpec* g : pendingGroups) {
          GroupSlot slot;
          slot.header = g;
          // Without a condition the expression stays null and its value never changes, so the
          // group opens on the first row and closes after the last.
          slot.condition = g->condition.trimmed().isEmpty() ? Expression() : Expression::parse(g->condition);
          blk->groups.push_back(slot);
        }
        pendingGroups.clear();
        seen.push_back(blk);
        p.owner.insert(&b, blk);
        return blk;
      };
      for (const BandSpec& b : std::as_const(plan->spec.bands)) {
        // Names are how child bands are found. Where two bands share a name, the later one is
        // found.
        if (!b.name.isEmpty()) p.byName.insert(b.name.toLower(), &b);
        compileBand(b);
        switch (b.kind) {
          // Of several titles, page headers, page footers or summaries on a page, the first is
          // used.
          case BandKind::ReportTitle: if (!p.title) p.title = &b; break;
          case BandKind::PageHeader: if (!p.pageHeader) p.pageHeader = &b; break;
          case BandKind::PageFooter: if (!p.pageFooter) p.pageFooter = &b; break;
          case BandKind::Summary: if (!p.summary) p.summary = &b; break;
          case BandKind::DataHeader: pendingHeader = &b; break;
          case BandKind::GroupHeader: pendingGroups.push_back(&b); break;
          case BandKind::MasterData:
            master = newBlock(b);
            p.blocks.push_back(master);
            // A subdetail that follows a new master must not be hung under the detail of the
            // master before.
            detail = nullptr;
            break;
          case BandKind::DetailData: {
            Block* blk = newBlock(b);
            if (master) master->children.push_back(blk);
            else p.blocks.push_back(master = blk);
            detail = blk;
            break;
          }
          case BandKind::SubdetailData: {
            Block* blk = newBlock(b);
            Block* parent = detail ? detail : master;
            if (parent) parent->children.push_back(blk);
            else p.blocks.push_back(master = blk);
            break;
          }
          case BandKind::DataFooter:
            // The latest data band still without a footer takes it. After a master and its detail,
            // the first footer goes to the detail and the second to the master.
            for (auto it = seen.rbegin(); it != seen.rend(); ++it)
              if (!(*it)->footer) {
                (*it)->footer = &b;
                p.owner.insert(&b, *it);
                break;
              }
            break;
          case BandKind::GroupFooter:
            for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
              bool placed = false;
              // Innermost group first: with headers A and B before the data band, the first footer
              // closes B and the second closes A.
              for (auto g = (*it)->groups.rbegin(); g != (*it)->groups.rend(); ++g)
                if (!g->footer) {
                  g->footer = &b;
                  p.owner.insert(&b, *it);
                  placed = true;
                  break;
                }
              if (placed) break;
            }
            break;
          case BandKind::Child:
          // Child bands are not part of the flow; they print after the band that names them, found
          // through `byName`.
          case BandKind::Unknown: break;
        }
      }
      // A chain of child bands that comes back to itself would print for ever.
      for (const BandSpec& b : std::as_const(plan->spec.bands)) {
        QList<const BandSpec*> chain{&b};
        for (const BandSpec* c = &b; !c->child.isEmpty();) {
          c = p.byName.value(c->child.toLower());
          // A child name that matches no band simply ends the chain, as it does when printing.
          if (!c) break;
          if (chain.contains(c)) {
            QStringList names;
            for (const BandSpec* n : chain) names << n->name;
            throw Exception(QStringLiteral("Bandas filhas em ciclo: %1 → %2").arg(names.join(QStringLiteral(" → ")), c->name));
          }
          chain.append(c);
        }
      }
      // Aggregates: which data band each one adds up.
      const QString firstData = p.blocks.empty() ? QString() : p.blocks.front()->band->name;
      for (const BandSpec& b : std::as_const(plan->spec.bands)) {
        const Block* own = p.owner.value(&b);
        for (const CompiledObject& c : compiled_[&b]) {
          for (const AggregateCall* a : c.text.aggregates()) {
            Accumulator acc;
            // The band named in the call comes first, then the data band this footer or data band
            // belongs to, then the page's first data band. A total without a band name in a page
            // footer or summary therefore adds up the first block.
            acc.target = (a->band.isEmpty() ? (own ? own->band->name : firstData) : a->band).toLower();
            accTemplate_.insert(a, acc);
            // Kept per printing band, because a total starts again at zero once the band showing
            // it has been printed.
            bandAggregates_[&b].push_back(a);
          }
        }
      }
      plans_.push_back(std::move(plan));
    }
  }

  // --------------------------------------------------------------- bands

  BandOutput renderBand(const BandSpec& b) {
    // Evaluates the band's objects against the current state and returns them with positions
    // relative to the band, without touching the page. place() may thus call it again after a page
    // break.
    BandOutput out;
    out.height = b.height;
    // Counting pages, a band of fixed height that fits an empty page needs
    // no text: its objects change neither its height nor where pages break.
    if (counting_ && !b.stretched && b.height <= bottomLimit_ - dataStart_ + kEps) return out;
    std::vector<QRectF> designed;
    std::vector<double> growth;
    const std::vector<CompiledObject>& objects = compiled_[&b];
    out.items.reserve(qsizetype(objects.size()));
    out.layout.reserve(qsizetype(objects.size()));
    for (const CompiledObject& c : objects) {
      const ObjectSpec& o = c.spec;
      // Skipped before anything is added, so the items, their layouts, the drawn rectangles and
      // the growths keep the same indexes.
      if (!o.visible) continue;
      PreparedItem it;
      ItemLayout layout;
      layout.shift = o.shift;
      it.name = o.name;
      it.rect = o.rect;
      it.frame = o.frame;
      it.fill = o.fill;
      try {
        switch (o.kind) {
          case ObjectKind::Text: {
            it.kind = PreparedItem::Text;
            QString text;
            if (!o.text.isEmpty()) {
              // For a text object its own text comes before the data field, which is used only
              // when the text is empty.
              text = c.text.render(*this, o.displayFormat, o.hideZeros);
            } else if (!o.dataField.isEmpty()) {
              QVariant v;
              if (!field(o.dataSet, o.dataField, v))
                throw Exception(QStringLiteral("Campo %1.\"%2\" não encontrado").arg(o.dataSet, o.dataField));
              text = ApplyDisplayFormat(v, o.displayFormat);
            }
            it.font = o.font;
            it.hAlign = o.hAlign;
            it.vAlign = o.vAlign;
            it.lineHeight = c.lineHeight;
            // The text width is the box less its two gaps, but at least 1: a box 3 wide would
            // otherwise give 3 - 4 = -1.
            it.lines = TextLayout::wrap(o.font, text, std::max(1.0, o.rect.width() - 2 * it.gapX), o.wordWrap,
                                        &it.paragraphEnds, &it.lineWidths);
            // Makes sure that an empty text counts as no lines at all, so a stretched box needs
            // just its two gaps.
            if (text.isEmpty()) it.lines.clear(), it.paragraphEnds.clear(), it.lineWidths.clear();
            if (b.stretched && o.stretch != StretchMode::None) {
              // Three lines of 15 need 47. A box drawn 20 high grows to 47 in either mode; one
              // drawn 60 high shrinks to 47 with ActualHeight and otherwise stays at 60.
              const double needed = it.lines.size() * it.lineHeight + 2 * it.gapY;
              if (o.stretch == StretchMode::ActualHeight) it.rect.setHeight(needed);
              else it.rect.setHeight(std::max(o.rect.height(), needed));
              layout.fillsBand = o.stretch == StretchMode::MaxHeight;
            }
            break;
          }
          case ObjectKind::Picture: {
            it.kind = PreparedItem::Image;
            if (!o.dataField.isEmpty()) {
              QVariant v;
              if (!field(o.dataSet, o.dataField, v))
                throw Exception(QStringLiteral("Campo %1.\"%2\" não encontrado").arg(o.dataSet, o.dataField));
              it.image = v.toByteArray();
            } else {
              it.image = o.picture;
            }
            it.keepAspect = o.keepAspect;
            it.stretchImage = o.stretchPicture;
            break;
          }
          case ObjectKind::Line:
            it.kind = PreparedItem::Line;
            it.p1 = o.rect.topLeft();
            // The longer side decides the direction of a line that is not diagonal: a box 120 by 5
            // gives a level line along its top, one 5 by 120 an upright line along its left side.
            it.p2 = o.diagonal ? o.rect.bottomRight()
                    : o.rect.width() >= o.rect.height() ? QPointF(o.rect.right(), o.rect.top())
                                                         : QPointF(o.rect.left(), o.rect.bottom());
            // A line across the band stays where it is; one down the band grows with it.
            layout.fillsBand = b.stretched && o.stretch == StretchMode::MaxHeight && it.p1.y() != it.p2.y();
            break;
          case ObjectKind::Rectangle:
            it.kind = PreparedItem::Rect;
            layout.fillsBand = b.stretched && o.stretch == StretchMode::MaxHeight;
            break;
          case ObjectKind::Barcode:
            it.kind = PreparedItem::Barcode;
            it.barType = o.barType;
            it.code = c.barcodeIsExpression ? ApplyDisplayFormat(c.barcode.evaluate(*this), {}) : c.text.render(*this);
            it.font = o.font;
            it.qrLevel = o.qrLevel;
            it.qrVersion = o.qrVersion;
            it.quietZone = o.quietZone;
            break;
          case ObjectKind::RichText: {
            QByteArray stored = o.text.toUtf8();
            // Unlike in a text object, the data field takes precedence over the stored text here.
            if (!o.dataField.isEmpty()) {
              QVariant v;
              if (!field(o.dataSet, o.dataField, v))
                throw Exception(QStringLiteral("Campo %1.\"%2\" não encontrado").arg(o.dataSet, o.dataField));
              stored = v.toByteArray();
            }
            const bool stretch = b.stretched && o.stretch != StretchMode::None;
            RichTextObject::prepare(it, RichTextObject::rtfOf(stored), stretch);
            if (stretch && o.stretch == StretchMode::MaxHeight) {
              // The box may come out lower than drawn; this mode does not go below the drawn
              // height.
              it.rect.setHeight(std::max(it.rect.height(), o.rect.height()));
              layout.fillsBand = true;
            }
            break;
          }
          // Goes on with the next object, so nothing is added to the parallel lists for this one.
          case ObjectKind::Unknown: continue;
        }
      } catch (const Exception& ex) {
        throw Exception(QStringLiteral("%1: %2").arg(o.name, ex.message()));
      }
      designed.push_back(o.rect);
      // A box that shrank counts as not grown, so the objects under it stay where they were drawn
      // and do not move up.
      growth.push_back(std::max(0.0, it.rect.height() - o.rect.height()));
      out.append(std::move(it), layout);
    }
    // Shifting comes first because it can raise the band's height, down to which the full-height
    // objects are then stretched.
    shiftBelowStretched(out, designed, growth);
    fillToBandBottom(out);
    return out;
  }

  double mm(double v) const { return v * kUnitsPerMm; }

  void startPage() {
    // This also stops a layout that would otherwise go on adding pages without end.
    if (report_.pages.size() >= e_.pageLimit)
      throw Exception(QStringLiteral("O relatório passou de %1 páginas").arg(e_.pageLimit));
    PreparedPage page;
    page.widthMm = plan_->spec.widthMm;
    page.heightMm = plan_->spec.heightMm;
    // Pages of a report are much alike: room for as many items as the last
    // one had saves growing the list item by item.
    if (!counting_ && !report_.pages.isEmpty()) page.items.reserve(std::as_const(report_.pages).last().items.size());
    // Added before any band is placed, since addItems() writes to the last page of the report.
    report_.pages.append(std::move(page));
    ++pageNo_;
    rowsOnPage_ = 0;
    y_ = mm(plan_->spec.topMm);
    bottomLimit_ = mm(plan_->spec.heightMm - plan_->spec.bottomMm);
    // The room is reserved by the footer's drawn height, also on a first or last page that does
    // not print it, so the data area ends at the same place throughout.
    if (plan_->pageFooter && plan_->pageFooter->visible) bottomLimit_ -= plan_->pageFooter->height;
    // If a plan starts after 3 pages, firstPageOfPlan_ is 3 and its first page makes the count 4.
    const bool firstOfPlan = report_.pages.size() == qsizetype(firstPageOfPlan_ + 1);
    const qsizetype pagesBefore = report_.pages.size();
    // place() takes y_ == dataStart_ to mean that the page is still empty and then does not ask
    // for a new one. It has to hold before the title is placed, or a tall title would start pages
    // from within startPage().
    dataStart_ = y_;
    // A title taller than the page goes on over the next pages like any band;
    // the page it ran onto was then set up by its own startPage.
    if (firstOfPlan && plan_->title && plan_->spec.titleBeforeHeader) {
      place(*plan_->title);
      // That nested call has already printed the page header and set the start of the data; going
      // on would print the header a second time.
      if (report_.pages.size() != pagesBefore) return;
    }
    if (plan_->pageHeader && (!firstOfPlan || plan_->pageHeader->printOnFirstPage)) placeFixed(*plan_->pageHeader);
    if (firstOfPlan && plan_->title && !plan_->spec.titleBeforeHeader) {
      // Below the page header the page counts as empty again, so the title is split where it does
      // not fit instead of being moved on.
      dataStart_ = y_;
      place(*plan_->title);
      if (report_.pages.size() != pagesBefore) return;
    }
    // From here the data area begins, under the header and title. A first band too tall for the
    // rest of the page is split and not moved.
    dataStart_ = y_;
  }

  void endPage(bool last) {
    const BandSpec* f = plan_->pageFooter;
    const bool firstOfPlan = report_.pages.size() == qsizetype(firstPageOfPlan_ + 1);
    if (f && f->visible && (!firstOfPlan || f->printOnFirstPage) && (!last || f->printOnLastPage)) {
      // A row that goes on the next page is neither shown nor counted here.
      const bool stepped = pendingSource_ && pendingSource_->prior();
      // The waiting row is already in the totals. With 100 printed on the page and a row of 7
      // waiting, the total stands at 107; taking 7 off prints 100, and after the reset the 7 is
      // added again for the next page.
      if (pendingAccumulated_) adjustFooterAggregates(*f, -1);
      BandOutput out = renderBand(*f);
      // Placed upwards from the bottom margin by its rendered height, independent of where the
      // data ended.
      addItems(out, mm(plan_->spec.heightMm - plan_->spec.bottomMm) - out.height);
      resetAggregates(*f);
      if (pendingAccumulated_) adjustFooterAggregates(*f, +1);
      // Only after a successful step back, or the source would skip a row.
      if (stepped) pendingSource_->next();
    }
    // The callback sees the finished page in the full pass and stops the run by returning false.
    // It gets 0 as the total when no text needed one.
    if (!counting_ && e_.onPage && !e_.onPage(report_, needTotalPages_ ? totalPages_ : 0))
      throw Exception(QStringLiteral("Preparação do relatório interrompida"));
  }

  void adjustFooterAggregates(const BandSpec& footer, int sign) {
    auto it = bandAggregates_.find(&footer);
    if (it == bandAggregates_.end()) return;
    // Touches just the calls this footer prints and the last row fed; other totals, such as those
    // of a group, keep the waiting row.
    for (const AggregateCall* a : it->second)
      for (const auto& [call, sum] : lastRow_)
        if (call == a) {
          Accumulator& acc = acc_[a];
          acc.sum += sign * sum;
          acc.count += sign;
        }
  }

  // Moves the band's items onto the page; the band keeps only its height.
  void addItems(BandOutput& out, double top) {
    if (counting_) return;
    const double left = mm(plan_->spec.leftMm);
    PreparedPage& page = report_.pages.last();
    for (PreparedItem& it : out.items) {
      // From band coordinates to page coordinates: the left margin and the band's top are added to
      // the rectangle and to both line ends.
      it.rect.translate(left, top);
      it.p1 += QPointF(left, top);
      it.p2 += QPointF(left, top);
      page.items.append(std::move(it));
    }
    out.items.clear();
    out.layout.clear();
  }

  // Title and page header: placed where the page is, never breaking it.
  void placeFixed(const BandSpec& b) {
    // Does not test whether the band fits: it runs inside startPage(), where asking for a new page
    // would call startPage() again.
    if (!b.visible) return;
    BandOutput out = renderBand(b);
    addItems(out, y_);
    y_ += out.height;
    resetAggregates(b);
    if (const BandSpec* child = childOf(b)) placeFixed(*child);
  }

  const BandSpec* childOf(const BandSpec& b) const {
    // Null for no child and for an unknown name alike. buildPlans() has refused cycles, so
    // following the children comes to an end.
    if (b.child.isEmpty()) return nullptr;
    return plan_->byName.value(b.child.toLower());
  }

  void newPage() {
    endPage(false);
    startPage();
  }

  void place(const BandSpec& b, int depth = 0) {
    if (!b.visible) return;
    // Nothing to do on a page that has no data yet; a break there would leave an empty page
    // behind.
    if (b.startNewPage && y_ > dataStart_) newPage();
    BandOutput out = renderBand(b);
    if (y_ + out.height > bottomLimit_ && y_ > dataStart_) {
      newPage();
      // Rendered again, because the page number and the page's totals may have changed with the
      // new page, and the height with them.
      out = renderBand(b);
    }
    // From here on the row is printed: a page it runs over onto shows it.
    if (&b == pendingBand_) clearPending();
    // Taller than a whole page: what does not fit continues on the next ones;
    // a page break in rich text cuts there.
    while ((y_ + out.height > bottomLimit_ + kEps || forcedCut(out, bottomLimit_ - y_) > 0) && bottomLimit_ - y_ > kEps) {
      BandOutput head, rest;
      const double forced = forcedCut(out, bottomLimit_ - y_);
      // A page break inside the text is taken before the page's end. A band of 2500 on pages with
      // 960 units of data area is cut into 960, 960 and 580. When a cut makes no progress the loop
      // ends and the band is printed as it is.
      if (!splitBand(out, forced > 0 ? forced : bottomLimit_ - y_, head, rest)) break;
      if (rest.items.isEmpty()) {
        out = std::move(head);  // only blank band left below the page's end
        break;
      }
      addItems(head, y_);
      newPage();
      // The continuation keeps the texts rendered at the start; it is not evaluated again for the
      // new page.
      out = std::move(rest);
    }
    addItems(out, y_);
    y_ += out.height;
    // After printing, so the band shows its totals first and the next use starts from zero. The
    // child band comes later and has totals of its own.
    resetAggregates(b);
    if (const BandSpec* child = childOf(b)) place(*child, depth + 1);
  }

  void clearPending() {
    pendingSource_ = nullptr;
    pendingBand_ = nullptr;
    pendingAccumulated_ = false;
  }

  void resetAggregates(const BandSpec& b) {
    auto it = bandAggregates_.find(&b);
    if (it == bandAggregates_.end()) return;
    for (const AggregateCall* a : it->second) {
      // `fractional` is cleared as well, so a new run of whole numbers is shown as integers again.
      Accumulator& acc = acc_[a];
      acc.sum = 0;
      acc.count = 0;
      acc.fractional = false;
    }
  }

  // Adds the current row to the totals that target this data band. It runs before the band is
  // placed, so totals printed in the band itself include the row.
  void accumulate(const BandSpec& dataBand) {
    const QString name = dataBand.name.toLower();
    lastRow_.clear();
    for (auto it = acc_.begin(); it != acc_.end(); ++it) {
      if (it->target != name) continue;
      // Rows count even when the value to be summed is null or not a number; such a value leaves
      // the sum as it is.
      ++it->count;
      lastRow_.push_back({it.key(), 0.0});
      if (it.key()->kind == AggregateCall::Sum) {
        const QVariant v = Expression::evaluate(*it.key()->argument, *this);
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok && v.isValid() && !v.isNull()) {
          QString t = v.toString();
          // Text with a comma is read with the comma as decimal sign and points as thousands
          // marks: "1.234,56" becomes "1234.56".
          if (t.contains(QLatin1Char(','))) t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
          d = t.toDouble(&ok);
        }
        if (ok) {
          it->sum += d;
          lastRow_.back().second = d;
          // A value of type double marks the sum even when it is whole, so 2.0 and 3.0 give a
          // double and not an integer.
          if (d != std::floor(d) || v.typeId() == QMetaType::Double) it->fractional = true;
        }
      }
    }
  }

  void runBlock(Block& blk) {
    const BandSpec& band = *blk.band;
    int rows = 0;
    const int fixedRows = blk.source ? -1 : std::max(0, band.rowCount);
    // Rewinding makes a detail source pick the rows of its master's current row, so the parent
    // must already stand on that row.
    if (blk.source) blk.source->first();
    auto more = [&] { return blk.source ? !blk.source->eof() : rows < fixedRows; };
    // Without rows the block prints nothing at all, neither header nor footer.
    if (!more()) return;
    const int savedLine = line_;
    if (blk.header) place(*blk.header);
    while (more()) {
      ++rows;
      // Counted over all blocks since the page started. Rows without height never fill a page, so
      // the page limit alone would not stop them.
      if (++rowsOnPage_ > e_.pageRowLimit)
        throw Exception(QStringLiteral("O relatório passou de %1 linhas numa página").arg(e_.pageRowLimit));
      line_ = rows;
      // Groups: a changed condition closes the inner groups and opens them again.
      int changed = -1;
      std::vector<QVariant> values(blk.groups.size());
      for (size_t g = 0; g < blk.groups.size(); ++g) {
        values[g] = blk.groups[g].condition.isNull() ? QVariant() : blk.groups[g].condition.evaluate(*this);
        // Remembers the outermost group that changed; the groups inside it are closed and opened
        // again even if their own values are equal. The first row opens all of them.
        if (changed < 0 && (rows == 1 || values[g] != blk.groups[g].last)) changed = int(g);
      }
      if (changed >= 0) {
        if (rows > 1) {
          // The footers of the groups that ended show their own last row.
          const bool stepped = blk.source && blk.source->prior();
          // Innermost first, the reverse of the order in which the headers were printed, and with
          // the line number of the row before.
          for (int g = int(blk.groups.size()) - 1; g >= changed; --g)
            if (blk.groups[g].footer) placeGroupFooter(*blk.groups[g].footer, blk, rows - 1);
          if (stepped) blk.source->next();
        }
        // A group header may break the page before the row is added to the totals, so the footer
        // steps the source back but has nothing to subtract. On the first row there is no earlier
        // one to show.
        pendingSource_ = rows > 1 ? blk.source : nullptr;
        for (size_t g = size_t(changed); g < blk.groups.size(); ++g) {
          line_ = rows;
          if (blk.groups[g].header->startNewPage && y_ > dataStart_) newPage();
          place(*blk.groups[g].header);
        }
      }
      for (size_t g = 0; g < blk.groups.size(); ++g) blk.groups[g].last = values[g];
      line_ = rows;
      pendingSource_ = rows > 1 ? blk.source : nullptr;
      pendingBand_ = &band;
      accumulate(band);
      // Set between adding the row and placing it: a page break inside place() must find the row
      // in the totals and know that it has not been printed.
      pendingAccumulated_ = true;
      place(band);
      // place() clears this itself when it prints the band, but returns earlier for an invisible
      // band.
      clearPending();
      // The children run while the source stands on this row, which their sources filter by.
      for (Block* child : blk.children) runBlock(*child);
      line_ = rows;
      if (blk.source) blk.source->next();
    }
    // The source stays on its last row for the footers and for the bands after the block.
    if (blk.source) blk.source->prior();
    // The end of the data closes all groups, again from the innermost outwards.
    for (int g = int(blk.groups.size()) - 1; g >= 0; --g)
      if (blk.groups[g].footer) placeGroupFooter(*blk.groups[g].footer, blk, rows);
    line_ = rows;
    if (blk.footer) place(*blk.footer);
    // A nested block must give the line number back to the block it runs in.
    line_ = savedLine;
  }

  void placeGroupFooter(const BandSpec& footer, Block&, int line) {
    line_ = line;
    place(footer);
  }

  // Lays out the whole report from a clean state. Counting follows the same path through bands and
  // page breaks as the full layout and leaves out just the items and the texts that cannot change
  // the height.
  PreparedReport pass(bool counting) {
    counting_ = counting;
    report_ = PreparedReport();
    pageNo_ = 0;
    line_ = 0;
    acc_ = accTemplate_;
    clearPending();
    // Every source stands on its first row, so bands outside data bands see it.
    for (ReportDataSource* s : e_.sources_) s->first();
    // Each plan starts on a page of its own, while the page number runs on through all of them.
    for (auto& plan : plans_) {
      plan_ = plan.get();
      firstPageOfPlan_ = int(report_.pages.size());
      startPage();
      for (Block* b : plan_->blocks) runBlock(*b);
      if (plan_->summary) place(*plan_->summary);
      endPage(true);
    }
    // The member is moved out explicitly, since returning a member would copy it; the next pass
    // assigns a new one.
    return std::move(report_);
  }

  ReportEngine& e_;
  QList<PageSpec> pageSpecs_;
  std::vector<std::unique_ptr<PagePlan>> plans_;
  std::map<const BandSpec*, std::vector<CompiledObject>> compiled_;
  std::map<const BandSpec*, std::vector<const AggregateCall*>> bandAggregates_;
  QHash<const AggregateCall*, Accumulator> accTemplate_;
  QHash<const AggregateCall*, Accumulator> acc_;
  // Mutable because variable() is const and still has to mark what it is evaluating.
  mutable QSet<QString> resolving_;
  PagePlan* plan_ = nullptr;
  PreparedReport report_;
  int pageNo_ = 0;
  int firstPageOfPlan_ = 0;
  int totalPages_ = 0;
  int line_ = 0;
  int rowsOnPage_ = 0;
  double y_ = 0;
  // Where the data of the current page begins; the page counts as empty while y_ is still here.
  double dataStart_ = 0;
  double bottomLimit_ = 0;
  bool needTotalPages_ = false;
  bool counting_ = false;  // the pass that only counts pages: no page keeps its items
  // The data row being started: until its band is placed, a page footer
  // shows the row before it and leaves it out of the page's totals.
  ReportDataSource* pendingSource_ = nullptr;
  const BandSpec* pendingBand_ = nullptr;
  bool pendingAccumulated_ = false;
  std::vector<std::pair<const AggregateCall*, double>> lastRow_;  // what the last row added
};

PreparedReport ReportEngine::prepare() {
  // A new layouter for each call, so no totals or page numbers are carried over from an earlier
  // run.
  ReportLayouter layouter(*this);
  return layouter.run();
}

int ReportEngine::countPages() {
  ReportLayouter layouter(*this);
  return layouter.count();
}
