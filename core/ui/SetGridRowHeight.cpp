/*
 * Sets the default row height through the vertical header, then lays the grid out again.
 */
#include "core/ui/SetGridRowHeight.h"

#include <QHeaderView>
#include <QTableView>

void SetGridRowHeight(QTableView* grid) {
  if (!grid) return;
  grid->verticalHeader()->setMinimumSectionSize(1);
  grid->verticalHeader()->setDefaultSectionSize(18);
  grid->doItemsLayout();
}
