// The real-estate module window: its status buttons and body, the counts
// recounted on a connection of their own while the user-interface thread
// holds a long transaction on the shared one, a tab closed mid-refresh, the
// module menu, and the process list's actions driven through their real
// dialogs: the action panels, a new occurrence chosen by keys, the history,
// "Abrir" and the reversal with its refusals.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <thread>

#include "FocusKeys.h"
#include "RealEstateFixture.h"
#include "core/dataset/TClientDataSet.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/module/RI_00_Talao_00_Principal_Unit.h"
#include "real_estate/talao/RI_00_Ocorrencias_Unit.h"
#include "real_estate/talao/RI_00_Talao_00_Novo_Unit.h"
#include "real_estate/talao/RI_00_Talao_00_Processos_Unit.h"
#include "real_estate/talao/TalaoRefresh.h"
#include "real_estate/talao/TalaoRelatorio.h"

// Each test gets a new module window over the same three books, so what one test moves or deletes
// is not seen by the next. The button captions are filled by a count on a background thread, which
// is why they are awaited with QTRY_ macros, while the list itself can be checked at once. Dialog
// answers are queued before the click that opens the dialog, because the click doesn't return
// until the dialog has closed.
class tst_TalaoModulo : public QObject, RealEstateDesk {
  Q_OBJECT
  std::unique_ptr<TRI_00_Talao_00_Principal> w_;
  // One entry for each report asked for: its number, then "exibir" or "direto", then its
  // arguments.
  QList<QStringList> reports_;
  int first_ = 0, second_ = 0, third_ = 0;  // books: ANA (7025), BRUNO (7025, now 3), CARLA (certificate)

  // Null when the current sub-window isn't a process list, for instance after a click on
  // Atendimento.
  TRI_00_Talao_00_Processos* list() { return qobject_cast<TRI_00_Talao_00_Processos*>(w_->FormAtual); }
  QString caption(TButtonSelected b) { return w_->botoes.value(b)->text(); }
  void selectRow(int talaoId) {
    TClientDataSet* ds = list()->tb_ri_00_talao;
    // Returning from inside the loop leaves the cursor on the wanted row, and the action buttons
    // then work on that row.
    for (ds->first(); !ds->eof(); ds->next())
      if (ds->fieldByName(QStringLiteral("id"))->asInteger() == talaoId) return;
    QFAIL("row not listed");
  }
  QPushButton* action(const char* name) { return list()->findChild<QPushButton*>(QString::fromLatin1(name)); }

