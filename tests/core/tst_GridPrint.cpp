// Grid print and export: the "PrintHTML.htm" page and the "PrintExcel.csv"
// file byte for byte, the font kept in config.ini and the dialog's buttons.
#include "SourceTree.h"
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "core/dataset/ModalDialog.h"
#include "core/dataset/TDBGrid.h"
#include "core/grid/GridPrint.h"
#include "core/grid/sist_Controles_DBGrid_Print_Unit.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/UiHooks.h"

namespace {
// The page shows the date and time, so the tests that build it directly pass this fixed moment;
// with the real clock it could not be compared byte for byte.
const QDateTime kNow(QDate(2026, 12, 14), QTime(14, 5, 9));

// Six fields of every kind the listing treats apart, one of them hidden.
struct Fixture {
  TClientDataSet ds{QStringLiteral("tb_lista")};
  QList<TColumn> columns;
  Fixture() {
    ds.addField(QStringLiteral("nome"), FieldType::String)->DisplayLabel = QStringLiteral("Nome");
    ds.addField(QStringLiteral("qtd"), FieldType::SmallInt)->DisplayLabel = QStringLiteral("Qtd");
    TDataField* v = ds.addField(QStringLiteral("valor"), FieldType::Float);
    v->DisplayLabel = QStringLiteral("Valor R$");
    v->DisplayFormat = QStringLiteral("#,##0.00");
    ds.addField(QStringLiteral("obs"), FieldType::String);
    ds.addField(QStringLiteral("codigo"), FieldType::LargeInt)->DisplayLabel = QStringLiteral("Código");
    ds.addField(QStringLiteral("dt"), FieldType::Date)->DisplayLabel = QStringLiteral("Data");
    ds.createDataSet();
    // Values follow the order of the addField calls: nome, qtd, valor, obs, codigo, dt. Between
    // them the rows cover characters that HTML treats specially, accents, nulls of several field
    // kinds and a number large enough for two thousands separators.
    add({QStringLiteral("A & B"), 2, 1500.5, QStringLiteral("oculto"), 7, QDate(2024, 1, 15)});
    add({QStringLiteral("<JOSÉ> \"ZÉ\""), 3, QVariant(), QStringLiteral("x"), 8, QDate()});
    add({QStringLiteral("MARÇO"), QVariant(), 0.25, QString(), QVariant(), QDate(2026, 3, 1)});
    add({QStringLiteral("DORA"), 10, 1000000.0, QString(), 9, QDate(2026, 12, 31)});
    // The titles N, Q and V differ from the fields' DisplayLabel, so a heading taken from the
    // wrong place would show. The false hides obs, whose text must then stay out of both listings.
    columns = {{QStringLiteral("nome"), QStringLiteral("N"), 100},   {QStringLiteral("qtd"), QStringLiteral("Q"), 50},
               {QStringLiteral("valor"), QStringLiteral("V"), 150},  {QStringLiteral("obs"), QStringLiteral("O"), 80, false},
               {QStringLiteral("codigo"), QStringLiteral("C"), 100}, {QStringLiteral("dt"), QStringLiteral("D"), 100}};
  }
  // Values are matched to fields by position, not by name, so adding a field in the middle of the
  // list above means changing every row.
  void add(const QVariantList& values) {
    ds.append();
    for (int i = 0; i < values.size(); ++i) ds.field(i)->setValue(values[i]);
    ds.post();
  }
};

// Ends the whole test program when the file cannot be read, because QVERIFY needs a function that
// returns void. Bytes are read without text mode, so line ends and encoding count in the
// comparison.
QByteArray golden(const char* name) {
  QFile f(SourceTree::testData("/") + QString::fromLatin1(name));
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing golden file %s", name);
  return f.readAll();
}
}  // namespace

class TestGridPrint : public QObject {
  Q_OBJECT
 private slots:
  void htmlPageMatchesGolden();
  void csvFileMatchesGolden();
  void columnSharesOfTheWidth_data();
  void columnSharesOfTheWidth();
  void emptyDataSetGivesHeadersAndZeroTotals();
  void fontKeysOfConfigIni();
  void dialogWritesFilesIntoPrivateFolderAndOpensThem();
  void fileThatCannotBeWrittenIsReported();
};

void TestGridPrint::htmlPageMatchesGolden() {
  Fixture fx;
  const QStringList lines = GridPrint::htmlLines(fx.columns, fx.ds, QStringLiteral("LISTA DE TÍTULOS"),
                                                 QStringLiteral("NOME LIKE 'A%'"), QStringLiteral("ARIAL"), 11, kNow);
  QCOMPARE(GridPrint::encodeLines(lines), golden("grid_print.htm"));
  // Building the listing walks the caller's data set and leaves it at the end, not back on the
  // record it stood on.
  QVERIFY(fx.ds.eof());
}

// Takes neither font nor time, unlike the page, so its bytes depend on the data, the title and the
// filter text alone.
void TestGridPrint::csvFileMatchesGolden() {
  Fixture fx;
  const QStringList lines =
      GridPrint::csvLines(fx.columns, fx.ds, QStringLiteral("LISTA DE TÍTULOS"), QStringLiteral("NOME LIKE 'A%'"));
  QCOMPARE(GridPrint::encodeLines(lines), golden("grid_print.csv"));
}

