// The seal stock window: search, series registration and its reversal,
// write-off, and the rights they need.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "CashierFixture.h"
#include "cashier/Caixa_Selos_Cadastro_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "cashier/seals/SealStockSql.h"
#include "cashier/seals/SealTypes.h"
#include "core/LoginFixture.h"
#include "core/frame/ModuleForms.h"
#include "core/login/UserAuth.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"

using namespace CashierFixture;

// Drives the seal stock window against a real database, with its modal dialogs answered from a
// script. A test queues its answers first and then triggers the window's action, so the queue must
// follow the order in which the dialogs open. Results are checked twice: in the texts and kinds of
// the dialogs shown, and in the rows left in the stock table. The database and its two users are
// made once and shared; before each test both seal tables are emptied and CHEFE is made the
// current user.
class TestSealStock : public QObject, Desk {
  Q_OBJECT
  int master_ = 0, clerk_ = 0;

  // The condition goes into the SQL as it stands, so callers quote their own values; the default
  // "1" is true for each row. Rows in caixa_selos_utilizados are not counted.
  int count(const QString& where = QStringLiteral("1")) {
    return LoginFixture::scalar(db(), QStringLiteral("select count(*) from caixa_selos_estoque where ") + where).toInt();
  }
  // The fixed past date tells these rows from those the window registers, which carry the current
  // date. Reservation and use are left to the column defaults.
  void stock(int tipo, const QStringList& seals) {
    for (const QString& s : seals)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values (%1, %2, '2024-01-02')")
                    .arg(tipo)
                    .arg(db().quote(s)));
  }
  // Writes the used table only. A seal that should be both used and still in stock needs a call to
  // stock() as well.
  void used(int tipo, const QString& selo) {
    db().exec(QStringLiteral("insert into caixa_selos_utilizados (tipo, selo, entrada_data, saida_data, saida_caixa,"
                             " saida_local, saida_numero) values (%1, %2, '2024-01-02', '2024-02-03', 7, 'Protesto',"
                             " '123')")
                  .arg(tipo)
                  .arg(db().quote(selo)));
  }
  // The keys go to whatever widget holds the focus after setFocus, because a composite widget may
  // hand it on to an inner editor. Typing, unlike setText, runs the field's own key handling.
  static void typeInto(QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), text);
  }
  // Fills the range dialog from inside its modal loop, as the clerk would.
  static void answerRange(int tipo, const QString& prefix, const QString& n1, const QString& n2, bool ok = true,
                          QString* mirrored = nullptr, int* quantity = nullptr) {
    // Runs later, when the dialog opens, so everything is captured by value; the two result
    // pointers must still be valid then. The cast below is unchecked: the next dialog to open has
    // to be the range dialog.
    DialogScript::push([=](QDialog& d) {
      auto& f = static_cast<TCaixa_Selos_CadastroCadastrar&>(d);
      f.Tipo->setValue(tipo);
      typeInto(f.Espelho1, prefix);
      typeInto(f.Numero1, n1);
      typeInto(f.Numero2, n2);
      // Nothing was typed into Espelho2, so its text is what the dialog made of the prefix. It is
      // read before the closing click, as is the quantity.
      if (mirrored) *mirrored = f.Espelho2->text();
      if (quantity) *quantity = f.SpinEdit2->value();
      DialogScript::click(ok ? static_cast<QWidget*>(f.btOk) : f.btCancelar);
    });
  }
  // Answers only the type and range questions. The confirmation that may follow is a dialog of its
  // own and needs its own queued click.
  static void answerWriteOff(const QString& tipo, const QString& first, const QString& last) {
    DialogScript::push([=](QDialog& d) {
      d.findChild<QLineEdit*>(QStringLiteral("PRM001"))->setText(tipo);
      d.findChild<QLineEdit*>(QStringLiteral("PRM002"))->setText(first);
      d.findChild<QLineEdit*>(QStringLiteral("PRM003"))->setText(last);
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    });
  }
  // "Cancelar" in the permission dialog.
  static void givesUp(QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btCancelar"))->click(); }
  // Keeps the grid's row order, so comparing the result with a list checks the sorting too. Column
  // 2 holds the seal.
  QStringList listed(TCaixa_Selos_Cadastro& w, int column = 2) {
    QStringList out;
    for (int r = 0; r < w.DBGrid1->rowCount(); ++r) out << w.DBGrid1->item(r, column)->text();
    return out;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    // CHEFE is created with MASTER and CAIXA without it; writingNeedsTheRights depends on that
    // difference.
    master_ = LoginFixture::addUser(db(), QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    clerk_ = LoginFixture::addUser(db(), QStringLiteral("CAIXA"), QStringLiteral("caixa"));
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // Set again before each test because writingNeedsTheRights leaves the clerk as the current
    // user.
    dm_->UsuarioID = master_;
    dm_->UsuarioNick = QStringLiteral("CHEFE");
    db().exec(QStringLiteral("delete from caixa_selos_estoque; delete from caixa_selos_utilizados"));
  }
  // Qt Test calls this after a failed test as well, so the scripted modal loop does not stay on.
  void cleanup() { DialogScript::setModalLoop(false); }

  void sealTypesHaveTheirCaptions() {
    QCOMPARE(SealTypes::shortCaptions().size(), 15);
    QCOMPARE(SealTypes::longCaption(5), QStringLiteral("SELO 5 - NOTARIAL I (PROTESTO DE TÍTULO)"));
    QCOMPARE(SealTypes::shortCaption(9), QStringLiteral("Selo 09 - 2ª VIAS RC"));
    QCOMPARE(SealTypes::shortCaption(15), QStringLiteral("Selo 15 - NOTORIAL IV"));
    // 0 and 16 lie just outside the types 1 to 15 and must give an empty caption instead of
    // reading past the list.
    QVERIFY(SealTypes::longCaption(0).isEmpty());
    QVERIFY(SealTypes::longCaption(16).isEmpty());
  }

  void topMenuOpensTheStockWindow() {
    InstallSealWindows();
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TCaixa_Selos_Cadastro")));
    // Also fails on a null dialog, which keeps the lines below from dereferencing it.
    QVERIFY(qobject_cast<TCaixa_Selos_Cadastro*>(d.get()));
    QCOMPARE(d->objectName(), QStringLiteral("Caixa_Selos_Cadastro"));
    QCOMPARE(d->windowTitle(), QStringLiteral("Cadastro de Selos"));
    auto* types = d->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    QCOMPARE(types->count(), 15);
    // Index 0 is type 1, so the index is the type minus one; the search tests select index 4 for
    // type 5.
    QCOMPARE(types->itemText(0), QStringLiteral("Selo 01 - REG. DISTRIBUIÇÃO"));
    for (const char* name : {"ComboBox2", "btBuscar", "form_btNovaSeq", "form_btBaixar", "form_btFechar", "DBGrid1"})
      QVERIFY2(d->findChild<QWidget*>(QLatin1String(name)), name);
  }

  void seriesInsertPadsNumbersToSixDigits_data() {
    QTest::addColumn<QString>("n1");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QStringList>("seals");
    // 98 to 100 crosses from two digits to three, so the padding must shrink from four zeros to
    // three.
    QTest::newRow("three") << "000098" << 98 << 100 << QStringList{"AB000098", "AB000099", "AB000100"};
    QTest::newRow("final equals first") << "000007" << 7 << 7 << QStringList{"AB000007"};
    // A final number below the first does not give an empty series: 9 to 3 still yields the one
    // seal AB000009.
    QTest::newRow("final below first") << "000009" << 9 << 3 << QStringList{"AB000009"};
  }
  void seriesInsertPadsNumbersToSixDigits() {
    QFETCH(QString, n1);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QStringList, seals);
    // The last argument asks for the closing marker line; the final check of this test passes
    // false and expects no marker.
    const QString sql = SealStockSql::seriesInsertSql(db(), "5", "AB", n1, first, last, true);
    QStringList lines = sql.split(QStringLiteral("\r\n"));
    // Taking off the heading here and the marker next leaves one line per seal, which makes the
    // size comparison exact.
    QCOMPARE(lines.takeFirst(), QStringLiteral("insert into caixa_selos_estoque ( tipo, selo, data ) values "));
    QCOMPARE(lines.takeLast(), QStringLiteral("/*ERRO_STM_000028*/"));
    QCOMPARE(lines.size(), seals.size());
    QCOMPARE(lines[0], QStringLiteral(" ( '5', '%1', date(now()) )").arg(seals[0]));
    // Each row after the first starts with its comma, so the first row is compared on its own
    // above.
    for (int i = 1; i < seals.size(); ++i) QCOMPARE(lines[i], QStringLiteral(",( '5', '%1', date(now()) )").arg(seals[i]));
    QVERIFY(!SealStockSql::seriesInsertSql(db(), "5", "AB", n1, first, last, false).contains("ERRO_STM"));
  }

  void rangeIsRegisteredThroughTheDialog() {
    TCaixa_Selos_Cadastro w;
    QString mirrored;
    int quantity = 0;
    // The answer is queued before the click because btCadastrarClick runs the dialog and returns
    // only when it is closed. The prefix is typed in lower case to show that the dialog turns it
    // into capitals.
    answerRange(5, QStringLiteral("ab"), QStringLiteral("000001"), QStringLiteral("000005"), true, &mirrored, &quantity);
    w.btCadastrarClick();
    QCOMPARE(mirrored, QStringLiteral("AB"));
    QCOMPARE(quantity, 5);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    SUCESSO\r\r    Selos cadastrados com sucesso."));
    // New seals must be free: dated today, neither reserved nor used. 000001 to 000005 includes
    // both ends, hence five.
    QCOMPARE(count("tipo = 5 and data = curdate() and EMPENHO is null and UTILIZADO is null"), 5);
    QCOMPARE(LoginFixture::scalar(db(), "select group_concat(selo order by selo) from caixa_selos_estoque"),
             QStringLiteral("AB000001,AB000002,AB000003,AB000004,AB000005"));

    // The same range again: reversed on "Sim", kept on "Não".
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000001"), QStringLiteral("000005"));
    // Queued after the range answer, since the question comes up only once the range dialog has
    // been confirmed.
    DialogScript::pushClick(QStringLiteral("BtNAO"));
    w.btCadastrarClick();
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("    ATENÇÃO\r\r    Há selos já cadastrados na série informada, deseja estorná-los?"));
    QCOMPARE(count(), 5);
    // Only part of the registered series is given: taking 2 and 3 out of 1 to 5 must leave 1, 4
    // and 5.
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000002"), QStringLiteral("000003"));
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    w.btCadastrarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    SUCESSO\r\r    Selos estornados com sucesso."));
    QCOMPARE(LoginFixture::scalar(db(), "select group_concat(selo order by selo) from caixa_selos_estoque"),
             QStringLiteral("AB000001,AB000004,AB000005"));

    // Cancelled: nothing is asked or written.
    const int shown = int(DialogScript::shown().size());
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000010"), QStringLiteral("000012"), false);
    w.btCadastrarClick();
    // The one extra dialog is the range dialog itself; a question or message after it would make
    // it two.
    QCOMPARE(int(DialogScript::shown().size()), shown + 1);
    QCOMPARE(count(), 3);
  }

  void registrationStopsAtAUsedSealAndListsIt() {
    used(5, QStringLiteral("AB000003"));
    // AB000001 is already in stock, which alone would bring up the reversal question. No answer is
    // queued for one: the used seal is found first and ends the registration.
    stock(5, {QStringLiteral("AB000001")});
    TCaixa_Selos_Cadastro w;
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000001"), QStringLiteral("000005"));
    w.btCadastrarClick();
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("    ATENÇÃO\r\r    Há selos já utilizados na série informada, o resultado da busca será "
                            "listado para verificação."));
    // The grid lists only the used seal, not the stocked AB000001 from the same range.
    QCOMPARE(listed(w), QStringList{"AB000003"});
    QCOMPARE(w.DBGrid1->item(0, 1)->text(), QStringLiteral("Selo 05"));
    QCOMPARE(w.DBGrid1->item(0, 5)->text(), QStringLiteral("03/02/2024"));
    // The number 7 stored in saida_caixa is shown padded to six digits.
    QCOMPARE(w.DBGrid1->item(0, 6)->text(), QStringLiteral("000007"));
    QCOMPARE(count(), 1);
  }

  void emptyNumberEndsTheRegistrationWithoutInserting() {
    TCaixa_Selos_Cadastro w;
    // The final number is left empty. The click ends in an exception dialog, and the table that
    // init() emptied stays empty.
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000001"), QString());
    w.btCadastrarClick();
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
    QCOMPARE(count(), 0);
  }

  void reversalAndWriteOffNeverTouchReservedOrUsedSeals() {
    stock(5, {"AB000001", "AB000002", "AB000003", "AB000004"});
    Seals::reserveChosen(db(), 5, {"AB000002"});
    // Marks the stock row as used directly, because Seals::consume refuses a seal that was not
    // reserved first.
    db().exec(QStringLiteral("update caixa_selos_estoque set UTILIZADO = now() where selo = 'AB000004'"));
    TCaixa_Selos_Cadastro w;
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000001"), QStringLiteral("000004"));
    // The clerk agrees to the reversal and it is still refused. One blocked seal stops the whole
    // range, so the free AB000001 and AB000003 stay as well.
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    w.btCadastrarClick();
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("    ATENÇÃO\r\r    Há selos reservados ou utilizados na série informada, nenhum selo foi "
                            "estornado: AB000002, AB000004"));
    QCOMPARE(count(), 4);

    // This range ends before AB000004, so only the reserved AB000002 is named. The refusal comes
    // after the confirmation, which is why a "Sim" is queued.
    answerWriteOff("5", "AB000001", "AB000003");
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    w.btBaixarClick();
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("    ATENÇÃO\r\r    Há selos reservados ou utilizados na série informada, nenhum selo foi "
                            "baixado: AB000002"));
    QCOMPARE(count(), 4);
    // Outside the reserved and used seals the write-off goes ahead.
    answerWriteOff("5", "AB000003", "AB000003");
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    w.btBaixarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    Selos baixados com sucesso."));
    QCOMPARE(count(), 3);
  }

  void writeOffCountsAndConfirms() {
    // Between AB000001 and AB000010 type 5 has three seals: 2, 5 and 10. AB000011 lies outside the
    // range, and the AB000003 stocked next is inside it but of type 4.
    stock(5, {"AB000002", "AB000005", "AB000010", "AB000011"});
    stock(4, {"AB000003"});
    TCaixa_Selos_Cadastro w;
    answerWriteOff("5", "AB000001", "AB000010");
    DialogScript::pushClick(QStringLiteral("BtNAO"));
    w.btBaixarClick();
    // The last dialog is the confirmation, so the one before it is the range dialog. Trimming
    // keeps blanks around the title out of the comparison.
    QCOMPARE(DialogScript::shown().at(DialogScript::shown().size() - 2).title.trimmed(), QStringLiteral("Baixar Selo"));
    // The 3 counts the rows found, not the ten numbers the range spans; the first bound, AB000001,
    // is not in stock at all.
    QCOMPARE(DialogScript::texts().last(),
             QStringLiteral("    ATENÇÃO\r\r    Confirmar baixa de 3(AB000001-AB000010) selos do estoque?"));
    QCOMPARE(count(), 5);
    answerWriteOff("5", "AB000001", "AB000010");
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    w.btBaixarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    Selos baixados com sucesso."));
    QCOMPARE(LoginFixture::scalar(db(), "select group_concat(selo order by selo) from caixa_selos_estoque"),
             QStringLiteral("AB000003,AB000011"));
    // No click is queued for a confirmation: the range is empty by now, so the message comes
    // without a question.
    answerWriteOff("5", "AB000001", "AB000010");
    w.btBaixarClick();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    ATENÇÃO\r\r    Selos não encontrados no estoque."));
    QCOMPARE(count(), 2);
  }

  void searchListsUsedAndStockedSealsOfTheType_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("seals");
    // Two words are the ends of a range, both included; a single word, as in the next row, is a
    // prefix.
    QTest::newRow("range") << "AB000100 AB000199" << QStringList{"AB000100", "AB000150", "AB000151", "AB000199"};
    QTest::newRow("prefix") << "AB0001" << QStringList{"AB000100", "AB000150", "AB000151", "AB000199"};
    QTest::newRow("prefix, blanks around") << "  AB00015 " << QStringList{"AB000150", "AB000151"};
    // The quote has to stay part of the searched text. It then matches no seal, and the list is
    // empty instead of holding every row.
    QTest::newRow("quote in the text") << "AB' or '1" << QStringList{};
  }
  void searchListsUsedAndStockedSealsOfTheType() {
    QFETCH(QString, text);
    QFETCH(QStringList, seals);
    // AB000099 and AB000200 lie just outside the range searched, one on each side.
    stock(5, {"AB000099", "AB000100", "AB000151", "AB000200"});
    // The same number exists as type 4 stock and as a used type 5 seal. It must be listed once; a
    // search that ignored the type would show it twice.
    stock(4, {"AB000150"});
    used(5, QStringLiteral("AB000150"));
    // A used seal that is still a stock row is listed once, as used.
    stock(5, {"AB000199"});
    used(5, QStringLiteral("AB000199"));
    TCaixa_Selos_Cadastro w;
    w.ComboBox1->setCurrentIndex(4);
    w.ComboBox2->setEditText(text);
    w.ComboBox2->setFocus();
    w.btBuscar->click();
    QCOMPARE(listed(w), seals);
  }

  void enterInTheSearchFieldSearches() {
    stock(5, {"AB000001"});
    TCaixa_Selos_Cadastro w;
    w.show();
    // Keyboard focus needs an active window; without one focusWidget() could be null when the keys
    // are sent.
    QApplication::setActiveWindow(&w);
    w.ComboBox1->setCurrentIndex(4);
    w.ComboBox2->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("AB"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(listed(w), QStringList{"AB000001"});
    QCOMPARE(w.DBGrid1->currentRow(), 0);
    // Return in a dialog can also trigger a default button, so the window must still be open after
    // the search.
    QVERIFY(w.isVisible());
    // A text of blanks only counts as empty and is refused with a message.
    w.ComboBox2->setEditText(QStringLiteral("   "));
    w.btBuscar->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    ATENÇÃO\r\r    O valor da busca não pode ser vazio!"));
    // Runs only when the variable is set, and after the last check, so the extra rows cannot
    // change the result.
    if (!qEnvironmentVariableIsEmpty("LEDRANO_SCREENSHOT_DIR")) {
      stock(5, {"AB000002", "AB000003"});
      used(5, QStringLiteral("AB000003"));
      w.ComboBox2->setEditText(QStringLiteral("AB"));
      w.btBuscar->click();
      w.grab().save(qEnvironmentVariable("LEDRANO_SCREENSHOT_DIR") + QStringLiteral("/seal_stock.png"));
    }
  }

  void searchReadsThroughTheSealIndex() {
    QStringList many;
    // A few rows could be read by a full scan whatever the indexes are. Four hundred seals in each
    // of two types give the optimizer a reason to use one.
    for (int i = 1; i <= 400; ++i) many << QStringLiteral("CD%1").arg(i, 6, 10, QLatin1Char('0'));
    stock(5, many);
    stock(4, many);
    // Refreshes the table statistics, so that the plan rests on the rows just inserted.
    db().exec(QStringLiteral("analyze table caixa_selos_estoque, caixa_selos_utilizados"));
    const auto cond = SealStockSql::searchCondition(db(), 5, QStringLiteral("CD000100 CD000199"));
    const DbResult r = db().query(QStringLiteral("explain ") + SealStockSql::searchSql(*cond));
    for (int i = 0; i < r.rowCount(); ++i) {
      const QString table = r.text(i, r.columnIndex(u"table"));
      // This plan row is the temporary result of the union, which is read in full in any case, so
      // it says nothing about the seal tables.
      if (table.startsWith(QLatin1String("<union"))) continue;
      // ALL means a full table scan; the name of the table is printed on failure.
      QVERIFY2(r.text(i, r.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(table));
    }
  }

  // The program's own connection talks latin1: the refusal of an act still reads as written.
  void refusedActSaysSoOnTheProgramsConnection() {
    stock(5, {"AB000001"});
    // The seal is held by "k-outro", while the consume call below names no holder and so asks for
    // it as a different one.
    Seals::reserveChosen(db(), 5, {"AB000001"}, SealHolder{QStringLiteral("k-outro"), QStringLiteral("BETO")});
    try {
      Seals::consume(db(), 5, {"AB000001"}, SealUse{});
      QFAIL("the seal was used");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("Selo(s) não reservado(s) para esta estação ou já utilizado(s): AB000001"));
    }
    // The refusal must leave the row as it was, unused and still reserved for the other holder.
    QCOMPARE(count("UTILIZADO is null and EMPENHO = 'k-outro'"), 1);
  }

  void writingNeedsTheRights() {
    stock(5, {"AB000001"});
    dm_->UsuarioID = clerk_;
    dm_->UsuarioNick = QStringLiteral("CAIXA");
    TCaixa_Selos_Cadastro w;
    // The permission dialog is given up: nothing is asked further.
    DialogScript::push(givesUp);
    w.btCadastrarClick();
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("Tsist_LoginPermissao"));
    DialogScript::push(givesUp);
    w.btBaixarClick();
    // One permission dialog for each click and nothing else: the range dialogs never opened.
    QCOMPARE(DialogScript::shown().size(), 2);
    QCOMPARE(count(), 1);
    // With the register right the clerk registers; reversing needs its own.
    UserAuth::Rights consult;
    // Consulting alone is enough for this right; the other flags stay as they are by default.
    consult.consultar = true;
    UserAuth::GrantRights(db(), clerk_, QString::fromLatin1(SealRights::kRegister), consult);
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000002"), QStringLiteral("000003"));
    w.btCadastrarClick();
    QCOMPARE(count(), 3);
    answerRange(5, QStringLiteral("AB"), QStringLiteral("000001"), QStringLiteral("000003"));
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    // The permission for the reversal is asked only after the "Sim", so it is queued last. Giving
    // it up leaves all three seals.
    DialogScript::push(givesUp);
    w.btCadastrarClick();
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("Tsist_LoginPermissao"));
    QCOMPARE(count(), 3);
    // init() resets the current user but not the rights, so the grant is taken back here.
    UserAuth::RevokeRights(db(), clerk_, QString::fromLatin1(SealRights::kRegister));
  }
};

QTEST_MAIN(TestSealStock)
#include "tst_SealStock.moc"
