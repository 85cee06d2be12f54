// The data set's typed column store against the behaviour of one QVariant per
// cell: every value comes back as it was written (type, NULL, empty text),
// sorts as the values order, and survives edits, cancels and deletes.
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

#include "common/TestDatabase.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
// How one QVariant per cell ordered values (NULL first, text by the locale).
int variantOrder(const QVariant& a, const QVariant& b) {
  // A NULL ranks below a value and equal to another NULL, so two NULLs give 0 and stay in load
  // order. A null QString held in a variant is not NULL by this test: it goes on to the text
  // branch and compares equal to empty text.
  const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  // The branches look at the type of a alone, so both arguments must have been through the same
  // field's convert(). Text may compare as 0 only where the current default locale sees no
  // difference.
  if (a.typeId() == QMetaType::QString) return QString::localeAwareCompare(a.toString(), b.toString());
  // The second half is a bool read as a number: "b" against "a" fails the first test, then "a" <
  // "b" is true and gives 1, while equal bytes give 0.
  if (a.typeId() == QMetaType::QByteArray) return a.toByteArray() < b.toByteArray() ? -1 : (b.toByteArray() < a.toByteArray());
  if (a.typeId() == QMetaType::Double) return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble());
  // Dates, times, integers and booleans end here. A pair that QVariant cannot order counts as
  // equal, so the stable sort leaves it in load order.
  const QPartialOrdering o = QVariant::compare(a, b);
  return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
}

// Same type, same NULL-ness (of the variant and of a text inside it), same value.
bool sameVariant(const QVariant& a, const QVariant& b) {
  if (a.isValid() != b.isValid() || a.isNull() != b.isNull()) return false;
  if (!a.isValid()) return true;
  // QVariant's == compares numbers across types, so an int 42 would equal a qlonglong 42; the type
  // check catches a store that hands back another integer width.
  if (a.typeId() != b.typeId()) return false;
  // Qt treats QString() and QString("") as equal under ==, so the final comparison would miss an
  // empty text that came back as a null string, or the reverse.
  if (a.typeId() == QMetaType::QString && a.toString().isNull() != b.toString().isNull()) return false;
  // QDateTime's == compares instants: 03:00 UTC equals 00:00 at an offset of -10800 seconds.
  // Without this check a value could lose its time specification and still pass.
  if (a.typeId() == QMetaType::QDateTime && a.toDateTime().timeSpec() != b.toDateTime().timeSpec()) return false;
  return a == b;
}

QString describe(const QVariant& v) {
  return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName() ? v.typeName() : "invalid"), v.toString());
}

// Swaps the process-wide default locale for one scope. Being tied to a scope matters because a
// failing QCOMPARE returns from the test at once, and the locale must still be put back for the
// next row.
class LocaleScope {
 public:
  explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
  ~LocaleScope() { QLocale::setDefault(old_); }

 private:
  // Built before the constructor's body runs, and a default-built QLocale copies the current
  // default, so this holds the previous locale by the time setDefault replaces it.
  QLocale old_;
};
}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to fill the table for its namesake; the tests keep no state in the class, each builds its
// own data sets.
class TestDataSetStore : public QObject {
  Q_OBJECT
 private slots:
  void valuesComeBackAsWritten_data();
  void valuesComeBackAsWritten();
  void sortsAsTheValuesOrder_data();
  void sortsAsTheValuesOrder();
  void editsCancelsAndDeletesKeepEveryOtherRow();
  void fillFromTheServerGivesWhatTheResultHolds();
};

