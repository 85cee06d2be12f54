/*
 * Turns the text of a client-dataset packet into field descriptions and typed rows, and writes
 * them back as XML. Reading first settles the character encoding, then walks the XML once, using
 * each field's type to convert the row attribute of the same name. Writing runs the opposite
 * conversion, so parseValue and formatValue must agree on every type. Rows, their extra attributes
 * and the field list are parallel lists tied together only by index, which the editing and sorting
 * methods have to keep in step.
 */
#include "reports/definitions/DataPacket.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "reports/engine/XmlText.h"

namespace {

const QString kAttrName = QStringLiteral("attrname");
const QString kFieldType = QStringLiteral("fieldtype");

Exception packetError(const QString& why) {
  return Exception(QStringLiteral("Pacote de dados inválido: %1").arg(why));
}

// Escapes character by character, so the ampersand of an entity just written is not escaped again.
void appendEscaped(QString& out, QStringView text) {
  for (QChar c : text) {
    switch (c.unicode()) {
      case '&': out += QLatin1String("&amp;"); break;
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      // An XML reader turns a literal line break or tab inside an attribute value into a space.
      // Written as character references, they survive in multi-line memo text.
      case '\r': out += QLatin1String("&#13;"); break;
      case '\n': out += QLatin1String("&#10;"); break;
      case '\t': out += QLatin1String("&#9;"); break;
      default:
        if (XmlText::isControl(c.unicode())) out += XmlText::reference(c.unicode());
        else out += c;
    }
  }
}

// Only the value is escaped. The name goes out as it stands and must already be a valid XML name.
void appendAttribute(QString& out, const QString& name, const QString& value) {
  out += QLatin1Char(' ');
  out += name;
  out += QLatin1String("=\"");
  appendEscaped(out, value);
  out += QLatin1Char('"');
}

// Lower-casing lets "dateTime" and "datetime" take the same branch in parseValue and formatValue.
QString typeOf(const DataPacketField& f) { return f.fieldType().toLower(); }

QVariant parseValue(const DataPacketField& f, const QString& text) {
  const QString type = typeOf(f);
  // Memos share the bin.hex field type with blobs, so they must be caught before the hex decoding
  // below. Returning before the empty check also keeps an empty string distinct from NULL.
  if (f.isMemo() || type.startsWith(QLatin1String("string"))) return text;
  // A blob attribute that is there holds bytes, none at all included.
  if (f.isBinary()) return QByteArray::fromHex(text.toLatin1());
  if (text.isEmpty()) return QVariant();
  if (type == QLatin1String("i4") || type == QLatin1String("i2") || type == QLatin1String("i8") ||
      type == QLatin1String("i1") || type == QLatin1String("ui1") || type == QLatin1String("ui2") ||
      type == QLatin1String("ui4")) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // Reached for text that is not a number and also for one too large for 64 bits.
    if (!ok) throw packetError(QStringLiteral("valor inteiro \"%1\" no campo %2").arg(text, f.name()));
    return v;
  }
  // Any text other than TRUE, in whatever case, reads as false and raises no error.
  if (type == QLatin1String("boolean")) return text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
  if (type == QLatin1String("r8")) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok) throw packetError(QStringLiteral("valor numérico \"%1\" no campo %2").arg(text, f.name()));
    return v;
  }
  if (type == QLatin1String("date")) {
    const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) throw packetError(QStringLiteral("data \"%1\" no campo %2").arg(text, f.name()));
    return d;
  }
  if (type == QLatin1String("datetime")) {
    // yyyymmddThh:nn:ssmmm; the milliseconds are optional.
    const QDate d = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    // Parts are cut by position: "20240305T14:07:09250" gives the date from 0 to 7, the time from
    // 9 to 16 and 250 ms from 17 on. The separator at position 8 is not checked.
    QTime t = QTime::fromString(text.mid(9, 8), QStringLiteral("HH:mm:ss"));
    if (!d.isValid() || !t.isValid())
      throw packetError(QStringLiteral("data e hora \"%1\" no campo %2").arg(text, f.name()));
    // With no milliseconds the text here is empty, toInt gives 0 and the time stays as it was.
    t = t.addMSecs(text.mid(17, 3).toInt());
    return QDateTime(d, t);
  }
  if (type == QLatin1String("time")) {
    QTime t = QTime::fromString(text.left(8), QStringLiteral("HH:mm:ss"));
    if (!t.isValid()) throw packetError(QStringLiteral("hora \"%1\" no campo %2").arg(text, f.name()));
    // There is no date part, so the milliseconds start at position 8: "14:07:09250" is 14:07:09
    // plus 250 ms.
    return t.addMSecs(text.mid(8, 3).toInt());
  }
  if (f.isBinary()) return QByteArray::fromHex(text.toLatin1());
  return text;  // fixed (BCD) and anything else keep their text
}

