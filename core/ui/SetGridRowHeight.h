#pragma once
class QTableView;

// Every grid of the program draws its rows 18 pixels high.
void SetGridRowHeight(QTableView* grid);
