// The desk's financial page against the real database, driven by keys sent
// to the focused control and every dialog answered from inside its modal
// loop: today's receipts by state, receiving with the receipt, reversing
// (its right, its question, one unit, payments reversed before left as they
// were, two desks at once), the details box, the expense filters, and an
// expense paid from a register counted in that register's closing.
#include "SourceTree.h"
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QtTest>

#include "CashierFixture.h"
#include "FocusKeys.h"
#include "ReportDatabase.h"
#include "cashier/attendance/CashRegister.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/desk/uAtd_Recebimento.h"
#include "cashier/finance/Expenses.h"
#include "cashier/finance/Receipts.h"
#include "cashier/finance/uAtd_Despesas.h"
#include "cashier/finance/uAtd_Financeiro.h"
#include "cashier/uAtd_Caixa.h"
#include "common/PdfBytes.h"
#include "core/LoginFixture.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "reports/runner/sist_Relatorio_Unit.h"

using namespace CashierFixture;
using FocusKeys::key;
using FocusKeys::typeText;

namespace {
const QString kRoot = SourceTree::root();
// Keeps the order of the list but drops rows not asked for, because the database also holds older
// attendances and those of other tests.
QList<int> idsOf(const std::vector<Receipts::Receipt>& rows, const QSet<int>& among) {
  QList<int> out;
  for (const Receipts::Receipt& r : rows)
    if (among.contains(r.id)) out << r.id;
  return out;
}

}  // namespace

// All tests work on one database and leave their rows in it, so checks on lists go by known ids.
// Qt Test runs them in the order of declaration, and that matters: the listing by state needs PAGO
// and FINALIZADO as built here, before the reversal test reverses their payments.
class TestFinancialPage : public QObject, Desk {
  Q_OBJECT
  int ana_ = 0;
  // The register opened for ana_ in initTestCase(); most tests set it on the desk and book
  // payments to it.
  int caixa_ = 0;
  // Today's fixture: pending, paid, finalised, yesterday's, without lines, a budget.
  int devedor_ = 0, pago_ = 0, finalizado_ = 0, ontem_ = 0, semAtos_ = 0, orcado_ = 0;
  // Ids of the six attendances above, used to pick them out of whatever else a list shows.
  QSet<int> fixture_;

