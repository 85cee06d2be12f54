// The parties and properties of an act in the acts window, through their
// entry windows: a party chosen from the personal index and refused without
// its role, an attorney's document the kernel cannot format leaving the field
// as it was, a property chosen twice from the book's pending list stored
// twice, and every party of a saved act removed and deleted on save.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include "FocusKeys.h"
#include "RealEstateFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/atos/RI_00_Talao_Atos_Unit.h"
#include "real_estate/pessoal/RI_05_Pessoal_Busca_Unit.h"

namespace {
// Queues S for a dialog that is yet to open, so it is called before the action that raises it.
// Each Salvar() here is preceded by sim() and then ok(): S first, Return second.
void sim() { DialogScript::pushKey(Qt::Key_S, QStringLiteral("s")); }
void ok() { DialogScript::pushKey(Qt::Key_Return); }
// Sends Return at once, unlike the queued keys above, to whichever widget has the focus, so
// callers wait for the focus to settle first.
void enter() { QTest::keyClick(FocusKeys::focused(), Qt::Key_Return); }
}  // namespace

// QObject stands first among the bases because moc requires it. The book and its protocol entry
// are made once in initTestCase() and shared by the tests, while the act and the window are made
// anew by init() for each one.
class tst_AtosPartes : public QObject, RealEstateDesk {
  Q_OBJECT
  int protocolo_ = 0;
  int talao_ = 0;
  // Id of the only act in the protocol entry; init() replaces it before every test, and the checks
  // on stored rows filter by it.
  int ato_ = 0;
  std::unique_ptr<TRI_00_Talao_Atos> w_;

  // Called again after scripted dialogs have closed, since focus checks need the window active. A
  // failing QVERIFY here leaves only this helper: the failure is recorded but the calling test
  // runs on.
  void reactivate() {
    QApplication::setActiveWindow(w_.get());
    QVERIFY(QTest::qWaitForWindowActive(w_.get()));
  }
  // Puts numero in both the number and the registration column, as %1 occurs twice. The window
  // lists imovel(15, ...) as "000015 - ...".
  int imovel(int numero, const QString& titulo) {
    db().exec(QStringLiteral("insert into db_ri_04_real (numero, titulo, matricula_numero) values (%1, %2, %1)")
                  .arg(numero)
                  .arg(db().quote(titulo)));
    return int(db().lastInsertId());
  }

