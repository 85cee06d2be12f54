// The working-list kit of the protest windows: marking one row by its
// marker cell and all rows by the column title, the marked-only filter, the
// count label, rows leaving only after a stored step, and the confirmation
// window's buttons and keys through its real modal loop.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "FocusKeys.h"
#include "core/ui/DialogScript.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/worklist/ConfirmationWindow.h"
#include "protest/worklist/MarkedList.h"
#include "protest/worklist/WorkScript.h"

namespace {
// Builds three unmarked rows, numbered 1 to 3, with limit dates 11 to 13 March 2026. The row keys
// differ in case from the column fields on purpose of the checks: values are found whatever the
// case. The amount goes in as the text "1234.5", so the mask has to convert it as well as format
// it.
MarkedListModel* lista(QObject* parent) {
  auto* m = new MarkedListModel({{QStringLiteral("Numero"), QStringLiteral("Protocolo"), QStringLiteral("000000")},
                                 {QStringLiteral("Dev_Nome"), QStringLiteral("Devedor"), QString()},
                                 {QStringLiteral("Tit_valorProtestado"), QStringLiteral("Valor"),
                                  QStringLiteral("R$ 0.00,")},
                                 {QStringLiteral("AP_DataLimite"), QStringLiteral("Dt. Limite"),
                                  QStringLiteral("dd/MM/yyyy")}},
                                parent);
  for (int i = 1; i <= 3; ++i)
    m->append({{QStringLiteral("numero"), i},
               {QStringLiteral("DEV_NOME"), QStringLiteral("DEVEDOR %1").arg(i)},
               {QStringLiteral("tit_valorprotestado"), QStringLiteral("1234.5")},
               {QStringLiteral("ap_datalimite"), QDate(2026, 3, 10 + i)}},
              false);
  return m;
}
}  // namespace