 private slots:
  void initTestCase() {
    openDesk();
    InstallDialogKit();
    // Reports are recorded here and not printed. The function captures this object, so
    // cleanupTestCase takes it out again.
    TalaoRelatorio::AbrirSeam = [this](int n, bool exibir, const QStringList& a) {
      reports_ << (QStringList{QString::number(n), exibir ? QStringLiteral("exibir") : QStringLiteral("direto")} + a);
    };
  }
  void cleanupTestCase() {
    TalaoRelatorio::AbrirSeam = nullptr;
    dropDesk();
  }
  void init() {
    scriptDialogs();
    reports_.clear();
    clearAll();
    first_ = book(attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")}));
    second_ = book(attendance(QStringLiteral("BRUNO"), {QStringLiteral("7025")}));
    third_ = book(attendance(QStringLiteral("CARLA"), {QStringLiteral("7019")}));
    // Moves BRUNO's book on to state 3, which leaves ANA's as the single row of the entry list and
    // gives Editoração one book.
    occurrence(second_, 3);
    // Made last because the window loads its list as it opens and would otherwise miss the books.
    w_ = std::make_unique<TRI_00_Talao_00_Principal>();
  }
  void cleanup() {
    // The window goes first, as closing it waits for a running refresh. After that the counting
    // function can be taken out without a thread still using it, and no thread may be left.
    w_.reset();
    TalaoRefresh::ContarSeam = nullptr;
    QCOMPARE(TalaoRefresh::ThreadsAlive(), 0);
  }

  void theWindowOpensOnTheEntryList() {
    QCOMPARE(w_->windowTitle(), QStringLiteral("Registro de Imóveis"));
    QCOMPARE(w_->btMenu->text(), QStringLiteral("       Menu"));
    QCOMPARE(w_->botoes.size(), 8);
    QCOMPARE(w_->ButtonSelected(), TButtonSelected::Entrada);
    // A Tag of 2 marks the chosen button and 1 the others; both change with each click.
    QCOMPARE(Tag(w_->botoes.value(TButtonSelected::Entrada)), 2);
    QCOMPARE(Tag(w_->botoes.value(TButtonSelected::Certidoes)), 1);
    QVERIFY(list());
    QCOMPARE(list()->tb_ri_00_talao->recordCount(), 1);
    QCOMPARE(TRI_00_Talao_00_Principal::Instance(), w_.get());
    // The first count comes by itself; only the six counted buttons show one.
    QTRY_COMPARE(caption(TButtonSelected::Entrada), QStringLiteral("Entrada (1)"));
    QTRY_COMPARE(caption(TButtonSelected::Certidoes), QStringLiteral("Certidões (1)"));
    QCOMPARE(caption(TButtonSelected::Editoracao), QStringLiteral("Editoração (1)"));
    QCOMPARE(caption(TButtonSelected::Atendimento), QStringLiteral("Atendimento"));
    QCOMPARE(caption(TButtonSelected::Outros), QStringLiteral("p/ Outros"));
    QCOMPARE(w_->btMenu->text(), QStringLiteral("       Menu"));
  }

  void eachClickShowsAFreshSubWindow() {
    QPointer<QWidget> before = w_->FormAtual;
    w_->BotaoClick(TButtonSelected::Entrada);
    // The pointer turns null by itself when its widget is deleted, so this shows that the old
    // sub-window is gone by the time the click returns, even when the same button is clicked
    // again.
    QVERIFY(before.isNull());
    QVERIFY(list());
    w_->BotaoClick(TButtonSelected::Atendimento);
    QVERIFY(qobject_cast<TRI_00_Talao_00_Novo*>(w_->FormAtual));
    QCOMPARE(Tag(w_->botoes.value(TButtonSelected::Atendimento)), 2);
    QCOMPARE(Tag(w_->botoes.value(TButtonSelected::Entrada)), 1);
    w_->BotaoClick(TButtonSelected::Editoracao);
    QCOMPARE(list()->ButtonSelected, TButtonSelected::Editoracao);
    QCOMPARE(list()->tb_ri_00_talao->fieldByName(QStringLiteral("id"))->asInteger(), second_);
  }

  void theCountRunsWhileTheSharedConnectionIsHeld() {
    QTRY_COMPARE(caption(TButtonSelected::Entrada), QStringLiteral("Entrada (1)"));
    // The count started on opening must be over, so that the captions seen below come from the
    // refresh asked for here.
    QTRY_VERIFY(!w_->TaskProcess());
    {
      // A long transaction of the user-interface thread: nothing else may use the connection.
      DbConnection::Hold hold(db());
      db().beginTransaction();
      db().exec(QStringLiteral("update caixa_mov_atendimento set observacao = 'x'"));
      // Through a second connection BRUNO's book gets a new occurrence of type 1. It moves from
      // Editoração to Entrada, so the counts should go from 1 and 1 to 2 and 0.
      auto other = desk();
      other->exec(QStringLiteral("insert into db_ri_00_talao_ocorrencias (db_ri_00_talao_id, tipo) values (%1, 1)")
                      .arg(second_));
      w_->RefreshBts();
      // The wait runs the event loop while the shared connection is still held with its
      // transaction open. The new numbers can only arrive if the count uses another connection.
      QTRY_COMPARE_WITH_TIMEOUT(caption(TButtonSelected::Entrada), QStringLiteral("Entrada (2)"), 15000);
      QCOMPARE(caption(TButtonSelected::Editoracao), QStringLiteral("Editoração (0)"));
      db().rollbackTransaction();
    }
  }

  void closingTheTabMidRefreshLeavesNoThread() {
    // The first count must be out of the way, or it could run into the function below and be taken
    // for the refresh under test.
    QTRY_VERIFY(!w_->TaskProcess());
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    // Keeps the refresh thread inside the count until release is set, so that the window is
    // certain to be closed in the middle of a refresh. The flags are atomic because two threads
    // use them.
    TalaoRefresh::ContarSeam = [&](DbConnection& c) {
      ++started;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return TalaoProcessos::Contar(c);
    };
    w_->RefreshBts();
    QTRY_COMPARE(started.load(), 1);
    QVERIFY(TalaoRefresh::ThreadsAlive() >= 2);  // the loop and the refresh
    // The close waits for the refresh; let it finish a moment later.
    std::thread releaser([&] {
      // The reset below blocks this thread until the refresh ends, so release has to be set from
      // another thread; setting it here after the reset would never be reached.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      release = true;
    });
    w_.reset();
    // A std::thread must be joined before it is destroyed, and this one also uses the local
    // release.
    releaser.join();
    QCOMPARE(TalaoRefresh::ThreadsAlive(), 0);
    QVERIFY(!TRI_00_Talao_00_Principal::Instance());
    // Captions handed over after the close would land on a freed window.
    QTest::qWait(50);
    // Delivers what is still queued, so a late caption would show up here and not in some later
    // test.
    QCoreApplication::sendPostedEvents();
  }

  void theMenuOpensTheModulesReports() {
    QString opened;
    // Records what would have been opened. It writes to a local of this test and is therefore
    // removed at the end.
    TRI_00_Talao_00_Principal_Menu::AbrirModuloImpressaoSeam = [&](const QString& l) { opened = l; };
    w_->MenuClick();
    auto* menu = w_->findChild<TRI_00_Talao_00_Principal_Menu*>();
    QVERIFY(menu);
    QVERIFY(!menu->btProtocolo->isEnabled());
    QVERIFY(!menu->btDigitalizacao->isEnabled());
    QVERIFY(menu->btCancelar->isEnabled());
    QTest::mouseClick(menu->btRelatorios, Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("RI%"));
    // The menu goes away through the event loop and not within the click, so its absence is
    // awaited.
    QTRY_VERIFY(!w_->findChild<TRI_00_Talao_00_Principal_Menu*>());
    // Escape closes it too.
    w_->MenuClick();
    // The first menu has been deleted, so the pointer must be fetched again before it is used.
    menu = w_->findChild<TRI_00_Talao_00_Principal_Menu*>();
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!w_->findChild<TRI_00_Talao_00_Principal_Menu*>());
    TRI_00_Talao_00_Principal_Menu::AbrirModuloImpressaoSeam = nullptr;
  }