QString formatValue(const DataPacketField& f, const QVariant& v) {
  const QString type = typeOf(f);
  if (type == QLatin1String("boolean")) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  // Seventeen significant digits are enough for a double to read back as exactly the same value.
  if (type == QLatin1String("r8")) return QString::number(v.toDouble(), 'g', 17);
  if (type == QLatin1String("date")) return v.toDate().toString(QStringLiteral("yyyyMMdd"));
  if (type == QLatin1String("datetime")) {
    const QDateTime dt = v.toDateTime();
    // Milliseconds are padded to three digits, so 7 ms after 14:07:09 is written as "14:07:09007",
    // the fixed width that parseValue cuts by position.
    return dt.toString(QStringLiteral("yyyyMMdd'T'HH:mm:ss")) +
           QStringLiteral("%1").arg(dt.time().msec(), 3, 10, QLatin1Char('0'));
  }
  if (type == QLatin1String("time")) {
    const QTime t = v.toTime();
    return t.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
  }
  // A memo is excluded because its value is held as plain text, and parseValue would not decode
  // hex for it.
  if (f.isBinary() && !f.isMemo()) return QString::fromLatin1(v.toByteArray().toHex().toUpper());
  return v.toString();
}

// Text of the packet: UTF-8 when declared or valid, otherwise the office's ANSI code page.
QString decodePacket(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  // Stateless makes an incomplete sequence at the end of the bytes count as an error too, instead
  // of being held back for a further call.
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoding runs when the result is converted to QString, so the variable's type matters:
  // hasError means something only after that conversion.
  const QString text = decoder.decode(bytes);
  if (!decoder.hasError()) return text;
  // Accented ANSI text rarely forms valid UTF-8. In "ção", stored as E7 E3 6F, E7 calls for a
  // continuation byte and E3 is not one, so the text is decoded here.
  return Cp1252::decode(bytes);
}

XmlAttributes attributesOf(const QXmlStreamReader& xml) {
  XmlAttributes out;
  for (const auto& a : xml.attributes()) out.append({a.qualifiedName().toString(), XmlText::restore(a.value().toString())});
  return out;
}

}  // namespace

DataPacketField DataPacketField::make(const QString& name, const QString& fieldType, int width,
                                      const QString& subType, bool readOnly) {
  DataPacketField f;
  // The order of these appends is the order written to the XML, and operator== compares it as
  // well.
  f.attributes.append({kAttrName, name});
  f.attributes.append({kFieldType, fieldType});
  if (readOnly) f.attributes.append({QStringLiteral("readonly"), QStringLiteral("true")});
  if (!subType.isEmpty()) f.attributes.append({QStringLiteral("SUBTYPE"), subType});
  if (width > 0) f.attributes.append({QStringLiteral("WIDTH"), QString::number(width)});
  return f;
}

// Every memo is also isBinary, so code that treats the two differently has to ask for isMemo
// first.
bool DataPacketField::isMemo() const {
  const QString s = subType();
  return fieldType().compare(QLatin1String("bin.hex"), Qt::CaseInsensitive) == 0 &&
         (s.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0 ||
          s.compare(QLatin1String("WideText"), Qt::CaseInsensitive) == 0);
}

bool DataPacketField::isBinary() const {
  return fieldType().compare(QLatin1String("bin.hex"), Qt::CaseInsensitive) == 0;
}

// Names match by exact case, and an absent attribute gives a null string, which name() and the
// other accessors pass on.
QString DataPacketField::attribute(const QString& name) const {
  for (const auto& a : attributes)
    if (a.first == name) return a.second;
  return QString();
}

void DataPacketField::setAttribute(const QString& name, const QString& value) {
  for (auto& a : attributes)
    if (a.first == name) {
      // Replacing in place keeps the attribute's position, and so the order in which it is
      // written.
      a.second = value;
      return;
    }
  attributes.append({name, value});
}

