/*
 * Keeps the full list in rows_ and derives from it shown_, the positions in rows_ that the view
 * displays. Row numbers coming from the view index shown_ and pass through recordOf before they
 * reach rows_. A change of the row set or of the filter runs rebuild inside a model reset, while a
 * change of cell contents alone emits dataChanged. Field names are stored in lower case, so a
 * lookup has to lower its key first.
 */
#include "protest/worklist/MarkedList.h"

#include <QDate>

#include "core/kernel/Money.h"
#include "core/ui/Icons.h"

MarkedListModel::MarkedListModel(QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

namespace {
// Keys that differ only in case collapse into one entry; the one visited last wins, and QHash
// gives no fixed order.
QVariantHash lowerKeys(const QVariantHash& in) {
  QVariantHash out;
  for (auto it = in.begin(); it != in.end(); ++it) out.insert(it.key().toLower(), it.value());
  return out;
}
}  // namespace

// The result is a position in rows_, not a view row. With the filter on and rows marked, unmarked,
// a marked third row returns 2 but is shown at row 1.
int MarkedListModel::append(const QVariantHash& values, bool marked) {
  beginResetModel();
  rows_.append(Row{lowerKeys(values), marked});
  rebuild();
  endResetModel();
  return int(rows_.size()) - 1;
}

void MarkedListModel::clear() {
  beginResetModel();
  rows_.clear();
  rebuild();
  endResetModel();
}

// Must run between beginResetModel and endResetModel, because it changes rowCount. Marks yes, no,
// yes give shown_ = 0, 2 under the filter and 0, 1, 2 without it.
void MarkedListModel::rebuild() {
  shown_.clear();
  for (int i = 0; i < rows_.size(); ++i)
    if (!filter_ || rows_[i].sn) shown_ << i;
}

void MarkedListModel::setFilterMarked(bool on) {
  beginResetModel();
  filter_ = on;
  rebuild();
  endResetModel();
}

int MarkedListModel::recordOf(int shownRow) const {
  return shownRow >= 0 && shownRow < shown_.size() ? shown_[shownRow] : -1;
}

bool MarkedListModel::isMarked(int shownRow) const {
  const int r = recordOf(shownRow);
  return r >= 0 && rows_[r].sn;
}

void MarkedListModel::setMarked(int shownRow, bool on) {
  const int r = recordOf(shownRow);
  if (r < 0) return;
  rows_[r].sn = on;
  if (filter_) {
    // A row unmarked under the filter leaves the view.
    beginResetModel();
    rebuild();
    endResetModel();
  } else {
    // Without the filter a mark cannot change which rows are shown, so repainting this row is
    // enough and the view keeps its selection.
    emit dataChanged(index(shownRow, 0), index(shownRow, columnCount() - 1));
  }
}

bool MarkedListModel::cellClick(int shownRow, int column) {
  if (column != markerColumn_ || recordOf(shownRow) < 0) return false;
  setMarked(shownRow, !isMarked(shownRow));
  return true;
}

bool MarkedListModel::titleClick(int column) {
  if (column != markerColumn_) return false;
  // The toggle flips whatever the marks are: from false, the click marks all rows, even if each
  // was already marked by hand. Rows hidden by the filter change too, and clearing all under the
  // filter empties the view.
  vSN_ = !vSN_;
  beginResetModel();
  for (Row& r : rows_) r.sn = vSN_;
  rebuild();
  endResetModel();
  return true;
}

QVariant MarkedListModel::value(int shownRow, const QString& field) const {
  const int r = recordOf(shownRow);
  return r < 0 ? QVariant() : rows_[r].values.value(field.toLower());
}

void MarkedListModel::setValue(int shownRow, const QString& field, const QVariant& v) {
  const int r = recordOf(shownRow);
  if (r < 0) return;
  // No rebuild is needed, since shown_ depends on the mark and never on field values.
  rows_[r].values.insert(field.toLower(), v);
  emit dataChanged(index(shownRow, 0), index(shownRow, columnCount() - 1));
}

QList<QVariantHash> MarkedListModel::marked() const {
  QList<QVariantHash> out;
  for (const Row& r : rows_)
    if (r.sn) out << r.values;
  return out;
}

int MarkedListModel::removeWhere(const QString& field, const QSet<QString>& values) {
  const QString f = field.toLower();
  beginResetModel();
  const qsizetype before = rows_.size();
  // Values are compared as text, so a number 12 matches "12" but not "000012". A row without the
  // field compares as an empty string, and hidden rows are removed as well.
  rows_.removeIf([&](const Row& r) { return values.contains(r.values.value(f).toString()); });
  rebuild();
  endResetModel();
  return int(before - rows_.size());
}

QString MarkedListModel::countText() const {
  return QStringLiteral("Total de títulos listados: ") + QStringLiteral("%1").arg(shown_.size(), 2, 10, QChar(u'0'));
}

int MarkedListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }
int MarkedListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QString MarkedListModel::format(const QVariant& v, const QString& fmt) {
  if (!v.isValid() || v.isNull()) return QString();
  // 42 becomes "000042"; a number of more than six digits is kept whole.
  if (fmt == QStringLiteral("000000")) return QStringLiteral("%1").arg(v.toLongLong(), 6, 10, QChar(u'0'));
  if (fmt == QStringLiteral("dd/MM/yyyy")) {
    const QDate d = v.toDate();
    return d.isValid() ? d.toString(fmt) : QString();
  }
  if (fmt == QStringLiteral("R$ 0.00,")) {
    // Text that does not parse as a decimal is shown as a zero amount.
    const std::optional<Money> m = Money::parseDecimal(v.toString());
    return QStringLiteral("R$ ") + (m ? *m : Money()).toBrazilianText(2, true);
  }
  return v.toString();
}

QColor MarkedListModel::background(int shownRow) {
  // Record numbers count from 1.
  return (shownRow + 1) % 2 == 0 ? QColor(0xF8, 0xF8, 0xF8) : QColor(Qt::white);
}

QVariant MarkedListModel::data(const QModelIndex& index, int role) const {
  const int r = recordOf(index.row());
  // An invalid index has row -1, which recordOf turns into -1 as well, so it ends here.
  if (r < 0 || index.column() < 0 || index.column() >= columns_.size()) return QVariant();
  const Column& c = columns_[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      return format(rows_[r].values.value(c.field.toLower()), c.format);
    case Qt::BackgroundRole:
      return background(index.row());
    case Qt::TextAlignmentRole:
      // Amounts line up on their cents.
      if (c.format == QStringLiteral("R$ 0.00,")) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return QVariant();
    case Qt::DecorationRole:
      if (index.column() == markerColumn_)
        return Icons::pixmap(QStringLiteral("grid"), rows_[r].sn ? 1 : 0, QSize(16, 16));
      return QVariant();
    case Qt::CheckStateRole:
      if (index.column() == markerColumn_) return rows_[r].sn ? Qt::Checked : Qt::Unchecked;
      return QVariant();
    default:
      return QVariant();
  }
}

QVariant MarkedListModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
    return columns_[section].caption;
  return QAbstractTableModel::headerData(section, o, role);
}
