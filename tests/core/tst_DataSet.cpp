// The data-aware layer: row states, sorting, filling from a query and what a
// grid shows of a dataset.
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <cmath>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/dataset/DataSetModel.h"
#include "core/dataset/DisplayFormat.h"
#include "core/dataset/GridColumns.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
// Values go in by field position, and fields beyond the end of the list stay null. The dataset
// must be active and writable, since append refuses otherwise.
void addRow(TClientDataSet& ds, const QVariantList& values) {
  ds.append();
  for (int i = 0; i < values.size(); ++i) ds.field(i)->setValue(values[i]);
  ds.post();
}

// Reads the rows in their current order, numbered from 1, through valueAt, which takes the row
// number, so the cursor is not moved and a pending edit is not posted. The texts are those of
// textOf.
QStringList column(TClientDataSet& ds, const QString& name) {
  QStringList out;
  for (int r = 1; r <= ds.recordCount(); ++r) out << ds.fieldByName(name)->textOf(ds.valueAt(r, ds.fieldByName(name)->index()));
  return out;
}
}  // namespace

class TestDataSet : public QObject {
  Q_OBJECT
 private slots:
  void rowStatesAppendPostCancelEdit();
  void readOnlyRefusesChanges();
  void sortOnSeveralFieldsAndBack();
  void fillUnderActiveSortIsOneSort_data();
  void fillUnderActiveSortIsOneSort();
  void fieldTextsFollowTheOfficeFormats_data();
  void fieldTextsFollowTheOfficeFormats();
  void displayFormats_data();
  void displayFormats();
  void dateDisplayFormats_data();
  void dateDisplayFormats();
  void fillsFromQueryWithOrigins();
  void gridShowsDataSetWithListLooks();
  void columnSetRoundTripsAndRejectsForeignBytes();
};

// Walks one dataset through its states: Inactive until createDataSet, then Browse, with Insert or
// Edit while a row is open. Cancel and post lead back to Browse.
void TestDataSet::rowStatesAppendPostCancelEdit() {
  TClientDataSet ds(QStringLiteral("tb_x"));
  ds.addField(QStringLiteral("id"), FieldType::Integer);
  ds.addField(QStringLiteral("nome"), FieldType::String);
  QCOMPARE(ds.state(), TClientDataSet::State::Inactive);
  QVERIFY_THROWS_EXCEPTION(Exception, ds.append());
  ds.createDataSet();
  QCOMPARE(ds.state(), TClientDataSet::State::Browse);
  // A field takes a value only while a row is being inserted or edited.
  QVERIFY_THROWS_EXCEPTION(Exception, ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("x")));

  ds.append();
  QCOMPARE(ds.state(), TClientDataSet::State::Insert);
  // Field names are found without regard to case: the field was added as 'nome'.
  ds.fieldByName(QStringLiteral("NOME"))->setAsString(QStringLiteral("ANA"));
  // Cancelling an insert drops the whole row, while cancelling an edit, further down, brings the
  // old values back.
  ds.cancel();
  QCOMPARE(ds.recordCount(), 0);

  addRow(ds, {1, QStringLiteral("ANA")});
  addRow(ds, {2, QStringLiteral("BIA")});
  QCOMPARE(ds.recordCount(), 2);
  // Record numbers start at 1, and the cursor stays on the row just posted.
  QCOMPARE(ds.recNo(), 2);
  ds.first();
  ds.edit();
  QCOMPARE(ds.state(), TClientDataSet::State::Edit);
  ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("CLARA"));
  ds.cancel();
  QCOMPARE(ds.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("ANA"));
  ds.edit();
  ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("CLARA"));
  ds.next();  // moving posts the pending edit
  QCOMPARE(ds.state(), TClientDataSet::State::Browse);
  QCOMPARE(column(ds, QStringLiteral("nome")), QStringList({QStringLiteral("CLARA"), QStringLiteral("BIA")}));

  // The move above left the cursor on the second row, so BIA is the one deleted.
  ds.deleteRecord();
  QCOMPARE(column(ds, QStringLiteral("nome")), QStringList({QStringLiteral("CLARA")}));
  ds.emptyDataSet();
  QVERIFY(ds.isEmpty());
  // Emptying removes the rows but keeps the structure, so the dataset can be filled again without
  // createDataSet.
  QVERIFY(ds.active());
}