bool DataPacket::isBinaryPacket(const QByteArray& bytes) {
  return bytes.startsWith("\x96\x19\xE0\xBD");
}

DataPacket DataPacket::read(const QByteArray& bytes) {
  if (isBinaryPacket(bytes))
    throw Exception(QStringLiteral(
        "O pacote de dados está no formato binário compacto, que não é lido; "
        "salve a definição novamente em XML."));
  // These checks only look at the raw bytes. The decoder below still gets the whole input, byte
  // order mark included, because it uses the mark to choose UTF-8.
  qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && QChar::isSpace(uchar(bytes[i]))) ++i;
  if (i >= bytes.size()) throw packetError(QStringLiteral("conteúdo vazio"));
  if (bytes[i] != '<') throw packetError(QStringLiteral("o conteúdo não é XML"));
  return read(decodePacket(bytes));
}

DataPacket DataPacket::read(const QString& text) {
  DataPacket p;
  // Must be paired with XmlText::restore, which is applied to every attribute value taken from the
  // reader.
  const QString protectedText = XmlText::protect(text);
  QXmlStreamReader xml(protectedText);
  if (!xml.readNextStartElement()) throw packetError(xml.errorString());
  if (xml.name() != QLatin1String("DATAPACKET"))
    throw packetError(QStringLiteral("elemento \"%1\" no lugar de DATAPACKET").arg(xml.name().toString()));
  bool haveFields = false;
  // readNextStartElement enters a child and returns false at the end of the current element. Each
  // branch must therefore consume its element completely, or the loops would lose their nesting
  // level.
  while (xml.readNextStartElement()) {
    if (xml.name() == QLatin1String("METADATA")) {
      while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("FIELDS")) {
          haveFields = true;
          while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("FIELD")) {
              xml.skipCurrentElement();
              continue;
            }
            DataPacketField f;
            f.attributes = attributesOf(xml);
            if (f.name().isEmpty()) throw packetError(QStringLiteral("campo sem nome"));
            p.fields.append(f);
            xml.skipCurrentElement();
          }
        } else if (xml.name() == QLatin1String("PARAMS")) {
          p.params = attributesOf(xml);
          xml.skipCurrentElement();
        } else {
          xml.skipCurrentElement();
        }
      }
    } else if (xml.name() == QLatin1String("ROWDATA")) {
      while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("ROW")) {
          xml.skipCurrentElement();
          continue;
        }
        // Starts with every value invalid, so a field whose attribute is missing from the ROW
        // stays NULL. The size comes from the fields read so far, which is why METADATA has to
        // come before ROWDATA.
        QVector<QVariant> row(p.fields.size());
        XmlAttributes extra;
        for (const auto& a : xml.attributes()) {
          const QString name = a.qualifiedName().toString();
          int idx = -1;
          // The match is exact in case, unlike fieldIndex. An attribute matching no field, such as
          // RowState, is kept as an extra and written back by writeText.
          for (int k = 0; k < p.fields.size(); ++k)
            if (p.fields[k].name() == name) {
              idx = k;
              break;
            }
          if (idx < 0)
            extra.append({name, XmlText::restore(a.value().toString())});
          else
            row[idx] = parseValue(p.fields[idx], XmlText::restore(a.value().toString()));
        }
        p.rows.append(row);
        p.rowAttributes.append(extra);
        xml.skipCurrentElement();
      }
    } else {
      xml.skipCurrentElement();
    }
  }
  // Malformed or truncated XML also just ends the loops, so it shows up only here. Testing it
  // before the field list reports the syntax error rather than a missing list.
  if (xml.hasError()) throw packetError(xml.errorString());
  if (!haveFields) throw packetError(QStringLiteral("sem a lista de campos"));
  return p;
}