// A share is the column's width over the sum of the widths, as a whole percentage: 100 of 400
// gives 25. The shares need not add up to 100, since three equal columns give 33 each, 99 in all.
void TestGridPrint::columnSharesOfTheWidth_data() {
  QTest::addColumn<QList<int>>("widths");
  QTest::addColumn<QString>("shares");
  QTest::newRow("100 and 300") << QList<int>{100, 300} << "25,75";
  QTest::newRow("three of 100") << QList<int>{100, 100, 100} << "33,33,33";
  QTest::newRow("one column") << QList<int>{64} << "100";
}

void TestGridPrint::columnSharesOfTheWidth() {
  QFETCH(QList<int>, widths);
  TClientDataSet ds;
  QList<TColumn> cols;
  // Each column finds its field by name, so both sides must be built from the same text.
  for (int i = 0; i < widths.size(); ++i) {
    ds.addField(QStringLiteral("f%1").arg(i), FieldType::String);
    cols << TColumn{QStringLiteral("f%1").arg(i), QString(), widths[i]};
  }
  ds.createDataSet();
  const QStringList lines = GridPrint::htmlLines(cols, ds, QString(), QString(), QStringLiteral("ARIAL"), 11, kNow);
  QStringList shares;
  // Matches the heading cells, which have the cell tag and the strong tag on one line. Only whole
  // digits are captured, so a share written with decimals would be missing from the list and fail
  // the comparison.
  static const QRegularExpression re(QStringLiteral("^    <td width=\"(\\d+)%\" ><strong>"));
  for (const QString& l : lines)
    if (auto m = re.match(l); m.hasMatch()) shares << m.captured(1);
  QTEST(shares.join(u','), "shares");
}

void TestGridPrint::emptyDataSetGivesHeadersAndZeroTotals() {
  Fixture fx;
  fx.ds.emptyDataSet();
  const QStringList html = GridPrint::htmlLines(fx.columns, fx.ds, QStringLiteral("T"), QStringLiteral("F"),
                                                QStringLiteral("ARIAL"), 11, kNow);
  // The record count is padded to six digits, also when it is zero.
  QVERIFY(html.contains(QStringLiteral("    <td width=\"50%\" ><div align=\"right\">QUANTIDADE DE REGISTRO(S): 000000</div></td>")));
  // With no records to list, no line of the page may carry this background colour.
  QVERIFY(!html.join(u'\n').contains(QStringLiteral("bgcolor=\"#CCCCCC\"")));
  QVERIFY(html.contains(QStringLiteral("  <strong>0,00</strong>")));  // valor, with its display format
  QVERIFY(html.contains(QStringLiteral("  <strong>0</strong>")));     // qtd, general format
  const QStringList csv = GridPrint::csvLines(fx.columns, fx.ds, QStringLiteral("T"), QStringLiteral("F"));
  // The order is title, filter, blank line, count, blank line, headings. Every heading is followed
  // by a semicolon, the last one too, and the hidden obs has none. Unlike the page, the file has
  // no totals line here.
  QCOMPARE(csv, QStringList({QStringLiteral("T"), QStringLiteral("F"), QString(),
                             QStringLiteral("QUANTIDADE DE REGISTRO(S): 000000"), QString(),
                             QStringLiteral("Nome;Qtd;Valor R$;Código;Data;")}));
}

void TestGridPrint::fontKeysOfConfigIni() {
  QTemporaryDir dir;
  IniFile ini(dir.filePath(QStringLiteral("config.ini")));
  // The file does not exist yet, so these are the defaults for missing keys.
  QCOMPARE(GridPrint::readFont(ini).name, QStringLiteral("ARIAL"));
  QCOMPARE(GridPrint::readFont(ini).size, 11);
  QCOMPARE(GridPrint::readFont(ini).color, -1);
  // Section and key names must keep exactly this spelling, or fonts already stored would no longer
  // be found. A style is on when its text is SIM.
  ini.writeString(QStringLiteral("IMRESSÃO"), QStringLiteral("BOLD"), QStringLiteral("SIM"));
  ini.writeString(QStringLiteral("IMRESSÃO"), QStringLiteral("SUBL"), QStringLiteral("SIM"));
  ini.writeString(QStringLiteral("IMRESSÃO"), QStringLiteral("NAME"), QStringLiteral("COURIER NEW"));
  {
    Tsist_Controles_DBGrid_Print dialog(nullptr, &ini);
    auto* sample = dialog.findChild<QLineEdit*>(QStringLiteral("Edit3"));
    QVERIFY(sample->font().bold());
    QVERIFY(sample->font().italic());  // "SUBL" is italic
    QVERIFY(!sample->font().underline());
    QCOMPARE(sample->font().family(), QStringLiteral("COURIER NEW"));
  }

  // The font dialog's choice is kept whether it was confirmed or not.
  QFont shown;
  // Stands in for running the dialog modally: it receives the open dialog and its return value
  // becomes the dialog's result.
  ModalDialog::setRunner([&](QDialog& d) {
    auto& fd = static_cast<QFontDialog&>(d);
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPointSize(14);
    f.setUnderline(true);
    fd.setCurrentFont(f);
    // Read back instead of reusing f, because the font dialog may settle on another family or
    // style when the requested font is not installed.
    shown = fd.currentFont();
    return int(QDialog::Rejected);
  });
  Tsist_Controles_DBGrid_Print dialog(nullptr, &ini);
  dialog.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
  // The runner is shared by the whole program and captures locals by reference, so it must be
  // removed before this function returns.
  ModalDialog::setRunner(nullptr);
  // A second object on the same path checks what reached the file, not what ini may still hold in
  // memory.
  IniFile back(ini.fileName());
  const GridPrint::Font f = GridPrint::readFont(back);
  QCOMPARE(f.size, 14);
  QCOMPARE(f.name, shown.family());
  QVERIFY(f.underline);
  QCOMPARE(f.bold, shown.bold());
  QCOMPARE(f.italic, shown.italic());
  // ITAL holds the underline, just as SUBL holds the italic. Writing and reading must keep this
  // crossing together, or stored fonts would change style.
  QCOMPARE(back.readString(QStringLiteral("IMRESSÃO"), QStringLiteral("ITAL"), QString()), QStringLiteral("SIM"));
  QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("Edit3"))->font().underline());
}

