#pragma once
// A data grid: a table view over a dataset with a column set, the lists'
// looks (alternating rows, fixed row height, bold titles of sort columns) and
// its cursor kept on the dataset's current row.
#include <QList>
#include <QPointer>
#include <QTableView>

#include "core/dataset/DataSetModel.h"

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 20;

  explicit TDBGrid(QWidget* parent = nullptr);

  void setDataSet(TClientDataSet* dataSet);
  TClientDataSet* dataSet() const { return model_->dataSet(); }
  DataSetModel* dataModel() const { return model_; }

  const QList<TColumn>& columns() const { return model_->columns(); }
  void setColumns(const QList<TColumn>& columns);
  void setColumn(int index, const TColumn& column);
  void setColumnVisible(int index, bool visible);
  // One column per field of the dataset.
  void rebuildColumns();
  int columnCountOfGrid() const { return int(columns().size()); }

  // The selected column; -1 when none.
  int selectedIndex() const;
  void setSelectedIndex(int column);
  TDataField* selectedField() const;

 signals:
  void titleClicked(int column, Qt::KeyboardModifiers modifiers);

 private:
  void applyColumns();
  void followDataSet(int recNo);
  DataSetModel* model_;
  int selected_ = -1;
  bool syncing_ = false;
  QMetaObject::Connection currentConn_;
};
