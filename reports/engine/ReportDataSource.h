#pragma once
// The engine's view of a data set: rows walked from the first, values by
// field name. A detail source follows its master's current row whenever
// first() is called on it.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ReportDataSource {
 public:
  virtual ~ReportDataSource() = default;
  // The name templates use (DataSetName, Name."Field").
  virtual QString name() const = 0;
  virtual void first() = 0;
  virtual void next() = 0;
  virtual bool eof() const = 0;
  // Steps back one row (from eof to the last row). Footers use it to show the
  // row their group ended on; a source that cannot step back returns false.
  virtual bool prior() { return false; }
  // Value of the current row; false when there is no such field (case-insensitive).
  virtual bool value(const QString& field, QVariant& out) const = 0;
};

// Rows held in memory; with a master, only the rows whose detail field equals
// the master's current value of the master field.
class MemoryDataSource : public ReportDataSource {
 public:
  MemoryDataSource(QString name, QStringList columns) : name_(std::move(name)), columns_(std::move(columns)) {}
  void addRow(const QVariantList& values) { rows_.append(values); }
  void setMaster(const ReportDataSource* master, QString masterField, QString detailField) {
    master_ = master;
    masterField_ = std::move(masterField);
    detailField_ = std::move(detailField);
  }
  int rowCount() const { return int(rows_.size()); }

  QString name() const override { return name_; }
  void first() override {
    current_.clear();
    const int key = columnIndex(detailField_);
    QVariant masterValue;
    const bool filtered = master_ && key >= 0 && master_->value(masterField_, masterValue);
    for (int i = 0; i < rows_.size(); ++i)
      if (!filtered || rows_[i].value(key) == masterValue) current_.append(i);
    pos_ = 0;
  }
  void next() override { ++pos_; }
  bool prior() override {
    if (pos_ <= 0) return false;
    --pos_;
    return true;
  }
  bool eof() const override { return pos_ >= current_.size(); }
  bool value(const QString& field, QVariant& out) const override {
    const int k = columnIndex(field);
    if (k < 0) return false;
    out = eof() ? QVariant() : rows_[current_[pos_]].value(k);
    return true;
  }

 private:
  int columnIndex(const QString& field) const {
    for (int k = 0; k < columns_.size(); ++k)
      if (columns_[k].compare(field, Qt::CaseInsensitive) == 0) return k;
    return -1;
  }
  QString name_;
  QStringList columns_;
  QList<QVariantList> rows_;
  QList<int> current_;
  int pos_ = 0;
  const ReportDataSource* master_ = nullptr;
  QString masterField_;
  QString detailField_;
};