// Insert, edit and delete are each refused while the flag is set. Clearing it is enough to allow
// them again, without reopening the dataset.
void TestDataSet::readOnlyRefusesChanges() {
  TClientDataSet ds;
  ds.addField(QStringLiteral("nome"), FieldType::String);
  ds.createDataSet();
  addRow(ds, {QStringLiteral("A")});
  ds.setReadOnly(true);
  QVERIFY_THROWS_EXCEPTION(Exception, ds.append());
  QVERIFY_THROWS_EXCEPTION(Exception, ds.edit());
  QVERIFY_THROWS_EXCEPTION(Exception, ds.deleteRecord());
  ds.setReadOnly(false);
  ds.edit();
  QCOMPARE(ds.state(), TClientDataSet::State::Edit);
}

void TestDataSet::sortOnSeveralFieldsAndBack() {
  TClientDataSet ds;
  ds.addField(QStringLiteral("cidade"), FieldType::String);
  ds.addField(QStringLiteral("numero"), FieldType::Integer);
  ds.createDataSet();
  addRow(ds, {QStringLiteral("B"), 1});
  addRow(ds, {QStringLiteral("A"), 2});
  addRow(ds, {QStringLiteral("B"), 3});
  addRow(ds, {QStringLiteral("A"), 1});
  // The flag beside each field name means descending. Cities go up and numbers go down within a
  // city, giving A2, A1, B3, B1.
  ds.setSort({{QStringLiteral("cidade"), false}, {QStringLiteral("numero"), true}}, QStringLiteral("result_order1"));
  QCOMPARE(column(ds, QStringLiteral("cidade")).join(u','), QStringLiteral("A,A,B,B"));
  QCOMPARE(column(ds, QStringLiteral("numero")).join(u','), QStringLiteral("2,1,3,1"));
  // The index text lists the field names only and does not tell the directions.
  QCOMPARE(ds.indexFieldNames(), QStringLiteral("cidade;numero"));
  // A posted row takes its place in the active order.
  addRow(ds, {QStringLiteral("A"), 9});
  QCOMPARE(column(ds, QStringLiteral("numero")).join(u','), QStringLiteral("9,2,1,3,1"));
  // The new row sorts to the top, ahead of A2, and the cursor goes with it.
  QCOMPARE(ds.recNo(), 1);
  // An empty sort brings back the order in which the rows were posted, which the dataset therefore
  // has to keep while sorted. The late row 9 comes last.
  ds.setSort({});
  QCOMPARE(column(ds, QStringLiteral("numero")).join(u','), QStringLiteral("1,2,3,1,9"));
  QVERIFY(ds.indexName().isEmpty());
}

// Both rows must stay under the same bound of comparisons. With controls disabled the sorting can
// wait for the end, but the second row allows no such help.
void TestDataSet::fillUnderActiveSortIsOneSort_data() {
  QTest::addColumn<bool>("controlsDisabled");
  QTest::newRow("page fill, controls disabled") << true;
  QTest::newRow("rows posted in sight of a grid") << false;
}

// A page posted row by row into a dataset sorted by a title click must cost
// about one sort (n log n comparisons), not one sort per row.
void TestDataSet::fillUnderActiveSortIsOneSort() {
  QFETCH(bool, controlsDisabled);
  TClientDataSet ds;
  ds.addField(QStringLiteral("nome"), FieldType::String);
  ds.addField(QStringLiteral("numero"), FieldType::Integer);
  ds.createDataSet();
  // The sort is set before any row exists and must survive emptyDataSet, since it is not set again
  // for the second page.
  ds.setSort({{QStringLiteral("nome"), true}}, QStringLiteral("result_order7"));
  const int n = 3000;
  // Names repeat, so the load order decides among equals.
  QList<QPair<QString, int>> expected;
  for (int page = 0; page < 2; ++page) {
    expected.clear();
    // The counter runs on over the life of the dataset, so the cost of a page is the difference
    // from this value.
    const quint64 before = ds.sortComparisons();
    if (controlsDisabled) ds.disableControls();
    ds.emptyDataSet();
    // A fixed seed makes each run see the same names, and the page number makes the two pages
    // differ.
    QRandomGenerator rnd(42 + page);
    for (int i = 0; i < n; ++i) {
      // The number is padded to three digits, as in 'NOME 007', so that text order and number
      // order agree. With 500 possible names for 3000 rows, equal names are certain.
      const QString nome = QStringLiteral("NOME %1").arg(rnd.bounded(500), 3, 10, QLatin1Char('0'));
      addRow(ds, {nome, i});
      expected.append({nome, i});
      // Right after a post the current record must be the row just posted, even if its place in
      // the sort order has not been worked out yet.
      if (i == n / 2) QCOMPARE(ds.fieldByName(QStringLiteral("numero"))->asInteger(), i);
    }
    QCOMPARE(ds.fieldByName(QStringLiteral("numero"))->asInteger(), n - 1);
    if (controlsDisabled) ds.enableControls();
    ds.first();
    // Descending order turns the names round but not the equals: rows of the same name keep their
    // load order, as the stable sort does here.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList want, got = column(ds, QStringLiteral("numero"));
    for (const auto& e : expected) want << QString::number(e.second);
    QCOMPARE(got, want);
    // For 3000 rows log2 is about 11.55, so one sort costs near 34,650 comparisons and the bound
    // is about 104,000. Sorting again after every row would run into the millions. The count is
    // taken after the rows were read, so a sort put off until then is included.
    const double bound = 3.0 * n * std::log2(double(n));
    QVERIFY2(double(ds.sortComparisons() - before) < bound,
             qPrintable(QStringLiteral("%1 comparisons for %2 rows").arg(ds.sortComparisons() - before).arg(n)));
  }
  // A title click on the filled page sorts once as well.
  const quint64 before = ds.sortComparisons();
  ds.setSort({{QStringLiteral("numero"), false}}, QStringLiteral("result_order8"));
  QVERIFY(double(ds.sortComparisons() - before) < 3.0 * n * std::log2(double(n)));
  QCOMPARE(column(ds, QStringLiteral("numero")).first(), QStringLiteral("0"));
  QCOMPARE(column(ds, QStringLiteral("numero")).last(), QString::number(n - 1));
}