void TestDataSetStore::valuesComeBackAsWritten_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QVariant>("written");
  const QDateTime local(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
  // The field type travels as an int because the column is declared as one; the test turns it back
  // into a FieldType. No expected value is listed, since the test derives it through the field's
  // convert().
  const auto row = [](const char* name, FieldType t, const QVariant& v) { QTest::newRow(name) << int(t) << v; };
  row("integer null", FieldType::Integer, QVariant());
  row("integer", FieldType::Integer, -2147483647);
  // This is 2^53 + 1, the first positive whole number a double cannot hold; a store that went
  // through double would give back 9007199254740992.
  row("large int", FieldType::LargeInt, QVariant::fromValue(qlonglong(9007199254740993LL)));
  row("integer from text", FieldType::Integer, QStringLiteral("42"));
  row("boolean false", FieldType::Boolean, false);
  row("boolean from bytes", FieldType::Boolean, QByteArray("1"));
  // The sum is not the double nearest to 0.3, so rounding to a few decimals or a trip through
  // short text would change it and show up.
  row("float", FieldType::Float, 0.1 + 0.2);
  row("money to the ten-thousandth", FieldType::Currency, 1234567.8901);
  row("decimal text", FieldType::BCD, QStringLiteral("0.0001"));
  row("decimal typed with comma", FieldType::BCD, QStringLiteral("1.234,5678"));
  row("decimal not a number", FieldType::BCD, QStringLiteral("abc"));
  row("money null", FieldType::Currency, QVariant());
  row("date", FieldType::Date, QDate(1899, 12, 30));
  row("date of a date-time", FieldType::Date, local);
  row("date zero from the server", FieldType::Date, QStringLiteral("0000-00-00"));
  row("date null", FieldType::Date, QVariant());
  row("date-time local with ms", FieldType::DateTime, local);
  row("date-time in UTC", FieldType::DateTime, QDateTime(QDate(2024, 6, 1), QTime(3, 0), Qt::UTC));
  // The offset is in seconds: -10800 is three hours behind UTC, so this is the instant 06:00 UTC.
  // Storing the instant alone would not be enough, as the comparison also looks at the time
  // specification.
  row("date-time offset", FieldType::DateTime, QDateTime(QDate(2024, 6, 1), QTime(3, 0), Qt::OffsetFromUTC, -10800));
  row("date-time from a date", FieldType::DateTime, QDate(2025, 1, 1));
  row("date-time invalid", FieldType::DateTime, QDateTime());
  row("time", FieldType::Time, QTime(23, 59, 59, 999));
  row("time midnight", FieldType::Time, QTime(0, 0));
  row("time invalid", FieldType::Time, QStringLiteral("xx"));
  row("text latin1 accents", FieldType::String, QStringLiteral("JOSÉ CONCEIÇÃO Ñ ü ÿ"));
  // The euro sign, the dash and the curly quotes have no place in Latin-1, so this text cannot be
  // held at one Latin-1 byte per character as the row before it can.
  row("text beyond latin1", FieldType::String, QStringLiteral("€ 5 – “aspas”"));
  // This row and the next two are three different states of a text: empty, a null string inside a
  // valid variant, and no value. What convert() makes of each has to survive storage.
  row("text empty", FieldType::String, QStringLiteral(""));
  row("text null string", FieldType::String, QString());
  row("text null", FieldType::String, QVariant());
  row("text from bytes", FieldType::String, QByteArray("a\xC3\xA7"));
  row("text of a number", FieldType::String, 12.5);
  row("memo", FieldType::Memo, QStringLiteral("linha 1\nlinha 2 — fim"));
  // The length is given because the first byte is zero; taken as a C string the array would be
  // empty and the case would test nothing.
  row("blob with zeros", FieldType::Blob, QByteArray("\0\x01\xFF", 3));
  row("blob empty", FieldType::Blob, QByteArray(""));
}

