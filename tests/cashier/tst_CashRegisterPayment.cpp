// Cash registers and payments on the real server: one open register per user
// held by the database, the H/P/X code, closing totals that leave reversed
// payments out and count expenses, the opening and closing dialogs through
// their modal loops, and the payment unit that adds to what was paid before
// and leaves everything as it was when it fails.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "CashierFixture.h"
#include "FocusKeys.h"
#include "TestDatabase.h"
#include "cashier/attendance/CashRegister.h"
#include "cashier/attendance/Payment.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/uAtd_Caixa.h"
#include "core/LoginFixture.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"

using namespace CashierFixture;
using FocusKeys::key;
using FocusKeys::typeText;

namespace {
// The parse result is dereferenced unchecked, so the literal must be a valid decimal, written with
// a dot.
Money m(const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); }
}  // namespace

// Works on one user, user_, through the register and payment routines and through the real
// dialogs. The database allows that user a single open register, so cleanup() closes whatever a
// test leaves open. Dialog tests push their script before the call that shows the dialog, because
// that call returns only when the dialog has been closed.
class TestCashRegisterPayment : public QObject, Desk {
  Q_OBJECT
  int user_ = 0;

  // An attendance with one line of the given net amount; its id.
  int attendance(const char* valor) {
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (usuario_id, data, cliente) values (%1, now(), 'CLIENTE')").arg(user_));
    // Read before the line is inserted, as that insert would replace the last id.
    const int id = int(db().lastInsertId());
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento) values (%1, '1001', %2)")
                  .arg(id)
                  .arg(QString::fromLatin1(valor)));
    return id;
  }
  // Both dates are today and the document stays unset; tests that need other values change the
  // returned line.
  Payment::Line line(const char* forma, const char* valor) {
    Payment::Line l;
    l.forma = QString::fromLatin1(forma);
    l.destino = QStringLiteral("CAIXA");
    l.data = l.vencimento = QDate::currentDate();
    l.valor = m(valor);
    return l;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    QVERIFY(db().isConnected());
    user_ = LoginFixture::addUser(db(), QStringLiteral("CAIXA1"), QStringLiteral("x"));
    // VerificarCaixa() and CarregarCaixaUsuario() take no user argument, so the session's user has
    // to be the one whose registers the tests open.
    dm_->UsuarioID = user_;
  }
  void cleanupTestCase() { dropDesk(); }
  void init() { scriptDialogs(); }
  void cleanup() {
    DialogScript::setModalLoop(false);
    // Closes the registers of all users directly in the table. One left open would make the next
    // test's CashRegister::open for user_ throw.
    db().exec(QStringLiteral("update caixa_mov set data_fechamento = now() where data_fechamento is null"));
  }

  // The dialog as a clerk sees it: its title at the very top, captions
  // whose colons line up without dots, read-only amounts black on light
  // grey and the editable one red on white.
  void theDialogReadsWell() {
    TAtd_Caixa c;
    c.show();
    // Positions and painted colours are only meaningful once the window has been laid out and
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    auto* title = c.findChild<QWidget*>(QStringLiteral("PnTitulo"));
    QVERIFY(title);
    QCOMPARE(title->geometry().top(), 0);
    QList<QLabel*> captions;
    for (QLabel* l : c.findChildren<QLabel*>())
      if (l->text().endsWith(u':')) captions << l;
    // Fixes the number of captions found, so the alignment loop below cannot pass on an empty
    // list.
    QCOMPARE(captions.size(), 6);
    int colon = -1;
    for (QLabel* l : captions) {
      QVERIFY2(!l->text().contains(QStringLiteral("..")), qPrintable(l->text()));
      const int right = l->mapTo(&c, QPoint(0, 0)).x() + l->contentsRect().right();
      // Where the colon sits depends on the alignment: right-aligned text ends at the label's
      // inner right edge, other text ends at its start plus its width, so a caption starting at 20
      // and 60 wide ends at 80.
      const int textRight = (l->alignment() & Qt::AlignRight)
                                ? right
                                : l->mapTo(&c, QPoint(0, 0)).x() + l->fontMetrics().horizontalAdvance(l->text());
      // The first caption sets the reference column and the others may differ from it by one
      // pixel.
      if (colon < 0) colon = textRight;
      QVERIFY2(qAbs(textRight - colon) <= 1, qPrintable(l->text()));
    }
    // Samples a painted pixel near the left edge at half height, so the test sees the colour on
    // screen and not just the palette's setting.
    auto inside = [&](QLineEdit* e) { return c.grab().toImage().pixelColor(e->mapTo(&c, QPoint(6, e->height() / 2))); };
    QCOMPARE(inside(c.vrsFinal), QColor(0xE3, 0xE3, 0xE3));
    QVERIFY(!c.vrsFinal->isEnabled());
    TAtd_Caixa::SetEditableLook(c.vrsInicial);
    QCOMPARE(inside(c.vrsInicial), QColor(Qt::white));
    QCOMPARE(c.vrsInicial->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    // A widget reaching past the dialog's rectangle would be cut off on screen.
    for (QWidget* w : c.findChildren<QWidget*>())
      if (w->isVisible()) QVERIFY2(c.rect().contains(QRect(w->mapTo(&c, QPoint(0, 0)), w->size())), qPrintable(w->objectName()));
  }

  void theDatabaseRefusesASecondOpenRegisterOfOneUser() {
    const int first = CashRegister::open(db(), user_, m("10"));
    QVERIFY(first > 0);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, CashRegister::open(db(), user_, m("20")));
    // Even a plain insert that bypasses the routines.
    try {
      db().exec(QStringLiteral("insert into caixa_mov (usuario_id, data_abertura) values (%1, now())").arg(user_));
      QFAIL("a second open register was stored");
    } catch (const EDatabaseError& e) {
      // 1062 is the server's duplicate key error, which shows that a unique key refuses the row
      // and not a check in the program.
      QCOMPARE(e.code(), 1062u);
    }
    // Another user, and the same user after closing, may open one.
    const int other = CashRegister::open(db(), user_ + 1000, m("0"));
    QVERIFY(other > first);
    QVERIFY(CashRegister::close(db(), first, CashRegister::totals(db(), first)));
    // The second close of the same register reports false and does not throw.
    QVERIFY(!CashRegister::close(db(), first, CashRegister::totals(db(), first)));  // closed once only
    QVERIFY(CashRegister::open(db(), user_, m("0")) > other);
  }

  void theOpenCodeSaysTodayEarlierOrNone() {
    QCOMPARE(CashRegister::openCode(db(), user_), QStringLiteral("X000000"));
    const int id = CashRegister::open(db(), user_, m("0"));
    // Six digits padded with zeros: id 42 gives 000042, and the whole code for a register opened
    // today is H000042X000000.
    const QString six = QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
    QCOMPARE(CashRegister::openCode(db(), user_), QStringLiteral("H") + six + QStringLiteral("X000000"));
    // Moving the opening back one day is all that changes the letter from H to P.
    db().exec(QStringLiteral("update caixa_mov set data_abertura = now() - interval 1 day where id = %1").arg(id));
    QCOMPARE(CashRegister::openCode(db(), user_), QStringLiteral("P") + six + QStringLiteral("X000000"));
    QCOMPARE(CashRegister::numberOf(CashRegister::openCode(db(), user_)), id);
  }

  void closingTotalsLeaveReversalsOutAndCountExpenses() {
    const int caixa = CashRegister::open(db(), user_, m("100"));
    // Together 80 + 30 + 45.55 = 155.55, the figure expected for servicos below.
    const int a = attendance("80"), b = attendance("30"), c = attendance("45.55");
    Payment::record(db(), a, caixa, {line("DINHEIRO", "50"), line("CARTÃO", "30")});
    Payment::record(db(), b, caixa, {line("DINHEIRO", "30")});
    Payment::record(db(), c, caixa, {line("PIX", "45.55")});
    // b's payment is given back on this register; an expense is paid, another is still open.
    db().exec(QStringLiteral("update caixa_mov_pgto set extorno_caixa_id = %1, extorno_data = curdate() where indice = %2").arg(caixa).arg(b));
    // The expense of 99 has no payment date, so it must stay out of the outgoings although it
    // names this register.
    db().exec(QStringLiteral("insert into caixa_despesas (dp_valor, pg_data, caixa_id) values (12.40, curdate(), %1), (99, null, %1)").arg(caixa));
    // A payment taken yesterday on another register and reversed today on this one leaves this drawer.
    db().exec(QStringLiteral("insert into caixa_mov_pgto (indice, caixa_id, pg_valor, extorno_caixa_id, extorno_data) values (%1, 999, 7.00, %2, curdate())").arg(c).arg(caixa));
    const CashRegister::Totals t = CashRegister::totals(db(), caixa);
    QCOMPARE(t.inicial, m("100"));
    QCOMPARE(t.entrada, m("125.55"));  // 50 + 30 + 45,55; the reversed 30 is out
    QCOMPARE(t.saida, m("19.40"));     // 12,40 paid expense + 7,00 given back
    // 100 + 125.55 - 19.40 = 206.15.
    QCOMPARE(t.saldo(), m("206.15"));
    // Services count the attendances' full amounts, so the reversed payment of 30 does not lower
    // them.
    QCOMPARE(t.servicos, m("155.55"));
    QVERIFY(CashRegister::close(db(), caixa, t));
    // The columns hold four decimals, hence the trailing zeros in the expected text.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', vrs_inicial, vrs_entrada, vrs_saida, vrs_saldo) from caixa_mov where id = %1").arg(caixa)),
             QStringLiteral("100.0000|125.5500|19.4000|206.1500"));
  }

  void paymentAddsToWhatWasPaidBeforeAndStampsTheRegister() {
    const int earlier = CashRegister::open(db(), user_, m("0"));
    const int a = attendance("150");
    Payment::record(db(), a, earlier, {line("DINHEIRO", "100")});
    // 100 of 150 is paid, which is state 4, partly paid.
    QCOMPARE(scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(a)), QStringLiteral("4"));
    // The earlier register has to be closed first, or opening another for the same user would be
    // refused.
    CashRegister::close(db(), earlier, CashRegister::totals(db(), earlier));
    const int today = CashRegister::open(db(), user_, m("0"));
    QCOMPARE(Payment::alreadyPaid(db(), a), m("100"));
    // record() returns the new payment state: 100 + 50 covers 150, so 3, paid.
    QCOMPARE(Payment::record(db(), a, today, {line("PIX", "50")}), 3);
    // The earlier payment stays on its own register.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(caixa_id, ':', pg_valor) order by id) from caixa_mov_pgto where indice = %1").arg(a)),
             QStringLiteral("%1:100.0000,%2:50.0000").arg(earlier).arg(today));
    // Unlike the payments, the attendance's lines carry only the register of the latest payment.
    QCOMPARE(scalar(QStringLiteral("select group_concat(distinct caixa_id) from caixa_mov_itens where indice = %1").arg(a)), QString::number(today));
  }

  void aFailingPaymentLeavesTheAttendanceAsItWas() {
    const int caixa = CashRegister::open(db(), user_, m("0"));
    const int a = attendance("20");
    const QString before = scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(a));
    bool threw = false;
    {
      // The inner block limits the life of the fault, so it is gone before the checks below read
      // the database.
      FailingStateFunction fault(db());
      try {
        // Two lines are recorded so that the checks cover the undoing of several inserts and not
        // just one.
        Payment::record(db(), a, caixa, {line("DINHEIRO", "10"), line("PIX", "10")});
      } catch (const EDatabaseError&) {
        threw = true;
      }
    }
    // Without this check the following ones would also pass if record() had done nothing at all.
    QVERIFY(threw);
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_pgto where indice = %1").arg(a)), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where indice = %1 and caixa_id is not null").arg(a)), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(a)), before);
  }

  void paymentTextsAreStoredExactly() {
    const int caixa = CashRegister::open(db(), user_, m("0"));
    const int a = attendance("5");
    // The quote and the final backslash are the hard cases: unescaped, the first would end the SQL
    // string early and the second would swallow its closing quote.
    Payment::Line l = line("CHEQUE D'ÁVILA \\", "5");
    l.documento = QStringLiteral("N'1\\2");
    l.destino = QStringLiteral("COFRE'\\");
    Payment::record(db(), a, caixa, {l});
    const DbResult r = db().query(QStringLiteral("select pg_forma, pg_forma_documento, pg_destino, pg_origem from caixa_mov_pgto where indice = %1").arg(a));
    QCOMPARE(r.text(0, 0), l.forma);
    QCOMPARE(r.text(0, 1), l.documento);
    QCOMPARE(r.text(0, 2), l.destino);
    // The line sets no origin; record() fills it in.
    QCOMPARE(r.text(0, 3), QStringLiteral("CAIXA"));
  }

  void lineChecks_data() {
    QTest::addColumn<QString>("forma");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("pago");
    QTest::addColumn<QString>("devido");
    QTest::addColumn<QString>("message");
    QTest::newRow("takes a part") << "DINHEIRO" << "100" << "0" << "150" << "";
    // 100 already paid plus 50 equals the 150 owed, and equality is accepted.
    QTest::newRow("takes the rest exactly") << "DINHEIRO" << "50" << "100" << "150" << "";
    QTest::newRow("no form") << "" << "10" << "0" << "150" << "Forma de Pagamento inválida!";
    QTest::newRow("zero") << "DINHEIRO" << "0" << "0" << "150" << "Valor inválido!";
    QTest::newRow("less than a cent is zero") << "DINHEIRO" << "0.004" << "0" << "150" << "Valor inválido!";
    QTest::newRow("more than the debit") << "DINHEIRO" << "200" << "0" << "150"
                                         << "Valor não pode ser maior que o débito!\rDebito:150\rPago:200";
    // 0.20 + 0.11 = 0.31 against 0.30. The message shows the sum including what was paid before,
    // with a decimal comma and no trailing zero.
    QTest::newRow("a cent too many") << "DINHEIRO" << "0.11" << "0.20" << "0.30"
                                     << "Valor não pode ser maior que o débito!\rDebito:0,3\rPago:0,31";
    // 0,1 + 0,2 is exactly 0,3 in cents, though not in binary floating point.
    QTest::newRow("tenths add up in cents") << "DINHEIRO" << "0.1" << "0.2" << "0.3" << "";
  }
  void lineChecks() {
    QFETCH(QString, forma);
    QFETCH(QString, valor);
    QFETCH(QString, pago);
    QFETCH(QString, devido);
    QFETCH(QString, message);
    QCOMPARE(Payment::checkLine(forma, QStringLiteral("CAIXA"), *Money::parseDecimal(valor), *Money::parseDecimal(pago),
                                *Money::parseDecimal(devido)),
             message);
    // Covering means reaching the amount: 0.3 against 0.3 is enough, 0.29 is a cent short. These
    // two checks do not depend on the data row.
    QVERIFY(Payment::covers(m("0.1") + m("0.2"), m("0.3")));
    QVERIFY(!Payment::covers(m("0.29"), m("0.3")));
  }

  void openingDialogStoresTheTypedBalanceAndTheDeskTakesIt() {
    TAtd_Principal desk(&db());
    QString title;
    // The script runs inside the dialog's modal loop, started by VerificarCaixa() further down.
    DialogScript::push([&](QDialog& d) {
      title = DialogScript::shown().last().title;
      QCOMPARE(FocusKeys::focused()->objectName(), QStringLiteral("vrsInicial"));
      // Digits fill the amount from the cents upwards, so 15000 reads as R$ 150,00.
      typeText(QStringLiteral("15000"));
      QCOMPARE(static_cast<TAtd_Caixa&>(d).vrsInicial->text(), QStringLiteral("R$ 150,00"));
      key(Qt::Key_Return);
    });
    QVERIFY(VerificarCaixa());
    QCOMPARE(title, QStringLiteral("    Caixa [ Abertura / Encerramento ]"));
    QVERIFY(desk.Caixa() > 0);
    QCOMPARE(scalar(QStringLiteral("select vrs_inicial from caixa_mov where id = %1").arg(desk.Caixa())), QStringLiteral("150.0000"));
    QVERIFY(desk.miFecharCaixa->isVisible());
    QVERIFY(!desk.miAbrirCaixa->isVisible());
    // Asked again, the desk keeps it and nothing is shown.
    QVERIFY(VerificarCaixa());
    // The count is still the one dialog of the first call, so the second call opened none.
    QCOMPARE(DialogScript::shown().size(), 1);
  }

  void aRegisterLeftOpenYesterdayIsClosedBeforeANewOne() {
    TAtd_Principal desk(&db());
    const int old = CashRegister::open(db(), user_, m("40"));
    db().exec(QStringLiteral("update caixa_mov set data_abertura = now() - interval 1 day where id = %1").arg(old));
    CarregarCaixaUsuario();
    QCOMPARE(desk.Caixa(), old);  // the login takes it as it is
    // Makes the desk forget the register, so that VerificarCaixa() has to look it up again and
    // finds it was opened on an earlier day.
    desk.SetCAIXA(0);
    QStringList fields;
    // Two scripts are queued and used in order: this one answers the closing of the old register,
    // the next one the opening of the new.
    DialogScript::push([&](QDialog& d) {
      auto& c = static_cast<TAtd_Caixa&>(d);
      // The values are gathered here and compared after the dialogs are gone. The final amount is
      // 40 + 0 - 0 = 40, and the last field, "0", says that the initial amount cannot be edited
      // while closing.
      fields << c.edCaixa->text() << c.vrsInicial->text() << c.vrsEntrada->text() << c.vrsSaida->text()
             << c.vrsFinal->text() << QString::number(c.vrsInicial->isEnabled());
      c.btConfirmar->click();
    });
    DialogScript::push([&](QDialog& d) {
      // 500 is read as cents, R$ 5,00, and so stored as 5.0000.
      typeText(QStringLiteral("500"));
      static_cast<TAtd_Caixa&>(d).btConfirmar->click();
    });
    QVERIFY(VerificarCaixa());
    QCOMPARE(fields, (QStringList{QStringLiteral("%1").arg(old, 6, 10, QLatin1Char('0')), "R$ 40,00", "R$ 0,00", "R$ 0,00",
                                  "R$ 40,00", "0"}));
    QVERIFY(!scalar(QStringLiteral("select data_fechamento from caixa_mov where id = %1").arg(old)).isEmpty());
    QVERIFY(desk.Caixa() > old);
    QCOMPARE(scalar(QStringLiteral("select vrs_inicial from caixa_mov where id = %1").arg(desk.Caixa())), QStringLiteral("5.0000"));
  }

  void cancellingTheClosingLeavesTheRegisterOpen() {
    TAtd_Principal desk(&db());
    const int id = CashRegister::open(db(), user_, m("0"));
    desk.SetCAIXA(id);
    DialogScript::push([](QDialog& d) { static_cast<TAtd_Caixa&>(d).btCancelar->click(); });
    desk.FecharCaixaMenu();
    QCOMPARE(desk.Caixa(), id);
    // ifnull turns a missing closing date into an empty text, so empty means the register is still
    // open.
    QVERIFY(scalar(QStringLiteral("select ifnull(data_fechamento, '') from caixa_mov where id = %1").arg(id)).isEmpty());
    DialogScript::push([](QDialog& d) { static_cast<TAtd_Caixa&>(d).btConfirmar->click(); });
    desk.FecharCaixaMenu();
    // Confirming the closing leaves the desk without a register, shown as 0, and the menu offers
    // to open one again.
    QCOMPARE(desk.Caixa(), 0);
    QVERIFY(desk.miAbrirCaixa->isVisible());
  }
};

// The dialogs are real widgets, so this test needs the full application object.
QTEST_MAIN(TestCashRegisterPayment)
#include "tst_CashRegisterPayment.moc"