  void theActionPanelFollowsTheSelectedRow() {
    w_->BotaoClick(TButtonSelected::Atendimento);
    w_->BotaoClick(TButtonSelected::Outros);
    // None of the three books is in a state from 8 to 11, so the list has no row and no panel is
    // shown.
    QVERIFY(!list()->painelVisivel());  // an empty list
    w_->BotaoClick(TButtonSelected::Entrada);
    QCOMPARE(list()->painelVisivel()->objectName(), QStringLiteral("pnEntrada"));
    QVERIFY(!action("btEdiFinalizar")->isEnabled());
    w_->BotaoClick(TButtonSelected::Certidoes);
    QCOMPARE(list()->painelVisivel()->objectName(), QStringLiteral("pnCertidao"));
  }

  void aNewOccurrenceChosenByKeysMovesTheBook() {
    selectRow(first_);
    QStringList choices;
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_00_Ocorrencias&>(d);
      for (int i = 0; i < f.cbOcorrencia->count(); ++i) choices << f.cbOcorrencia->itemText(i);
      QCOMPARE(QApplication::focusWidget(), f.cbOcorrencia);
      // The box starts on ENTRADA, state 1, and lists the states in order, so seven steps down
      // reach state 8, CONCLUÍDO.
      for (int i = 0; i < 7; ++i) FocusKeys::key(Qt::Key_Down);
      DialogScript::click(f.btSalvar);
    });
    QTest::mouseClick(action("btEntOcorrencia"), Qt::LeftButton);
    QCOMPARE(choices.size(), 10);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Operação realizada com sucesso!"));
    QCOMPARE(scalar(QStringLiteral("select tipo from db_ri_00_talao_ocorrencias where db_ri_00_talao_id = %1 "
                                   "order by id desc limit 1")
                        .arg(first_)),
             QStringLiteral("8"));
    // ANA's was the only book in the list; once concluded it no longer belongs to the Entrada
    // group.
    QCOMPARE(list()->tb_ri_00_talao->recordCount(), 0);
    QTRY_COMPARE(caption(TButtonSelected::Entrada), QStringLiteral("Entrada (0)"));
  }

  void aCertificateRequestOffersItsThreeStatesAndCancelWritesNothing() {
    w_->BotaoClick(TButtonSelected::Certidoes);
    QStringList choices;
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_00_Ocorrencias&>(d);
      for (int i = 0; i < f.cbOcorrencia->count(); ++i) choices << f.cbOcorrencia->itemText(i);
      FocusKeys::key(Qt::Key_Escape);
    });
    QTest::mouseClick(action("btCerOcorrencia"), Qt::LeftButton);
    QCOMPARE(choices, EscolhasDeOcorrencia(false));
    // count() puts its text after "from", so a condition can be passed along with the table name.
    // The single row is the occurrence the book was opened with.
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias where db_ri_00_talao_id = ") + QString::number(third_)), 1);
  }

  void theHistoryListsTheOccurrencesInOrder() {
    w_->BotaoClick(TButtonSelected::Editoracao);
    QStringList rows;
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_00_Ocorrencias&>(d);
      TClientDataSet* ds = f.dsOcorrencias;
      for (ds->first(); !ds->eof(); ds->next()) rows << ds->fieldByName(QStringLiteral("tipo_descricao"))->asString();
      FocusKeys::key(Qt::Key_Escape);
    });
    QTest::mouseClick(action("btEdiHistorico"), Qt::LeftButton);
    // BRUNO's book has the ENTRADA it was opened with and the one init() added, oldest first.
    QCOMPARE(rows, QStringList({QStringLiteral("ENTRADA"), QStringLiteral("EDITORAÇÃO")}));
  }

  void abrirPrintsTheEntryAndDropsTheRow() {
    int asked = 0;
    auto old = TalaoJanelas::Encaminhar;
    // Replaces the entry window and answers true, as if the book had been sent on, so the test
    // sees what the list does with that answer. The old function is put back right after the
    // click.
    TalaoJanelas::Encaminhar = [&](int id) {
      asked = id;
      return true;
    };
    QTest::mouseClick(action("btEntAbrir"), Qt::LeftButton);
    TalaoJanelas::Encaminhar = old;
    QCOMPARE(asked, first_);
    QCOMPARE(reports_, QList<QStringList>({{QStringLiteral("1809"), QStringLiteral("direto"), QStringLiteral("1")}}));
    // The replacement wrote nothing to the database, so the row left the list because of the true
    // answer alone.
    QCOMPARE(list()->tb_ri_00_talao->recordCount(), 0);
  }

  void theReversalThroughTheWindow_data() {
    QTest::addColumn<bool>("last");
    QTest::addColumn<QString>("message");
    QTest::newRow("not the last book") << false << QStringLiteral("Só é possivel extornar o último talão.");
    QTest::newRow("the last book") << true << QStringLiteral("Operação realizada com sucesso.");
  }
  // In the first case ANA's book is selected while later ones exist, so the reversal is refused.
  // In the second a newer book is made and selected, and it is reversed. The confirmation is asked
  // in both cases, before the refusal.
  void theReversalThroughTheWindow() {
    QFETCH(bool, last);
    QFETCH(QString, message);
    int fourth = 0;
    if (last) {
      fourth = book(attendance(QStringLiteral("DAVI"), {QStringLiteral("7025")}));
      // Builds a new list, as the one already open was loaded before the fourth book existed.
      w_->BotaoClick(TButtonSelected::Entrada);
      selectRow(fourth);
    }
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    QTest::mouseClick(action("btEntExtornar"), Qt::LeftButton);
    QCOMPARE(DialogScript::texts().first(),
             QStringLiteral("Confirmar extorno de talão. O protocolo correspondente também será extornado."));
    QCOMPARE(DialogScript::texts().last(), message);
    // Three in both cases: the refusal leaves the three books of init() alone, and the reversal
    // takes the fourth away again.
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), 3);
    QCOMPARE(list()->tb_ri_00_talao->recordCount(), last ? 1 : 1);
  }
};

// The module window and its dialogs are widgets, so a full QApplication is needed here.
QTEST_MAIN(tst_TalaoModulo)
#include "tst_TalaoModulo.moc"