// Written through the field, read by every path the callers use, after the
// other rows around it moved, were sorted and edited.
void TestDataSetStore::valuesComeBackAsWritten() {
  QFETCH(int, type);
  QFETCH(QVariant, written);
  TClientDataSet ds;
  TDataField* f = ds.addField(QStringLiteral("f"), FieldType(type));
  TDataField* n = ds.addField(QStringLiteral("n"), FieldType::Integer);
  ds.createDataSet();
  // The expectation is what the field's own conversion yields, so this test judges storage alone:
  // "abc" in a decimal field must come back as whatever convert() made of it, not as some fixed
  // answer.
  const QVariant want = f->convert(written);
  // The value under test sits in the middle row with a converted NULL on either side, so a slip by
  // one row reads a neighbour. n holds 0, 1, 2 to tell the rows apart.
  for (int i = 0; i < 3; ++i) {
    ds.append();
    if (i == 1) f->setValue(written);
    else f->setValue(f->convert(QVariant()));
    n->setValue(i);
    ds.post();
  }
  ds.setRecNo(2);
  QVERIFY2(sameVariant(f->value(), want), qPrintable(describe(f->value()) + " != " + describe(want)));
  // Two ways to address the same row: valueAt counts records from 1 in the current order,
  // loadedValueAt counts from 0 in load order. With no sort set yet, record 2 is loaded row 1.
  QVERIFY(sameVariant(ds.valueAt(2, 0), want));
  QVERIFY(sameVariant(ds.loadedValueAt(1, 0), want));
  QCOMPARE(f->isNull(), !want.isValid() || want.isNull());
  QCOMPARE(f->asString(), f->textOf(want));

  // An edit given up leaves it; an edit of another field keeps it.
  ds.edit();
  // The NULL is written into the open edit and then dropped by cancel(), so the stored value must
  // come through an overwrite that was never posted.
  f->setValue(QVariant());
  ds.cancel();
  QVERIFY(sameVariant(f->value(), want));
  ds.edit();
  n->setValue(7);
  ds.post();
  QVERIFY(sameVariant(f->value(), want));

  // Sorted, reversed, a neighbour deleted: still the same value.
  ds.setSort({{QStringLiteral("n"), true}});
  ds.reverseLoadOrder();
  ds.first();
  ds.deleteRecord();
  ds.setSort({});
  for (int r = 1; r <= ds.recordCount(); ++r)
    if (ds.valueAt(r, 1).toInt() == 7) QVERIFY(sameVariant(ds.valueAt(r, 0), want));
  // A field added later is NULL on the rows already there.
  ds.close();
  // Starts over with no rows but with the same fields, so f and n remain usable and the single row
  // appended next is the current record for the checks below.
  ds.createDataSet();
  ds.append();
  f->setValue(written);
  ds.post();
  // The column is added while a row exists, so the store must extend it to that row. The check on
  // f afterwards shows that growing the set of columns did not disturb its neighbour.
  TDataField* later = ds.addField(QStringLiteral("later"), FieldType::String);
  QVERIFY(later->isNull());
  QVERIFY(sameVariant(f->value(), want));
}

void TestDataSetStore::sortsAsTheValuesOrder_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QVariantList>("pool");
  QTest::addColumn<QString>("locale");
  // Pairs that differ just by accent, case, blanks or punctuation, where collation rules and plain
  // code order disagree, plus the three kinds of missing text: empty, null string and NULL.
  const QVariantList names = {QStringLiteral("JOSÉ"), QStringLiteral("José"), QStringLiteral("jose"),
                              QStringLiteral("JOSE"), QStringLiteral("ÁLVARO"), QStringLiteral("ALVARO"),
                              QStringLiteral("Álvaro"), QStringLiteral("ZÉLIA"), QStringLiteral("ÇÃO"),
                              QStringLiteral("CAO"), QStringLiteral("DEVEDOR 10"), QStringLiteral("DEVEDOR 9"),
                              QStringLiteral("DEVEDOR  9"), QStringLiteral(" ESPAÇO"), QStringLiteral("a-b"),
                              QStringLiteral("ab"), QStringLiteral("€URO"), QStringLiteral(""), QString(), QVariant(),
                              QStringLiteral("ñandu"), QStringLiteral("nandu"), QStringLiteral("Ø")};
  for (const char* locale : {"pt_BR", "C"}) {
    QTest::newRow(qPrintable(QStringLiteral("names, %1").arg(QLatin1String(locale))))
        << int(FieldType::String) << names << QString::fromLatin1(locale);
  }
  // The 3 occurs three times to produce ties. The shifted value is 2^40, or 1099511627776, beyond
  // 32 bits; the expected order is taken from what convert() makes of it.
  QTest::newRow("integers") << int(FieldType::Integer)
                            << QVariantList{3, -1, 0, QVariant(), 3, qlonglong(1) << 40, -7, 3} << "pt_BR";
  // Neighbours differ by a single ten-thousandth, such as 1234.5678 and 1234.5677, so comparing at
  // fewer decimals would turn them into ties and give another order.
  QTest::newRow("money") << int(FieldType::Currency)
                         << QVariantList{0.0001, -0.0001, 0.0, QVariant(), 1234.5678, 1234.5677, QStringLiteral("x")}
                         << "pt_BR";
  QTest::newRow("dates") << int(FieldType::Date)
                         << QVariantList{QDate(2024, 1, 2), QDate(1900, 1, 1), QVariant(), QStringLiteral("0000-00-00"),
                                         QDate(2024, 1, 1)}
                         << "pt_BR";
  // The UTC entry sorts by its instant: on a machine three hours behind UTC it is 23:00 of 1
  // January and comes before both local values, though its clock reading is later.
  QTest::newRow("date-times") << int(FieldType::DateTime)
                              << QVariantList{QDateTime(QDate(2024, 1, 2), QTime(0, 0, 0, 1)),
                                              QDateTime(QDate(2024, 1, 2), QTime(0, 0)), QVariant(),
                                              QDateTime(QDate(2024, 1, 2), QTime(2, 0), Qt::UTC), QDateTime()}
                              << "pt_BR";
  QTest::newRow("times") << int(FieldType::Time)
                         << QVariantList{QTime(12, 0), QTime(0, 0), QVariant(), QTime(23, 59, 59, 999)} << "pt_BR";
  QTest::newRow("booleans") << int(FieldType::Boolean) << QVariantList{true, false, QVariant()} << "pt_BR";
}

