// The office's expenses against the real database: the form's checks in
// their order, a new expense typed by keys through the window's modal loop
// and paid on the register, editing bound to the register, a lost answer to
// the insert, and two desks entering expenses at once.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QtTest>

#include "CashierFixture.h"
#include "FaultProxy.h"
#include "FocusKeys.h"
#include "cashier/attendance/CashRegister.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/finance/Expenses.h"
#include "cashier/finance/uAtd_Despesas.h"
#include "core/LoginFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"

using namespace CashierFixture;
using FocusKeys::key;
using FocusKeys::typeText;

namespace {
// Day, month and year in the form the window's date fields show, so the result can be compared
// with a field as it stands, or typed into one once the slashes are removed.
QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
}  // namespace

// The tests share one database, one user and one open register, caixa_, and rows stored by one
// test stay for the next. Checks therefore look rows up by id, by a description of their own or as
// the newest row. Order matters too, and Qt Test runs the slots as declared: the register's total
// is compared with 123.45 while the new expense is the only paid one on caixa_, and later tests
// store more paid expenses there.
class TestExpenses : public QObject, Desk {
  Q_OBJECT
  int caixa_ = 0;

  // A form that passes every check, from which the tests spoil or clear single fields. Values are
  // text as the window shows them: "R$ 1.234,56" is stored as 1234.56 and "10/01/2027" as
  // 2027-01-10.
  Expenses::Form paid() {
    Expenses::Form f;
    f.tipo = QStringLiteral("ENERGIA");
    f.vencimento = QStringLiteral("10/01/2027");
    f.valor = QStringLiteral("R$ 1.234,56");
    f.pgData = today();
    f.pgDocumento = QStringLiteral("REC-1");
    f.pgLocal = QStringLiteral("CAIXA");
    return f;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    QVERIFY(db().isConnected());
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("x"));
    caixa_ = CashRegister::open(db(), dm_->UsuarioID, Money());
    // The key presses below count on these lists: from no selection, one Down gives ALUGUEL or
    // BANCO and two give ENERGIA or CAIXA. ATDDSPTIP holds the expense types and ATDRECDES the
    // sources of payment.
    db().exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1, v2, v3) values "
                             "('ATDDSPTIP', 'ALUGUEL', 'SIM', 'SIM'), ('ATDDSPTIP', 'ENERGIA', 'SIM', 'NÃO'), "
                             "('ATDRECDES', 'BANCO', '', ''), ('ATDRECDES', 'CAIXA', '', '')"));
  }
  void cleanupTestCase() { dropDesk(); }
  void init() { scriptDialogs(); }
  // Qt Test calls this after a failed test as well, so the modal loop is not left on for the next
  // one.
  void cleanup() { DialogScript::setModalLoop(false); }

  void theFormIsCheckedInOrder_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // An empty field name matches no branch of the test, so the form goes in unchanged; an empty
    // message means that it must be accepted.
    QTest::newRow("paid, complete") << QString() << QString() << QString() << QString();
    // This is the date mask with nothing typed. It is refused for the due date, while the same
    // text as payment date means the expense is not paid yet.
    QTest::newRow("due date empty") << "vencimento" << "__/__/____" << "Data de vencimento inválida!" << QString();
    QTest::newRow("due date impossible") << "vencimento" << "31/02/2027" << "Data de vencimento inválida!" << QString();
    QTest::newRow("due date cut") << "vencimento" << "10/01/____" << "Data de vencimento inválida!" << QString();
    QTest::newRow("payment date impossible") << "pgData" << "32/01/2027" << "Data de pagamento inválida!" << QString();
    // Blanks alone must count as no receipt, just like an empty text.
    QTest::newRow("paid without receipt") << "pgDocumento" << "   " << "É obrigatório a identificação do comprovante!"
                                          << "dsp_dbtPgtoComprovante";
    QTest::newRow("paid without source") << "pgLocal" << "" << "É obrigatório identificação a fonte de recurso!"
                                         << "dsp_dbtPgtoFonte";
    QTest::newRow("zero value") << "valor" << "R$ 0,00" << "Valor inválido!" << QString();
    QTest::newRow("negative value") << "valor" << "-R$ 5,00" << "Valor inválido!" << QString();
    QTest::newRow("value not a number") << "valor" << "abc" << "Valor inválido!" << QString();
  }
  void theFormIsCheckedInOrder() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Expenses::Form f = paid();
    if (field == QLatin1String("vencimento")) f.vencimento = value;
    else if (field == QLatin1String("pgData")) f.pgData = value;
    else if (field == QLatin1String("pgDocumento")) f.pgDocumento = value;
    else if (field == QLatin1String("pgLocal")) f.pgLocal = value;
    else if (field == QLatin1String("valor")) f.valor = value;
    // No refusal is turned into two empty strings below, so accepted and refused rows go through
    // the same comparisons.
    const std::optional<Expenses::Refusal> r = Expenses::check(f);
    QCOMPARE(r ? r->message : QString(), message);
    QCOMPARE(r ? r->focus : QString(), focus);
  }

  void anUnpaidExpenseNeedsNoReceiptNorSource() {
    Expenses::Form f = paid();
    f.pgData = QStringLiteral("__/__/____");
    f.pgDocumento.clear();
    f.pgLocal.clear();
    QVERIFY(!Expenses::check(f));
    const int id = Expenses::save(db(), f, caixa_);
    // concat_ws leaves out null parts, so the payment date is asked for as "is null", which gives
    // the leading 1 instead of vanishing from the text.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', pg_data is null, dp_vencimento, dp_valor) from caixa_despesas "
                                   "where id = %1").arg(id)),
             QStringLiteral("1|2027-01-10|1234.56"));
  }

  // Every field by keys; a refused save keeps what was typed and puts the
  // focus where the clerk has to type.
  void aNewExpenseIsTypedAndPaidOnTheRegister() {
    // The register reaches the window through this desk and not through an argument of
    // NovaDespesa; without SetCAIXA the call is refused with "Nenhum caixa aberto."
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    QStringList seen;
    // The script is queued here and runs only when NovaDespesa opens the window. A failed QCOMPARE
    // inside it leaves just the lambda, so the starting values are gathered in seen and compared
    // after the call, in the test itself.
    DialogScript::push([&](QDialog& d) {
      auto& w = static_cast<TAtd_Despesas&>(d);
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtTipo);
      seen << w.dsp_dbtNumero->text() << w.dsp_dbtVencimento->text() << w.dsp_dbtvrsValor->text()
           << w.dsp_dbtDiario->currentText() << w.dsp_dbtDedutivel->currentText() << w.dsp_dbtPgtoDt->text()
           << QString::number(w.dsp_dbtTipo->currentIndex()) << QString::number(w.dsp_dbtPgtoFonte->currentIndex());
      key(Qt::Key_Down);  // ALUGUEL
      key(Qt::Key_Down);  // ENERGIA
      key(Qt::Key_Return);
      // The apostrophe and the backslash would break or change an SQL text that was not quoted
      // properly; the row read back at the end must hold both unchanged.
      typeText(QStringLiteral("CONTA D'ÁGUA \\ JAN"));
      key(Qt::Key_Return);
      typeText(QStringLiteral("NF 77"));
      key(Qt::Key_Return);
      // The field already holds today's date. Home puts the cursor at its start, so the eight
      // digits replace it and the mask keeps the slashes: 10012027 becomes 10/01/2027.
      key(Qt::Key_Home);
      typeText(QStringLiteral("10012027"));
      key(Qt::Key_Return);
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtvrsValor);
      // Digits fill the value from the cents upwards: 12345 reads R$ 123,45.
      typeText(QStringLiteral("12345"));
      seen << w.dsp_dbtvrsValor->text();
      key(Qt::Key_Return);
      key(Qt::Key_Return);  // Diário SIM
      key(Qt::Key_Down);    // Dedutível NÃO
      key(Qt::Key_Return);
      key(Qt::Key_Home);
      typeText(today().remove(QLatin1Char('/')));
      key(Qt::Key_Return);
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtPgtoComprovante);
      // With a payment date typed, the receipt becomes compulsory. The save is refused and the
      // window stays open with the focus here, so the next text typed lands in the receipt field.
      key(Qt::Key_F8);  // no receipt yet
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtPgtoComprovante);
      typeText(QStringLiteral("REC 9"));
      key(Qt::Key_F8);  // no source yet
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtPgtoFonte);
      key(Qt::Key_Down);  // BANCO
      key(Qt::Key_Down);  // CAIXA
      key(Qt::Key_F8);
    });
    // One answer for each message box, queued behind the window's script in the order they appear:
    // receipt missing, source missing, expense saved.
    answerOk();
    answerOk();
    answerOk();
    // Earlier tests have left rows, so the count is taken relative to this one. Exactly one more
    // afterwards also shows that the two refused saves wrote nothing.
    const int before = scalar(QStringLiteral("select count(*) from caixa_despesas")).toInt();
    QVERIFY(NovaDespesa(&db()));
    QCOMPARE(seen, (QStringList{"000000", today(), "R$ 0,00", "SIM", "SIM", "__/__/____", "-1", "-1", "R$ 123,45"}));
    QCOMPARE(DialogScript::texts().mid(DialogScript::texts().size() - 3),
             (QStringList{"É obrigatório a identificação do comprovante!",
                          "É obrigatório identificação a fonte de recurso!", "Despesa salva com sucesso!"}));
    QCOMPARE(DialogScript::shown().first().title, QStringLiteral("    Contas a Pagar Pendentes"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_despesas")).toInt(), before + 1);
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', data = curdate(), dp_tipo, dp_descricao, dp_documento, "
                                   "dp_vencimento, dp_valor, dp_diario, dp_contabio, pg_data = curdate(), pg_documento, "
                                   "pg_local, caixa_id) from caixa_despesas order by id desc limit 1")),
             QStringLiteral("1|ENERGIA|CONTA D'ÁGUA \\ JAN|NF 77|2027-01-10|123.45|SIM|NÃO|1|REC 9|CAIXA|%1").arg(caixa_));
    // Counted as money out of the register's closing.
    QCOMPARE(CashRegister::totals(db(), caixa_).saida.toDecimalText(2), QStringLiteral("123.45"));
  }

  // An office that has registered no expense type yet types it in.
  void aTypeIsTypedWhileTheListIsEmpty() {
    // Renaming the key hides the registered types from the window without deleting them, so they
    // can be put back under their old key.
    db().exec(QStringLiteral("update sistema_cadastro_itens set indice = 'ATDDSPTI_' where indice = 'ATDDSPTIP'"));
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    DialogScript::push([&](QDialog& d) {
      auto& w = static_cast<TAtd_Despesas&>(d);
      QCOMPARE(w.dsp_dbtTipo->count(), 0);
      typeText(QStringLiteral("MATERIAL DE LIMPEZA"));
      key(Qt::Key_Return);
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtDescricao);
      typeText(QStringLiteral("VASSOURAS"));
      key(Qt::Key_Return);
      // These two Returns pass over the document, left empty, and the due date, left at the day
      // the window offers.
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      QCOMPARE(FocusKeys::focused(), w.dsp_dbtvrsValor);
      typeText(QStringLiteral("2590"));
      // No payment date was typed, so neither receipt nor source is asked for and the first F8
      // saves; one answer is enough.
      key(Qt::Key_F8);
    });
    answerOk();
    // The result is kept and checked only after the types are back: a failing QVERIFY returns at
    // once and would leave the list empty for the following tests.
    const bool saved = NovaDespesa(&db());
    db().exec(QStringLiteral("update sistema_cadastro_itens set indice = 'ATDDSPTIP' where indice = 'ATDDSPTI_'"));
    QVERIFY(saved);
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', dp_tipo, dp_descricao, dp_valor) from caixa_despesas "
                                   "order by id desc limit 1")),
             QStringLiteral("MATERIAL DE LIMPEZA|VASSOURAS|25.90"));
  }

  void editingIsBoundToTheRegister() {
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    // A register number other than the desk's own. A paid expense under it may not be edited here,
    // while an unpaid one may.
    const int other = caixa_ + 1000;
    const int paidElsewhere = Expenses::save(db(), paid(), other);
    Expenses::Form unpaid = paid();
    // An empty payment date counts as unpaid just as the empty mask does, and the window later
    // shows it as "__/__/____".
    unpaid.pgData.clear();
    unpaid.pgDocumento.clear();
    unpaid.pgLocal.clear();
    unpaid.tipo = QStringLiteral("TIPO ANTIGO");  // gone from the list since
    const int unpaidElsewhere = Expenses::save(db(), unpaid, other);

    answerOk();
    QVERIFY(!EditarDespesa(paidElsewhere, &db()));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Despesa não pertence ao caixa atual!"));
    answerOk();
    QVERIFY(!EditarDespesa(987654, &db()));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Despesa não encontrada!"));

    // Esc cancels: nothing written, false.
    DialogScript::push([](QDialog&) { key(Qt::Key_Escape); });
    QVERIFY(!EditarDespesa(unpaidElsewhere, &db()));
    QCOMPARE(scalar(QStringLiteral("select caixa_id from caixa_despesas where id = %1").arg(unpaidElsewhere)),
             QString::number(other));

    // Paying it moves it to this register; its type is kept though the list lost it.
    QStringList seen;
    DialogScript::push([&](QDialog& d) {
      auto& w = static_cast<TAtd_Despesas&>(d);
      seen << w.dsp_dbtNumero->text() << w.dsp_dbtTipo->currentText() << w.dsp_dbtVencimento->text()
           << w.dsp_dbtvrsValor->text() << w.dsp_dbtPgtoDt->text();
      // Goes straight to the payment date, leaving the fields before it as loaded, so the save
      // must keep them.
      w.dsp_dbtPgtoDt->setFocus();
      key(Qt::Key_Home);
      typeText(today().remove(QLatin1Char('/')));
      key(Qt::Key_Return);
      typeText(QStringLiteral("R2"));
      key(Qt::Key_Return);
      key(Qt::Key_Down);
      key(Qt::Key_F8);
    });
    answerOk();
    QVERIFY(EditarDespesa(unpaidElsewhere, &db()));
    // The number is padded to six digits, so id 42 would show as 000042; a new expense shows
    // 000000.
    QCOMPARE(seen, (QStringList{QStringLiteral("%1").arg(unpaidElsewhere, 6, 10, QLatin1Char('0')), "TIPO ANTIGO",
                                "10/01/2027", "R$ 1.234,56", "__/__/____"}));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', dp_tipo, pg_data = curdate(), pg_documento, pg_local, caixa_id) "
                                   "from caixa_despesas where id = %1").arg(unpaidElsewhere)),
             QStringLiteral("TIPO ANTIGO|1|R2|BANCO|%1").arg(caixa_));
  }

  void withoutARegisterNothingOpens() {
    TAtd_Principal desk(&db());
    answerOk();
    QVERIFY(!NovaDespesa(&db()));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Nenhum caixa aberto."));
    // The single dialog is the message itself, so the expense window never opened.
    QCOMPARE(DialogScript::shown().size(), 1);
  }

  // The answer to the commit is lost: the unit is found committed and the
  // new expense is found again by its key, stored once.
  void aLostAnswerStillGivesTheNewExpenseOnce() {
    const DbParams p = db().params();
    // The desk connects to the proxy's port and the proxy to the real server's, while the checks
    // go through db(), which the fault does not touch.
    FaultProxy proxy(parsePort(p.port).value());
    DbConnection desk(QStringLiteral("desk"));
    DbParams dp = p;
    dp.port = QString::number(proxy.port());
    desk.setParams(dp);
    desk.onConnectionLost = [](const EDatabaseError&) { return true; };
    desk.open();
    desk.exec(QStringLiteral("set sql_mode = ''"));
    Expenses::Form f = paid();
    f.descricao = QStringLiteral("PERDIDA");
    // Armed only after the connection is open and its mode set, so the fault falls within the
    // save.
    proxy.arm(FaultProxy::Fault::DropAnswer, "sistema_unidades_gravadas");
    const int id = Expenses::save(desk, f, caixa_);
    // Without this check the test would also pass when no answer was dropped at all.
    QVERIFY(proxy.fired());
    // group_concat lists every matching id: an expense stored twice would give two ids separated
    // by a comma and differ from the one returned.
    QCOMPARE(scalar(QStringLiteral("select group_concat(id) from caixa_despesas where dp_descricao = 'PERDIDA'")),
             QString::number(id));
  }

  void twoDesksEnterExpensesAtOnce() {
    constexpr int kDesks = 2, kRounds = 25;
    const DbParams p = db().params();
    // Both lists have their full size before the threads start, and each thread writes only at its
    // own index d.
    QList<QList<int>> got(kDesks);
    QList<QString> errors(kDesks);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < kDesks; ++d) {
      threads.emplace_back(QThread::create([&, d] {
        // An exception must not leave the thread's function, so its text is kept for the main
        // thread to report.
        try {
          DbConnection c(QStringLiteral("desk%1").arg(d));
          c.setParams(p);
          c.open();
          c.exec(QStringLiteral("set sql_mode = ''"));
          for (int i = 0; i < kRounds; ++i) {
            Expenses::Form f = paid();
            f.descricao = QStringLiteral("DESK %1 #%2").arg(d).arg(i);
            got[d] << Expenses::save(c, f, caixa_);
          }
        } catch (const std::exception& e) {
          errors[d] = QString::fromUtf8(e.what());
        }
      }));
      threads.back()->start();
    }
    // The results are read only after both threads have ended.
    for (auto& t : threads) QVERIFY(t->wait(60000));
    // Must come before the ids are read: a desk that stopped on an error has fewer than kRounds of
    // them, and got[d][i] would run past the end.
    for (const QString& e : errors) QVERIFY2(e.isEmpty(), qPrintable(e));
    QSet<int> ids;
    for (int d = 0; d < kDesks; ++d)
      for (int i = 0; i < kRounds; ++i) {
        ids.insert(got[d][i]);
        // Each id must lead to the very row its desk wrote; an id taken from the other desk's
        // insert would show that desk's description.
        QCOMPARE(scalar(QStringLiteral("select dp_descricao from caixa_despesas where id = %1").arg(got[d][i])),
                 QStringLiteral("DESK %1 #%2").arg(d).arg(i));
      }
    // Two desks of 25 rounds give 50 ids, and a repeated one would make the set smaller.
    QCOMPARE(ids.size(), kDesks * kRounds);
  }
};

QTEST_MAIN(TestExpenses)
#include "tst_Expenses.moc"
