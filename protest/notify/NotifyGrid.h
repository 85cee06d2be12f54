#pragma once
// The notification windows' grid: the pointer becomes a hand over the
// columns that act on a click.
#include <QList>

class QTableView;

namespace NotifyGrid {
void handCursorOver(QTableView* grid, const QList<int>& columns);
}
