// The named-list editor: its columns and width, editing in the grid, and a
// save that rewrites the list whole or not at all.
#include <QComboBox>
#include <QToolButton>
#include <QtTest>

#include "LoginFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/kernel/Exceptions.h"
#include "core/settings/sist_Configuracoes_Listas_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

using Editor = Tsist_Configuracoes_Listas;

// Drives the named-list editor as a user would and compares what it leaves in
// sistema_cadastro_itens. Each dialog test first queues a callback with DialogScript::push, then
// opens the editor, which is handed to that callback while it is shown. Values the callback picks
// up go into locals that are checked once the call returns, along with its result and the rows
// read back by stored(). The table is seeded again before each test, so no test depends on the
// edits of another.
class TestListEditor : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }

  // Reads the table directly, not through the editor. Ordering by id makes the order of insertion
  // count as the list's order, and toString turns a null into an empty text, so null and ''
  // compare equal here.
  QList<QStringList> stored(const QString& indice) {
    const DbResult r = db().query(
        QStringLiteral("select v1, v2, v3, v4, v5 from sistema_cadastro_itens where indice = %1 order by id").arg(db().quote(indice)));
    QList<QStringList> out;
    for (int i = 0; i < r.rowCount(); ++i) {
      QStringList row;
      for (int c = 0; c < 5; ++c) row << r.value(i, c).toString();
      out << row;
    }
    return out;
  }
  // The ATDRECFOR row sits between rows of ATDDSPTIP, so reading or deleting without the indice
  // filter would show up. v4 holds texts for a column the editor hides, and v5 is left unset.
  void seed() {
    db().exec(QStringLiteral("delete from sistema_cadastro_itens"));
    db().exec(QStringLiteral(
        "insert into sistema_cadastro_itens (indice, v1, v2, v3, v4) values"
        " ('ATDDSPTIP', 'LUZ', 'SIM', 'NÃO', 'oculto 1'), ('ATDRECFOR', 'PIX', '', '', ''),"
        " ('ATDDSPTIP', 'ÁGUA', 'NÃO', 'SIM', 'oculto 2'), ('ATDDSPTIP', 'ALUGUEL', 'SIM', 'SIM', 'oculto 3')"));
  }
  // Rows and columns count from zero here, while setRecNo counts from one. A failed QVERIFY
  // returns from this helper only; the calling callback goes on.
  static void setCell(Editor& f, int row, int col, const QString& v) {
    QVERIFY(f.DBGrid1->model()->setData(f.DBGrid1->model()->index(row, col), v));
  }
  // Gives three titles and widths for a list of five values, which leaves v4 and v5 without a
  // width. The result is true after a save and false after a cancel or close.
  static bool editDespesas() {
    return EditCadastroItens(QStringLiteral("ATDDSPTIP"), {QStringLiteral("Tipo"), QStringLiteral("Diário"), QStringLiteral("Cont.")},
                             {200, 60, 60}, {TTipos::tpTexto, TTipos::tpLogico, TTipos::tpLogico});
  }

 private slots:
  void initTestCase() { dm_ = LoginFixture::makeDModule(dir_); }
  void cleanupTestCase() {
    // The module holds the database connection, so it goes before the schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    seed();
  }

  void widthIsNinetyPlusColumnsAtMostScreenLessHundred_data() {
    QTest::addColumn<QList<int>>("larguras");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("width");
    // 90 + 200 + 60 + 60 = 410, well under 1920 - 100.
    QTest::newRow("expense kinds") << QList<int>{200, 60, 60} << 1920 << 410;
    QTest::newRow("one column") << QList<int>{300} << 1920 << 390;
    // The columns would need 90 + 620 = 710, but the screen allows 800 - 100 = 700.
    QTest::newRow("narrow screen") << QList<int>{300, 300, 20} << 800 << 700;
    // 90 + 810 = 900 equals 1000 - 100, so neither side of the limit may be off by one.
    QTest::newRow("exactly the limit") << QList<int>{810} << 1000 << 900;
    QTest::newRow("no columns") << QList<int>{} << 1920 << 90;
  }
  void widthIsNinetyPlusColumnsAtMostScreenLessHundred() {
    QFETCH(QList<int>, larguras);
    QFETCH(int, screen);
    QFETCH(int, width);
    QCOMPARE(ListEditorWidth(larguras, screen), width);
  }

  void columnsShowOnlyWithAWidthAndLogicalOnesPick() {
    int formWidth = 0;
    QStringList titles;
    QList<bool> visible;
    QStringList pickItems;
    QString hiddenValue;
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      formWidth = f.width();
      for (const TColumn& c : f.DBGrid1->columns()) {
        titles << c.title;
        visible << c.visible;
      }
      QCOMPARE(f.Table->recordCount(), 3);
      QCOMPARE(f.Table->fieldByName(QStringLiteral("v1"))->asString(), QStringLiteral("LUZ"));
      hiddenValue = f.Table->fieldByName(QStringLiteral("v4"))->asString();
      // A logical column offers "SIM" and "NÃO" only.
      const QModelIndex idx = f.DBGrid1->model()->index(0, 1);
      f.DBGrid1->setCurrentIndex(idx);
      f.DBGrid1->edit(idx);
      // If the cell opens no pick list, pickItems stays empty and the comparison after the dialog
      // fails.
      if (auto* combo = f.DBGrid1->findChild<QComboBox*>(QStringLiteral("PickList"))) {
        for (int i = 0; i < combo->count(); ++i) pickItems << combo->itemText(i);
        // Picks "NÃO" in a cell seeded with "SIM", so the post has a real change to store.
        combo->setCurrentIndex(1);
      }
      f.nbPost->click();
      QCOMPARE(f.Table->valueAt(1, 1).toString(), QStringLiteral("NÃO"));
      QCOMPARE(TitleCaption(f.PnTitulo), QStringLiteral("    Configurar Itens"));
      DialogScript::click(f.btCancelar);
    });
    QVERIFY(!editDespesas());
    QCOMPARE(formWidth, 410);
    // Columns without a given title keep the field name as their title.
    QCOMPARE(titles, (QStringList{"Tipo", "Diário", "Cont.", "v4", "v5"}));
    QCOMPARE(visible, (QList<bool>{true, true, true, false, false}));
    QCOMPARE(pickItems, (QStringList{"SIM", "NÃO"}));
    // A hidden column is still loaded into the dataset, which is what lets a save write it back.
    QCOMPARE(hiddenValue, QStringLiteral("oculto 1"));
  }

  void textColumnsEditFreely() {
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      // Sets the columns up again with two titles but one width: B gets its title and stays
      // hidden.
      f.SetupColumns({QStringLiteral("A"), QStringLiteral("B")}, {100}, {TTipos::tpTexto, TTipos::tpTexto});
      QCOMPARE(f.DBGrid1->columns()[1].title, QStringLiteral("B"));
      QVERIFY(!f.DBGrid1->columns()[1].visible);
      const QModelIndex idx = f.DBGrid1->model()->index(0, 0);
      f.DBGrid1->edit(idx);
      QVERIFY(!f.DBGrid1->findChild<QComboBox*>(QStringLiteral("PickList")));
      DialogScript::click(f.btCancelar);
    });
    EditCadastroItens(QStringLiteral("ATDDSPTIP"), {QStringLiteral("Tipo")}, {200});
  }

  void salvarRewritesTheWholeList() {
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      // Quote, backslash and double quotes must all come back from the table unchanged.
      setCell(f, 0, 0, QStringLiteral("O'Reilly \\ \"x\""));
      // Record 2 is ÁGUA. Deleting it and inserting a row brings the count back to 3, with the new
      // row at model index 2.
      f.Table->setRecNo(2);
      f.nbDelete->click();
      f.nbInsert->click();
      QCOMPARE(f.Table->recordCount(), 3);
      setCell(f, 2, 0, QStringLiteral("INTERNET"));
      setCell(f, 2, 2, QStringLiteral("SIM"));
      DialogScript::click(f.btSalvar);
    });
    QVERIFY(editDespesas());
    // Kept rows carry their hidden v4 along, and the cells never filled in the new row read back
    // as empty.
    const QList<QStringList> expected = {
        {"O'Reilly \\ \"x\"", "SIM", "NÃO", "oculto 1", ""},
        {"ALUGUEL", "SIM", "SIM", "oculto 3", ""},
        {"INTERNET", "", "SIM", "", ""},
    };
    QCOMPARE(stored(QStringLiteral("ATDDSPTIP")), expected);
    QCOMPARE(stored(QStringLiteral("ATDRECFOR")).size(), 1);  // other lists untouched
  }

  void emptyGridDeletesTheList() {
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      while (!f.Table->isEmpty()) f.nbDelete->click();
      DialogScript::click(f.btSalvar);
    });
    QVERIFY(editDespesas());
    QVERIFY(stored(QStringLiteral("ATDDSPTIP")).isEmpty());
    // An empty list opens an empty grid.
    int rows = -1;
    DialogScript::push([&](QDialog& d) {
      // rows starts at -1, so the 0 expected below also proves that this callback ran.
      rows = static_cast<Editor&>(d).Table->recordCount();
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("form_ImgClose")));
    });
    QVERIFY(!editDespesas());
    QCOMPARE(rows, 0);
  }

  void closingDiscardsEveryEdit_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancelar") << "btCancelar";
    QTest::newRow("close image") << "form_ImgClose";
  }
  void closingDiscardsEveryEdit() {
    QFETCH(QString, how);
    const auto before = stored(QStringLiteral("ATDDSPTIP"));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      setCell(f, 0, 0, QStringLiteral("MUDOU"));
      f.nbDelete->click();
      DialogScript::click(d.findChild<QWidget*>(how));
    });
    QVERIFY(!editDespesas());
    QCOMPARE(stored(QStringLiteral("ATDDSPTIP")), before);
  }

  void failedSaveLeavesTheOldListWhole() {
    // Refuses only the text FALHA. The edits below put it in the third row, so the save fails
    // after the delete and the earlier inserts could already have been done.
    db().exec(QStringLiteral(
        "create trigger tr_itens_falha before insert on sistema_cadastro_itens for each row\n"
        "begin if new.v1 = 'FALHA' then signal sqlstate '45000' set message_text = 'item recusado'; end if; end"));
    const auto before = stored(QStringLiteral("ATDDSPTIP"));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      setCell(f, 0, 0, QStringLiteral("PRIMEIRO"));
      setCell(f, 2, 0, QStringLiteral("FALHA"));
      DialogScript::click(f.btSalvar);
    });
    QString error;
    try {
      editDespesas();
    } catch (const Exception& e) {
      error = e.message();
    }
    // Dropped before the checks, because a failing check returns at once and would leave the
    // trigger in place for later tests.
    db().exec(QStringLiteral("drop trigger tr_itens_falha"));
    QVERIFY2(error.contains(QStringLiteral("item recusado")), qPrintable(error));
    QCOMPARE(stored(QStringLiteral("ATDDSPTIP")), before);
  }

  void enterSavesOnlyWhenNoInnerControlHasFocus() {
    // Starts as true so that the test fails if the callback never runs.
    bool closedByGridEnter = true;
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<Editor&>(d);
      setCell(f, 0, 0, QStringLiteral("POR ENTER"));
      f.DBGrid1->setFocus();
      QTest::keyClick(f.DBGrid1, Qt::Key_Return);
      closedByGridEnter = !d.isVisible();
      f.DBGrid1->clearFocus();
      f.setFocus();
      // The second Enter goes straight to the form, with the grid's focus cleared. This one has to
      // save, which the true result below confirms.
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&f, &enter);
    });
    QVERIFY(editDespesas());
    QVERIFY(!closedByGridEnter);
    QCOMPARE(stored(QStringLiteral("ATDDSPTIP")).first().first(), QStringLiteral("POR ENTER"));
  }
};

// Widgets need the QApplication this macro creates. The moc file is included because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestListEditor)
#include "tst_ListEditor.moc"
