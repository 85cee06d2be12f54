// The acts window through its real modal dialogs: a new matrix asked with F5
// (its opening act and the act under the next free number, grouped in the
// list), the tab buttons each act shows and Ctrl+Right between them, "Salvar"
// with its questions storing the acts and reloading them, a failing save
// keeping the window's data and changed state, the question before closing
// or changing protocol with unsaved changes, and the disabled duplicate.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "common/AskValuesAnswer.h"
#include "FocusKeys.h"
#include "RealEstateFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/atos/RI_00_Talao_Atos_Unit.h"

namespace {
// These three queue a key for a dialog that has yet to open. A test calls them before the action,
// in the order in which the questions will appear.
void sim() { DialogScript::pushKey(Qt::Key_S, QStringLiteral("s")); }
void nao() { DialogScript::pushKey(Qt::Key_N, QStringLiteral("n")); }
void ok() { DialogScript::pushKey(Qt::Key_Return); }
}  // namespace

class tst_AtosJanela : public QObject, RealEstateDesk {
  Q_OBJECT
  int protocolo_ = 0;
  std::unique_ptr<TRI_00_Talao_Atos> w_;

  // Gives the visible tab buttons as digits: "13" means that buttons 1 and 3 show and 0 and 2 are
  // hidden. It needs the window on screen, since isVisible() is false for children of a hidden
  // window.
  QString tabs() {
    QString out;
    for (int i = 0; i < 4; ++i)
      if (w_->FButton[i]->isVisible()) out += QString::number(i);
    return out;
  }
  // A heading row has text in its first cell only and comes out bare; an act row gives number and
  // type, as in "1|Registro".
  QStringList linhas() {
    QStringList out;
    for (int r = 0; r < w_->gridAtos->rowCount(); ++r) {
      QString t = w_->gridAtos->item(r, 0)->text();
      if (auto* i = w_->gridAtos->item(r, 1)) t += QLatin1Char('|') + i->text();
      out << t;
    }
    return out;
  }
  // The answers are book, number, act and type, in that order. They are queued before the key
  // press because the dialog runs inside it.
  void novo(const QStringList& resposta) {
    DialogScript::push(AskValuesAnswer::filling(resposta));
    QTest::keyClick(FocusKeys::focused(), Qt::Key_F5);
    reactivate();
  }
  // The window comes back to the front once the dialog over it closed.
  void reactivate() {
    QApplication::setActiveWindow(w_.get());
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
  }

