// The seal picker: preselection and its walk, search, the result shapes, and
// the reservation of the seals it hands out.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "CashierFixture.h"
#include "cashier/Caixa_Selos_Cadastro_Unit.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "core/LoginFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"

using namespace CashierFixture;

// Runs the real picker dialog against a database. A test fills caixa_selos_estoque, pushes a
// lambda to DialogScript and then calls SelecionarSelos, which returns only after the scripted
// steps have ended the dialog. The script therefore has to be pushed before the call, and a nested
// dialog's script before the click that opens it. Lambdas mostly copy what they see into captured
// locals, which are compared after the call together with the returned seals and the EMPENHO and
// UTILIZADO columns. The stock tables and the report hook are shared by the tests and reset before
// each one.
class TestSealPicker : public QObject, Desk {
  Q_OBJECT
  void stock(int tipo, int first, int last) {
    // Both ends are included and the number is padded to six digits, so stock(5, 1, 3) adds
    // AB000001, AB000002 and AB000003. The insert sets neither EMPENHO nor UTILIZADO, and the
    // tests rely on such rows being free.
    for (int i = first; i <= last; ++i)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values (%1, 'AB%2', curdate())")
                    .arg(tipo)
                    .arg(i, 6, 10, QLatin1Char('0')));
  }
  // Filters on this process's own holder key, so seals reserved under "k-outro" don't count.
  // Sorting by selo lets callers compare with a fixed list.
  QStringList reservedHere() {
    const DbResult r = db().query(
        QStringLiteral("select selo from caixa_selos_estoque where EMPENHO = %1 order by selo").arg(db().quote(SealHolder::current().key)));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0);
    return out;
  }
  // The cast is unchecked: pass only the dialog of the outer script, not a search, registration or
  // message dialog opened from it.
  static TCaixa_Selos_Selecionar& picker(QDialog& d) { return static_cast<TCaixa_Selos_Selecionar&>(d); }
  static QStringList selected(QDialog& d) { return picker(d).Selecionados(); }
  // The row counts from 0, so row 2 of a list starting at AB000001 is AB000003. visualItemRect
  // gives viewport coordinates, which is why the click goes to the viewport and not to the list
  // widget itself.
  static void clickItem(QDialog& d, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QListWidget* list = picker(d).ListNUMERO;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualItemRect(list->item(row)).center());
  }
  // A key as the clerk presses it, into the focused control of the active window
  // (after a nested dialog a desktop gives the picker back its activation).
  static void key(int k) {
    // focusWidget() is null while no window of the application is active, and keyClick needs a
    // widget. Activating the visible picker brings back its focused control.
    if (!QApplication::focusWidget()) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Caixa_Selos_Selecionar") && w->isVisible()) QApplication::setActiveWindow(w);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(k));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    dm_->UsuarioNick = QStringLiteral("CHEFE");
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // The hook is global, and one test sets it to a lambda that captures a local counter by
    // reference. Left in place, it would refer to a dead variable in the next test.
    SealStockReportSeam = nullptr;
    db().exec(QStringLiteral("delete from caixa_selos_estoque; delete from caixa_selos_utilizados"));
  }
  void cleanup() { DialogScript::setModalLoop(false); }

  void clickMovesTheSelectionAndEnterReturnsIt() {
    stock(5, 1, 3);
    QStringList before, afterClick;
    QString title, wanted, chosen;
    bool focusOnList = false;
    DialogScript::push([&](QDialog& d) {
      title = d.windowTitle();
      focusOnList = QApplication::focusWidget() == picker(d).ListNUMERO;
      before = selected(d);
      wanted = picker(d).lbSolicitado->text();
      clickItem(d, 2);
      afterClick = selected(d);
      chosen = picker(d).lbSelecionado->text();
      key(Qt::Key_Return);
    });
    // The number of entries is the number of seals wanted: one empty text asks for one seal, shown
    // as "001".
    const TArrayString r = SelecionarSelos({QString()}, 5);
    QCOMPARE(title, QStringLiteral("Busca de Selos [SELO 5 - NOTARIAL I (PROTESTO DE TÍTULO)]"));
    QVERIFY(focusOnList);
    QCOMPARE(before, QStringList{"AB000001"});
    QCOMPARE(afterClick, QStringList{"AB000003"});
    QCOMPARE(wanted, QStringLiteral("001"));
    QCOMPARE(chosen, QStringLiteral("001"));
    QCOMPARE(r, TArrayString{"AB000003"});
    // Handed out reserved: nobody else gets it, and it is still to be used.
    QCOMPARE(reservedHere(), QStringList{"AB000003"});
    QCOMPARE(LoginFixture::scalar(db(), "select count(*) from caixa_selos_estoque where UTILIZADO is not null"),
             QStringLiteral("0"));
  }

  void selectionWalksOnAndWrapsToTheFirst() {
    // Two seals are wanted of four. Clicking row 3 selects AB000004, the last one, so the second
    // seal comes from the top: AB000001. The result follows list order, not the order of the walk.
    stock(1, 1, 4);
    QStringList afterClick;
    DialogScript::push([&](QDialog& d) {
      QCOMPARE(selected(d), (QStringList{"AB000001", "AB000002"}));
      clickItem(d, 3);
      afterClick = selected(d);
      key(Qt::Key_Return);
    });
    const TArrayString r = SelecionarSelos({"x", "y"}, 1);
    QCOMPARE(afterClick, (QStringList{"AB000001", "AB000004"}));
    QCOMPARE(r, (TArrayString{"AB000001", "AB000004"}));
  }

  void tooFewFreeSealsShowTheStockReportAndGiveNothing() {
    stock(5, 1, 3);
    // Three seals in stock less one held by another desk leaves two free, one short of the three
    // asked for below.
    Seals::reserveChosen(db(), 5, {"AB000001"}, SealHolder{QStringLiteral("k-outro"), QStringLiteral("BETO")});
    int reports = 0;
    SealStockReportSeam = [&](QWidget* owner) {
      ++reports;
      QCOMPARE(owner->objectName(), QStringLiteral("Caixa_Selos_Selecionar"));
    };
    const TArrayString r = SelecionarSelos({"", "", ""}, 5);
    QVERIFY(r.isEmpty());
    QCOMPARE(reports, 1);
    QCOMPARE(DialogScript::texts(),
             QStringList{"    ATENÇÃO\r\r    Não há selo suficiente em estoque, caso tenha recebido selos recentemente, "
                         "cadastre primeiro em seu estoque!"});
  }

  // Every way out but a confirmed full selection gives no seals and reserves none.
  void noSealsUnlessExactlyNAreConfirmed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Limpar") << "limpar";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Cancelar") << "cancelar";
    QTest::newRow("Enter with one of two") << "one";
    QTest::newRow("Enter with none") << "none";
  }
  void noSealsUnlessExactlyNAreConfirmed() {
    QFETCH(QString, how);
    stock(5, 1, 4);
    DialogScript::push([&](QDialog& d) {
      TCaixa_Selos_Selecionar& p = picker(d);
      if (how == "limpar") p.btLimpar->click();
      else if (how == "esc") key(Qt::Key_Escape);
      else if (how == "cancelar") p.btCancelar->click();
      else {
        // Two seals are preselected, so deselecting the first leaves one of two. The "none" case
        // then clears that one as well before Enter.
        p.ListNUMERO->item(0)->setSelected(false);
        if (how == "none") p.ListNUMERO->clearSelection();
        key(Qt::Key_Return);
      }
    });
    const TArrayString r = SelecionarSelos({"", ""}, 5);
    QVERIFY2(r.isEmpty(), qPrintable(r.join(',')));
    QVERIFY(reservedHere().isEmpty());
  }

  void searchSelectsTheFirstMatchAndTheSealsAfterIt() {
    stock(5, 1, 6);
    QStringList afterMiss, afterHit;
    QString searchTitle;
    DialogScript::push([&](QDialog& d) {
      DialogScript::push([&](QDialog& ask) {
        searchTitle = ask.windowTitle();
        // No seal contains ZZ, and a miss must leave the preselection as it was.
        ask.findChild<QLineEdit*>(QStringLiteral("PRM001"))->setText(QStringLiteral("ZZ"));
        DialogScript::click(ask.findChild<QWidget*>(QStringLiteral("btConfirmar")));
      });
      picker(d).btBuscar->click();
      afterMiss = selected(d);
      DialogScript::push([&](QDialog& ask) {
        // Part of a number is enough: 0004 finds AB000004, and the second wanted seal is the one
        // after it, AB000005.
        ask.findChild<QLineEdit*>(QStringLiteral("PRM001"))->setText(QStringLiteral("0004"));
        DialogScript::click(ask.findChild<QWidget*>(QStringLiteral("btConfirmar")));
      });
      picker(d).btBuscar->click();
      afterHit = selected(d);
      key(Qt::Key_Return);
    });
    const TArrayString r = SelecionarSelos({"", ""}, 5);
    QCOMPARE(afterMiss, (QStringList{"AB000001", "AB000002"}));
    QCOMPARE(afterHit, (QStringList{"AB000004", "AB000005"}));
    QCOMPARE(r, (TArrayString{"AB000004", "AB000005"}));
    QVERIFY(DialogScript::shown().at(1).title.contains(QStringLiteral("Buscar Selo [Tipo 5]")) ||
            searchTitle.contains(QStringLiteral("Buscar Selo [Tipo 5]")));
  }

  void listsLeaveOutReservedAndUsedSeals() {
    stock(5, 1, 5);
    Seals::reserveChosen(db(), 5, {"AB000002"}, SealHolder{QStringLiteral("k-outro"), QStringLiteral("BETO")});
    // Sets UTILIZADO without a reservation, so this seal can be left out only because it is used,
    // while AB000002 is left out only because it is reserved.
    db().exec(QStringLiteral("update caixa_selos_estoque set UTILIZADO = now() where selo = 'AB000003'"));
    QStringList first, reloaded;
    DialogScript::push([&](QDialog& d) {
      TCaixa_Selos_Selecionar& p = picker(d);
      for (int i = 0; i < p.ListNUMERO->count(); ++i) first << p.ListNUMERO->item(i)->text();
      // A new series from the picker; the reload still leaves the two out.
      DialogScript::push([](QDialog& r) {
        auto& f = static_cast<TCaixa_Selos_CadastroCadastrar&>(r);
        f.Tipo->setValue(5);
        // Typed keys go to whichever control has the focus, so each field is focused before its
        // text. The range 000006 to 000007 adds two seals.
        f.Espelho1->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AB"));
        f.Numero1->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("000006"));
        f.Numero2->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("000007"));
        DialogScript::click(f.btOk);
      });
      p.btNovo->click();
      for (int i = 0; i < p.ListNUMERO->count(); ++i) reloaded << p.ListNUMERO->item(i)->text();
      p.btCancelar->click();
    });
    SelecionarSelos({""}, 5);
    // The item texts carry a leading space, which Selecionados() does not return.
    QCOMPARE(first, (QStringList{" AB000001", " AB000004", " AB000005"}));
    QCOMPARE(reloaded, (QStringList{" AB000001", " AB000004", " AB000005", " AB000006", " AB000007"}));
    // The picker's own registration is sent untagged.
    QCOMPARE(LoginFixture::scalar(db(), "select count(*) from caixa_selos_estoque where selo in ('AB000006','AB000007')"),
             QStringLiteral("2"));
  }

  void writeOffFromThePickerReloadsTheList() {
    stock(5, 1, 4);
    QStringList reloaded;
    DialogScript::push([&](QDialog& d) {
      DialogScript::push([](QDialog& ask) {
        ask.findChild<QLineEdit*>(QStringLiteral("PRM001"))->setText(QStringLiteral("5"));
        ask.findChild<QLineEdit*>(QStringLiteral("PRM002"))->setText(QStringLiteral("AB000001"));
        ask.findChild<QLineEdit*>(QStringLiteral("PRM003"))->setText(QStringLiteral("AB000002"));
        DialogScript::click(ask.findChild<QWidget*>(QStringLiteral("btConfirmar")));
      });
      // Answers the confirmation that follows the write-off form, so it is queued after the form's
      // script and before the click.
      DialogScript::pushClick(QStringLiteral("BtSIM"));
      picker(d).btExcluir->click();
      reloaded = selected(d);
      key(Qt::Key_Return);
    });
    QCOMPARE(SelecionarSelos({""}, 5), TArrayString{"AB000003"});
    // With AB000001 and AB000002 written off, the reloaded list preselects AB000003.
    QCOMPARE(reloaded, QStringList{"AB000003"});
  }

  // Two desks see the same first seal; the one that confirms second is told
  // and gets the next free ones.
  void aSealTakenMeanwhileByAnotherDeskIsNotHandedOut() {
    stock(5, 1, 4);
    QStringList afterRefusal;
    DialogScript::push([&](QDialog& d) {
      QCOMPARE(selected(d), (QStringList{"AB000001", "AB000002"}));
      // Reserved while the picker is already open, so its list still offers AB000002. An empty
      // result from reserveChosen means that no seal was refused.
      QVERIFY(Seals::reserveChosen(db(), 5, {"AB000002"}, SealHolder{QStringLiteral("k-outro"), QStringLiteral("BETO")})
                  .isEmpty());
      DialogScript::push([](QDialog& m) { m.accept(); });
      // The first Enter is refused because of AB000002, and the picker stays open with a fresh
      // selection. The second Enter confirms AB000001 and AB000003.
      key(Qt::Key_Return);
      afterRefusal = selected(d);
      key(Qt::Key_Return);
    });
    const TArrayString r = SelecionarSelos({"", ""}, 5);
    QVERIFY(DialogScript::texts().contains(QStringLiteral(
        "    ATENÇÃO\r\r    Selo(s) já reservado(s) ou utilizado(s) em outra estação: AB000002. A lista foi atualizada.")));
    QCOMPARE(afterRefusal, (QStringList{"AB000001", "AB000003"}));
    QCOMPARE(r, (TArrayString{"AB000001", "AB000003"}));
    // The refused attempt must leave nothing behind: only the two seals finally returned are held.
    QCOMPARE(reservedHere(), (QStringList{"AB000001", "AB000003"}));
  }

  void screenshot() {
    // Runs only when the variable names a folder for the image. The picker is then left with Esc,
    // so no seals are handed out.
    if (qEnvironmentVariableIsEmpty("LEDRANO_SCREENSHOT_DIR")) QSKIP("no screenshot folder");
    stock(5, 1, 40);
    DialogScript::push([&](QDialog& d) {
      clickItem(d, 5);
      d.grab().save(qEnvironmentVariable("LEDRANO_SCREENSHOT_DIR") + QStringLiteral("/seal_picker.png"));
      key(Qt::Key_Escape);
    });
    SelecionarSelos({"", "", ""}, 5);
  }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it
// for the meta-object code to be built.
QTEST_MAIN(TestSealPicker)
#include "tst_SealPicker.moc"
