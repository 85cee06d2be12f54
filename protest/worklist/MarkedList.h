#pragma once
// The working list of the protest windows: rows of titles that the clerk
// marks one by one (a click on the marker cell) or all at once (a click on
// the marker column's title), optionally showing only the marked rows (the
// "SN" filter). Rows leave the list only when the caller says so, after the
// step's script was stored.
#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantHash>

class MarkedListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Column {
    QString field;    // row key, case-insensitive
    QString caption;
    QString format;   // "000000", "dd/MM/yyyy", "R$ 0.00," or empty
  };
  explicit MarkedListModel(QList<Column> columns, QObject* parent = nullptr);

  // The column whose cells toggle a row and whose title toggles all (0 by default).
  void setMarkerColumn(int c) { markerColumn_ = c; }
  int markerColumn() const { return markerColumn_; }

  // Appends a row (keys are field names, any case); returns its position.
  int append(const QVariantHash& values, bool marked);
  void clear();
  int rowCountAll() const { return int(rows_.size()); }
  // Only marked rows are shown while the filter is on.
  void setFilterMarked(bool on);
  bool filterMarked() const { return filter_; }

  // A click on a cell of the shown list: toggles the row in the marker column.
  bool cellClick(int shownRow, int column);
  // A click on a column title: in the marker column flips the toggle and
  // gives every row its new state.
  bool titleClick(int column);
  bool toggleState() const { return vSN_; }
  void setToggleState(bool on) { vSN_ = on; }
  void setMarked(int shownRow, bool on);
  bool isMarked(int shownRow) const;

  // Field of a shown row.
  QVariant value(int shownRow, const QString& field) const;
  void setValue(int shownRow, const QString& field, const QVariant& v);
  // The marked rows in list order (all rows, the filter aside).
  QList<QVariantHash> marked() const;
  // Drops the rows whose `field` holds one of the values (after a stored step).
  int removeWhere(const QString& field, const QSet<QString>& values);
  // "Total de títulos listados: 00" for the rows shown.
  QString countText() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

  static QString format(const QVariant& v, const QString& format);
  // Background of a shown row that is not selected: F8F8F8 for even record numbers, white for odd.
  static QColor background(int shownRow);

 private:
  struct Row {
    QVariantHash values;
    bool sn = false;
  };
  int recordOf(int shownRow) const;
  void rebuild();

  QList<Column> columns_;
  QList<Row> rows_;
  QList<int> shown_;
  bool filter_ = false;
  bool vSN_ = false;
  int markerColumn_ = 0;
};
