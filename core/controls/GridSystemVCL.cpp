/*
 * Lays out a responsive grid by hand: the container stacks rows through a box layout, while a row
 * positions its own children without one. A resize of the container or of a row leads to Relayout,
 * which first has the columns compute their widths from the row's width and then places the
 * children from those widths.
 */
#include "core/controls/GridSystemVCL.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

TGSVCLContainer::TGSVCLContainer(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("GSVCLContainer"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  auto* v = new QVBoxLayout(content_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addStretch(1);
  setWidget(content_);
}

void TGSVCLContainer::addRow(TGSVCLRow* row) {
  auto* v = static_cast<QVBoxLayout*>(content_->layout());
  // The last layout item is the stretch that pushes rows to the top, so a row goes in just before
  // it: index 0 for the first row, 1 for the second.
  v->insertWidget(v->count() - 1, row);
}

void TGSVCLContainer::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  for (auto* col : content_->findChildren<TGSVCLCol*>(QString(), Qt::FindDirectChildrenOnly)) col->Measure();
  for (auto* row : content_->findChildren<TGSVCLRow*>(QString(), Qt::FindDirectChildrenOnly)) row->Relayout();
}

TGSVCLRow::TGSVCLRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("GSVCLRow"));
  setMinimumHeight(FMinHeight);
}

// The nearest grid ancestor decides: a row nested in another row counts as outside, even when a
// container lies further up, and its columns keep their own widths.
bool TGSVCLRow::inContainer() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    if (qobject_cast<TGSVCLContainer*>(p)) return true;
    if (qobject_cast<TGSVCLRow*>(p)) return false;
  }
  return false;
}

void TGSVCLRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Relayout();
}

void TGSVCLRow::Relayout() {
  const auto cols = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* w : cols) {
    if (auto* c = qobject_cast<TGSVCLCol*>(w)) c->Measure();
  }
  // Flow: left to right, wrapping when the next child does not fit.
  int x = 0, y = 0, lineHeight = 0, bottom = 0;
  for (QWidget* w : cols) {
    // isVisibleTo ignores whether the window itself is shown yet, so the flow also works before
    // the first show.
    if (!w->isVisibleTo(this)) continue;
    const int cw = w->width();
    // In a row 812 wide, children of 400 land at x 0 and 400; the third would end at 1200 and
    // wraps. The x > 0 test keeps a child wider than the row from wrapping at the start of a line.
    if (x > 0 && x + cw > width()) {
      x = 0;
      y += lineHeight;
      lineHeight = 0;
    }
    w->move(x, y);
    x += cw;
    lineHeight = std::max(lineHeight, w->height());
    bottom = std::max(bottom, y + w->height());
  }
  if (FAutoHeight) {
    const int h = std::max(FMinHeight, bottom);
    setMinimumHeight(h);
    setMaximumHeight(h);
  } else {
    setMinimumHeight(FMinHeight);
  }
}

TGSVCLCol::TGSVCLCol(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("GSVCLCol")); }

void TGSVCLCol::SetColumns(const TColumnsDictionary& c) {
  FColumns = c;
  Measure();
}

void TGSVCLCol::SetColumn(TScreenType t, GSVCLColumnWidth span) {
  FColumns[t] = span;
  Measure();
}

void TGSVCLCol::RemoveColumn(TScreenType t) {
  FColumns.erase(t);
  Measure();
}

void TGSVCLCol::setSideMargins(int left, int right) {
  marginLeft_ = left;
  marginRight_ = right;
  Measure();
}

// Changes only this column's width; its siblings move at the row's next Relayout.
void TGSVCLCol::Measure() {
  auto* row = qobject_cast<TGSVCLRow*>(parentWidget());
  if (!row || !row->inContainer()) return;
  setUpdatesEnabled(false);
  const int w = GSVCLColumnWidthFor(row->width(), FColumns) - marginLeft_ - marginRight_;
  resize(std::max(0, w), height());
  setUpdatesEnabled(true);
}
