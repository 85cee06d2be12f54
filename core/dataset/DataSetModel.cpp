/*
 * Lets a Qt view show and edit a dataset through a chosen list of columns, copying no values: each
 * read finds the column's field by name and fetches the value from the dataset. Rows count from 0
 * here and from 1 in the dataset, hence the + 1 wherever a row becomes a record number. The
 * dataset's dataChanged signal leads to a full model reset, except while setData is writing, when
 * a shared flag holds the reset back.
 */
#include "core/dataset/DataSetModel.h"

#include <QColor>
#include <QFont>

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSet(TClientDataSet* ds) {
  beginResetModel();
  // The old link goes first, otherwise a dataset no longer shown would keep resetting this model.
  if (conn_) disconnect(conn_);
  ds_ = ds;
  if (ds_) conn_ = connect(ds_, &TClientDataSet::dataChanged, this, &DataSetModel::reset);
  endResetModel();
}

void DataSetModel::setColumns(const QList<TColumn>& columns) {
  // With an unchanged column count the model's shape stays the same, so change signals suffice and
  // the view is spared a reset. The emptiness checks keep the last index from becoming -1.
  if (columns.size() == columns_.size()) {
    columns_ = columns;
    if (!columns_.isEmpty()) {
      emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
      if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, int(columns_.size()) - 1));
    }
    return;
  }
  beginResetModel();
  columns_ = columns;
  endResetModel();
}

void DataSetModel::reset() {
  // A cell written through setData keeps the open editors of the view.
  if (writing_) return;
  beginResetModel();
  endResetModel();
}

TDataField* DataSetModel::fieldOf(int column) const {
  if (!ds_ || column < 0 || column >= columns_.size()) return nullptr;
  // Looked up by name on every call, so no field pointer is held that could outlive a change of
  // dataset.
  return ds_->findField(columns_[column].fieldName);
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !ds_ || !ds_->active()) return 0;
  return ds_->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QColor DataSetModel::rowColor(int recNo) { return recNo % 2 == 1 ? QColor(0xFFFFFF) : QColor(0xF8F8F8); }

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const TDataField* f = fieldOf(index.column());
  switch (role) {
    case Qt::DisplayRole:
      // A non-null field also proves that ds_ is set, since fieldOf returns null without a
      // dataset.
      return f ? f->displayOf(ds_->valueAt(index.row() + 1, f->index())) : QVariant();
    case Qt::EditRole:
      return f ? f->textOf(ds_->valueAt(index.row() + 1, f->index())) : QVariant();
    case Qt::TextAlignmentRole:
      if (f && (f->isInteger() || f->dataType() == FieldType::Float || f->dataType() == FieldType::Currency ||
                f->dataType() == FieldType::BCD))
        return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      return rowColor(index.row() + 1);
    case Qt::FontRole:
      if (columns_[index.column()].bold) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // An empty text replaces the section numbers the base class would show.
  if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
  if (section < 0 || section >= columns_.size()) return QVariant();
  if (role == Qt::DisplayRole) return columns_[section].title;
  if (role == Qt::FontRole) {
    QFont font;
    font.setPixelSize(11);
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setBold(columns_[section].titleBold);
    return font;
  }
  return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (editable_ && index.isValid() && fieldOf(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!editable_ || role != Qt::EditRole || !index.isValid()) return false;
  TDataField* f = fieldOf(index.column());
  if (!f) return false;
  // Raised before the first dataset call, because the steps below may emit dataChanged, and a
  // reset would close the editor that is delivering this value.
  writing_ = true;
  try {
    ds_->setRecNo(index.row() + 1);
    ds_->edit();
    f->setAsString(value.toString());
    ds_->post();
  } catch (const std::exception&) {
    // Called by the view: a refused value leaves the row as it was.
    writing_ = false;
    ds_->cancel();
    return false;
  }
  writing_ = false;
  // With the reset held back, this signal is what tells views to repaint the cell.
  emit dataChanged(index, index);
  return true;
}