// The column "text" is what asString gives for editing, and "display" is what a grid shows. They
// differ for currency only, where the display adds the sign and the thousands points. The type
// travels as an int and is cast back in the test.
void TestDataSet::fieldTextsFollowTheOfficeFormats_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("display");
  QTest::newRow("float") << int(FieldType::Float) << QVariant(2500.75) << "2500,75" << "2500,75";
  QTest::newRow("currency") << int(FieldType::Currency) << QVariant(2500.75) << "2500,75" << "R$ 2.500,75";
  // The stored text has a decimal point and trailing zeros, while the shown one has a comma and no
  // zeros at the end: 12.5000 becomes 12,5.
  QTest::newRow("decimal text") << int(FieldType::BCD) << QVariant(QStringLiteral("12.5000")) << "12,5" << "12,5";
  QTest::newRow("date") << int(FieldType::Date) << QVariant(QDate(2024, 1, 15)) << "15/01/2024" << "15/01/2024";
  QTest::newRow("datetime") << int(FieldType::DateTime) << QVariant(QDateTime(QDate(2024, 1, 15), QTime(9, 5, 7)))
                            << "15/01/2024 09:05:07" << "15/01/2024 09:05:07";
  QTest::newRow("boolean") << int(FieldType::Boolean) << QVariant(true) << "True" << "True";
  QTest::newRow("null integer") << int(FieldType::Integer) << QVariant() << "" << "";
}

void TestDataSet::fieldTextsFollowTheOfficeFormats() {
  QFETCH(int, type);
  QFETCH(QVariant, value);
  TClientDataSet ds;
  TDataField* f = ds.addField(QStringLiteral("f"), FieldType(type));
  ds.createDataSet();
  ds.append();
  f->setValue(value);
  ds.post();
  // QTEST compares with the column of that name in the current data row.
  QTEST(f->asString(), "text");
  QTEST(f->displayText(), "display");
  // Typing the text back gives the same value.
  ds.edit();
  // The round trip uses asString, so '2500,75' has to be parsed with the decimal comma. For the
  // null row, setting an empty text must leave the field's text empty.
  f->setAsString(f->asString());
  ds.post();
  QTEST(f->asString(), "text");
}

// A format is written with a comma for thousands and a point for decimals, but the result has them
// the Brazilian way round. 1234567.891 under #,##0.00 is rounded to two decimals and gives
// 1.234.567,89.
void TestDataSet::displayFormats_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("grouped") << "#,##0.00" << 1234567.891 << "1.234.567,89";
  QTest::newRow("negative") << "#,##0.00" << -5.5 << "-5,50";
  QTest::newRow("prefix") << "R$ #,##0.00" << 0.0 << "R$ 0,00";
  // A # after the point shows a digit only when there is one, so 2.5 has no trailing zero.
  QTest::newRow("optional decimals") << "0.##" << 2.5 << "2,5";
  // The sections stand for positive, negative and zero. For -1.0 the second one is used with the
  // absolute value, and its brackets take the place of the minus sign.
  QTest::newRow("sections") << "0.00;(0.00);zero" << -1.0 << "(1,00)";
  QTest::newRow("zero section") << "0.00;(0.00);'zero'" << 0.0 << "zero";
  // An empty format shows the number with a decimal comma and no grouping.
  QTest::newRow("general") << "" << 2501.75 << "2501,75";
}

