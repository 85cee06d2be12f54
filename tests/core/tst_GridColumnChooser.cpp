// The grid column chooser "Selecionar Colunas": showing and hiding columns,
// restoring them from the fields, and storing the column set per user and
// window together with the rows per page.
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/grid/GridLayoutStore.h"
#include "core/grid/sist_Controles_DBGrid_Config_Unit.h"
#include "core/kernel/UiHooks.h"

namespace {
// Drives the column chooser as a user would: a small list window is built, ConfigurarDBGrid opens
// the chooser on its grid, ticks and buttons are worked, and the outcome is read from the grid,
// the settings table and config.ini. The data module and the single chooser window are shared by
// the tests, so init resets user, limit and stored layouts, and cleanup removes a chooser left
// behind. A button that closes the chooser deletes it later, so tests deliver the pending
// deletions before they ask whether it is gone.
struct ListWindow {
  QWidget window;
  TClientDataSet* ds;
  // Declared after window, so it is destroyed first and leaves its parent before window deletes
  // its children. In the other order the grid would be deleted twice.
  TDBGrid grid{&window};
  ListWindow() {
    // The object name becomes part of the storage key: layouts of this window are kept under
    // dbgrid_frmLista.
    window.setObjectName(QStringLiteral("frmLista"));
    ds = new TClientDataSet(QStringLiteral("tb_lista"), &window);
    ds->addField(QStringLiteral("id"), FieldType::AutoInc)->DisplayLabel = QStringLiteral("Código");
    ds->addField(QStringLiteral("nome"), FieldType::String)->DisplayLabel = QStringLiteral("Nome");
    ds->addField(QStringLiteral("dt"), FieldType::Date)->DisplayLabel = QStringLiteral("Data");
    // This field has no column in the grid at first. Restoring from the fields brings it in as a
    // fourth, hidden column.
    ds->addField(QStringLiteral("img_doc"), FieldType::String)->Visible = false;
    ds->createDataSet();
    for (int i = 0; i < 3; ++i) {
      ds->append();
      ds->field(0)->setValue(i + 1);
      // Names run against the ids: id 1 is N3 and id 3 is N1. Ascending order by name therefore
      // starts with id 3 and load order with id 1, which lets a test tell the two apart.
      ds->field(1)->setValue(QStringLiteral("N%1").arg(3 - i));
      ds->post();
    }
    grid.setDataSet(ds);
    grid.setColumns({{QStringLiteral("id"), QStringLiteral("Código"), 60},
                     {QStringLiteral("nome"), QStringLiteral("Nome"), 200},
                     {QStringLiteral("dt"), QStringLiteral("Data"), 80}});
  }
};

int count(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0).toInt(); }
}  // namespace

class TestGridColumnChooser : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();
  void saveStatementTexts();
  void opensOneWindowAndRefillsIt();
  void tickingShowsAndHidesAtOnceCancelStoresNothing();
  void saveStoresOneRowPerUserAndWindowAndTheLimit();
  void restoreRebuildsFromFieldsWithCalculatedHidden();
  void saveClearsTheSortMarks();
  void failedInsertKeepsTheStoredLayout();
  void defaultWidthsFitDataAndBoldTitle_data();
  void defaultWidthsFitDataAndBoldTitle();

 private:
  // Declared before dm_, so the folder with config.ini is removed after the data module is gone.
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  // Texts of the exceptions passed to the exception box hook, emptied before each test.
  QStringList errors_;
};

