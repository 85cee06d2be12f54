// The attendance desk end to end against the real database, every dialog
// answered from inside its modal loop with keys sent to the focused control:
// open the register, start an attendance, add three acts (one twice), group,
// discount a group, finalise, pay with two forms, close the register, and
// print the closing and the receipt. Also the desk's own rules: deleting a
// group, the validation, cancelling, opening a stored attendance.
#include "SourceTree.h"
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "CashierFixture.h"
#include "FocusKeys.h"
#include "ReportDatabase.h"
#include "cashier/acts/View_Caixa_Ato_Form.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/desk/uAtd_Recebimento.h"
#include "cashier/uAtd_Caixa.h"
#include "common/PdfBytes.h"
#include "core/LoginFixture.h"
#include "cashier/attendance/CashRegister.h"
#include "core/entity/TDBContainerFactory.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/sist_Principal_Chield_Unit.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/kernel/NumberText.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/sist_Relatorio_Unit.h"

using namespace CashierFixture;
using FocusKeys::key;
using FocusKeys::typeText;

namespace {
const QString kRoot = SourceTree::root();
// Takes a decimal point, as the database writes amounts, and not the comma the desk shows. The
// result is used without a check, so the text must be a valid number.
Money m(const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); }
// One act through the act dialog: code, Enter through description and
// quantity (Up adds one more), Enter on the total confirms.
void answerAct(const QString& codigo, int extra = 0) {
  // The four Enters fit an act with a fixed fee, which stops at code, description, quantity and
  // total. An act that also asks for a value or an auxiliary quantity would need more. The
  // quantity starts at 1, so an extra of 2 gives three lines.
  DialogScript::push([codigo, extra](QDialog&) {
    typeText(codigo);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    for (int i = 0; i < extra; ++i) key(Qt::Key_Up);
    key(Qt::Key_Return);
    key(Qt::Key_Return);
  });
}
void answerDiscount(int tipo, const QString& pct) {
  // The first argument is the position in the list of discount kinds, not a stored code. The
  // script must be queued before the button or key that opens the dialog, and it copies its
  // arguments because it runs after this function has returned.
  DialogScript::push([tipo, pct](QDialog& d) {
    d.findChild<QComboBox*>(QStringLiteral("PRM001"))->setCurrentIndex(tipo);
    d.findChild<QWidget*>(QStringLiteral("PRM002"))->setFocus();
    typeText(pct);
    key(Qt::Key_Return);
  });
}
// The offscreen platform gives no window the activation back when a modal
// dialog closes, as a window manager would: the desk takes it again.
void back(QWidget& desk, QWidget* focus) {
  desk.activateWindow();
  // The wait comes before setFocus() because a widget of an inactive window does not become the
  // application's focus widget, and the keys of the tests go to the focused control.
  QVERIFY(QTest::qWaitForWindowActive(&desk));
  focus->setFocus();
}
}  // namespace

