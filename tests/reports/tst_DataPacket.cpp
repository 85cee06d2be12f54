// The data packets of report definitions: the four field lists round-trip,
// with NULLs, awkward text and packets nested in memo fields.
#include <QtTest>

#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "reports/definitions/DataPacket.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportDefinition.h"

// Checks that report definition packets keep their content through DataPacket::write() and read(),
// and through the compressed form of ReportBlob. Most tests build a packet from the
// ReportDefinition templates or from hand-made fields, write it, read it back and compare both
// packets with ==. Others feed read() literal bytes, either older packets it must accept or
// content it must refuse with a telling message. The tests share no state, so each one can run
// alone; the slots ending in _data only supply rows to the slot of the same name.
class tst_DataPacket : public QObject {
  Q_OBJECT

 private:
  // Builds the same two rows at each call, so a test can store one copy and compare what it reads
  // with a fresh one. Row 0 has five fields set, with quotes and an accent in "campo"; row 1 has
  // only "campo", with markup characters, so its other fields show whether NULLs survive nesting.
  static DataPacket filtros() {
    DataPacket f = ReportDefinition::newFiltros();
    int r = f.appendRow();
    f.setValue(r, QStringLiteral("grupo"), QStringLiteral("E"));
    f.setValue(r, QStringLiteral("campo"), QStringLiteral("Razão \"Social\""));
    f.setValue(r, QStringLiteral("field"), QStringLiteral("razao"));
    f.setValue(r, QStringLiteral("operador"), QStringLiteral("Igual a"));
    f.setValue(r, QStringLiteral("valor"), QStringLiteral("PRM001"));
    r = f.appendRow();
    f.setValue(r, QStringLiteral("campo"), QStringLiteral("Data <início> & fim"));
    return f;
  }