void TestGridColumnChooser::initTestCase() {
  const DbParams p = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), p));
  // Errors are collected instead of shown, so a test can count them. The hook captures this object
  // and is taken out again in cleanupTestCase.
  UiHooks::setExceptionBox([this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
}

void TestGridColumnChooser::cleanupTestCase() {
  UiHooks::setExceptionBox(nullptr);
  dm_.reset();
  TestDatabase::dropSchema();
}

// Runs before each test. Loads by user 5 and the limit of 100 expected after a failed save depend
// on these values, and other tests change both user and limit.
void TestGridColumnChooser::init() {
  errors_.clear();
  dm_->UsuarioID = 5;
  dm_->LIMITE = 100;
  dm_->DATABASE.exec(QStringLiteral("DELETE FROM sistema_usuarios_config"));
}

void TestGridColumnChooser::cleanup() {
  // A chooser still open refers to a grid that lived on the finished test's stack, so it must not
  // reach the next test.
  if (auto* w = Tsist_Controles_DBGrid_Config::instance()) delete w;
  // Without a running event loop, deletions asked for with deleteLater wait until they are
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The two writers differ in quoting and spacing: the chooser writes the user as a bare number, the
// search form in quotes. The comparison is exact, down to the carriage returns and the marker
// comments.
void TestGridColumnChooser::saveStatementTexts() {
  DbConnection& db = dm_->DATABASE;
  // The layout goes in as a hexadecimal literal, two digits a byte: the bytes 01 and AB become
  // 0x01AB.
  QCOMPARE(GridLayoutStore::saveScript(db, GridLayoutStore::Writer::ColumnChooser, 5, QStringLiteral("dbgrid_frmLista"),
                                       QByteArray("\x01\xAB", 2)),
           QStringLiteral("delete from sistema_usuarios_config\rwhere indice=5\rand dado='dbgrid_frmLista'\r/*ERRO_STM_000020*/;\r"
                          "insert into sistema_usuarios_config set\r indice = 5\r,dado = 'dbgrid_frmLista'\r"
                          ",valor = _binary 0x01AB\r/*ERRO_STM_000021*/;"));
  // An empty layout is written as null, and the quote inside the window name is escaped with a
  // backslash.
  QCOMPARE(GridLayoutStore::saveScript(db, GridLayoutStore::Writer::SearchForm, 5, QStringLiteral("dbgrid_x'y"), QByteArray()),
           QStringLiteral("delete from sistema_usuarios_config\rwhere indice='5'\rand   dado='dbgrid_x\\'y'\r/*ERRO_STM_000020*/;\r"
                          "insert into sistema_usuarios_config set \r indice = '5'\r,dado = 'dbgrid_x\\'y'\r"
                          ",valor = null\r/*ERRO_STM_000021*/;"));
}

void TestGridColumnChooser::opensOneWindowAndRefillsIt() {
  ListWindow a, b;
  dm_->LIMITE = 250;
  ConfigurarDBGrid(&a.grid);
  Tsist_Controles_DBGrid_Config* w = Tsist_Controles_DBGrid_Config::instance();
  QVERIFY(w);
  QCOMPARE(w->windowTitle(), QStringLiteral("Selecionar Colunas"));
  QVERIFY(w->isVisible());
  QCOMPARE(w->CheckListBox1->count(), 3);
  QCOMPARE(w->CheckListBox1->item(1)->text(), QStringLiteral("Nome"));
  QCOMPARE(w->SpinEdit1->value(), 250);
  // Hiding a column of the second grid alone makes the refill visible: the first grid would show
  // item 0 ticked.
  b.grid.setColumnVisible(0, false);
  ConfigurarDBGrid(&b.grid);
  QCOMPARE(Tsist_Controles_DBGrid_Config::instance(), w);
  QCOMPARE(w->DBGrid.data(), &b.grid);
  QCOMPARE(w->CheckListBox1->item(0)->checkState(), Qt::Unchecked);
  // Closing by the caption bar only hides it.
  w->close();
  QCOMPARE(Tsist_Controles_DBGrid_Config::instance(), w);
}

// Ticks act on the grid at once, before any button is pressed. Button1 closes the chooser without
// a stored row, but it does not undo the ticks: column 2 stays hidden in the open window.
void TestGridColumnChooser::tickingShowsAndHidesAtOnceCancelStoresNothing() {
  ListWindow l;
  ConfigurarDBGrid(&l.grid);
  Tsist_Controles_DBGrid_Config* w = Tsist_Controles_DBGrid_Config::instance();
  w->CheckListBox1->item(2)->setCheckState(Qt::Unchecked);
  QVERIFY(l.grid.isColumnHidden(2));
  w->CheckListBox1->item(2)->setCheckState(Qt::Checked);
  QVERIFY(!l.grid.isColumnHidden(2));
  w->CheckListBox1->item(2)->setCheckState(Qt::Unchecked);
  w->Button1->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(!Tsist_Controles_DBGrid_Config::instance());
  QVERIFY(l.grid.isColumnHidden(2));
  QCOMPARE(count(dm_->DATABASE, QStringLiteral("SELECT COUNT(*) FROM sistema_usuarios_config")), 0);
}

void TestGridColumnChooser::saveStoresOneRowPerUserAndWindowAndTheLimit() {
  ListWindow l;
  // User 5 saves twice and user 6 once. The second save replaces the first one's row, so three
  // saves leave two rows.
  for (int user : {5, 5, 6}) {
    dm_->UsuarioID = user;
    ConfigurarDBGrid(&l.grid);
    Tsist_Controles_DBGrid_Config* w = Tsist_Controles_DBGrid_Config::instance();
    w->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    w->SpinEdit1->setValue(150);
    w->Button2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!Tsist_Controles_DBGrid_Config::instance());
  }
  DbConnection& db = dm_->DATABASE;
  QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM sistema_usuarios_config WHERE dado = 'dbgrid_frmLista'")), 2);
  QCOMPARE(count(db, QStringLiteral("SELECT COUNT(DISTINCT indice) FROM sistema_usuarios_config")), 2);
  const GridLayoutStore::Stored s = GridLayoutStore::load(db, 5, QStringLiteral("dbgrid_frmLista"));
  QVERIFY(s.found);
  const auto cols = GridColumns::fromBytes(s.value);
  QVERIFY(cols.has_value());
  // The stored bytes must decode to the same columns the grid shows, the hidden one included.
  QCOMPARE(*cols, l.grid.columns());
  QVERIFY(!(*cols)[0].visible);
  QCOMPARE(dm_->LIMITE, 150);
  // A second reader on the same file shows that the limit was written to disk and not just kept in
  // memory. The default of 0 would give away a missing key.
  IniFile back(dm_->ConfigIni->fileName());
  QCOMPARE(back.readInteger(QStringLiteral("SISTEMA"), QStringLiteral("LIMITE"), 0), 150);
}

void TestGridColumnChooser::restoreRebuildsFromFieldsWithCalculatedHidden() {
  ListWindow l;
  // Starts from a single column, so the four columns after the restore can only come from the data
  // set's fields.
  l.grid.setColumns({{QStringLiteral("nome"), QStringLiteral("Nome"), 90}});
  ConfigurarDBGrid(&l.grid);
  Tsist_Controles_DBGrid_Config* w = Tsist_Controles_DBGrid_Config::instance();
  w->Button3->click();
  QCOMPARE(l.grid.columns().size(), 4);
  QCOMPARE(w->CheckListBox1->count(), 4);
  // The last field is img_doc, the one marked not visible. It gets the title @Calculado in place
  // of a label, width 0 and an empty tick.
  const TColumn calc = l.grid.columns()[3];
  QCOMPARE(calc.fieldName, QStringLiteral("img_doc"));
  QCOMPARE(calc.title, QStringLiteral("@Calculado"));
  QVERIFY(!calc.visible);
  QCOMPARE(calc.width, 0);
  QCOMPARE(w->CheckListBox1->item(3)->checkState(), Qt::Unchecked);
  // Restoring changes the grid and the list alone; the row is written when Button2 saves.
  QCOMPARE(count(dm_->DATABASE, QStringLiteral("SELECT COUNT(*) FROM sistema_usuarios_config")), 0);
  w->Button2->click();
  const auto cols = GridColumns::fromBytes(GridLayoutStore::load(dm_->DATABASE, 5, QStringLiteral("dbgrid_frmLista")).value);
  QVERIFY(cols.has_value());
  QCOMPARE(cols->size(), 4);
  QCOMPARE((*cols)[3].title, QStringLiteral("@Calculado"));
}

// Sets a sort and the bold marks by hand, then saves. The save has to drop the sort keys, clear
// the marks in the grid and store a layout without them, or a reopened window would show a sort
// mark on data in load order.
void TestGridColumnChooser::saveClearsTheSortMarks() {
  ListWindow l;
  l.ds->setSort({{QStringLiteral("nome"), false}}, QStringLiteral("result_order1"));
  TColumn c = l.grid.columns()[1];
  c.titleBold = c.bold = true;
  l.grid.setColumn(1, c);
  ConfigurarDBGrid(&l.grid);
  Tsist_Controles_DBGrid_Config::instance()->Button2->click();
  QVERIFY(l.ds->sortKeys().isEmpty());
  QVERIFY(!l.grid.columns()[1].titleBold);
  QVERIFY(!l.grid.columns()[1].bold);
  l.ds->first();
  QCOMPARE(l.ds->fieldByName(QStringLiteral("id"))->asInteger(), 1);  // load order again
  const auto cols = GridColumns::fromBytes(GridLayoutStore::load(dm_->DATABASE, 5, QStringLiteral("dbgrid_frmLista")).value);
  QVERIFY(!(*cols)[1].titleBold);
}

// Saving deletes the old row and inserts the new one, so a refused insert must undo the delete as
// well. The chooser then stays open and the limit keeps its old value of 100 instead of 300.
void TestGridColumnChooser::failedInsertKeepsTheStoredLayout() {
  ListWindow l;
  DbConnection& db = dm_->DATABASE;
  ConfigurarDBGrid(&l.grid);
  Tsist_Controles_DBGrid_Config::instance()->Button2->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QByteArray before = GridLayoutStore::load(db, 5, QStringLiteral("dbgrid_frmLista")).value;
  // Fires on insert only, so the delete before it succeeds and the failure comes in the middle of
  // the save.
  db.exec(QStringLiteral("CREATE TRIGGER tg_falha BEFORE INSERT ON sistema_usuarios_config FOR EACH ROW "
                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'gravação recusada'"));
  // Makes the new layout differ from the stored one; otherwise equal bytes at the end would prove
  // nothing.
  l.grid.setColumnVisible(1, false);
  ConfigurarDBGrid(&l.grid);
  Tsist_Controles_DBGrid_Config* w = Tsist_Controles_DBGrid_Config::instance();
  w->SpinEdit1->setValue(300);
  w->Button2->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Dropped before the checks, because a failing check leaves the method at once and the trigger
  // would then break the saves of later tests.
  db.exec(QStringLiteral("DROP TRIGGER tg_falha"));
  QCOMPARE(errors_.size(), 1);
  QVERIFY(errors_[0].contains(QStringLiteral("recusada")));
  // The delete went back with the insert: the earlier layout is still there.
  QCOMPARE(GridLayoutStore::load(db, 5, QStringLiteral("dbgrid_frmLista")).value, before);
  QCOMPARE(Tsist_Controles_DBGrid_Config::instance(), w);  // stays open
  QCOMPARE(dm_->LIMITE, 100);
}

// The rows vary which side needs more room: the formatted value for money, the title for the long
// date caption. The field type travels as an int and is cast back in the test.
void TestGridColumnChooser::defaultWidthsFitDataAndBoldTitle_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<int>("displayWidth");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("title");
  QTest::newRow("date") << int(FieldType::Date) << 0 << QString() << QVariant(QDate(2026, 11, 10)) << "Data";
  QTest::newRow("money") << int(FieldType::Currency) << 15 << "R$ #,##0.00" << QVariant(1000000.0) << "R$";
  QTest::newRow("long title") << int(FieldType::Date) << 0 << QString() << QVariant(QDate(2026, 1, 1))
                              << "Dt. Protocolado";
  QTest::newRow("name") << int(FieldType::String) << 20 << QString() << QVariant(QStringLiteral("MARIA DAS GRAÇAS"))
                        << "Devedor [CPF/CNPJ]";
}

void TestGridColumnChooser::defaultWidthsFitDataAndBoldTitle() {
  QFETCH(int, type);
  QFETCH(int, displayWidth);
  QFETCH(QString, format);
  QFETCH(QVariant, value);
  QFETCH(QString, title);
  TClientDataSet ds(QStringLiteral("t"));
  TDataField* f = ds.addField(QStringLiteral("c"), FieldType(type));
  f->DisplayWidth = displayWidth;
  f->DisplayFormat = format;
  f->DisplayLabel = title;
  ds.createDataSet();
  ds.append();
  f->setValue(value);
  ds.post();
  TDBGrid grid;
  grid.setDataSet(&ds);
  // Computes the columns from the field settings and the loaded row, so both must be in place
  // before this call.
  grid.rebuildColumns();
  const int width = grid.columns().at(0).width;
  // The title is measured in bold, which takes more room than the plain grid font used for the
  // value.
  QFont bold = grid.font();
  bold.setBold(true);
  // Checks a lower bound: the text as displayed plus 8 pixels must fit, and the title plus 12. A
  // wider column passes too.
  QVERIFY2(QFontMetrics(grid.font()).horizontalAdvance(f->displayText()) + 8 <= width,
           qPrintable(f->displayText() + QStringLiteral(" in ") + QString::number(width)));
  QVERIFY2(QFontMetrics(bold).horizontalAdvance(title) + 12 <= width, qPrintable(QString::number(width)));
}

QTEST_MAIN(TestGridColumnChooser)
#include "tst_GridColumnChooser.moc"