class TestWorkingList : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallDialogKit(); }
  // Runs before each test function; the modal loop is switched on after the reset so that every
  // test starts from the same state.
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void marksAndFilter() {
    QObject owner;
    MarkedListModel* m = lista(&owner);
    QCOMPARE(m->data(m->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("000001"));
    QCOMPARE(m->data(m->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("R$ 1.234,50"));
    // The money column is aligned right, while a text column returns an invalid variant and leaves
    // the alignment to the view.
    QCOMPARE(m->data(m->index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!m->data(m->index(0, 1), Qt::TextAlignmentRole).isValid());
    QCOMPARE(m->data(m->index(2, 3), Qt::DisplayRole).toString(), QStringLiteral("13/03/2026"));
    QCOMPARE(m->countText(), QString::fromUtf8("Total de títulos listados: 03"));
    // Only the marker column toggles.
    QVERIFY(!m->cellClick(1, 1));
    QVERIFY(!m->isMarked(1));
    QVERIFY(m->cellClick(1, 0));
    QVERIFY(m->isMarked(1));
    // Row numbers are those of the view: under the filter the title numbered 2 moves from row 1 to
    // row 0, and the count label follows the filtered rows.
    m->setFilterMarked(true);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->value(0, QStringLiteral("Numero")).toInt(), 2);
    QCOMPARE(m->countText(), QString::fromUtf8("Total de títulos listados: 01"));
    // Unmarked under the filter, the row leaves the view.
    QVERIFY(m->cellClick(0, 0));
    QCOMPARE(m->rowCount(), 0);
    m->setFilterMarked(false);
    // The column title marks every row, a second click unmarks them all.
    QVERIFY(!m->titleClick(1));
    // No row is marked at this point, since the only mark was taken off under the filter.
    QVERIFY(m->titleClick(0));
    QCOMPARE(m->marked().size(), 3);
    QVERIFY(m->titleClick(0));
    QCOMPARE(m->marked().size(), 0);
    QCOMPARE(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
  }

  void alternatingRowsAndTick() {
    QCOMPARE(MarkedListModel::background(0), QColor(Qt::white));
    QCOMPARE(MarkedListModel::background(1), QColor(0xF8, 0xF8, 0xF8));
    QObject owner;
    MarkedListModel* m = lista(&owner);
    m->setMarked(0, true);
    // An unmarked row has a picture of its own rather than none. QPixmap has no equality operator,
    // so the two are compared as images.
    const QPixmap on = m->data(m->index(0, 0), Qt::DecorationRole).value<QPixmap>();
    const QPixmap off = m->data(m->index(1, 0), Qt::DecorationRole).value<QPixmap>();
    QVERIFY(!on.isNull() && !off.isNull());
    QVERIFY(on.toImage() != off.toImage());
  }

  // Reading the marked rows removes nothing: all three are still there until removeWhere is
  // called. It compares values as text, which lets the string ids match integer numbers, and
  // returns how many rows went. Rows 1 and 3 go, so number 2 becomes row 0.
  void rowsLeaveOnlyWhenTheCallerSays() {
    QObject owner;
    MarkedListModel* m = lista(&owner);
    m->setMarked(0, true);
    m->setMarked(2, true);
    QSet<QString> ids;
    for (const QVariantHash& r : m->marked()) ids << r.value(QStringLiteral("numero")).toString();
    QCOMPARE(m->rowCountAll(), 3);
    QCOMPARE(m->removeWhere(QStringLiteral("NUMERO"), ids), 2);
    QCOMPARE(m->value(0, QStringLiteral("numero")).toInt(), 2);
  }

  // The tag is the first line and each block adds its two statements in call order. Lines are
  // joined with CR LF, with none after the last.
  void theScriptIsTaggedAndInOrder() {
    TProtestoScript s(QStringLiteral("/*ERRO_PRT_000003*/"));
    s.bloco(QStringLiteral("UPDATE a;"), QStringLiteral("INSERT b;"));
    s.bloco(QStringLiteral("UPDATE c;"), QStringLiteral("INSERT d;"));
    QCOMPARE(s.texto(), QStringLiteral("/*ERRO_PRT_000003*/\r\nUPDATE a;\r\nINSERT b;\r\nUPDATE c;\r\nINSERT d;"));
  }

  void confirmingSwapsTheButtonsAndF7ActsOnce() {
    TProtestoConfirmacao c(QStringLiteral("Protesto_NoPrazo_Confirmar"), QStringLiteral("    Receber Pagamento de Título"),
                           QStringLiteral("Receber [ F7 ]"));
    int stored = 0, printed = 0;
    c.Gravar = [&] { ++stored; };
    c.Imprimir = [&] { ++printed; };
    bool sawInitial = false, sawAfter = false;
    // The step is pushed before the window opens because ShowModalDimmed returns only once it is
    // closed. Visibility is stored in flags and checked afterwards: a failing QVERIFY in the
    // lambda would leave only the lambda, skip the Escape and keep the window open.
    DialogScript::push([&](QDialog& d) {
      auto* dlg = static_cast<TProtestoConfirmacao*>(&d);
      sawInitial = dlg->btConfirmar->isVisible() && dlg->btCancelar->isVisible() && !dlg->btImprimir->isVisible() &&
                   !dlg->btFechar->isVisible();
      // Ctrl+P before the step is stored prints nothing.
      QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier);
      // The first F7 stores and swaps the buttons; the second finds the step done, so stored stays
      // at 1. The focused widget is asked for again before each Ctrl+P, as the swap hides buttons
      // that may have held the focus.
      FocusKeys::key(Qt::Key_F7);
      sawAfter = !dlg->btConfirmar->isVisible() && !dlg->btCancelar->isVisible() && dlg->btImprimir->isVisible() &&
                 dlg->btFechar->isVisible();
      FocusKeys::key(Qt::Key_F7);
      QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier);
      FocusKeys::key(Qt::Key_Escape);
    });
    ShowModalDimmed(&c);
    QVERIFY(sawInitial);
    QVERIFY(sawAfter);
    QCOMPARE(stored, 1);
    QCOMPARE(printed, 1);
    QVERIFY(c.Resultado);
  }

  void aFailedStepKeepsTheButtonsAndSaysSo() {
    TProtestoConfirmacao c(QStringLiteral("Protesto_NoPrazo_Confirmar"), QStringLiteral("    Sustação Judicial de Título"),
                           QStringLiteral("Sustar [ F7 ]"));
    // Stands in for a database error; the window has to catch it itself, since Qt does not support
    // exceptions passing through its event handling.
    c.Gravar = [] { throw std::runtime_error("Duplicate entry"); };
    bool stillConfirming = false;
    DialogScript::push([&](QDialog& d) {
      auto* dlg = static_cast<TProtestoConfirmacao*>(&d);
      FocusKeys::key(Qt::Key_F7);
      stillConfirming = dlg->btConfirmar->isVisible() && !dlg->btFechar->isVisible();
      FocusKeys::key(Qt::Key_Escape);
    });
    // Answers the error message that F7 raises while the first step is still running.
    DialogScript::push([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    DialogScript::setHandler([](QDialog& d, const DialogScript::Shown&) { d.reject(); });
    ShowModalDimmed(&c);
    QVERIFY(stillConfirming);
    QVERIFY(!c.Resultado);
    // The sentence is fixed and does not quote the exception's text; its line breaks are bare
    // carriage returns.
    QVERIFY(DialogScript::texts().contains(
        QString::fromUtf8("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!")));
  }
};

QTEST_MAIN(TestWorkingList)
#include "tst_WorkingList.moc"
