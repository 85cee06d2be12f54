/*
 * Installs an event filter on a table view's viewport that shows a hand while the pointer is over
 * one of the given columns and restores the normal cursor elsewhere.
 */
#include "protest/notify/NotifyGrid.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTableView>

namespace {
class HandCursor : public QObject {
 public:
  HandCursor(QTableView* grid, QList<int> columns) : QObject(grid), grid_(grid), columns_(std::move(columns)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      const int c = grid_->columnAt(int(m->position().x()));
      if (columns_.contains(c)) grid_->viewport()->setCursor(Qt::PointingHandCursor);
      else grid_->viewport()->unsetCursor();
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QTableView* grid_;
  QList<int> columns_;
};
}  // namespace

namespace NotifyGrid {
void handCursorOver(QTableView* grid, const QList<int>& columns) {
  // Without tracking, Qt sends move events only while a button is held, so plain hovering would
  // never reach the filter.
  grid->viewport()->setMouseTracking(true);
  grid->viewport()->installEventFilter(new HandCursor(grid, columns));
}
}  // namespace NotifyGrid
