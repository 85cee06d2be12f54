#pragma once
// The column set of a data grid: which fields it shows, in which order, with
// which titles and widths, and how it is kept as bytes (the per-user layouts).
#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <optional>

class TClientDataSet;
class TDataField;

struct TColumn {
  QString fieldName;
  QString title;
  int width = 64;
  bool visible = true;
  bool titleBold = false;  // bold marks the sort columns
  bool bold = false;
  bool operator==(const TColumn&) const = default;
};

namespace GridColumns {
// The default width of a field's column in pixels: its data and its bold
// title measured in the grid's font.
int defaultWidth(const TDataField& field, const QFont& font = QFont());
// One column per field, in field order, titled with its display name.
QList<TColumn> fromFields(const TClientDataSet& dataSet, const QFont& font = QFont());
// The column set as stored: a JSON text.
QByteArray toBytes(const QList<TColumn>& columns);
// Nothing when the bytes are not a column set written by toBytes.
std::optional<QList<TColumn>> fromBytes(const QByteArray& bytes);
}  // namespace GridColumns