 private slots:
  void fieldListsRoundTrip_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("xmlDB") << 0;
    QTest::newRow("xmlPergunta") << 1;
    QTest::newRow("tab_filtros") << 2;
    QTest::newRow("tab_fields") << 3;
  }
  // Takes the field types from the packet itself, so a field added to one of the four lists is
  // covered without a change here.
  void fieldListsRoundTrip() {
    QFETCH(int, which);
    DataPacket p = which == 0   ? ReportDefinition::newTabelas()
                   : which == 1 ? ReportDefinition::newPerguntas()
                   : which == 2 ? ReportDefinition::newFiltros()
                                : ReportDefinition::newFields();
    // One row with every field set to something awkward, one row of NULLs.
    const int full = p.appendRow();
    p.appendRow();
    for (int k = 0; k < p.fieldCount(); ++k) {
      const DataPacketField& f = p.fields[k];
      // Autoinc fields are left alone because appendRow() has numbered them already; a value set
      // here would hide that numbering.
      if (f.subType() == QLatin1String("Autoinc")) continue;
      QVariant v;
      // Any type other than i4 and boolean gets the text, so a list that gains a date or float
      // field needs a branch of its own here.
      if (f.fieldType() == QLatin1String("i4")) v = qlonglong(-42);
      else if (f.fieldType() == QLatin1String("boolean")) v = true;
      else v = QStringLiteral("Ação 'x' \"y\" <z> & w\r\nlinha 2\tfim");
      p.setValue(full, f.name(), v);
    }
    const QByteArray xml = p.write();
    QVERIFY(xml.contains("<DATAPACKET Version=\"2.0\">"));
    const DataPacket back = DataPacket::read(xml);
    QCOMPARE(back.fieldCount(), p.fieldCount());
    // Equality shows that nothing was lost in reading, and the second write, compared byte by
    // byte, shows that the written form is stable as well.
    QVERIFY(back == p);
    QCOMPARE(back.write(), xml);
    // The row of NULLs stays NULL (auto-numbered fields apart).
    for (int k = 0; k < back.fieldCount(); ++k)
      if (back.fields[k].subType() != QLatin1String("Autoinc")) QVERIFY(!back.rows[1][k].isValid());
    // The numbered column is the first one in some lists and column 5 in the others. The second
    // appendRow() must have given it 2, and that number must survive the round trip.
    QCOMPARE(back.rows[1][back.fields[0].subType() == QLatin1String("Autoinc") ? 0 : 5].toLongLong(), 2);
  }

  void emptyTextIsNotNull() {
    DataPacket p = ReportDefinition::newPerguntas();
    const int r = p.appendRow();
    p.setValue(r, QStringLiteral("default"), QString(""));
    const DataPacket back = DataPacket::read(p.write());
    // Only isValid() tells the two cases apart. QString compares null and empty as equal, so the
    // text check below would not notice a value that had turned into NULL.
    QVERIFY(back.value(0, QStringLiteral("default")).isValid());
    QCOMPARE(back.text(0, QStringLiteral("default")), QString());
    QVERIFY(!back.value(0, QStringLiteral("valor")).isValid());
  }

  // A packet kept in a memo is XML inside an attribute of other XML, so its quotes and angle
  // brackets are escaped twice. nested() has to parse the text the outer read has unescaped once,
  // and an inner packet with fields but no rows must come back as such.
  void nestedPacketsSurviveInsideMemoFields() {
    DataPacket tabelas = ReportDefinition::newTabelas();
    const int r = tabelas.appendRow();
    tabelas.setValue(r, QStringLiteral("titulo"), QStringLiteral("Atos"));
    tabelas.setValue(r, QStringLiteral("tab_filtros"), filtros().writeText());
    tabelas.setValue(r, QStringLiteral("tab_fields"), ReportDefinition::newFields().writeText());
    tabelas.setValue(r, QStringLiteral("sql"), QStringLiteral("select * from atos where id = :Atendimento§id"));
    tabelas.setValue(r, QStringLiteral("gerar_sql"), false);
    // Through the stored form: compressed, then read again.
    const DataPacket back = DataPacket::read(ReportBlob::decompress(ReportBlob::compress(tabelas.write())));
    const DataPacket inner = back.nested(0, QStringLiteral("tab_filtros"));
    QVERIFY(inner == filtros());
    QCOMPARE(inner.text(0, QStringLiteral("campo")), QStringLiteral("Razão \"Social\""));
    QCOMPARE(inner.text(1, QStringLiteral("campo")), QStringLiteral("Data <início> & fim"));
    QCOMPARE(back.nested(0, QStringLiteral("tab_fields")).rowCount(), 0);
    QCOMPARE(back.text(0, QStringLiteral("sql")), QStringLiteral("select * from atos where id = :Atendimento§id"));
    QCOMPARE(back.value(0, QStringLiteral("gerar_sql")).toBool(), false);
  }

  // Covers input that write() is not the source of: read() has to take it, and what it does not
  // use for fields must still be carried along to the next write.
  void readsPacketsWrittenByTheOldProgram() {
    // Written in the ANSI code page, without encoding declaration, with row
    // states, unknown attributes and the PARAMS element.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"id\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
        "<FIELD attrname=\"descricao\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"opcoes\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
        "<FIELD attrname=\"data\" fieldtype=\"date\"/><FIELD attrname=\"quando\" fieldtype=\"dateTime\"/>"
        "<FIELD attrname=\"valor\" fieldtype=\"r8\"/>"
        "</FIELDS><PARAMS AUTOINCVALUE=\"3\" DEFAULT_ORDER=\"1\"/></METADATA><ROWDATA>"
        "<ROW RowState=\"4\" id=\"1\" descricao=\"Nº Protocolo\" opcoes=\"SIM,NÃO\" data=\"20241231\" "
        "quando=\"20240102T03:04:05006\" valor=\"9876.5\"/>"
        "<ROW RowState=\"4\" id=\"2\"/></ROWDATA></DATAPACKET>");
    // Encoded this way, º is the single byte 0xBA, which is not valid UTF-8. Without a declaration
    // XML counts as UTF-8, so read() must recognise the code page by itself.
    const DataPacket p = DataPacket::read(Cp1252::encode(text));
    QCOMPARE(p.rowCount(), 2);
    QCOMPARE(p.text(0, QStringLiteral("descricao")), QStringLiteral("Nº Protocolo"));
    // The field is declared as "opcoes"; lookup by name ignores case.
    QCOMPARE(p.text(0, QStringLiteral("OPCOES")), QStringLiteral("SIM,NÃO"));
    QCOMPARE(p.value(0, QStringLiteral("data")).toDate(), QDate(2024, 12, 31));
    // The last three digits of the stored time are milliseconds with no separator: 03:04:05006 is
    // 3:04:05 and 6 ms.
    QCOMPARE(p.value(0, QStringLiteral("quando")).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6)));
    QCOMPARE(p.value(0, QStringLiteral("valor")).toDouble(), 9876.5);
    QVERIFY(!p.value(1, QStringLiteral("descricao")).isValid());
    // Parameters keep their order, so AUTOINCVALUE is the first pair, and its value stays text.
    QCOMPARE(p.params.value(0).second, QStringLiteral("3"));
    // What was read is written back with the same content.
    const DataPacket again = DataPacket::read(p.write());
    QVERIFY(again == p);
    // RowState matches no declared field, so it is kept beside the row in rowAttributes and not
    // among the values.
    QCOMPARE(again.rowAttributes[0].value(0), qMakePair(QStringLiteral("RowState"), QStringLiteral("4")));
  }

  // XML 1.0 allows neither these characters nor numeric references to them, so a strictly
  // conforming parser would refuse what is written here. The round trip depends on read()
  // accepting both forms.
  void controlCharactersInSqlAndMemosRoundTrip() {
    DataPacket p;
    p.fields = {DataPacketField::make(QStringLiteral("sql"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text")),
                DataPacketField::make(QStringLiteral("titulo"), QStringLiteral("string"), 40)};
    p.appendRow();
    p.setValue(0, QStringLiteral("sql"), QStringLiteral("select 1\x0b from dual\x1f"));
    // The literal is split because a hex escape takes every hex digit that follows: "\x02b" would
    // be one character, not two.
    p.setValue(0, QStringLiteral("titulo"), QStringLiteral("a\x02" "b"));
    const QByteArray written = p.write();
    // References are decimal: 0x0B becomes &#11; and 0x1F becomes &#31;.
    QVERIFY(written.contains("select 1&#11; from dual&#31;"));
    const DataPacket again = DataPacket::read(written);
    QVERIFY(again == p);
    // A packet nested as text in a memo keeps them too.
    DataPacket outer;
    outer.fields = {DataPacketField::make(QStringLiteral("tab_fields"), QStringLiteral("bin.hex"), 0, QStringLiteral("Text"))};
    outer.appendRow();
    outer.setValue(0, QStringLiteral("tab_fields"), p.writeText());
    // For the outer packet the inner "&#11;" is ordinary text whose ampersand needs escaping
    // itself. Reading the outer packet must undo one level only, or nested() would get the raw
    // character.
    QVERIFY(DataPacket::read(outer.write()).nested(0, QStringLiteral("tab_fields")) == p);
    // Raw characters of older files are read.
    const DataPacket old = DataPacket::read(QByteArray(
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"sql\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "</FIELDS></METADATA><ROWDATA><ROW sql=\"a\x0b" "b\"/></ROWDATA></DATAPACKET>"));
    QCOMPARE(old.text(0, QStringLiteral("sql")), QStringLiteral("a\x0b" "b"));
  }

  void refusesWhatIsNotAnXmlPacket_data() {
    QTest::addColumn<QByteArray>("bytes");
    // A fragment the exception text must contain, so each kind of bad content is told apart and
    // not just refused.
    QTest::addColumn<QString>("message");
    // The length is given because the bytes contain zeros, and a QByteArray made from a plain C
    // string would end at the first one.
    QTest::newRow("compact") << QByteArray("\x96\x19\xE0\xBD\x01\x00\x00\x00", 8) << QStringLiteral("binário compacto");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("vazio");
    QTest::newRow("text") << QByteArray("id;titulo") << QStringLiteral("não é XML");
    QTest::newRow("other root") << QByteArray("<TfrxReport/>") << QStringLiteral("DATAPACKET");
    QTest::newRow("no fields") << QByteArray("<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>")
                               << QStringLiteral("lista de campos");
    QTest::newRow("cut") << QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>") << QStringLiteral("inválido");
    // The message has to quote the offending value, here "x1" in an i4 field.
    QTest::newRow("bad number")
        << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"n\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                      "<ROWDATA><ROW n=\"x1\"/></ROWDATA></DATAPACKET>")
        << QStringLiteral("x1");
  }
  void refusesWhatIsNotAnXmlPacket() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
      DataPacket::read(bytes);
      // Reached only when read() returns normally. An exception of another type is not caught
      // below and fails the test too.
      QFAIL("read accepted the content");
    } catch (const Exception& e) {
      QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
  }

  void blobsAreZlibAtLevelNineAndRawContentPassesUnchanged() {
    const QByteArray xml = ReportDefinition::newPerguntas().write();
    const QByteArray packed = ReportBlob::compress(xml);
    // The stored form starts directly with the zlib header; qCompress() would put four bytes of
    // length before it.
    QCOMPARE(uchar(packed[0]), uchar(0x78));
    QCOMPARE(uchar(packed[1]), uchar(0xDA));  // best compression
    QCOMPARE(ReportBlob::decompress(packed), xml);
    QCOMPARE(ReportBlob::decompress(xml), xml);
    const QByteArray bitmap("BM\x36\x00\x00\x00", 6);
    // Content without a zlib header comes out of decompress() as it went in, so callers need not
    // know whether a blob was compressed.
    QCOMPARE(ReportBlob::decompress(bitmap), bitmap);
    QCOMPARE(ReportBlob::decompress(QByteArray()), QByteArray());
    QCOMPARE(ReportBlob::compress(QByteArray()), QByteArray());
  }

  void damagedCompressedBlobThrows() {
    QByteArray packed = ReportBlob::compress(QByteArray(5000, 'a') + "fim");
    // A zlib stream ends in a four-byte checksum, so cutting six bytes also removes compressed
    // data. The part that could still be unpacked must not be returned as if it were whole.
    packed.chop(6);
    QVERIFY_THROWS_EXCEPTION(Exception, ReportBlob::decompress(packed));
    QByteArray garbled = ReportBlob::compress(QByteArray("conteúdo qualquer de teste"));
    // Byte 4 lies after the two header bytes, so the blob still looks compressed and must raise an
    // error instead of passing through as raw content.
    garbled[4] = char(garbled[4] ^ 0x55);
    QVERIFY_THROWS_EXCEPTION(Exception, ReportBlob::decompress(garbled));
  }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_DataPacket)
#include "tst_DataPacket.moc"