 private slots:
  void initTestCase() {
    openDesk();
    InstallDialogKit();
    clearAll();
    const int at = attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")});
    // The protocol comes into being with the book, so its id is looked up through the id that
    // book() returns.
    protocolo_ = scalar(QStringLiteral("select id from db_ri_01_protocolo where db_ri_00_talao_id = %1").arg(book(at))).toInt();
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // Must come before the inserts below: the trigger sits on that same table and would refuse
    // them.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    db().exec(QStringLiteral("delete from db_ri_01_protocolo_atos"));
    // Matrix 12 is stored without a protocol. The window therefore opens with no acts, yet the
    // numbering finds 12 in use and offers 13 next.
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos (chave, livro, numero, tipo, ato) values "
                             "(uuid(), 0, 12, '0', 0), (uuid(), 0, 12, '1', 1)"));
    w_ = std::make_unique<TRI_00_Talao_Atos>();
    w_->Load(protocolo_);
    w_->show();
    QApplication::setActiveWindow(w_.get());
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
  }
  void cleanup() {
    // Clears the changed state first, so a test that ends with unsaved acts leaves nothing to be
    // asked when the window goes.
    w_->FChange = false;
    w_.reset();
  }

  void emptyProtocolShowsNoAct() {
    QVERIFY(w_->pnNenhumAto->isVisible());
    QCOMPARE(tabs(), QString());
    QVERIFY(!w_->btSalvar->isEnabled());
    QCOMPARE(w_->btCancelar->text(), QStringLiteral("Fechar"));
    QVERIFY(!w_->btExcluir->isEnabled());
    QCOMPARE(w_->lbProtocolo->text(),
             scalar(QStringLiteral("select lpad(numero, 6, '0') from db_ri_01_protocolo where id = %1").arg(protocolo_)));
  }

  void newMatrixWithF5() {
    // With number and act left blank, 12 is the highest matrix, so 13 is opened. Two acts are
    // added, the opening 0 and the registration 1, and the registration becomes the current one.
    novo({QStringLiteral("MATRÍCULA"), QString(), QString(), QStringLiteral("REGISTRO")});
    QCOMPARE(DialogScript::shown().first().title.trimmed(), QStringLiteral("Adicionar Ato"));
    QCOMPARE(linhas(), (QStringList{QStringLiteral("     Matrícula 00013"), QStringLiteral("0|Abertura"),
                                    QStringLiteral("1|Registro")}));
    QVERIFY(!w_->pnNenhumAto->isVisible());
    QCOMPARE(w_->dados.tb_atos[w_->Atual()].ato, 1);
    QCOMPARE(tabs(), QStringLiteral("13"));
    QCOMPARE(w_->TabAtual(), 1);
    QCOMPARE(FocusKeys::focused(), w_->edData);
    QTRY_COMPARE(w_->edData->cursorPosition(), 0);
    QVERIFY(!w_->edData->hasSelectedText());
    QVERIFY(w_->btSalvar->isEnabled());
    QCOMPARE(w_->btCancelar->text(), QStringLiteral("Cancelar"));
    QVERIFY(!w_->btDuplicar->isEnabled());
    // Ctrl+Right goes on to the next visible tab.
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Right, Qt::ControlModifier);
    // From tab 1 the step goes to 3, because tab 2 is hidden for a matrix registration.
    QCOMPARE(w_->TabAtual(), 3);
    // A second act in the same matrix, an annotation: its own tabs.
    novo({QStringLiteral("MATRÍCULA"), QStringLiteral("13"), QString(), QStringLiteral("AVERBAÇÃO")});
    QCOMPARE(linhas().last(), QStringLiteral("2|Averbação"));
    QCOMPARE(tabs(), QStringLiteral("023"));
    QCOMPARE(w_->TabAtual(), 0);
    QVERIFY(!w_->edValorAux->isVisible());
    // An existing act of another protocol is refused.
    novo({QStringLiteral("MATRÍCULA"), QStringLiteral("12"), QStringLiteral("1"), QStringLiteral("REGISTRO")});
    ok();
    QCOMPARE(DialogScript::shown().last().text,
             QStringLiteral("Ato já cadatrado. Caso queira gerar um novo ato, preencha com \"0\" ou deixe em branco!"));
    // The opening, the registration and the annotation from before; the refused act added nothing.
    QCOMPARE(w_->dados.tb_atos.size(), 3);
  }

  void saveStoresAndReloads() {
    // The auxiliary book is empty, so this is entry 1. It gets no opening act, only act 1.
    novo({QStringLiteral("AUXILIAR"), QString(), QString(), QStringLiteral("REGISTRO")});
    QCOMPARE(tabs(), QStringLiteral("03"));
    w_->edTituloAux->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w_->edTituloAux);
    FocusKeys::typeText(QStringLiteral("cessão"));
    // The typed text reaches the act in memory, in capitals, before anything is saved.
    QCOMPARE(w_->dados.tb_atos[w_->Atual()].titulo, QStringLiteral("CESSÃO"));
    sim();
    ok();
    DialogScript::click(w_->btSalvar);
    // The first text belongs to the F5 dialog and is skipped.
    QCOMPARE(DialogScript::texts().mid(1),
             (QStringList{QStringLiteral("Salvar alterações?"), QStringLiteral("Alterações salvas com sucesso.")}));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', livro, numero, ato, tipo, titulo, db_ri_01_protocolo_id) from "
                                   "db_ri_01_protocolo_atos where livro = 1")),
             QStringLiteral("1|1|1|1|CESSÃO|%1").arg(protocolo_));
    QVERIFY(!w_->FChange);
    QCOMPARE(w_->btCancelar->text(), QStringLiteral("Fechar"));
    // An id above 0 shows that the window now holds the stored act and not the one typed in.
    QVERIFY(w_->dados.tb_atos[w_->Atual()].id > 0);
    // Nothing new any more: a second save stores nothing twice.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    sim();
    ok();
    w_->Salvar();
    // The two acts of matrix 12 and the one saved above.
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos")), 3);
  }

  void failingSaveKeepsTheWindow() {
    novo({QStringLiteral("AUXILIAR"), QString(), QString(), QStringLiteral("REGISTRO")});
    // Created only now, since init() inserts into this table.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_01_protocolo_atos for each row "
                             "signal sqlstate '45000' set message_text = 'falha no fim'"));
    sim();
    ok();
    w_->Salvar();
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("falha no fim")));
    QVERIFY(w_->FChange);
    QCOMPARE(w_->dados.tb_atos.size(), 1);
    // Still marked as new, so another save would try to insert it again.
    QCOMPARE(w_->dados.tb_atos[0].temp_change, int(tcNovo));
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos")), 2);
  }

  // Answering no keeps the window and its act. Escape then leads to the same question as the
  // button, and yes closes the window.
  void closingWithChangesAsks() {
    novo({QStringLiteral("AUXILIAR"), QString(), QString(), QStringLiteral("REGISTRO")});
    nao();
    DialogScript::click(w_->btCancelar);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Todas as alterações serão perdidas. Se desejar confirmar?"));
    QVERIFY(w_->isVisible());
    QCOMPARE(w_->dados.tb_atos.size(), 1);
    reactivate();
    sim();
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Escape);
    QVERIFY(!w_->isVisible());
  }

  void changingProtocolWithChangesAsks() {
    novo({QStringLiteral("AUXILIAR"), QString(), QString(), QStringLiteral("REGISTRO")});
    const QString numero =
        scalar(QStringLiteral("select numero from db_ri_01_protocolo where id = %1").arg(protocolo_));
    // Even the number of the protocol already open raises the question, because loading it again
    // would drop the unsaved act.
    DialogScript::push(AskValuesAnswer::filling({numero}));
    nao();
    w_->MudarProtocolo();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Todas as alterações serão perdidas. Se desejar confirmar?"));
    QCOMPARE(w_->dados.tb_atos.size(), 1);
    DialogScript::push(AskValuesAnswer::filling({QStringLiteral("999999")}));
    ok();
    w_->MudarProtocolo();
    // An unknown number ends with this message and leaves the unsaved act in place, as the next
    // step still has to confirm its loss.
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Protocolo não encontrado."));
    DialogScript::push(AskValuesAnswer::filling({numero}));
    sim();
    w_->MudarProtocolo();
    QCOMPARE(w_->dados.tb_atos.size(), 0);
    QVERIFY(!w_->FChange);
  }

  void deletingASavedActAsksOnSave() {
    // Hands both acts of matrix 12 to this protocol, so that loading it again lists them.
    db().exec(QStringLiteral("update db_ri_01_protocolo_atos set db_ri_01_protocolo_id = %1").arg(protocolo_));
    w_->Load(protocolo_);
    QCOMPARE(w_->dados.tb_atos.size(), 2);
    sim();
    // Takes the act out of the window's list only; its row is deleted by the save further down.
    w_->Excluir();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Confirmar exclusão de ato?"));
    QCOMPARE(w_->dados.tb_atos.size(), 1);
    // One yes for saving and one for the deleted act; the Return then closes the success message.
    sim();
    sim();
    ok();
    w_->Salvar();
    QCOMPARE(DialogScript::texts().mid(1),
             (QStringList{QStringLiteral("Salvar alterações?"),
                          QStringLiteral("Consta atos nesse protocolo que foram apagados, deseja continuar?"),
                          QStringLiteral("Alterações salvas com sucesso.")}));
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos")), 1);
  }
};

QTEST_MAIN(tst_AtosJanela)
#include "tst_AtosJanela.moc"
