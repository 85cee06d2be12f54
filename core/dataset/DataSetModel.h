#pragma once
// A table model over a dataset and a column set: what a grid shows of it.
#include <QAbstractTableModel>
#include <QList>
#include <QPointer>

#include "core/dataset/GridColumns.h"
#include "core/dataset/TClientDataSet.h"

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DataSetModel(QObject* parent = nullptr);

  void setDataSet(TClientDataSet* dataSet);
  TClientDataSet* dataSet() const { return ds_; }
  void setColumns(const QList<TColumn>& columns);
  const QList<TColumn>& columns() const { return columns_; }
  // The field a column shows, null when the dataset has none of that name.
  TDataField* fieldOf(int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // In-place editing: a changed cell is posted to its row at once.
  void setEditable(bool on) { editable_ = on; }
  bool editable() const { return editable_; }
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Row backgrounds of the lists: odd record numbers white, even ones grey.
  static QColor rowColor(int recNo);

 private:
  void reset();
  QPointer<TClientDataSet> ds_;
  QList<TColumn> columns_;
  QMetaObject::Connection conn_;
  bool editable_ = false;
  bool writing_ = false;
};
