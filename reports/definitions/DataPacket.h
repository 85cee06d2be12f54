#pragma once
// The client-dataset data packet of the report definitions (xmlDB, xmlPergunta
// and the packets nested in their memo fields): field descriptions, then one
// row per record. Only the XML form is read; the compact binary form is
// recognised and refused with a clear message.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

using XmlAttributes = QList<QPair<QString, QString>>;

// One FIELD element. Its attributes are kept in their order, unknown ones included.
class DataPacketField {
 public:
  DataPacketField() = default;
  // fieldType: "i4", "string", "bin.hex" (memo with subType "Text"), "boolean", "r8",
  // "fixed", "date", "dateTime", "time", "i2", "i8".
  static DataPacketField make(const QString& name, const QString& fieldType, int width = 0,
                              const QString& subType = QString(), bool readOnly = false);

  QString name() const { return attribute(QStringLiteral("attrname")); }
  QString fieldType() const { return attribute(QStringLiteral("fieldtype")); }
  int width() const { return attribute(QStringLiteral("WIDTH")).toInt(); }
  QString subType() const { return attribute(QStringLiteral("SUBTYPE")); }
  bool isMemo() const;
  bool isBinary() const;

  QString attribute(const QString& name) const;
  void setAttribute(const QString& name, const QString& value);
  XmlAttributes attributes;
};

class DataPacket {
 public:
  // Throws Exception for anything that is not an XML data packet.
  static DataPacket read(const QByteArray& bytes);
  static DataPacket read(const QString& text);
  // The framework's compact packet (and nothing else) starts with these bytes.
  static bool isBinaryPacket(const QByteArray& bytes);

  QByteArray write() const;
  QString writeText() const;

  QList<DataPacketField> fields;
  // Values per row in field order; an invalid QVariant is NULL.
  QList<QVector<QVariant>> rows;
  // Attributes of each ROW that are not fields (RowState and the like).
  QList<XmlAttributes> rowAttributes;
  // Attributes of METADATA/PARAMS.
  XmlAttributes params;

  int fieldCount() const { return int(fields.size()); }
  int rowCount() const { return int(rows.size()); }
  // Case-insensitive; -1 when absent.
  int fieldIndex(const QString& name) const;
  QVariant value(int row, const QString& field) const;
  QString text(int row, const QString& field) const { return value(row, field).toString(); }
  void setValue(int row, const QString& field, const QVariant& value);
  // Appends a row of NULLs; auto-numbered fields get the next number. Returns its index.
  int appendRow();
  // Orders the rows by an integer field, ascending (stable).
  void sortBy(const QString& field);
  // A packet held as text in a memo field; an empty field gives an empty packet
  // with the given fields.
  DataPacket nested(int row, const QString& field) const;

  bool operator==(const DataPacket& other) const;
};
