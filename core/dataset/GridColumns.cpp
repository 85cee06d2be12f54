#include "core/dataset/GridColumns.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/dataset/TClientDataSet.h"

namespace GridColumns {

namespace {
const char kFormat[] = "ledrano.dbgrid.columns";
constexpr int kVersion = 1;
}  // namespace

int defaultWidth(const TDataField& field) {
  int chars = field.DisplayWidth;
  if (chars <= 0) {
    switch (field.dataType()) {
      case FieldType::Date:
        chars = 10;
        break;
      case FieldType::DateTime:
        chars = 18;
        break;
      case FieldType::Time:
        chars = 8;
        break;
      case FieldType::String:
      case FieldType::Memo:
        chars = 20;
        break;
      default:
        chars = 10;
    }
  }
  const int byTitle = int(field.displayName().size());
  return std::max(chars, byTitle) * 7 + 4;
}

QList<TColumn> fromFields(const TClientDataSet& ds) {
  QList<TColumn> out;
  for (int i = 0; i < ds.fieldCount(); ++i) {
    const TDataField* f = ds.field(i);
    TColumn c;
    c.fieldName = f->fieldName();
    c.title = f->displayName();
    c.width = defaultWidth(*f);
    c.visible = f->Visible;
    out << c;
  }
  return out;
}

QByteArray toBytes(const QList<TColumn>& columns) {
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
    c.width = o.value(QStringLiteral("width")).toInt(64);
    c.visible = o.value(QStringLiteral("visible")).toBool(true);
    c.titleBold = o.value(QStringLiteral("titleBold")).toBool(false);
    c.bold = o.value(QStringLiteral("bold")).toBool(false);
    out << c;
  }
  return out;
}

}  // namespace GridColumns