  // Builds an attendance as stored rows: the header at nine o'clock on its day, the lines with
  // valor each, then the number, then the payment state. The state comes last so that it sees
  // lines and number. Without a number the attendance stays a budget, and with lines = 0 it has
  // nothing to pay.
  int attendance(const QString& cliente, int daysAgo, const char* valor, bool numbered = true, int lines = 1) {
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (usuario_id, data, cliente, cliente_cpf_cnpj) "
                             "values (%1, curdate() - interval %2 day + interval 9 hour, %3, '529.982.247-25')")
                  .arg(ana_)
                  .arg(daysAgo)
                  .arg(db().quote(cliente)));
    // Read before the lines go in, since their inserts would replace the last id.
    const int id = int(db().lastInsertId());
    for (int i = 0; i < lines; ++i)
      db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento) values (%1, '1001', %2)")
                    .arg(id)
                    .arg(QString::fromLatin1(valor)));
    if (numbered) db().query(QStringLiteral("select caixa_mov_atendimento_gerar(%1)").arg(id));
    db().query(QStringLiteral("select caixa_mov_itens_pgto_update(%1)").arg(id));
    return id;
  }
  // extorno is raw SQL for two columns. The default leaves the payment valid; "77, '2026-01-02'"
  // stores one already reversed by register 77. valor and extorno go into one arg() call, so
  // neither text is searched for placeholders.
  void pay(int id, int caixa, const char* valor, const QString& extorno = QStringLiteral("null, null")) {
    db().exec(QStringLiteral("insert into caixa_mov_pgto (indice, caixa_id, pg_data, pg_forma, pg_valor, extorno_caixa_id, "
                             "extorno_data) values (%1, %2, curdate(), 'DINHEIRO', %3, %4)")
                  .arg(id)
                  .arg(caixa)
                  .arg(QString::fromLatin1(valor), extorno));
    // The state is stored in the attendance, so it has to be recomputed after each payment written
    // directly.
    db().query(QStringLiteral("select caixa_mov_itens_pgto_update(%1)").arg(id));
  }
  // One text per attendance, "amount:reversing register:reversal date" in order of id, for
  // instance "5:77:2026-01-02|40:-:-". Zeros are trimmed first and the point after, so 40.0000
  // becomes "40." and then "40" and keeps its own zero. Today's date reads HOJE, so expected texts
  // do not depend on the day of the run.
  QString payments(int id) {
    return scalar(QStringLiteral("select group_concat(concat_ws(':', trim(trailing '.' from trim(trailing '0' from pg_valor)), ifnull(extorno_caixa_id, '-'), "
                                 "ifnull(if(extorno_data = curdate(), 'HOJE', extorno_data), '-')) order by id "
                                 "separator '|') from caixa_mov_pgto where indice = %1")
                      .arg(id));
  }
  // Reads the stored state. The fixture check expects 1 for the budget, 2 for pending, 3 for paid
  // and 9 for finalised; a reversal leaves 6.
  int state(int id) {
    return scalar(QStringLiteral("select status_pgto from caixa_mov_atendimento where id = %1").arg(id)).toInt();
  }
  // Keys go to the focused control, and a control gets real focus just in an active window. Hence
  // the order: show, activate, wait, change the tab, focus the grid.
  void showPage(TAtd_Principal& desk) {
    desk.resize(1200, 760);
    desk.show();
    desk.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    desk.pcPrincipal->setCurrentWidget(desk.tsFinanceiro);
    desk.Financeiro->tabOrcamento->setFocus();
  }
  // The offscreen platform gives no window the activation back when a modal
  // dialog closes, as a window manager would: the desk takes it again.
  void back(TAtd_Principal& desk) {
    desk.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    desk.Financeiro->tabOrcamento->setFocus();
  }
  // Finds the row by id, as positions change with the filters and the other tests' rows. It counts
  // on the grid showing its rows in the order of Recebimentos().
  void select(TAtd_Principal& desk, int id) {
    const auto& rows = desk.Financeiro->Recebimentos();
    for (int r = 0; r < int(rows.size()); ++r)
      if (rows[size_t(r)].id == id) {
        desk.Financeiro->tabOrcamento->setCurrentCell(r, 0);
        return;
      }
    QFAIL(qPrintable(QStringLiteral("attendance %1 is not listed").arg(id)));
  }
  // F5 must reach the page, so the focus returns to the grid after the boxes are set and before
  // the key is sent.
  void refresh(TAtd_Principal& desk, bool pendentes, bool pagos) {
    desk.Financeiro->ckPendentes->setChecked(pendentes);
    desk.Financeiro->ckPagos->setChecked(pagos);
    back(desk);
    key(Qt::Key_F5);
  }

 private slots:
  void initTestCase() {
    dm_ = ReportDatabase::open(dir_.path(), kRoot);
    QVERIFY(db().isConnected());
    ana_ = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("x"));
    // The data module carries the logged-in user; the register and the right granted later belong
    // to this same user.
    dm_->UsuarioID = ana_;
    dm_->UsuarioNick = QStringLiteral("ANA");
    caixa_ = CashRegister::open(db(), ana_, Money());
    db().exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1) values ('ATDRECFOR', 'DINHEIRO'), "
                             "('ATDRECDES', 'CAIXA'), ('ATDDSPTIP', 'ALUGUEL')"));
    // Older attendances and expenses, so that the plans are those of an office's tables.
    QStringList old, olde;
    // Attendances lie 2 to 701 days back and expenses between 2020 and mid-2022, so none falls on
    // today or yesterday or in the 2026 ranges the filter tests ask for.
    for (int i = 0; i < 3000; ++i) {
      old << QStringLiteral("(curdate() - interval %1 day, 'ANTIGO', 3)").arg(2 + i % 700);
      olde << QStringLiteral("('2020-01-01' + interval %1 day, '2020-01-01' + interval %1 day, 'ANTIGA', 10, %2)")
                  .arg(i % 900)
                  .arg(990000);
    }
    // One statement carries all 3000 rows, which is much quicker than an insert for each.
    db().exec(QStringLiteral("insert into caixa_mov_atendimento (data, cliente, status_pgto) values ") + old.join(','));
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, valor_emolumento) "
                             "select id, '1001', 10 from caixa_mov_atendimento where cliente = 'ANTIGO'"));
    db().exec(QStringLiteral("analyze table caixa_mov_atendimento, caixa_mov_itens, caixa_despesas"));
    db().exec(QStringLiteral("insert into caixa_despesas (pg_data, dp_vencimento, dp_descricao, dp_valor, caixa_id) values ") +
              olde.join(','));
    devedor_ = attendance(QStringLiteral("DEVEDOR"), 0, "10");
    pago_ = attendance(QStringLiteral("PAGO"), 0, "20", true, 2);  // 40,00
    // A payment of 5 that was already reversed, in front of the valid 40. It must not count as
    // paid, and a later reversal must leave its register and date alone.
    pay(pago_, caixa_ + 500, "5", QStringLiteral("77, '2026-01-02'"));
    pay(pago_, caixa_, "40");
    finalizado_ = attendance(QStringLiteral("FINALIZADO"), 0, "30");
    pay(finalizado_, caixa_, "30");
    // Written directly to the lines, so the state has to be recomputed before it becomes 9.
    db().exec(QStringLiteral("update caixa_mov_itens set execucao_data = now() where indice = %1").arg(finalizado_));
    db().query(QStringLiteral("select caixa_mov_itens_pgto_update(%1)").arg(finalizado_));
    ontem_ = attendance(QStringLiteral("ONTEM"), 1, "10");
    semAtos_ = attendance(QStringLiteral("SEM ATOS"), 0, "10", true, 0);
    orcado_ = attendance(QStringLiteral("ORÇADO"), 0, "15", false);
    fixture_ = {devedor_, pago_, finalizado_, ontem_, semAtos_, orcado_};
    // Checks the premise of the tests below: if the database's functions gave other states, the
    // lists would fail for a reason hard to see.
    QCOMPARE(QList<int>({state(devedor_), state(pago_), state(finalizado_), state(orcado_)}), QList<int>({2, 3, 9, 1}));
  }
  void cleanupTestCase() { ReportDatabase::close(dm_); }
  void init() { scriptDialogs(); }
  // Runs after a failed test as well, so the modal loop setting does not carry over into the next
  // one.
  void cleanup() { DialogScript::setModalLoop(false); }

  // All of today's rows share the same hour, and the expected order is the latest added first.
  // ONTEM and SEM ATOS appear in no row: yesterday's attendances and those without lines stay out.
  // A finalised attendance belongs to the pending list, not to the paid one.
  void todaysReceiptsAreListedByState_data() {
    QTest::addColumn<bool>("pendentes");
    QTest::addColumn<bool>("pagos");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("pending") << true << false << QStringList{"ORÇADO", "FINALIZADO", "DEVEDOR"};
    QTest::newRow("paid") << false << true << QStringList{"PAGO"};
    QTest::newRow("both") << true << true << QStringList{"ORÇADO", "FINALIZADO", "PAGO", "DEVEDOR"};
    QTest::newRow("neither ticks pending") << false << false << QStringList{"ORÇADO", "FINALIZADO", "DEVEDOR"};
  }
  void todaysReceiptsAreListedByState() {
    QFETCH(bool, pendentes);
    QFETCH(bool, pagos);
    QFETCH(QStringList, expected);
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    showPage(desk);
    refresh(desk, pendentes, pagos);
    QStringList got;
    for (const Receipts::Receipt& r : desk.Financeiro->Recebimentos())
      if (fixture_.contains(r.id)) got << r.cliente;
    QCOMPARE(got, expected);
    // The fixture's clients are named after their state, so the same list must come out of
    // situacao.
    QCOMPARE(got, [&] {
      QStringList s;
      for (const Receipts::Receipt& r : desk.Financeiro->Recebimentos())
        if (fixture_.contains(r.id)) s << r.situacao;
      return s;
    }());
    // With both boxes off the page ticks the pending one itself, which is why that case lists the
    // same as "pending".
    QVERIFY(desk.Financeiro->ckPendentes->isChecked() || pagos);
    // The grid's row of the finalised attendance and the caption on each.
    const auto& rows = desk.Financeiro->Recebimentos();
    // Moving the current cell is what changes the button's caption, so each fixture row is visited
    // in turn.
    for (int r = 0; r < int(rows.size()); ++r) {
      if (!fixture_.contains(rows[size_t(r)].id)) continue;
      desk.Financeiro->tabOrcamento->setCurrentCell(r, 0);
      const bool estorno = rows[size_t(r)].situacao == "PAGO" || rows[size_t(r)].situacao == "FINALIZADO";
      QCOMPARE(desk.Financeiro->btReceber->text(), estorno ? QStringLiteral("Estornar[F6]") : QStringLiteral("Receber[F6]"));
      if (rows[size_t(r)].id == pago_) {
        // The id is padded to six digits and the number of lines to three; the total is two lines
        // of 20.
        QCOMPARE(desk.Financeiro->tabOrcamento->item(r, 0)->text(), QStringLiteral("%1").arg(pago_, 6, 10, QLatin1Char('0')));
        QCOMPARE(desk.Financeiro->tabOrcamento->item(r, 6)->text(), QStringLiteral("002"));
        QCOMPARE(desk.Financeiro->tabOrcamento->item(r, 7)->text(), QStringLiteral("R$ 40,00"));
      }
    }
  }

  // Asks the server for its query plans, so an index lost or a condition rewritten fails here
  // although the results would still be right.
  void theListsAreReadThroughIndexes() {
    const QString sql = Receipts::listSql(0);
    const qsizetype at = sql.indexOf(QStringLiteral("select temp.*"));
    // "explain" has to stand directly before the main select; whatever text comes ahead of it is
    // kept in place.
    const DbResult plan = db().query(sql.left(at) + QStringLiteral("explain ") + sql.mid(at));
    const int type = plan.columnIndex(u"type"), table = plan.columnIndex(u"table");
    int seen = 0;
    for (int r = 0; r < plan.rowCount(); ++r) {
      if (plan.text(r, table) != QLatin1String("a") && plan.text(r, table) != QLatin1String("b")) continue;
      ++seen;
      QStringList all;
      for (int i = 0; i < plan.rowCount(); ++i)
        all << plan.text(i, table) + QLatin1Char(':') + plan.text(i, type) + QLatin1Char(':') +
                   plan.text(i, plan.columnIndex(u"key"));
      // In MySQL's plan ALL reads the whole table and index reads a whole index; both grow with
      // the office's history. The message shows the complete plan, as one bad step often comes
      // from another.
      QVERIFY2(plan.text(r, type) != QLatin1String("ALL") && plan.text(r, type) != QLatin1String("index"),
               qPrintable(all.join(QLatin1Char(' '))));
    }
    // Guards the loop above: with other aliases it would check no row and still pass.
    QCOMPARE(seen, 4);
    for (Receipts::Filter f : {Receipts::Filter::Pagamento, Receipts::Filter::Vencimento}) {
      Receipts::ExpenseFilter e{f, QString(), QDate(2026, 3, 1), QDate(2026, 3, 31)};
      const DbResult p = db().query(QStringLiteral("explain ") + Receipts::expenseListSql(db(), e));
      // The date filter must read just its range, and without a filesort the order comes from the
      // index too.
      QVERIFY2(p.text(0, p.columnIndex(u"type")) == QLatin1String("range"), qPrintable(Receipts::expenseListSql(db(), e)));
      QVERIFY(!p.text(0, p.columnIndex(u"Extra")).contains(QLatin1String("filesort")));
    }
  }

  void receivingTakesThePaymentAndOpensTheReceipt() {
    // Its own attendance, two lines of 12.50, so that the fixture's pending ones stay unpaid.
    const int id = attendance(QStringLiteral("A RECEBER"), 0, "12.5", true, 2);
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    showPage(desk);
    refresh(desk, true, false);
    select(desk, id);
    QCOMPARE(desk.Financeiro->btReceber->text(), QStringLiteral("Receber[F6]"));
    QString proposed;
    // Queued before F6, because that key does not return until the dialog has closed. The proposed
    // value is copied out here since the dialog may be gone afterwards.
    DialogScript::push([&](QDialog& d) {
      auto& r = static_cast<TAtd_Recebimento&>(d);
      proposed = r.btAtdRecEdValor->text();
      // Return moves through the fields with their proposed values, and the last one confirms.
      for (int i = 0; i < 5; ++i) key(Qt::Key_Return);
    });
    back(desk);
    key(Qt::Key_F6);
    QCOMPARE(proposed, QStringLiteral("R$ 25,00"));
    QCOMPARE(payments(id), QStringLiteral("25:-:-"));
    QCOMPARE(scalar(QStringLiteral("select caixa_id from caixa_mov_pgto where indice = %1").arg(id)), QString::number(caixa_));
    QCOMPARE(state(id), 3);
    // The receipt (report 1109) with the attendance as its answer, then the list again.
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("sist_RelatorioPreImpressao"));
    // Just pending attendances are shown, so a paid one disappears if the page read its list again
    // after the receipt.
    QVERIFY(!idsOf(desk.Financeiro->Recebimentos(), {id}).contains(id));
  }

  void aReversalNeedsTheRightAndReversesOnlyValidPayments() {
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    showPage(desk);
    refresh(desk, true, true);
    const QString before = payments(pago_);
    QCOMPARE(before, QStringLiteral("5:77:2026-01-02|40:-:-"));

    // Without the right the authorisation is asked; given up, nothing changes.
    select(desk, pago_);
    // The answer is queued ahead of the key, as in the other tests, because F6 blocks until its
    // dialog closes.
    DialogScript::pushClick(QStringLiteral("btCancelar"));
    key(Qt::Key_F6);
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("sist_LoginPermissao"));
    QCOMPARE(payments(pago_), before);

    // Granted while the desk is open: the next F6 has to look the right up again instead of
    // remembering the refusal.
    db().exec(QStringLiteral("insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar) values (%1, 'CXPGT00001', 'S')")
                  .arg(ana_));
    // "Não" changes nothing.
    back(desk);
    select(desk, pago_);
    answerNo();
    key(Qt::Key_F6);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Confirmar estorno de pagamento?"));
    QCOMPARE(payments(pago_), before);

    back(desk);
    select(desk, pago_);
    answerYes();
    key(Qt::Key_F6);
    // Just the payment still valid is stamped with this register and today; the older reversal
    // keeps register 77 and its date.
    QCOMPARE(payments(pago_), QStringLiteral("5:77:2026-01-02|40:%1:HOJE").arg(caixa_));
    QCOMPARE(state(pago_), 6);
    // Back in the list as pending, to be received again.
    select(desk, pago_);
    QCOMPARE(desk.Financeiro->btReceber->text(), QStringLiteral("Receber[F6]"));

    // A second reversal, from another register, finds nothing and keeps the first.
    const Receipts::Reversal again = Receipts::reverse(db(), pago_, caixa_ + 1);
    QCOMPARE(again.reversed, 0);
    QCOMPARE(payments(pago_), QStringLiteral("5:77:2026-01-02|40:%1:HOJE").arg(caixa_));

    // F6 on a finalised attendance reverses, as its button says.
    back(desk);
    select(desk, finalizado_);
    QCOMPARE(desk.Financeiro->btReceber->text(), QStringLiteral("Estornar[F6]"));
    answerYes();
    const int shown = int(DialogScript::shown().size());
    key(Qt::Key_F6);
    // Exactly one dialog more: the question alone, with neither an authorisation nor a receiving
    // dialog beside it.
    QCOMPARE(int(DialogScript::shown().size()), shown + 1);
    QCOMPARE(DialogScript::shown().last().text, QStringLiteral("Confirmar estorno de pagamento?"));
    QCOMPARE(payments(finalizado_), QStringLiteral("30:%1:HOJE").arg(caixa_));
  }

  void aFailedReversalLeavesThePaymentsAsTheyWere() {
    const int id = attendance(QStringLiteral("FALHA"), 0, "10");
    pay(id, caixa_, "10");
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    showPage(desk);
    refresh(desk, false, true);
    select(desk, id);
    {
      // The fault lasts for this block, so the state can be read normally after it. Yes answers
      // the question and OK closes the error box.
      FailingStateFunction fault(db());
      answerYes();
      answerOk();
      back(desk);
      key(Qt::Key_F6);
    }
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("ExceptionBox"));
    QVERIFY(DialogScript::shown().last().text.contains(QLatin1String("falha de teste")));
    // Still unreversed and in state 3: the payment's change must not survive when a later step of
    // the same reversal fails.
    QCOMPARE(payments(id), QStringLiteral("10:-:-"));
    QCOMPARE(state(id), 3);
  }

  // Each attendance has two payments, 4 and 6, so a reversal split between the desks would show.
  // Both threads walk the ids in the same order, which makes them meet on the same attendances.
  void twoDesksReversingAtOnceReverseEachPaymentOnce() {
    constexpr int kAttendances = 12;
    QList<int> ids;
    for (int i = 0; i < kAttendances; ++i) {
      ids << attendance(QStringLiteral("CONCORRENTE"), 0, "10");
      pay(ids.back(), caixa_, "4");
      pay(ids.back(), caixa_, "6");
    }
    const DbParams p = db().params();
    // Sized before the threads start. Each thread touches just the element of its own number, so
    // no lock is needed.
    QList<QList<int>> reversed(2);
    QList<QString> errors(2);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < 2; ++d) {
      threads.emplace_back(QThread::create([&, d] {
        // An exception leaving the thread's function would end the whole program, so its text is
        // kept and checked after the join.
        try {
          // Each thread opens its own connection under its own name, so the server sees two
          // independent sessions competing for the rows.
          DbConnection c(QStringLiteral("desk%1").arg(d));
          c.setParams(p);
          c.open();
          c.exec(QStringLiteral("set sql_mode = ''"));
          for (int id : ids) reversed[d] << Receipts::reverse(c, id, 9000 + d).reversed;
        } catch (const std::exception& e) {
          errors[d] = QString::fromUtf8(e.what());
        }
      }));
      threads.back()->start();
    }
    for (auto& t : threads) QVERIFY(t->wait(60000));
    for (const QString& e : errors) QVERIFY2(e.isEmpty(), qPrintable(e));
    for (int i = 0; i < kAttendances; ++i) {
      // Together the desks report two payments per attendance. A sum of 4 would mean both were
      // reversed twice, and 0 that each desk left them to the other.
      QCOMPARE(reversed[0][i] + reversed[1][i], 2);
      // One distinct register over two dates: whichever desk came first took both payments, not
      // one each.
      QCOMPARE(scalar(QStringLiteral("select concat(count(distinct extorno_caixa_id), ':', count(extorno_data)) "
                                     "from caixa_mov_pgto where indice = %1").arg(ids[i])),
               QStringLiteral("1:2"));
      QCOMPARE(state(ids[i]), 6);
    }
  }

  void theDetailsBoxShowsTheAttendance() {
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    showPage(desk);
    refresh(desk, true, false);
    select(desk, devedor_);
    answerOk();
    QTableWidget* grid = desk.Financeiro->tabOrcamento;
    const int r = grid->currentRow();
    QVERIFY(r >= 0);
    const QPoint at = grid->visualItemRect(grid->item(r, 1)).center();
    // A point outside the visible part would send the click past the row; this names the
    // coordinates instead of failing later without a dialog.
    QVERIFY2(grid->viewport()->rect().contains(at), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!DialogScript::texts().isEmpty());
    // The number is given by the database, so the expected text has to ask for it.
    const QString numero = scalar(QStringLiteral("select atendimento from caixa_mov_atendimento where id = %1").arg(devedor_));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    Dados do atendimento:\r\r\rN.: %1\rCliente: DEVEDOR\r"
                                                          "CPF/CNPJ: 529.982.247-25\rValor: R$ 10,00")
                                               .arg(numero));
  }

  // "E2" in the number column is a description, which the test turns into that expense's id;
  // "999999" is typed as it stands. E2 has no payment date and so appears by number and by due
  // date, never by payment.
  void expensesAreFiltered_data() {
    QTest::addColumn<int>("filtro");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QDate>("de");
    QTest::addColumn<QDate>("ate");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("number") << 0 << "E2" << QDate() << QDate() << QStringList{"E2"};
    QTest::newRow("number not found") << 0 << "999999" << QDate() << QDate() << QStringList{};
    QTest::newRow("paid in March") << 1 << "" << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QStringList{"E1"};
    QTest::newRow("paid, both ends included") << 1 << "" << QDate(2026, 3, 5) << QDate(2026, 4, 1)
                                              << QStringList{"E1", "E3"};
    // The order follows the due dates: 1 February, 1 March, 10 March.
    QTest::newRow("due, by due date") << 2 << "" << QDate(2026, 2, 1) << QDate(2026, 3, 10)
                                      << QStringList{"E3", "E1", "E2"};
  }
  void expensesAreFiltered() {
    QFETCH(int, filtro);
    QFETCH(QString, numero);
    QFETCH(QDate, de);
    QFETCH(QDate, ate);
    QFETCH(QStringList, expected);
    // Runs once per data row on the same database, so the three expenses are added just the first
    // time.
    if (!scalar(QStringLiteral("select count(*) from caixa_despesas where dp_descricao = 'E1'")).toInt())
      db().exec(QStringLiteral(
          "insert into caixa_despesas (dp_descricao, pg_data, dp_vencimento, dp_valor, caixa_id) values "
          "('E1', '2026-03-05', '2026-03-01', 10, 990001), ('E2', null, '2026-03-10', 20, 990001), "
          "('E3', '2026-04-01', '2026-02-01', 30, 990002)"));
    // Ids depend on what was inserted before, so the six-digit number is read from the database.
    if (numero.startsWith(QLatin1Char('E')))
      numero = scalar(QStringLiteral("select lpad(id, 6, '0') from caixa_despesas where dp_descricao = '%1'").arg(numero));
    TAtd_Principal desk(&db());
    desk.SetCAIXA(caixa_);
    showPage(desk);
    TAtd_Financeiro& f = *desk.Financeiro;
    QCOMPARE(f.cbFiltro->currentText(), QStringLiteral("Número"));
    QCOMPARE(f.edVencimentoAte->date(), QDate::currentDate());
    f.cbFiltro->setCurrentIndex(filtro);
    QCOMPARE(f.pnFiltros->currentIndex(), filtro);
    // Indexed by the filter's position in the combo box. The number filter has no dates, hence the
    // empty first entries, which the branch below does not touch.
    QDateEdit* ed[] = {nullptr, f.edPagamentoDe, f.edVencimentoDe};
    QDateEdit* ea[] = {nullptr, f.edPagamentoAte, f.edVencimentoAte};
    QPushButton* bt[] = {f.btFiltrarNumero, f.btFiltrarPagamento, f.btFiltrarVencimento};
    if (filtro == 0) {
      f.edNumero->setFocus();
      typeText(numero);
    } else {
      ed[filtro]->setDate(de);
      ea[filtro]->setDate(ate);
    }
    bt[filtro]->click();
    QStringList got;
    for (const Receipts::ExpenseLine& e : f.Despesas()) got << e.descricao;
    QCOMPARE(got, expected);
    QCOMPARE(f.tabDespesas->rowCount(), int(expected.size()));
    if (filtro == 0 && !expected.isEmpty()) {
      QCOMPARE(f.tabDespesas->item(0, 5)->text(), QStringLiteral("R$ 20,00"));
      QCOMPARE(f.tabDespesas->item(0, 6)->text(), QString());
      typeText(QStringLiteral("1"));  // another number: the list no longer stands
      QCOMPARE(f.tabDespesas->rowCount(), 0);
    }
    // An empty result leaves nothing selected, so paying must answer with the message; its OK is
    // queued before the click.
    if (expected.isEmpty()) {
      answerOk();
      f.btPagar->click();
      QCOMPARE(DialogScript::texts().last(), QStringLiteral("Nenhuma despesa selecionada."));
    }
  }

  // A clerk opens a register, pays an expense from it, sees it in the list
  // and closes the register: the expense is money out of that register.
  void anExpensePaidFromARegisterCountsInItsClosing() {
    // A new user has no open register, so the second tab starts hidden and appears once the
    // register is opened.
    const int bia = LoginFixture::addUser(db(), QStringLiteral("BIA"), QStringLiteral("x"));
    dm_->UsuarioID = bia;
    TAtd_Principal desk(&db());
    showPage(desk);
    QVERIFY(!desk.pcPrincipal->isTabVisible(1));
    DialogScript::push([](QDialog&) {
      // The digits fill the amount from the cents up: 10000 is R$ 100,00, and 5000 for the expense
      // below is R$ 50,00.
      typeText(QStringLiteral("10000"));
      key(Qt::Key_Return);
    });
    desk.miAbrirCaixa->trigger();
    const int caixa = desk.Caixa();
    QVERIFY(caixa > 0);
    QVERIFY(desk.pcPrincipal->isTabVisible(1));
    showPage(desk);
    refresh(desk, true, true);

    DialogScript::push([](QDialog& d) {
      auto& w = static_cast<TAtd_Despesas&>(d);
      key(Qt::Key_Down);
      key(Qt::Key_Return);
      typeText(QStringLiteral("ALUGUEL DEZEMBRO"));
      // The fields are focused directly where Return alone would not lead to the next one wanted;
      // the typed text goes to whatever has the focus.
      w.dsp_dbtvrsValor->setFocus();
      typeText(QStringLiteral("5000"));
      w.dsp_dbtPgtoDt->setFocus();
      // Home puts the cursor at the start of the mask, so that the eight digits of the date fill
      // it from the first position.
      key(Qt::Key_Home);
      typeText(QDate::currentDate().toString(QStringLiteral("ddMMyyyy")));
      key(Qt::Key_Return);
      typeText(QStringLiteral("REC 1"));
      key(Qt::Key_Return);
      key(Qt::Key_Down);
      // The picture is taken before F8, which saves and closes the dialog.
      d.grab().save(shotDir() + QStringLiteral("/atd_despesas.png"));
      key(Qt::Key_F8);
    });
    // Two messages follow the saving, so two answers are queued behind the dialog's script, in the
    // order they will be needed.
    answerOk();
    answerOk();
    desk.Financeiro->btCadastrar->click();
    QCOMPARE(DialogScript::texts().mid(DialogScript::texts().size() - 2),
             (QStringList{"Despesa salva com sucesso!", "Inclusão realizada com sucesso. Atualize a busca."}));
    back(desk);
    desk.Financeiro->cbFiltro->setCurrentIndex(1);
    desk.Financeiro->btFiltrarPagamento->click();
    QCOMPARE(int(desk.Financeiro->Despesas().size()), 1);
    // The expense carries the register it was paid from; the closing below counts on that link.
    QCOMPARE(desk.Financeiro->Despesas().front().caixaId, caixa);
    QCOMPARE(desk.Financeiro->tabDespesas->item(0, 8)->text(), QStringLiteral("%1").arg(caixa, 6, 10, QLatin1Char('0')));
    desk.grab().save(shotDir() + QStringLiteral("/atd_financeiro.png"));

    // "Pagar" opens the selected one; cancelled, nothing is said.
    DialogScript::push([](QDialog&) { key(Qt::Key_Escape); });
    const int shown = int(DialogScript::shown().size());
    desk.Financeiro->btPagar->click();
    // One more dialog and no more: after Escape no success message may follow.
    QCOMPARE(int(DialogScript::shown().size()), shown + 1);

    QStringList totals;
    DialogScript::push([&](QDialog& d) {
      auto& c = static_cast<TAtd_Caixa&>(d);
      // The totals are read while the dialog is open, before the confirmation closes it.
      totals << c.vrsEntrada->text() << c.vrsSaida->text() << c.vrsFinal->text();
      c.btConfirmar->click();
    });
    desk.miFecharCaixa->trigger();
    // 100,00 at the opening, nothing received and 50,00 paid out leave 50,00.
    QCOMPARE(totals, (QStringList{"R$ 0,00", "R$ 50,00", "R$ 50,00"}));
    // The stored row is checked too, since the dialog could show a total that never reached the
    // table.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', vrs_saida, vrs_saldo) from caixa_mov where id = %1").arg(caixa)),
             QStringLiteral("50.0000|50.0000"));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
      // The report object lives in its own block, so it is finished with the buffer before the
      // bytes are read.
      TRelatorio r;
      QVERIFY(r.AbrirPDF(1106, {QString::number(caixa)}, pdf));
    }
    const QString text = pdfText(pdf.data());
    // The gap between label and amount varies in text taken from a PDF, hence the pattern with
    // free spacing.
    QVERIFY2(QRegularExpression(QStringLiteral("Vr. Saída:\\s+R\\$ 50,00")).match(text).hasMatch(), qPrintable(text));
    // Gives the shared data module its first user back, as the register in caixa_ belongs to ana_.
    dm_->UsuarioID = ana_;
  }
};

// The tests use real widgets and focus, so this needs a full QApplication.
QTEST_MAIN(TestFinancialPage)
#include "tst_FinancialPage.moc"