void TestDataSet::displayFormats() {
  QFETCH(QString, format);
  QFETCH(double, value);
  QTEST(DisplayFormat::formatFloat(format, value), "text");
}

void TestDataSet::dateDisplayFormats_data() {
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("text");
  QTest::newRow("date") << "dd/mm/yyyy" << "05/03/2024";
  // The letters mm mean the month, except after hours, where they mean minutes: in the same text
  // 03 is the month and 07 the minutes.
  QTest::newRow("minutes after hours") << "dd/mm/yyyy hh:mm" << "05/03/2024 14:07";
  QTest::newRow("n for minutes") << "hh:nn:ss" << "14:07:09";
  // The quotes keep 'de' as plain text; without them its d would be read as the day.
  QTest::newRow("month name") << "d 'de' mmmm 'de' yyyy" << "5 de março de 2024";
  QTest::newRow("short year") << "dd/mm/yy" << "05/03/24";
}

void TestDataSet::dateDisplayFormats() {
  QFETCH(QString, format);
  TClientDataSet ds;
  TDataField* f = ds.addField(QStringLiteral("f"), FieldType::DateTime);
  f->DisplayFormat = format;
  ds.createDataSet();
  ds.append();
  // Day, month, hour, minute and second all have different values, so a mix-up of two parts shows
  // in the text.
  f->setValue(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
  ds.post();
  QTEST(f->displayText(), "text");
}

void TestDataSet::fillsFromQueryWithOrigins() {
  DbConnection db;
  db.setParams(TestDatabase::freshSchema());
  db.open();
  db.exec(QStringLiteral("CREATE TABLE tb_fill (id INT AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(40), "
                         "valor DOUBLE, dt DATE, qtd SMALLINT, obs TEXT)"));
  db.exec(QStringLiteral("INSERT INTO tb_fill (nome, valor, dt, qtd, obs) VALUES "
                         "('ANA', 10.5, '2024-01-15', 3, 'x'), ('BIA', NULL, NULL, NULL, NULL)"));
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("SELECT id, nome AS apelido, valor, dt, qtd, obs FROM tb_fill ORDER BY id"));
  q.open();
  TClientDataSet ds(QStringLiteral("tb_fill"));
  // The spy has to exist before the load, since it records only signals sent after it was made.
  QSignalSpy changed(&ds, &TClientDataSet::dataChanged);
  // With true the fields are built from the columns of the query; with false, as further down, the
  // fields already there are kept.
  ds.loadFromQuery(q, true);
  QCOMPARE(changed.count(), 1);  // one refresh for the whole load
  QCOMPARE(ds.fieldCount(), 6);
  QCOMPARE(ds.recordCount(), 2);
  QCOMPARE(ds.field(0)->dataType(), FieldType::AutoInc);
  // The field itself is called apelido after the alias, while its origin keeps the real column
  // name of the table.
  QCOMPARE(ds.field(1)->OriginColumn, QStringLiteral("nome"));
  QCOMPARE(ds.field(1)->OriginTable.toLower(), QStringLiteral("tb_fill"));
  QCOMPARE(ds.field(3)->dataType(), FieldType::Date);
  QCOMPARE(ds.field(4)->dataType(), FieldType::SmallInt);
  QCOMPARE(ds.field(5)->dataType(), FieldType::Memo);
  ds.first();
  QCOMPARE(ds.fieldByName(QStringLiteral("valor"))->asString(), QStringLiteral("10,5"));
  QCOMPARE(ds.fieldByName(QStringLiteral("dt"))->asDate(), QDate(2024, 1, 15));
  ds.next();
  // NULL in the database arrives as a null field, not as 0.
  QVERIFY(ds.fieldByName(QStringLiteral("valor"))->isNull());

  // Into an existing structure only the columns of the same name are copied.
  TClientDataSet mine;
  mine.addField(QStringLiteral("APELIDO"), FieldType::String);
  mine.addField(QStringLiteral("outro"), FieldType::String);
  // The query was already read to its end by the first load, yet all its rows arrive again, so a
  // load does not depend on where the query stands.
  mine.loadFromQuery(q, false);
  QCOMPARE(mine.recordCount(), 2);
  QCOMPARE(mine.fieldByName(QStringLiteral("apelido"))->asString(), QStringLiteral("ANA"));
  // A field without a column of its name is left null and raises no error.
  QVERIFY(mine.fieldByName(QStringLiteral("outro"))->isNull());

  // A result of a batch fills the same way.
  TClientDataSet fromResult;
  fromResult.loadFromResult(db.query(QStringLiteral("SELECT nome, qtd FROM tb_fill WHERE qtd IS NOT NULL")), true);
  // Only ANA has a value in qtd, so the condition leaves one row.
  QCOMPARE(fromResult.recordCount(), 1);
  QCOMPARE(fromResult.fieldByName(QStringLiteral("qtd"))->asInteger(), 3);
  TQryCONSULTA closed(&db);
  // Loading from a query that was never opened is refused; the load does not open it by itself.
  QVERIFY_THROWS_EXCEPTION(Exception, fromResult.loadFromQuery(closed, true));
  TestDatabase::dropSchema();
}

