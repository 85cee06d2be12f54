/*
 * Shows a dataset as a table through DataSetModel and keeps the current cell and the dataset's
 * cursor on the same record. Moving the cell calls setRecNo, and a move of the dataset comes back
 * through followDataSet. syncing_ breaks that loop: it is set around a change made by the grid
 * itself, so the handlers it triggers do not answer. Column settings live in the model, and
 * applyColumns copies them to the view.
 */
#include "core/dataset/TDBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
  setModel(model_);
  QFont f = font();
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
  f.setPixelSize(13);
  setFont(f);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setWordWrap(false);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setFixedWidth(12);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsMovable(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { emit titleClicked(section, QApplication::keyboardModifiers()); });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // A section being hidden reports size 0; storing that would lose the width it needs when shown
    // again.
    if (syncing_ || section < 0 || section >= columns().size() || size == 0) return;
    QList<TColumn> cols = columns();
    if (cols[section].width == size) return;
    cols[section].width = size;
    syncing_ = true;
    model_->setColumns(cols);
    syncing_ = false;
  });
  // A reset clears the view's current cell, so columns and position are taken afresh from the
  // model and the dataset.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    applyColumns();
    if (dataSet()) followDataSet(dataSet()->recNo());
  });
  // Connected after setModel, which gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!current.isValid()) return;
            selected_ = current.column();
            if (syncing_ || !dataSet()) return;
            syncing_ = true;
            // The test matters during an edit: setRecNo posts pending changes even for the same
            // record, so moving between cells of one row must not call it.
            if (dataSet()->recNo() != current.row() + 1) dataSet()->setRecNo(current.row() + 1);
            syncing_ = false;
          });
}

void TDBGrid::setDataSet(TClientDataSet* ds) {
  // Otherwise the grid would go on following the old dataset.
  if (currentConn_) disconnect(currentConn_);
  model_->setDataSet(ds);
  if (ds) currentConn_ = connect(ds, &TClientDataSet::currentChanged, this, &TDBGrid::followDataSet);
  applyColumns();
}

void TDBGrid::followDataSet(int recNo) {
  if (syncing_ || recNo < 1 || model_->columnCount() == 0) return;
  syncing_ = true;
  // Keeps the column the user was in, or takes the first when there is none.
  int col = selected_ >= 0 && selected_ < model_->columnCount() ? selected_ : 0;
  setCurrentIndex(model_->index(recNo - 1, col));
  syncing_ = false;
}

void TDBGrid::setColumns(const QList<TColumn>& columns) {
  model_->setColumns(columns);
  if (selected_ >= columns.size()) selected_ = -1;
  applyColumns();
}

void TDBGrid::setColumn(int index, const TColumn& column) {
  if (index < 0 || index >= columns().size()) return;
  QList<TColumn> cols = columns();
  cols[index] = column;
  setColumns(cols);
}

void TDBGrid::setColumnVisible(int index, bool visible) {
  if (index < 0 || index >= columns().size()) return;
  TColumn c = columns()[index];
  c.visible = visible;
  setColumn(index, c);
}

void TDBGrid::rebuildColumns() {
  setColumns(dataSet() ? GridColumns::fromFields(*dataSet(), font()) : QList<TColumn>());
}

void TDBGrid::applyColumns() {
  // Keeps the resize handler from writing these widths back into the model during the loop.
  syncing_ = true;
  const QList<TColumn>& cols = columns();
  for (int i = 0; i < cols.size(); ++i) {
    setColumnHidden(i, !cols[i].visible);
    if (cols[i].visible && cols[i].width > 0) setColumnWidth(i, cols[i].width);
  }
  syncing_ = false;
}

int TDBGrid::selectedIndex() const { return selected_ >= 0 && selected_ < columns().size() ? selected_ : -1; }

void TDBGrid::setSelectedIndex(int column) {
  if (column < 0 || column >= columns().size()) return;
  // Kept even when there are no rows, so followDataSet can use the column once records arrive.
  selected_ = column;
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  if (model_->rowCount() > 0) {
    syncing_ = true;
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
  }
}

TDataField* TDBGrid::selectedField() const { return model_->fieldOf(selectedIndex()); }
