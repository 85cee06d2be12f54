#pragma once
// The data-aware layer: an in-memory table of typed fields and rows, filled
// from queries, edited row by row (browse, insert, edit, post, cancel), sorted
// on one or several fields and shown by grids through DataSetModel.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>
#include <QVariant>
#include <memory>
#include <vector>

#include "core/dataset/ColumnStore.h"
#include "core/db/DbResult.h"

class TClientDataSet;
class TQryCONSULTA;

enum class FieldType {
  String, Memo, ShortInt, SmallInt, Integer, Word, AutoInc, LargeInt, LongWord,
  Boolean, Float, Currency, BCD, Date, Time, DateTime, Blob
};

class TDataField {
 public:
  TDataField(TClientDataSet* dataSet, int index, QString name, FieldType type)
      : ds_(dataSet), index_(index), name_(std::move(name)), type_(type) {}

  const QString& fieldName() const { return name_; }
  FieldType dataType() const { return type_; }
  int index() const { return index_; }
  TClientDataSet* dataSet() const { return ds_; }
  // The display label, or the field name when it has none.
  QString displayName() const { return DisplayLabel.isEmpty() ? name_ : DisplayLabel; }

  // The integer kinds the grids right-align, total and search with "=".
  bool isInteger() const;
  bool isFloat() const { return type_ == FieldType::Float || type_ == FieldType::Currency; }
  bool isBlob() const { return type_ == FieldType::Blob || type_ == FieldType::Memo; }
  bool isDateKind() const { return type_ == FieldType::Date || type_ == FieldType::DateTime; }

  // The current row's value (the pending one while inserting or editing).
  bool isNull() const;
  QVariant value() const;
  QString asString() const;
  int asInteger() const { return int(value().toLongLong()); }
  double asFloat() const { return value().toDouble(); }
  QDate asDate() const;
  QDateTime asDateTime() const;
  QTime asTime() const;
  QByteArray asBytes() const;
  QString displayText() const { return displayOf(value()); }

  // Writes need insert or edit state; a value is converted to the field's type.
  void setValue(const QVariant& value);
  void setAsString(const QString& text);
  void clear() { setValue(QVariant()); }

  // Conversions of a stored value of this field.
  QString textOf(const QVariant& v) const;
  QString displayOf(const QVariant& v) const;
  QVariant convert(const QVariant& v) const;

  QString OriginTable;
  QString OriginColumn;
  // A DOUBLE column (a FLOAT one is a Float field too, but its text is
  // shorter than the double the grid holds).
  bool DoublePrecision = false;
  int Tag = 0;
  bool Visible = true;
  QString DisplayLabel;
  QString DisplayFormat;
  int DisplayWidth = 0;  // characters; 0: by type

 private:
  TClientDataSet* ds_;
  int index_;
  QString name_;
  FieldType type_;
};

// One key of a multi-field order.
struct SortKey {
  QString fieldName;
  bool descending = false;
  bool operator==(const SortKey&) const = default;
};

class TClientDataSet : public QObject {
  Q_OBJECT
 public:
  enum class State { Inactive, Browse, Insert, Edit };

  explicit TClientDataSet(const QString& name = QString(), QObject* owner = nullptr);
  ~TClientDataSet() override;

  static FieldType fieldTypeOf(const DbColumn& column);

  // Structure.
  TDataField* addField(const QString& name, FieldType type);
  int fieldCount() const { return int(fields_.size()); }
  TDataField* field(int i) const { return fields_[size_t(i)].get(); }
  // Case-insensitive; null when absent.
  TDataField* findField(const QString& name) const;
  // Throws when absent.
  TDataField* fieldByName(const QString& name) const;
  void clearFields();

  // Activity and state.
  void createDataSet();
  void close();
  bool active() const { return state_ != State::Inactive; }
  State state() const { return state_; }
  // Removes every row; the dataset stays open.
  void emptyDataSet();
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool on) { readOnly_ = on; }

  // Rows.
  void append();
  void edit();
  void post();
  void cancel();
  void deleteRecord();
  // Posts a pending insert or edit.
  void checkBrowseMode();

  // Navigation (record numbers count from 1, in the active order).
  int recordCount() const { return int(order_.size()); }
  bool isEmpty() const { return order_.empty(); }
  void first();
  void last();
  void next();
  void prior();
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  int recNo() const {
    settle();
    return order_.empty() ? 0 : cur_ + 1;
  }
  void setRecNo(int recNo);

  // Values of a posted row by record number, without moving the cursor.
  QVariant valueAt(int recNo, int fieldIndex) const;
  // Values by position in the load order (0-based), whatever the active order.
  QVariant loadedValueAt(int row, int fieldIndex) const;
  // The rows were read in reverse: the load order is turned around.
  void reverseLoadOrder();

  // Fills from the query's rows: with createFields the structure becomes the
  // query's columns; otherwise columns are copied into fields of the same name.
  void loadFromQuery(const TQryCONSULTA& query, bool createFields);
  void loadFromResult(const DbResult& result, bool createFields);

  // Order of the rows; empty keys restore the load order.
  void setSort(const QList<SortKey>& keys, const QString& indexName = QString());
  const QList<SortKey>& sortKeys() const { return sort_; }
  const QString& indexName() const { return indexName_; }
  // "A;B" as the original's index field names.
  QString indexFieldNames() const;
  // Value comparisons made to order rows since creation; fills are measured by it.
  quint64 sortComparisons() const { return comparisons_; }

  // While disabled, the attached grids are not told of changes.
  void disableControls() { ++disabled_; }
  void enableControls();
  bool controlsDisabled() const { return disabled_ > 0; }

  // Used by the fields.
  QVariant currentValue(int fieldIndex) const;
  void setCurrentValue(int fieldIndex, const QVariant& value);

 signals:
  // Rows, order or structure changed: a grid rereads everything.
  void dataChanged();
  void currentChanged(int recNo);
  void stateChanged();

 private:
  using Row = std::vector<QVariant>;
  // No rows, no cursor, no pending edit; then the given state.
  void clearRows(State next);
  void notifyData();
  void notifyCurrent();
  void applySort() const;
  // Rows posted while the controls were disabled are ordered once, on the
  // first read of the order after them, so a fill costs one sort.
  void settle() const;
  bool rowLess(int x, int y) const;
  int compareRows(int x, int y) const;
  void requireActive() const;
  void setState(State s);

  std::vector<std::unique_ptr<TDataField>> fields_;
  ColumnStore rows_;                // in load order, one column per field
  mutable std::vector<int> order_;  // row indices in the active order
  Row buffer_;                      // the pending row while inserting or editing
  mutable int cur_ = 0;
  mutable bool unsorted_ = false;   // order_ awaits a sort
  mutable int pendingRow_ = -1;     // the row the cursor stays on across that sort
  mutable quint64 comparisons_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  State state_ = State::Inactive;
  bool readOnly_ = false;
  int disabled_ = 0;
  bool pendingData_ = false;
  QList<SortKey> sort_;
  QString indexName_;
};