// Rows drawn from a pool with repeats, sorted on the value and then (for the
// stable part) kept in load order: small sets compare cells, large ones by
// collation keys; both must give the order of the values, ascending and
// descending, and the row posted in sight of a grid must land where a sort
// would put it.
void TestDataSetStore::sortsAsTheValuesOrder() {
  QFETCH(int, type);
  QFETCH(QVariantList, pool);
  QFETCH(QString, locale);
  // Set before any data set exists, because the store's sort and variantOrder() must both see the
  // same locale or their orders could not be compared.
  LocaleScope scope{QLocale(locale)};
  for (const int rows : {20, 700}) {
    for (const bool descending : {false, true}) {
      TClientDataSet ds;
      TDataField* f = ds.addField(QStringLiteral("f"), FieldType(type));
      TDataField* n = ds.addField(QStringLiteral("n"), FieldType::Integer);
      ds.createDataSet();
      // The seed is fixed per size (27 or 707), so a failure repeats on the next run, and the
      // ascending and descending passes draw the same rows.
      QRandomGenerator rnd(7 + rows);
      QList<QPair<QVariant, int>> expected;
      ds.disableControls();
      for (int i = 0; i < rows; ++i) {
        const QVariant v = pool[rnd.bounded(int(pool.size()))];
        ds.append();
        f->setValue(v);
        n->setValue(i);
        ds.post();
        // The converted value is kept, not the drawn one, because the store sorts what the field
        // holds. The number i matches n and identifies the row among equal values.
        expected.append({f->convert(v), i});
      }
      ds.enableControls();
      ds.setSort({{QStringLiteral("f"), descending}});
      // The independent answer to compare with. For a tie c is 0 and the predicate is false in
      // both directions, so equal values keep load order even when descending: a 3 in row 0 stays
      // before a 3 in row 4.
      std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
        const int c = variantOrder(a.first, b.first);
        return descending ? c > 0 : c < 0;
      });
      // Row numbers are compared instead of values, since two lists of equal values would hide
      // rows that swapped places within a tie.
      QList<int> want, got;
      for (const auto& e : expected) want << e.second;
      for (int r = 1; r <= ds.recordCount(); ++r) got << ds.valueAt(r, 1).toInt();
      QCOMPARE(got, want);

      // In sight of a grid: a new row goes after its equals.
      const QVariant v = pool[rnd.bounded(int(pool.size()))];
      ds.append();
      f->setValue(v);
      // The loop used 0 and up, so -1 marks the new row and lets the next check prove that recNo()
      // followed it to the place where post() put it.
      n->setValue(-1);
      ds.post();
      const int at = ds.recNo();
      QCOMPARE(ds.valueAt(at, 1).toInt(), -1);
      const QVariant mine = f->convert(v);
      // The row before may be equal, while the row after must be strictly beyond. Adding 3 to 1,
      // 3, 3, 5 must make it the fourth record: comparing it with the 3 before gives 0, with the 5
      // after less than 0. The first and last records have just one neighbour to check.
      if (at > 1) {
        const int c = variantOrder(ds.valueAt(at - 1, 0), mine);
        QVERIFY(descending ? c >= 0 : c <= 0);
      }
      if (at < ds.recordCount()) {
        const int c = variantOrder(mine, ds.valueAt(at + 1, 0));
        QVERIFY(descending ? c > 0 : c < 0);
      }
    }
  }
}

