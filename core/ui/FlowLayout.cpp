/*
 * Places items left to right at their size hints and starts a new row when the next one would
 * cross the right edge. arrange does the work for both measuring and placing, so heightForWidth
 * reports the height that setGeometry will then use for the same width.
 */
#include "core/ui/FlowLayout.h"

#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int spacing) : QLayout(parent) { setSpacing(spacing); }

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* i = takeAt(0)) delete i;
}

void TFlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int TFlowLayout::count() const { return int(items_.size()); }
QLayoutItem* TFlowLayout::itemAt(int index) const { return items_.value(index); }
QLayoutItem* TFlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}
Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }
bool TFlowLayout::hasHeightForWidth() const { return true; }
int TFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
  // As narrow as the widest control, never narrower.
  QSize s;
  for (const QLayoutItem* i : items_) s = s.expandedTo(i->sizeHint());
  const QMargins m = contentsMargins();
  return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // Everything on one row.
  int w = 0, h = 0;
  for (const QLayoutItem* i : items_) {
    if (i->isEmpty()) continue;
    // The gap is added only once there is some width before it, so two items of 40 with spacing 6
    // need 86.
    w += i->sizeHint().width() + (w ? spacing() : 0);
    h = std::max(h, i->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int TFlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), rowHeight = 0;
  for (QLayoutItem* i : items_) {
    if (i->isEmpty()) continue;
    const QSize s = i->sizeHint();
    // QRect::right() is x + width - 1, hence the + 1: items of 47 and 47 with spacing 6 just fill
    // a width of 100. The first item of a row never wraps, so one that is too wide still gets a
    // place.
    if (x > area.x() && x + s.width() > area.right() + 1) {
      x = area.x();
      y += rowHeight + spacing();
      rowHeight = 0;
    }
    if (apply) i->setGeometry(QRect(QPoint(x, y), s));
    x += s.width() + spacing();
    rowHeight = std::max(rowHeight, s.height());
  }
  // y already includes the top margin, so only the bottom one is added.
  return y + rowHeight - rect.y() + contentsMargins().bottom();
}