void TestDataSet::gridShowsDataSetWithListLooks() {
  TClientDataSet ds;
  ds.addField(QStringLiteral("nome"), FieldType::String)->DisplayLabel = QStringLiteral("Nome");
  TDataField* v = ds.addField(QStringLiteral("valor"), FieldType::Float);
  v->DisplayFormat = QStringLiteral("#,##0.00");
  ds.createDataSet();
  addRow(ds, {QStringLiteral("ANA"), 1500.0});
  addRow(ds, {QStringLiteral("BIA"), 2.0});
  addRow(ds, {QStringLiteral("CÉLIA"), 3.0});
  TDBGrid grid;
  // The dataset is attached first, because rebuildColumns makes the grid's columns from its
  // fields.
  grid.setDataSet(&ds);
  grid.rebuildColumns();
  DataSetModel* m = grid.dataModel();
  QCOMPARE(m->rowCount(), 3);
  QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Nome"));
  QCOMPARE(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("1.500,00"));
  QCOMPARE(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xFFFFFF));
  // Row backgrounds alternate, starting with white on row 0.
  QCOMPARE(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xF8F8F8));
  // The alignment is a set of flags, so the right-hand one is tested by itself. A number field
  // gets it without being told.
  QVERIFY(m->data(m->index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  QCOMPARE(grid.verticalHeader()->defaultSectionSize(), TDBGrid::kRowHeight);

  // This is a copy: changing it does nothing to the grid until setColumn hands it back.
  TColumn c = grid.columns()[1];
  c.titleBold = true;
  grid.setColumn(1, c);
  QVERIFY(m->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
  QVERIFY(!m->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());

  grid.setColumnVisible(0, false);
  QVERIFY(grid.isColumnHidden(0));

  // The grid's cursor and the dataset's follow each other.
  ds.setRecNo(3);
  // The dataset counts records from 1 and the model counts rows from 0, so record 3 is row 2.
  QCOMPARE(grid.currentIndex().row(), 2);
  grid.setCurrentIndex(m->index(0, 1));
  QCOMPARE(ds.recNo(), 1);
  // Column 1 still stands for valor although column 0 is hidden, so hiding does not shift the
  // column numbers.
  QCOMPARE(grid.selectedField(), v);

  // A new row shows at once.
  addRow(ds, {QStringLiteral("DORA"), 4.0});
  // The grid was not rebuilt or told of the new row; the model follows the dataset by itself.
  QCOMPARE(m->rowCount(), 4);
}

void TestDataSet::columnSetRoundTripsAndRejectsForeignBytes() {
  QList<TColumn> cols;
  // The two columns differ in each flag and in width, with one width of 0, so a value lost or
  // swapped on the way breaks the comparison.
  cols << TColumn{QStringLiteral("nome"), QStringLiteral("Nome"), 120, true, false, false}
       << TColumn{QStringLiteral("valor"), QStringLiteral("@Calculado"), 0, false, true, true};
  const auto back = GridColumns::fromBytes(GridColumns::toBytes(cols));
  QVERIFY(back.has_value());
  QCOMPARE(*back, cols);
  // Bytes in another layout give no value at all, so a caller can tell them from a stored set.
  QVERIFY(!GridColumns::fromBytes(QByteArray("\x54\x50\x46\x30garbage")).has_value());
  // A set without columns is refused as well, and so is an empty array, instead of yielding an
  // empty list.
  QVERIFY(!GridColumns::fromBytes(QByteArray("{\"columns\":[]}")).has_value());
  QVERIFY(!GridColumns::fromBytes(QByteArray()).has_value());
}

// This test creates a TDBGrid, a widget, so it needs the full application object and not the
// guiless one.
QTEST_MAIN(TestDataSet)
#include "tst_DataSet.moc"