// Many edits of text (the column's buffer is compacted), of values kept as
// they came, cancels, deletes and a reversal, checked against a plain copy.
void TestDataSetStore::editsCancelsAndDeletesKeepEveryOtherRow() {
  TClientDataSet ds;
  TDataField* t = ds.addField(QStringLiteral("t"), FieldType::String);
  TDataField* d = ds.addField(QStringLiteral("d"), FieldType::DateTime);
  TDataField* m = ds.addField(QStringLiteral("m"), FieldType::Memo);
  ds.createDataSet();
  QList<QVariantList> copy;  // in load order
  QRandomGenerator rnd(99);
  // Draws one of five shapes: NULL, empty, a long Latin-1 text of 1 to 40 repeats, a text with a
  // euro sign, or a short one. The changing lengths and kinds make a rewritten cell need a
  // different amount of room.
  const auto text = [&](int i) -> QVariant {
    switch (rnd.bounded(5)) {
      case 0: return QVariant();
      case 1: return QStringLiteral("");
      case 2: return QStringLiteral("ação %1 ").repeated(1 + rnd.bounded(40)).arg(i);
      case 3: return QStringLiteral("€%1").arg(i);
      default: return QStringLiteral("N%1").arg(i);
    }
  };
  // About a third of the stamps are in UTC and the others in local time, so both kinds are mixed
  // within one column and replace one another during the edits.
  const auto stamp = [&](int i) -> QVariant {
    if (rnd.bounded(3) == 0) return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i);
  };
  for (int i = 0; i < 300; ++i) {
    // The row is converted once and used for both the data set and the copy. Drawing it in a
    // braced list also fixes the order of the random calls, which keeps the run repeatable.
    const QVariantList row{t->convert(text(i)), d->convert(stamp(i)), m->convert(QStringLiteral("memo %1").arg(i))};
    ds.append();
    for (int c = 0; c < 3; ++c) ds.field(c)->setValue(row[c]);
    ds.post();
    copy.append(row);
  }
  for (int step = 0; step < 3000; ++step) {
    // bounded(n) gives 0 to n - 1, so adding 1 covers the records 1 to recordCount(). The count
    // stays above zero because deleting stops at 50 rows.
    const int rec = 1 + rnd.bounded(ds.recordCount());
    ds.setRecNo(rec);
    const int op = rnd.bounded(10);
    // Roughly one step in ten deletes, one cancels and eight post. At 50 rows or fewer a drawn 0
    // falls through to the edit and is posted like the others.
    if (op == 0 && ds.recordCount() > 50) {
      ds.deleteRecord();
      // Record number and list index differ by one and otherwise agree, because no sort is set
      // here and the records stand in load order.
      copy.removeAt(rec - 1);
    } else {
      ds.edit();
      const QVariantList row{t->convert(text(step)), d->convert(stamp(step)), m->convert(text(step))};
      for (int c = 0; c < 3; ++c) ds.field(c)->setValue(row[c]);
      // The copy is left alone on a cancel, so a cell that kept part of the abandoned edit shows
      // up in the final comparison.
      if (op == 1) {
        ds.cancel();
      } else {
        ds.post();
        copy[rec - 1] = row;
      }
    }
  }
  ds.reverseLoadOrder();
  std::reverse(copy.begin(), copy.end());
  QCOMPARE(ds.recordCount(), int(copy.size()));
  for (int r = 0; r < int(copy.size()); ++r)
    for (int c = 0; c < 3; ++c)
      QVERIFY2(sameVariant(ds.valueAt(r + 1, c), copy[r][c]),
               qPrintable(QStringLiteral("row %1 column %2: %3 != %4")
                              .arg(r)
                              .arg(c)
                              .arg(describe(ds.valueAt(r + 1, c)), describe(copy[r][c]))));
}