// The tests run against one database and drive the desk through queued scripts: the answer is
// pushed first, then the key or button that opens the dialog is pressed. Attendances stored by one
// test remain for the next, so the tests take the newest identifier or compare counts instead of
// assuming an empty table. Only the register is put back between tests, by cleanup().
class TestAttendanceDesk : public QObject, Desk {
  Q_OBJECT
  void act(int codigo, const char* emol, const char* ferm) {
    // The code also forms the reference and both descriptions, so each act has a reference of its
    // own. The band covers every value and has no steps, which keeps the fee fixed and the entry
    // at the four stops answerAct() expects.
    db().exec(QStringLiteral("insert into caixa_atos (codigo, referencia, uf, data_inicial, data_final, descricao, "
                             "descricao_abreviada, valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, "
                             "aliquota_iss, aliquota_frmmp, acrescimo_inicial, acrescimo_final, acrescimo_intervalo, "
                             "acrescimo_valor, acrescimo_maximo, selo) values (%1, 'R%1', 'CE', '2000-01-01', '2099-12-31', "
                             "'ATO DE TESTE %1', 'ATO %1', %2, %3, 2.5, 0.05, 0.05, 0.03, 0, 9999999999.99, 0, 0, 0, 5)")
                  .arg(codigo)
                  .arg(QString::fromLatin1(emol), QString::fromLatin1(ferm)));
  }
  // Starts an attendance for the client by keys: F5, the document with Enter, the name.
  void start(TAtd_Principal& desk, const QString& doc, const QString& nome) {
    desk.show();
    desk.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    desk.setFocus();
    QTest::keyClick(&desk, Qt::Key_F5);
    // 999999 is the identifier the desk uses for an attendance that has not been stored yet. It
    // gives way to a real one when the number button stores the attendance, and goes back to 0
    // when the desk closes it.
    QCOMPARE(desk.Id(), 999999);
    QCOMPARE(QApplication::focusWidget(), desk.AtendEdDocumento);
    typeText(doc);
    key(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), desk.AtendEdNome);
    // No Enter follows the name, so the focus stays in the name box and a following Insert key
    // reaches the desk.
    typeText(nome);
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), kRoot);
    QVERIFY(db().isConnected());
    dm_->UsuarioID = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("x"));
    dm_->UsuarioNick = QStringLiteral("ANA");
    TDBContainerFactory::SetConnection(&db());
    act(1001, "10", "1");    // 10 + 1 + 2,50 + 0,50 + 0,30 + 0,50 = 14,80
    act(2001, "20", "2");    // 27,10
    act(3001, "5", "0.5");   // 8,65
    // These rows fill the choices of the payment dialog. Their order matters to the scripts:
    // DINHEIRO is taken by plain Enter, and PIX is reached with one Down.
    db().exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1) values ('ATDRECFOR', 'DINHEIRO'), "
                             "('ATDRECFOR', 'PIX'), ('ATDRECDES', 'CAIXA')"));
  }
  void cleanupTestCase() {
    TDBContainerFactory::SetConnection(nullptr);
    ReportDatabase::close(dm_);
  }
  void init() { scriptDialogs(); }
  void cleanup() {
    DialogScript::setModalLoop(false);
    // Some tests end with their register still open. Closing it directly in the table lets the
    // next test begin without an open one, whether the test before it passed or failed.
    db().exec(QStringLiteral("update caixa_mov set data_fechamento = now() where data_fechamento is null"));
  }

  void aClientIsServedFromTheRegisterToTheClosing() {
    TAtd_Principal desk(&db());
    desk.resize(1200, 720);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    // The register's page is hidden for as long as no register is open. It appears after the
    // opening and is gone again after the closing at the end of this test.
    QVERIFY(!desk.pcPrincipal->isTabVisible(1));

    // 1. The register, with R$ 100,00.
    DialogScript::push([](QDialog& d) {
      // Money is typed from the right in cents, so 10000 stands for R$ 100,00.
      typeText(QStringLiteral("10000"));
      d.grab().save(shotDir() + QStringLiteral("/atd_caixa_abertura.png"));
      key(Qt::Key_Return);
    });
    desk.miAbrirCaixa->trigger();
    const int caixa = desk.Caixa();
    QVERIFY(caixa > 0);
    QVERIFY(desk.pcPrincipal->isTabVisible(1));
    QCOMPARE(desk.pcPrincipal->tabText(1), QStringLiteral("Caixa N. %1").arg(caixa, 6, 10, QLatin1Char('0')));

    // 2. The attendance; 3. three acts, 1001 twice, by the Insert key.
    start(desk, QStringLiteral("52998224725"), QStringLiteral("JOSÉ D'ÁVILA"));
    QCOMPARE(desk.AtendEdDocumento->text(), QStringLiteral("529.982.247-25"));
    answerAct(QStringLiteral("2001"));
    key(Qt::Key_Insert);
    // Closing the act dialog leaves the desk without activation, so the focus has to be put back
    // before the next Insert key can reach it. The third act is added with the button, which needs
    // no focus.
    back(desk, desk.AtendEdNome);
    answerAct(QStringLiteral("1001"), 1);
    key(Qt::Key_Insert);
    answerAct(QStringLiteral("3001"));
    desk.btNovo->click();
    // The detail keeps one entry per unit and the groups gather equal ones: 1 + 2 + 1 units make
    // four lines in three groups. The total is 27,10 + 2 × 14,80 + 8,65 = 65,35.
    QCOMPARE(int(desk.tabDetalhe().size()), 4);
    QCOMPARE(int(desk.tabGrupo().size()), 3);
    QCOMPARE(desk.DBGridAtos->rowCount(), 3);
    QCOMPARE(desk.DBGridAtos->item(0, 0)->text(), QStringLiteral("2"));  // 1001 first, twice
    QCOMPARE(desk.lbTotal->text(), QStringLiteral("R$ 65,35"));

    // 4. 10 % off the group of two.
    desk.DBGridAtos->selectRow(0);
    answerDiscount(2, QStringLiteral("10"));
    desk.btDesconto->click();
    // The discount is 10 % of the emolument only, 1,00 on each of the two lines. The group falls
    // from 29,60 to 27,60 and the whole from 65,35 to 63,35.
    QCOMPARE(desk.lbTotal->text(), QStringLiteral("R$ 63,35"));
    QCOMPARE(desk.DBGridAtos->item(0, 12)->text(), QStringLiteral("R$ 27,60"));
    desk.grab().save(shotDir() + QStringLiteral("/atd_principal.png"));

    // 5. Finalise: one attendance, four lines, and its summary.
    answerOk();
    desk.btFinalizar->click();
    const QString summary = DialogScript::texts().last();
    const int id = scalar(QStringLiteral("select max(id) from caixa_mov_atendimento")).toInt();
    QCOMPARE(summary, QStringLiteral("IDENTIFICADOR: %1 []\r\rCLIENTE: JOSÉ D'ÁVILA\rDOCUMENTO: 529.982.247-25\r"
                                     "VALOR TOTAL: R$ 63,35\rVALOR PAGO: R$ 0,00")
                          .arg(id, 6, 10, QLatin1Char('0')));
    QCOMPARE(desk.Id(), 0);
    QVERIFY(desk.pnLista->isVisible());
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_atendimento")), QStringLiteral("1"));
    // The group's discount is stored line by line, 1.0000 on each of the two lines of act 1001,
    // and not as one amount for the group.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(ato_codigo, ':', ato_valor_desc) order by ato_codigo, id) "
                                   "from caixa_mov_itens where indice = %1").arg(id)),
             QStringLiteral("1001:1.0000,1001:1.0000,2001:0.0000,3001:0.0000"));
    // The document is stored with its punctuation. The payment status is 1 while nothing has been
    // paid, and the payments below take it to 3.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', cliente, cliente_cpf_cnpj, status_pgto) from caixa_mov_atendimento where id = %1").arg(id)),
             QStringLiteral("JOSÉ D'ÁVILA|529.982.247-25|1"));

    // 6. Pay 40,00 in cash and the rest, 23,35, by PIX.
    QStringList proposed;
    DialogScript::push([&](QDialog& d) {
      auto& r = static_cast<TAtd_Recebimento&>(d);
      QCOMPARE(QApplication::focusWidget(), r.edDestino);
      // The proposed amount is read before any key changes it. It starts as the whole debt, and
      // after the first payment line it is what remains.
      proposed << r.btAtdRecEdValor->text();
      key(Qt::Key_Return);  // destination CAIXA
      key(Qt::Key_Return);  // form DINHEIRO
      // The quote and the backslash are there on purpose: the row read back below must hold them
      // exactly as typed, and either one would break a statement put together without escaping.
      typeText(QStringLiteral("REC'1\\"));
      key(Qt::Key_Return);
      key(Qt::Key_Return);  // due date today
      // The box already holds the proposed 63,35, which is four digits, so eight Backspaces are
      // more than enough to bring it to zero before 40,00 is typed.
      for (int i = 0; i < 8; ++i) key(Qt::Key_Backspace);
      typeText(QStringLiteral("4000"));
      key(Qt::Key_Return);
      proposed << r.btAtdRecEdValor->text() << r.lbPago->text() << r.lbSaldo->text();
      key(Qt::Key_Return);
      key(Qt::Key_Down);  // PIX
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      key(Qt::Key_Return);
      d.grab().save(shotDir() + QStringLiteral("/atd_recebimento.png"));
      key(Qt::Key_Return);
    });
    {
      TAtd_Recebimento rec(&desk, &db());
      QString msg;
      QVERIFY(rec.ReceberPgto(id, m("63.35"), msg));
      QVERIFY(msg.isEmpty());
    }
    QCOMPARE(proposed, (QStringList{"R$ 63,35", "R$ 23,35", "R$ 40,00", "R$ 23,35"}));
    // Both payments carry the identifier of the open register, and so do the four act lines
    // checked below. The closing is expected to show the services and the money received under
    // that same register.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat_ws(':', pg_forma, pg_forma_documento, pg_destino, pg_origem, pg_valor, caixa_id) "
                                   "order by id separator '|') from caixa_mov_pgto where indice = %1").arg(id)),
             QStringLiteral("DINHEIRO:REC'1\\:CAIXA:CAIXA:40.0000:%1|PIX::CAIXA:CAIXA:23.3500:%1").arg(caixa));
    QCOMPARE(scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(id)), QStringLiteral("3"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where indice = %1 and caixa_id = %2").arg(id).arg(caixa)),
             QStringLiteral("4"));

    // 9. Close: 100 + 63,35 in, nothing out; the services before the discount.
    QStringList totals;
    DialogScript::push([&](QDialog& d) {
      auto& c = static_cast<TAtd_Caixa&>(d);
      totals << c.vrsInicial->text() << c.vrsServicos->text() << c.vrsEntrada->text() << c.vrsSaida->text()
             << c.vrsFinal->text();
      d.grab().save(shotDir() + QStringLiteral("/atd_caixa_fechamento.png"));
      // The print dialog opens on top of the closing dialog and has no script of its own. The
      // closing is confirmed only after it has gone, which also makes it the last dialog shown.
      c.btImprimir->click();  // the closing report's pre-print dialog, answered by nobody
      c.btConfirmar->click();
    });
    desk.miFecharCaixa->trigger();
    // The services are the 65,35 before the discount, while the money received is the 63,35 really
    // paid. The final balance is 100,00 + 63,35 − 0,00 = 163,35.
    QCOMPARE(totals, (QStringList{"R$ 100,00", "R$ 65,35", "R$ 63,35", "R$ 0,00", "R$ 163,35"}));
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("sist_RelatorioPreImpressao"));
    QCOMPARE(desk.Caixa(), 0);
    QVERIFY(!desk.pcPrincipal->isTabVisible(1));
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', vrs_inicial, vrs_entrada, vrs_saida, vrs_saldo, data_fechamento is not null) "
                                   "from caixa_mov where id = %1").arg(caixa)),
             QStringLiteral("100.0000|63.3500|0.0000|163.3500|1"));

    // The closing report and the receipt as PDF.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      TRelatorio r;
      // Report 1106 takes the number of the register and report 1109, further down, that of the
      // attendance. The buffer must already be open for writing when the report is run.
      QVERIFY(r.AbrirPDF(1106, {QString::number(caixa)}, pdf));
    }
    const QString text = pdfText(pdf.data());
    QVERIFY2(text.contains(QStringLiteral("FECHAMENTO DE CAIXA N. %1").arg(caixa, 6, 10, QLatin1Char('0'))), qPrintable(text));
    // Patterns are used because the text taken from a PDF has no fixed spacing between label and
    // amount. The dollar sign is escaped since it would otherwise match the end of the text.
    for (const QString& s : {QStringLiteral("Vr. Inicial:\\s+R\\$ 100,00"), QStringLiteral("Vr. Serviços:\\s+R\\$ 65,35"),
                             QStringLiteral("Vr. Entrada:\\s+R\\$ 63,35"), QStringLiteral("Vr. Saída:\\s+R\\$ 0,00"),
                             QStringLiteral("Vr. Final:\\s+R\\$ 163,35"), QStringLiteral("DINHEIRO\\s+1\\s+R\\$ 40,00"),
                             QStringLiteral("PIX\\s+1\\s+R\\$ 23,35")})
      QVERIFY2(QRegularExpression(s).match(text).hasMatch(), qPrintable(s + QStringLiteral("\n") + text));
    QBuffer recibo;
    recibo.open(QIODevice::WriteOnly);
    {
      TRelatorio r;
      QVERIFY(r.AbrirPDF(1109, {QString::number(id)}, recibo));
    }
    const QString rt = pdfText(recibo.data());
    QVERIFY2(rt.contains(QStringLiteral("JOSÉ D'ÁVILA")), qPrintable(rt));
    // The receipt prints the group as the grid shows it, two units for 27,60 after the discount,
    // and not two separate lines.
    QVERIFY2(QRegularExpression(QStringLiteral("ATO 1001\\s+2\\s+R\\$ 27,60")).match(rt).hasMatch(), qPrintable(rt));
    QVERIFY2(QRegularExpression(QStringLiteral("PIX\\s+\\S+\\s+R\\$ 23,35")).match(rt).hasMatch(), qPrintable(rt));
    // The receipt totals what the client owes and what was paid.
    QVERIFY2(QRegularExpression(QStringLiteral("Total dos atos: R\\$ 63,35")).match(rt).hasMatch(), qPrintable(rt));
    QVERIFY2(QRegularExpression(QStringLiteral("Total pago: R\\$ 63,35")).match(rt).hasMatch(), qPrintable(rt));
  }

  // 15 % of an emolument of 4,50 is 0,675: the desk takes 0,68 off each line
  // and every figure the client sees or pays is 3 × (6,75 − 0,68).
  void aDiscountInHalfCentsIsTheSameFigureOnTheGridTheReceiptThePaymentAndTheDebit() {
    act(4001, "4.50", "0");
    // With the rates at zero and 2,25 as the second part, a line costs 4,50 + 2,25 = 6,75. That
    // leaves the discount as the only figure with a fraction of a cent.
    db().exec(QStringLiteral("update caixa_atos set valor_ferc = 2.25, aliquota_faadep = 0, aliquota_iss = 0, "
                             "aliquota_frmmp = 0 where codigo = 4001"));
    TAtd_Principal desk(&db());
    desk.show();
    DialogScript::push([](QDialog&) { key(Qt::Key_Return); });
    desk.miAbrirCaixa->trigger();
    QVERIFY(desk.Caixa() > 0);
    start(desk, QStringLiteral("52998224725"), QStringLiteral("ANA"));
    answerAct(QStringLiteral("4001"), 2);
    desk.btNovo->click();
    QCOMPARE(int(desk.tabDetalhe().size()), 3);
    desk.DBGridAtos->selectRow(0);
    answerDiscount(2, QStringLiteral("15"));
    desk.btDesconto->click();
    // The fraction is rounded on each line before anything is added up: 0,675 becomes 0,68, and 3
    // × 6,07 is 18,21. Adding the exact values first would give 18,225, which is no whole number
    // of cents and could be shown as one figure and owed as another.
    QCOMPARE(desk.DBGridAtos->item(0, 11)->text(), QStringLiteral("R$ 0,68"));
    QCOMPARE(desk.DBGridAtos->item(0, 12)->text(), QStringLiteral("R$ 18,21"));
    QCOMPARE(desk.lbTotal->text(), QStringLiteral("R$ 18,21"));
    answerOk();
    desk.btFinalizar->click();
    QVERIFY2(DialogScript::texts().last().contains(QStringLiteral("VALOR TOTAL: R$ 18,21\r")),
             qPrintable(DialogScript::texts().last()));
    const int id = scalar(QStringLiteral("select max(id) from caixa_mov_atendimento")).toInt();
    const QString debit = scalar(QStringLiteral("select sum(valor_emolumento + valor_fermoju + valor_ferc + valor_faadep + "
                                                "valor_frmmp + valor_iss - dlegal_emolumento - dlegal_fermoju - dlegal_ferc - "
                                                "dlegal_faadep - dlegal_frmmp - dlegal_iss - ato_valor_desc) "
                                                "from caixa_mov_itens where indice = %1").arg(id));
    QCOMPARE(debit, QStringLiteral("18.2100"));
    // The whole proposed amount, and nothing else, settles it.
    QString proposed;
    DialogScript::push([&](QDialog& d) {
      auto& r = static_cast<TAtd_Recebimento&>(d);
      proposed = r.btAtdRecEdValor->text();
      for (int i = 0; i < 5; ++i) key(Qt::Key_Return);
      key(Qt::Key_Return);
    });
    {
      TAtd_Recebimento rec(&desk, &db());
      QString msg;
      // The amount due is the debit read from the stored lines and not a literal, so the proposed
      // 18,21 proves that the database and the dialog agree.
      QVERIFY(rec.ReceberPgto(id, *Money::parseDecimal(debit), msg));
    }
    QCOMPARE(proposed, QStringLiteral("R$ 18,21"));
    // One payment of 18.2100 takes the status to 3. If the stored lines still held a fraction of a
    // cent, the attendance would not count as settled.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', a.status_pgto, sum(p.pg_valor)) from caixa_mov_atendimento a "
                                   "join caixa_mov_pgto p on p.indice = a.id where a.id = %1").arg(id)),
             QStringLiteral("3|18.2100"));
    QBuffer recibo;
    recibo.open(QIODevice::WriteOnly);
    {
      TRelatorio r;
      QVERIFY(r.AbrirPDF(1109, {QString::number(id)}, recibo));
    }
    const QString rt = pdfText(recibo.data());
    QVERIFY2(QRegularExpression(QStringLiteral("ATO 4001\\s+3\\s+R\\$ 18,21")).match(rt).hasMatch(), qPrintable(rt));
    QVERIFY2(rt.contains(QStringLiteral("Total dos atos: R$ 18,21")), qPrintable(rt));
  }

  void deletingAGroupRemovesEveryLineOfIt() {
    TAtd_Principal desk(&db());
    desk.show();
    start(desk, QStringLiteral("52998224725"), QStringLiteral("ANA"));
    answerAct(QStringLiteral("1001"), 2);
    desk.btNovo->click();
    answerAct(QStringLiteral("2001"));
    desk.btNovo->click();
    QCOMPARE(int(desk.tabDetalhe().size()), 4);
    back(desk, desk.DBGridAtos);
    // Groups are ordered by code, so row 0 is act 1001 with its three lines. Deleting it must
    // leave just the one line of act 2001.
    desk.DBGridAtos->selectRow(0);
    answerYes();
    key(Qt::Key_Delete);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Apagar item?"));
    QCOMPARE(int(desk.tabDetalhe().size()), 1);
    QCOMPARE(desk.tabDetalhe().front().codigo, QStringLiteral("2001"));
    // The detail copy needs the detailed view.
    back(desk, desk.DBGridAtos);
    QApplication::processEvents();
    answerOk();
    desk.DBGridAtos->setCurrentCell(0, 1);
    desk.CopiarDetalhe();  // what a double click on the grid runs
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("É nescessário detalhar listagem."));
    desk.btDetalhar->click();
    // The button names what it will do next, so it reads Agrupar while the detailed view is shown.
    QCOMPARE(desk.btDetalhar->text(), QStringLiteral("Agrupar [F3]"));
    back(desk, desk.DBGridAtos);
    QApplication::processEvents();
    answerOk();
    desk.DBGridAtos->setCurrentCell(0, 1);
    desk.CopiarDetalhe();  // what a double click on the grid runs
    QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("CÓDIGO: 002001; EMOL: R$ 20,00")));
    // Changed: cancelling asks; "Não" keeps the attendance open.
    answerNo();
    desk.btCancelar->click();
    QCOMPARE(desk.Id(), 999999);
    answerYes();
    desk.btCancelar->click();
    QCOMPARE(desk.Id(), 0);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    Finalizar atendimento e descartar todas as alterações?"));
  }

  // A line added to the shown grid changes only its own rows: the grid, the
  // groups and the total are those a whole refill shows, in both views.
  void linesAddedOneByOneShowAsTheRefilledGrid() {
    TAtd_Principal desk(&db());
    desk.show();
    desk.Iniciar();
    auto line = [](const char* codigo, const char* emol, const char* desc = "0") {
      Attendance::Line l;
      l.codigo = QString::fromLatin1(codigo);
      l.descricao = QStringLiteral("ATO ") + l.codigo;
      l.valor = {m(emol), m("1"), m("2.50"), m("0.50"), m("0.30"), m("0.50")};
      l.desc = m(desc);
      return l;
    };
    // A snapshot of what the user sees: the text and alignment of each cell, with a dash for a
    // cell that has no item, and then the total. Two equal snapshots mean that the same grid is
    // shown.
    auto grid = [&] {
      QStringList rows;
      for (int r = 0; r < desk.DBGridAtos->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < desk.DBGridAtos->columnCount(); ++c) {
          const QTableWidgetItem* it = desk.DBGridAtos->item(r, c);
          cells << (it ? it->text() + QString::number(int(it->textAlignment())) : QStringLiteral("-"));
        }
        rows << cells.join(u'|');
      }
      return rows.join(u'\n') + QStringLiteral("\n") + desk.lbTotal->text();
    };
    // Rebuilds the groups and the grid from the detail lines before the snapshot is taken. That
    // gives the reference for what adding a single line should have shown.
    auto refilled = [&] {
      desk.tabDetalheAgrupar();
      return grid();
    };
    // The order mixes new groups with lines that join an earlier one. Act 1001 with a discount of
    // 1 must form a group apart from the 1001 without one, and 999 comes first as a number but
    // last as text. The copies add up to 11 lines in 5 groups.
    const struct {
      const char* codigo;
      const char* emol;
      const char* desc;
      int copies;
    } added[] = {{"2001", "20", "0", 1}, {"1001", "10", "0", 2}, {"2001", "20", "0", 1}, {"3001", "5", "0", 3},
                 {"1001", "10", "1", 1}, {"999", "7", "0", 1},  {"1001", "10", "0", 1}, {"3001", "5", "0", 1}};
    for (const bool detalhado : {false, true}) {
      desk.Fechar();
      desk.Iniciar();
      // Detalhar() switches between the two views, so it is called once to enter the detailed one
      // and again at the end of the round to leave it.
      if (detalhado) desk.Detalhar();
      QCOMPARE(desk.Detalhado(), detalhado);
      for (const auto& a : added) {
        desk.AdicionarLinhas(line(a.codigo, a.emol, a.desc), a.copies);
        const QString shown = grid();
        // The groups are copied before refilled() runs, because that call rebuilds them. What was
        // built line by line can then be compared with what the regrouping makes.
        const std::vector<Attendance::Group> groups = desk.tabGrupo();
        QCOMPARE(shown, refilled());
        // Regrouped afresh: the same groups in the same order.
        QCOMPARE(desk.tabGrupo().size(), groups.size());
        for (size_t g = 0; g < groups.size(); ++g) QCOMPARE(desk.tabGrupo()[g].qtde, groups[g].qtde);
      }
      QCOMPARE(int(desk.tabDetalhe().size()), 11);
      QCOMPARE(desk.DBGridAtos->rowCount(), detalhado ? 11 : 5);
      QCOMPARE(desk.lbTotal->text(), FormatMoney(Attendance::sum(desk.tabDetalhe())));
      if (detalhado) desk.Detalhar();
    }
    desk.SetChange(false);
    desk.Fechar();
  }

  void validationRefusesTheSaveAndStoresNothing() {
    const QString before = scalar(QStringLiteral("select count(*) from caixa_mov_atendimento"));
    TAtd_Principal desk(&db());
    desk.show();
    // This number has correct check digits and is refused only because all its digits are equal.
    // The entry lets it through to the name box, and the refusal comes when the attendance is
    // finalised.
    start(desk, QStringLiteral("111.111.111-11"), QStringLiteral("ANA"));
    answerOk();
    desk.btFinalizar->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Documento de cliente inválido."));
    desk.AtendEdDocumento->setText(QStringLiteral("52998224725"));
    desk.AtendEdNome->clear();
    answerOk();
    desk.btFinalizar->click();
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Nome de cliente inválido."));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_atendimento")), before);
    // Unchanged: cancelling asks nothing.
    const int shown = DialogScript::shown().size();
    desk.btCancelar->click();
    QCOMPARE(DialogScript::shown().size(), shown);
    QCOMPARE(desk.Id(), 0);
  }

  void aStoredAttendanceOpensWithItsLinesAndTheNameIsLookedUp() {
    TAtd_Principal desk(&db());
    desk.show();
    start(desk, QStringLiteral("11222333000181"), QStringLiteral("ACME LTDA"));
    answerAct(QStringLiteral("3001"), 2);
    desk.btNovo->click();
    // The number button stores the attendance and shows the number it got.
    desk.btNumero->click();
    const int id = desk.Id();
    QVERIFY(id > 0 && id != 999999);
    QCOMPARE(desk.Atendimento().size(), 12);
    // The number has twelve characters and is shown with a dot after the eighth.
    QCOMPARE(desk.AtendEdNumero->text(), desk.Atendimento().left(8) + QLatin1Char('.') + desk.Atendimento().mid(8));
    answerOk();
    desk.btFinalizar->click();
    QVERIFY(desk.Abrir(id));
    QCOMPARE(desk.AtendEdNome->text(), QStringLiteral("ACME LTDA"));
    // The three units come back as three lines and are grouped again on opening, so the single
    // group has a quantity of 3.
    QCOMPARE(int(desk.tabDetalhe().size()), 3);
    QCOMPARE(int(desk.tabGrupo().size()), 1);
    QCOMPARE(desk.tabGrupo().front().qtde, 3);
    answerOk();
    // The desk holds one attendance at a time. A second Abrir() is refused even for the attendance
    // already open, so it has to be closed before the next one is tried.
    QVERIFY(!desk.Abrir(id));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Há um orçamento já aberto."));
    desk.Fechar();
    answerOk();
    QVERIFY(!desk.Abrir(987654));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Atendimento não encontrado."));
    // A new attendance for the same CNPJ finds the name when the document field is left.
    start(desk, QStringLiteral("11222333000181"), QString());
    // The name is cleared first so that the text found afterwards can only come from the lookup.
    // Moving the focus out of the document box is what starts it.
    desk.AtendEdNome->clear();
    desk.AtendEdDocumento->setFocus();
    desk.AtendEdObservacao->setFocus();
    QCOMPARE(desk.AtendEdNome->text(), QStringLiteral("ACME LTDA"));
  }

  // The desk's keys are shortcuts of its tab: they reach it with the focus
  // outside it, after a dialog closes and after switching tabs, and not while
  // another module window is in front. A whole attendance by keys alone.
  void anAttendanceByTheKeyboardOnly() {
    InstallAttendanceWindows();
    ModuleForms::registerWindow(QStringLiteral("Tsist_Principal_Chield"), [] { return new Tsist_Principal_Chield(); });
    Tsist_Principal frame;
    frame.resize(1366, 768);
    frame.show();
    auto* desk = static_cast<TAtd_Principal*>(frame.ShowFormChild(QStringLiteral("TAtd_Principal")));
    QVERIFY(desk);
    const int caixa = CashRegister::open(db(), dm_->UsuarioID, Money());
    // The register is opened directly in the database after the desk was created, so the desk has
    // to be told its number.
    desk->SetCAIXA(caixa);
    frame.ShowFormChild(QStringLiteral("Tsist_Principal_Chield"));
    // A text box of the frame's own, outside every module window, has the focus.
    auto* probe = new QLineEdit(&frame);
    probe->setGeometry(0, 0, 40, 20);
    probe->show();
    // Puts the focus on a control of the frame before each shortcut. A key that still works from
    // there is a shortcut of the tab and not a key event handled by the desk's own focused widget.
    // It also stands in for the window manager after a dialog has closed.
    auto outside = [&] {
      frame.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&frame));
      probe->setFocus();
      QCOMPARE(QApplication::focusWidget(), probe);
    };
    outside();
    key(Qt::Key_F5);  // the start page is in front
    // F5 must do nothing while the start page is in front, although the desk already exists behind
    // it.
    QCOMPARE(desk->Id(), 0);
    // The desk is brought to the front through its tab button, found by name, as a click of the
    // user would do.
    for (QWidget* t : frame.tabs())
      if (t->objectName() == QLatin1String("Bt_Form_Atd_Principal")) frame.ShowFormChildOnClick(t);
    QCOMPARE(frame.activeWindow(), desk);

    QString busca;
    DialogScript::push([&](QDialog& d) {
      busca = d.objectName();
      key(Qt::Key_Escape);
    });
    outside();
    key(Qt::Key_F1);
    QVERIFY(!busca.isEmpty());
    outside();  // as the window manager gives the frame back
    key(Qt::Key_F5);
    QCOMPARE(desk->Id(), 999999);
    QCOMPARE(QApplication::focusWidget(), desk->AtendEdDocumento);
    typeText(QStringLiteral("12345678909"));
    key(Qt::Key_Return);
    typeText(QStringLiteral("MARIA DO TECLADO"));
    answerAct(QStringLiteral("1001"));
    // The focus is still in the name box after typing, so Insert opens the act dialog without a
    // call to outside().
    key(Qt::Key_Insert);
    answerDiscount(0, QStringLiteral("50"));
    outside();
    key(Qt::Key_F4);
    QCOMPARE(desk->lbTotal->text(), QStringLiteral("R$ 9,80"));  // half the emolument of 10,00 off
    outside();
    key(Qt::Key_F3);
    QCOMPARE(desk->btDetalhar->text(), QStringLiteral("Agrupar [F3]"));
    answerOk();
    outside();
    key(Qt::Key_F10);
    QCOMPARE(desk->Id(), 0);
    const int id = scalar(QStringLiteral("select max(id) from caixa_mov_atendimento")).toInt();
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', cliente, status_pgto) from caixa_mov_atendimento where id = %1").arg(id)),
             QStringLiteral("MARIA DO TECLADO|1"));

    // The register's page by Ctrl+Tab, the list by F5, the payment by F6.
    outside();
    desk->btIniciar->setFocus();
    QCOMPARE(QApplication::focusWidget(), desk->btIniciar);
    QTest::keyClick(desk->btIniciar, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(desk->pcPrincipal->currentIndex(), 1);
    outside();
    // The same key has two meanings: on the register's page F5 refreshes the list, while on the
    // first page it started an attendance.
    key(Qt::Key_F5);
    DialogScript::push([](QDialog&) {
      key(Qt::Key_Return);  // destination CAIXA
      key(Qt::Key_Return);  // form DINHEIRO
      key(Qt::Key_Return);  // no document
      key(Qt::Key_Return);  // due date today
      key(Qt::Key_Return);  // the whole amount
      key(Qt::Key_Return);
    });
    outside();
    key(Qt::Key_F6);
    QCOMPARE(scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(id)),
             QStringLiteral("3"));
    // The stored payment equals the total shown after the discount: 14,80 less half of the
    // emolument of 10,00 is 9,80.
    QCOMPARE(scalar(QStringLiteral("select sum(pg_valor) from caixa_mov_pgto where indice = %1").arg(id)),
             QStringLiteral("9.8000"));
    frame.close();
  }
};

QTEST_MAIN(TestAttendanceDesk)
#include "tst_AttendanceDesk.moc"