QString DataPacket::writeText() const {
  QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  out += QLatin1String("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
  for (const auto& f : fields) {
    out += QLatin1String("<FIELD");
    for (const auto& a : f.attributes) appendAttribute(out, a.first, a.second);
    out += QLatin1String("/>");
  }
  out += QLatin1String("</FIELDS><PARAMS");
  for (const auto& a : params) appendAttribute(out, a.first, a.second);
  out += QLatin1String("/></METADATA><ROWDATA>");
  for (int r = 0; r < rows.size(); ++r) {
    out += QLatin1String("<ROW");
    if (r < rowAttributes.size())
      for (const auto& a : rowAttributes[r]) appendAttribute(out, a.first, a.second);
    for (int k = 0; k < fields.size() && k < rows[r].size(); ++k) {
      const QVariant& v = rows[r][k];
      // NULL is expressed by leaving the attribute out, which is how read recognises it.
      if (!v.isValid() || v.isNull()) continue;
      appendAttribute(out, fields[k].name(), formatValue(fields[k], v));
    }
    out += QLatin1String("/>");
  }
  out += QLatin1String("</ROWDATA></DATAPACKET>");
  return out;
}

// The bytes must be UTF-8 to match the encoding declared in the header that writeText puts first.
QByteArray DataPacket::write() const { return writeText().toUtf8(); }

int DataPacket::fieldIndex(const QString& name) const {
  for (int k = 0; k < fields.size(); ++k)
    if (fields[k].name().compare(name, Qt::CaseInsensitive) == 0) return k;
  return -1;
}

QVariant DataPacket::value(int row, const QString& field) const {
  const int k = fieldIndex(field);
  // An unknown field, a row out of range and a row too short for the field all give the same
  // invalid value as NULL.
  if (k < 0 || row < 0 || row >= rows.size() || k >= rows[row].size()) return QVariant();
  return rows[row][k];
}

void DataPacket::setValue(int row, const QString& field, const QVariant& value) {
  const int k = fieldIndex(field);
  if (k < 0) throw Exception(QStringLiteral("Campo \"%1\" não encontrado.").arg(field));
  // Rows count from 0 in the code but from 1 in the message.
  if (row < 0 || row >= rows.size()) throw Exception(QStringLiteral("Registro %1 inexistente.").arg(row + 1));
  // A row can be shorter than the field list when fields were added after it. Resizing fills the
  // gap with NULLs, and without it the assignment could run past the end.
  rows[row].resize(fields.size());
  rows[row][k] = value;
}

int DataPacket::appendRow() {
  QVector<QVariant> row(fields.size());
  for (int k = 0; k < fields.size(); ++k) {
    if (fields[k].subType().compare(QLatin1String("Autoinc"), Qt::CaseInsensitive) != 0) continue;
    qlonglong next = 1;
    // The next number is one above the highest in use: 3 and 7 give 8, gaps are not filled, and
    // with no rows the result is 1.
    for (const auto& r : rows)
      if (k < r.size() && r[k].isValid()) next = std::max(next, r[k].toLongLong() + 1);
    row[k] = next;
  }
  rows.append(row);
  // Keeps rowAttributes as long as rows, so the same index still reaches both.
  rowAttributes.append(XmlAttributes{});
  return int(rows.size()) - 1;
}

void DataPacket::sortBy(const QString& field) {
  const int k = fieldIndex(field);
  if (k < 0) return;
  // Sorting indexes instead of the rows lets the same order be applied to both lists, so each row
  // keeps its extra attributes.
  QList<int> order(rows.size());
  for (int i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    // NULL and non-numeric text count as 0. Rows with equal keys keep their previous order.
    return rows[a].value(k).toLongLong() < rows[b].value(k).toLongLong();
  });
  QList<QVector<QVariant>> sortedRows;
  QList<XmlAttributes> sortedAttrs;
  for (int i : order) {
    sortedRows.append(rows[i]);
    sortedAttrs.append(i < rowAttributes.size() ? rowAttributes[i] : XmlAttributes{});
  }
  rows = sortedRows;
  rowAttributes = sortedAttrs;
}

DataPacket DataPacket::nested(int row, const QString& field) const {
  const QString text = value(row, field).toString();
  // A NULL, a blank text, an unknown field or a missing row gives a packet with no fields and no
  // rows. Other text must be a full packet, or read throws.
  if (text.trimmed().isEmpty()) return DataPacket();
  return read(text);
}

bool DataPacket::operator==(const DataPacket& o) const {
  if (fields.size() != o.fields.size() || rows != o.rows || params != o.params) return false;
  for (int k = 0; k < fields.size(); ++k)
    if (fields[k].attributes != o.fields[k].attributes) return false;
  for (int r = 0; r < rows.size(); ++r)
    if (rowAttributes.value(r) != o.rowAttributes.value(r)) return false;
  return true;
}
