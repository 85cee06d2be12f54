/*
 * Builds a grid's column list from a dataset's fields and carries such lists to and from compact
 * JSON. Default widths come from font measurements of sample text and the title. The writer and
 * the reader share a format tag and a version number, and the reader refuses bytes where either
 * differs.
 */
#include "core/dataset/GridColumns.h"

#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/dataset/TClientDataSet.h"

namespace GridColumns {

namespace {
// Changing this tag or the version makes fromBytes reject every layout stored before.
const char kFormat[] = "ledrano.dbgrid.columns";
constexpr int kVersion = 1;
}  // namespace

int defaultWidth(const TDataField& field, const QFont& font) {
  const QFontMetrics data(font);
  QFont boldFont(font);
  boldFont.setBold(true);
  // Titles are measured in bold so that a column still fits its title once titleBold marks it.
  const QFontMetrics header(boldFont);
  // Dates and times are measured as written; other fields by their width in
  // characters: digits for numbers, capitals' average for the office's texts.
  int text = 0;
  const int chars = field.DisplayWidth;
  switch (field.dataType()) {
    case FieldType::Date:
      text = data.horizontalAdvance(QStringLiteral("00/00/0000"));
      break;
    case FieldType::DateTime:
      text = data.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00"));
      break;
    case FieldType::Time:
      text = data.horizontalAdvance(QStringLiteral("00:00:00"));
      break;
    case FieldType::String:
    case FieldType::Memo:
      // Multiplying before dividing by 26 keeps the fraction of the average letter width. Without
      // a DisplayWidth, 20 characters are assumed.
      text = (chars > 0 ? chars : 20) * data.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) / 26;
      break;
    default:
      text = data.horizontalAdvance(QString(chars > 0 ? chars : 10, QLatin1Char('0')));
  }
  // For dates and times a DisplayWidth can only widen the column, never cut the sample measured
  // above.
  if (chars > 0 && field.dataType() != FieldType::String && field.dataType() != FieldType::Memo)
    text = std::max(text, data.horizontalAdvance(QString(chars, QLatin1Char('0'))));
  // Cell and header padding, and room for the sort mark.
  return std::max(text + 12, header.horizontalAdvance(field.displayName()) + 20);
}

QList<TColumn> fromFields(const TClientDataSet& ds, const QFont& font) {
  QList<TColumn> out;
  for (int i = 0; i < ds.fieldCount(); ++i) {
    const TDataField* f = ds.field(i);
    TColumn c;
    c.fieldName = f->fieldName();
    c.title = f->displayName();
    c.width = defaultWidth(*f, font);
    // Hidden fields get a column too, so the list keeps one entry per field and a column can be
    // shown later without being rebuilt.
    c.visible = f->Visible;
    out << c;
  }
  return out;
}

QByteArray toBytes(const QList<TColumn>& columns) {
  // The array's order is the column order; no position is stored.
  QJsonArray list;
  for (const TColumn& c : columns) {
    QJsonObject o;
    o[QStringLiteral("field")] = c.fieldName;
    o[QStringLiteral("title")] = c.title;
    o[QStringLiteral("width")] = c.width;
    o[QStringLiteral("visible")] = c.visible;
    o[QStringLiteral("titleBold")] = c.titleBold;
    o[QStringLiteral("bold")] = c.bold;
    list.append(o);
  }
  QJsonObject root;
  root[QStringLiteral("format")] = QString::fromLatin1(kFormat);
  root[QStringLiteral("version")] = kVersion;
  root[QStringLiteral("columns")] = list;
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// All or nothing: one entry that is not an object or lacks a text "field" rejects the whole set.
// An empty array is valid and gives an empty list, which callers must tell apart from nullopt.
std::optional<QList<TColumn>> fromBytes(const QByteArray& bytes) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat) ||
      root.value(QStringLiteral("version")).toInt() != kVersion || !root.value(QStringLiteral("columns")).isArray())
    return std::nullopt;
  QList<TColumn> out;
  for (const QJsonValue& v : root.value(QStringLiteral("columns")).toArray()) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    if (!o.value(QStringLiteral("field")).isString()) return std::nullopt;
    TColumn c;
    c.fieldName = o.value(QStringLiteral("field")).toString();
    c.title = o.value(QStringLiteral("title")).toString();
    // Absent or mistyped optional keys fall back to the defaults of TColumn, here 64 pixels.
    c.width = o.value(QStringLiteral("width")).toInt(64);
    c.visible = o.value(QStringLiteral("visible")).toBool(true);
    c.titleBold = o.value(QStringLiteral("titleBold")).toBool(false);
    c.bold = o.value(QStringLiteral("bold")).toBool(false);
    out << c;
  }
  return out;
}

}  // namespace GridColumns