void TestGridPrint::dialogWritesFilesIntoPrivateFolderAndOpensThem() {
  Fixture fx;
  TDBGrid grid;
  grid.setDataSet(&fx.ds);
  grid.setColumns(fx.columns);
  QTemporaryDir dir;
  IniFile ini(dir.filePath(QStringLiteral("config.ini")));
  QStringList opened;
  // Records the paths instead of starting the programs that would show the files.
  GridPrint::setOpener([&](const QString& p) { opened << p; });
  // The ini has no keys, so the page is written in the default ARIAL 11, the font the golden page
  // was compared with above.
  Tsist_Controles_DBGrid_Print dialog(nullptr, &ini);
  dialog.DBGrid = &grid;
  dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("LISTA DE TÍTULOS"));
  dialog.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("NOME LIKE 'A%'"));
  // BitBtn3 writes the csv and BitBtn1 the page; the order of the clicks decides which path is
  // opened[0].
  dialog.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
  dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
  GridPrint::setOpener(nullptr);

  QCOMPARE(opened.size(), 2);
  QVERIFY(opened[0].endsWith(QStringLiteral("/PrintExcel.csv")));
  QVERIFY(opened[1].endsWith(QStringLiteral("/PrintHTML.htm")));
  QFile csv(opened[0]);
  QVERIFY(csv.open(QIODevice::ReadOnly));
  QCOMPARE(csv.readAll(), golden("grid_print.csv"));
  QFile page(opened[1]);
  QVERIFY(page.open(QIODevice::ReadOnly));
  QList<QByteArray> got = page.readAll().split('\n');
  QList<QByteArray> want = golden("grid_print.htm").split('\n');
  QCOMPARE(got.size(), want.size());
  got.removeAt(6);  // the time of day
  want.removeAt(6);
  QCOMPARE(got, want);

  struct stat st {};
  QVERIFY(::stat(QFile::encodeName(QFileInfo(opened[0]).absolutePath()).constData(), &st) == 0);
  // The mask keeps the nine permission bits. 0700 lets the owner alone list, enter or change the
  // folder, and the next check makes that owner the user running the test.
  QCOMPARE(int(st.st_mode & 0777), 0700);
  QCOMPARE(st.st_uid, ::getuid());
}

void TestGridPrint::fileThatCannotBeWrittenIsReported() {
  Fixture fx;
  TDBGrid grid;
  grid.setDataSet(&fx.ds);
  grid.setColumns(fx.columns);
  // A folder with the file's own name makes the opening for writing fail even for root, which
  // ignores file permissions.
  const QString blocked = GridPrint::outputFolder() + QStringLiteral("PrintExcel.csv");
  // An earlier test may have left a real file there, and mkdir would then fail.
  QFile::remove(blocked);
  QVERIFY(QDir().mkdir(blocked));
  QStringList shown;
  UiHooks::setExceptionBox([&](const std::exception& e) { shown << QString::fromUtf8(e.what()); });
  bool openedAny = false;
  GridPrint::setOpener([&](const QString&) { openedAny = true; });
  Tsist_Controles_DBGrid_Print dialog(nullptr, nullptr);
  dialog.DBGrid = &grid;
  dialog.findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();
  GridPrint::setOpener(nullptr);
  UiHooks::setExceptionBox(nullptr);
  // Removed before the checks, since a failed check returns at once and the folder would block
  // later exports.
  QDir().rmdir(blocked);
  QCOMPARE(shown.size(), 1);
  QVERIFY(shown[0].contains(QStringLiteral("PrintExcel.csv")));
  QVERIFY(!openedAny);
}

QTEST_MAIN(TestGridPrint)
#include "tst_GridPrint.moc"