 private slots:
  void initTestCase() {
    openDesk();
    InstallDialogKit();
    clearAll();
    // The 7025 line matters: it makes book() open a protocol entry, whose id is read just below
    // and under which every act is inserted.
    const int at = attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")});
    talao_ = book(at);
    protocolo_ = scalar(QStringLiteral("select id from db_ri_01_protocolo where db_ri_00_talao_id = %1").arg(talao_)).toInt();
    // Client, history and personal index form a chain, each insert taking the id left by the one
    // before, so no other insert may come between them. The CPF sits on the client and the name on
    // the history.
    db().exec(QStringLiteral("insert into db_sist_cliente (chave, cpfCnpj) values (uuid(), '529.982.247-25')"));
    db().exec(QStringLiteral("insert into db_sist_cliente_historico (db_sist_cliente_id, nomeCompleto) values (%1, "
                             "'JOSE CARLOS PEREIRA')")
                  .arg(db().lastInsertId()));
    db().exec(QStringLiteral("insert into db_ri_05_pessoal (numero, db_sist_cliente_historico_id) values (41, %1)")
                  .arg(db().lastInsertId()));
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // Clearing the acts first leaves the new one alone, which lets a test address it as
    // tb_atos[0].
    db().exec(QStringLiteral("delete from db_ri_01_protocolo_atos"));
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos (chave, db_ri_01_protocolo_id, livro, numero, tipo, ato) "
                             "values (uuid(), %1, 0, 50, '2', 1)")
                  .arg(protocolo_));
    ato_ = int(db().lastInsertId());
    w_ = std::make_unique<TRI_00_Talao_Atos>();
    // Load() must follow the insert above, or the window would not hold the act.
    w_->Load(protocolo_);
    w_->show();
    reactivate();
  }
  void cleanup() {
    // Drops the mark of unsaved edits before the window is destroyed, for a test that stopped
    // short of Salvar().
    w_->FChange = false;
    w_.reset();
  }

  void aPartyNeedsItsRole() {
    w_->FTab = 3;
    w_->TabRefresh();
    // Scripts run in the order pushed: the search window first, then the entry window. The
    // static_cast is unchecked, so this one must meet the search window.
    DialogScript::push([](QDialog& d) {
      auto& b = static_cast<TRI_05_Pessoal_Busca&>(d);
      b.edBusca->setText(QStringLiteral("529.982.247-25"));
      b.Pesquisar();
      b.Escolher();
    });
    DialogScript::push([this](QDialog& d) {
      QCOMPARE(d.objectName(), QStringLiteral("RI_00_Talao_Atos_Entrada"));
      QCOMPARE(w_->edIdentificacao->text(), QStringLiteral("529.982.247-25 - JOSE CARLOS PEREIRA"));
      w_->cbFigura->setCurrentIndex(-1);
      w_->edParticipacao->setText(QStringLiteral("50"));
      w_->edProcurador->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w_->edProcurador));
      // "123" is too short for a CPF or CNPJ; leaving the field by Tab must bring back its former
      // content, here empty.
      FocusKeys::typeText(QStringLiteral("123"));
      QTest::keyClick(w_->edProcurador, Qt::Key_Tab);
      QCOMPARE(w_->edProcurador->text(), QString());
      // Queued for the refusal message that enter() raises below; pushed later, it would come too
      // late to dismiss it.
      DialogScript::pushKey(Qt::Key_Return);
      w_->edParticipacao->setFocus();
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w_->edParticipacao));
      enter();  // refused: the entry stays open
      QVERIFY(d.isVisible());
      w_->cbFigura->setCurrentIndex(w_->cbFigura->findText(QStringLiteral("ADQUIRENTE")));
      w_->edProcurador->setText(QStringLiteral("39053344705"));
      DialogScript::click(w_->btPessoalConfirmar);
    });
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Insert);
    QVERIFY(DialogScript::texts().contains(QStringLiteral("Figura deve ser informada.")));
    QCOMPARE(w_->gridPessoal->rowCount(), 1);
    QCOMPARE(w_->gridPessoal->item(0, 0)->text(), QStringLiteral("ADQUIRENTE"));
    QCOMPARE(w_->gridPessoal->item(0, 4)->text(), QStringLiteral("390.533.447-05"));
    // Adding a party must mark the act itself as changed, not just fill the grid.
    QCOMPARE(w_->dados.tb_atos[0].temp_change, int(tcAlterado));
    reactivate();
    sim();
    ok();
    w_->Salvar();
    // concat_ws skips nulls, so a missing column shortens the text and fails the comparison. The
    // typed 50 comes back with four decimals, as 50.0000.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', figura, participacao, procurador_cpf_cnpj) from "
                                   "db_ri_01_protocolo_atos_pessoal where db_ri_01_protocolo_atos_id = %1")
                        .arg(ato_)),
             QStringLiteral("ADQUIRENTE|50.0000|390.533.447-05"));
  }

  void aPropertyChosenTwiceIsStoredTwice() {
    const int casa = imovel(15, QStringLiteral("CASA DA RUA A"));
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, %2)")
                  .arg(talao_)
                  .arg(casa));
    // A property outside the book, so that the count of 1 in the list proves the filter by book.
    imovel(16, QStringLiteral("NOT IN THE BOOK"));
    w_->FTab = 2;
    w_->TabRefresh();
    // The second pass repeats every check: the property is still offered after being chosen once,
    // and the message for an empty choice appears again, hence the 2 expected below.
    for (int vez = 0; vez < 2; ++vez) {
      DialogScript::push([this](QDialog&) {
        QCOMPARE(w_->cbIndicadoReal->count(), 1);
        QCOMPARE(w_->cbIndicadoReal->itemText(0), QStringLiteral("000015 - CASA DA RUA A"));
        DialogScript::pushKey(Qt::Key_Return);
        DialogScript::click(w_->btRealConfirmar);  // nothing chosen yet
        w_->cbIndicadoReal->setCurrentIndex(0);
        w_->cbIndicadoReal->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w_->cbIndicadoReal));
        enter();
      });
      DialogScript::click(w_->btRealNovo);
      reactivate();
    }
    QCOMPARE(DialogScript::texts().count(QStringLiteral("Nenhum imóvel selecionado.")), 2);
    QCOMPARE(w_->gridReal->rowCount(), 2);
    sim();
    ok();
    w_->Salvar();
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_01_protocolo_atos_real where db_ri_01_protocolo_atos_id = %1 "
                                   "and db_ri_04_real_id = %2")
                        .arg(ato_)
                        .arg(casa)),
             QStringLiteral("2"));
  }

  void removingEveryPartyDeletesThem() {
    // Selecting from the personal index, which holds one person, gives the act exactly one party.
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos_pessoal (db_ri_01_protocolo_atos_id, db_ri_05_pessoal_id, "
                             "figura, participacao) select %1, id, 'CREDOR', 100 from db_ri_05_pessoal")
                  .arg(ato_));
    // init() loaded the window before this party existed, so it is loaded again.
    w_->Load(protocolo_);
    QCOMPARE(w_->gridPessoal->rowCount(), 1);
    QCOMPARE(w_->gridPessoal->item(0, 2)->text(), QStringLiteral("JOSE CARLOS PEREIRA"));
    w_->FTab = 3;
    w_->TabRefresh();
    w_->gridPessoal->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w_->gridPessoal));
    QTest::keyClick(w_->gridPessoal, Qt::Key_Delete);
    QCOMPARE(w_->gridPessoal->rowCount(), 0);
    QVERIFY(w_->FChange);
    sim();
    ok();
    w_->Salvar();
    // Counts the whole table, not just this act, so a party left by another test would fail it
    // too.
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo_atos_pessoal")), 0);
  }
};

QTEST_MAIN(tst_AtosPartes)
#include "tst_AtosPartes.moc"