// Every column type the program reads, NULLs and latin1 accents, through the
// form's fill (append, set, post) and the whole-result load.
void TestDataSetStore::fillFromTheServerGivesWhatTheResultHolds() {
  DbConnection db;
  db.setParams(TestDatabase::freshSchema());
  db.open();
  db.exec(QStringLiteral(
      "CREATE TABLE tb_tipos (id INT AUTO_INCREMENT PRIMARY KEY, pequeno TINYINT, grande BIGINT, "
      "sem_sinal INT UNSIGNED, valor DECIMAL(15,4), taxa DOUBLE, dia DATE, momento DATETIME, hora TIME, "
      "nome VARCHAR(60), obs TEXT, foto BLOB, ativo BIT(1)) DEFAULT CHARSET=latin1"));
  db.exec(QStringLiteral(
      "INSERT INTO tb_tipos (pequeno, grande, sem_sinal, valor, taxa, dia, momento, hora, nome, obs, foto, ativo) "
      "VALUES (-5, 9007199254740993, 4294967295, 1234567.8901, 0.5, '2024-02-29', '2024-02-29 23:59:58', "
      "'12:34:56', 'JOSÉ CONCEIÇÃO', 'obs ç', x'00FF10', b'1'), "
      "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
      "(0, 0, 0, -0.0001, -1e300, '1000-01-01', '0000-00-00 00:00:00', '00:00:00', '', '', '', b'0')"));
  TQryCONSULTA q(&db);
  // Ordered by id so that result rows 0, 1 and 2 are the filled, the NULL and the zero row in that
  // order; the checks at the end rely on it.
  q.setSQL(QStringLiteral("SELECT * FROM tb_tipos ORDER BY id"));
  q.open();
  TClientDataSet loaded;
  loaded.loadFromQuery(q, true);
  TClientDataSet posted;
  // The fields come from the result's own columns, through fieldTypeOf(), so both data sets can be
  // compared with the result by column index.
  for (int c = 0; c < q.fieldCount(); ++c)
    posted.addField(q.result().column(c).name, TClientDataSet::fieldTypeOf(q.result().column(c)));
  posted.createDataSet();
  for (q.first(); !q.eof(); q.next()) {
    posted.append();
    for (int c = 0; c < q.fieldCount(); ++c) posted.field(c)->setValue(q.field(c).value());
    posted.post();
  }
  QCOMPARE(loaded.recordCount(), 3);
  QCOMPARE(posted.recordCount(), 3);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < q.fieldCount(); ++c) {
      // The raw result value goes through the field's conversion to give the expectation, and both
      // ways of filling are held against it cell by cell.
      const QVariant want = loaded.field(c)->convert(q.result().value(r, c));
      QVERIFY2(sameVariant(loaded.valueAt(r + 1, c), want),
               qPrintable(QStringLiteral("%1 row %2: %3").arg(q.result().column(c).name).arg(r).arg(describe(want))));
      QVERIFY(sameVariant(posted.valueAt(r + 1, c), want));
    }
  }
  // The loop would not notice a wrong value that the result already held, so a few cells are
  // checked against the literals inserted above, among them the empty text of row 3, which must
  // not turn into the NULL of row 2.
  QCOMPARE(loaded.valueAt(1, loaded.fieldByName(QStringLiteral("nome"))->index()).toString(),
           QStringLiteral("JOSÉ CONCEIÇÃO"));
  QCOMPARE(loaded.fieldByName(QStringLiteral("valor"))->asFloat(), 1234567.8901);
  QVERIFY(!loaded.valueAt(3, loaded.fieldByName(QStringLiteral("nome"))->index()).isNull());
  QVERIFY(loaded.valueAt(2, loaded.fieldByName(QStringLiteral("nome"))->index()).isNull());
  TestDatabase::dropSchema();
}

QTEST_MAIN(TestDataSetStore)
#include "tst_DataSetStore.moc"
