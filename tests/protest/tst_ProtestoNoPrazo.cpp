// The deadline window on the real database: titles added by protocol with
// their fees summed by hand, payment (dates by the deadline, edited by double
// click, Ctrl for all), return scheduling, judicial suspension with seals of
// the stock, each stored as one unit with its audit rows; a failing last
// statement and a second desk leave everything as it was; the bank return
// file pays the boletos it reports settled.
#include "SourceTree.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/frame/ModuleForms.h"
#include "core/kernel/Money.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/boleto/BoletoRetorno.h"
#include "protest/deadline/NoPrazo.h"
#include "protest/deadline/Protesto_NoPrazo.h"
#include "protest/register/Protesto_Unit.h"
#include "protest/worklist/MarkedList.h"
#include "reports/runner/ReportSeeds.h"

namespace {
// Turns a date into the text the grids, messages and audit rows show, so 15 December 2026 reads
// 15/12/2026. Comparisons against database columns use Qt::ISODate instead.
QString br(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// An unchecked cast: it holds only while the scripted answer that calls it is the one consumed by
// the confirmation window. An answer pushed in the wrong order would hand another dialog to this
// function, and reading its members would then be undefined behaviour.
TProtesto_NoPrazo_Confirmar& confirmacao(QDialog& d) { return static_cast<TProtesto_NoPrazo_Confirmar&>(d); }

// The texts of the message and error boxes shown so far.
QStringList mensagens() {
  // Filters by kind because shown() also records the confirmation windows and other dialogs. A
  // case that opens a confirmation can therefore still expect an empty list here when nothing was
  // reported to the clerk.
  QStringList out;
  for (const DialogScript::Shown& s : DialogScript::shown())
    if (s.kind == QLatin1String("message") || s.kind == QLatin1String("exception")) out << s.text;
  return out;
}

// Reads through the grid's model, so the text is the formatted one the clerk sees, such as "R$
// 139,56", not the stored number. The column numbers differ by operation: column 3 is the payment
// date when paying and the seal when suspending.
QString celula(QTableView* g, int row, int col) { return g->model()->index(row, col).data().toString(); }

// Sends the double click to the viewport, at the centre of the row's first cell, since the grid
// takes its mouse events there. The row has to be visible, otherwise visualRect gives an empty
// rectangle and the click misses it.
void duploClique(QTableView* g, int row, Qt::KeyboardModifiers mods) {
  const QRect r = g->visualRect(g->model()->index(row, 0));
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, mods, r.center());
}

// Answers the payment date question: the date typed over the proposal, then Enter.
DialogScript::Answer dataPagamento(const QDate& d) {
  // The date is captured by value because the answer runs later, when the question opens and this
  // function has long returned. A failed QVERIFY inside leaves only the lambda, so the case goes
  // on but is marked as failed.
  return [d](QDialog& dlg) {
    auto* e = dlg.findChild<QLineEdit*>(QStringLiteral("PRM001"));
    QVERIFY(e);
    e->setFocus();
    // Without selecting everything first, the typed digits would mix with the proposed date. They
    // go in as eight digits without separators, 15/12/2026 as 15122026.
    e->selectAll();
    FocusKeys::typeText(d.toString(QStringLiteral("ddMMyyyy")));
    FocusKeys::key(Qt::Key_Return);
  };
}
}  // namespace

// All cases share one schema, one data module and one set of catalogue rows from initTestCase().
// init() runs before every case, and before every row of a data-driven case, and rebuilds the
// titles, so cases don't depend on what an earlier one paid or suspended. Whatever a case changes
// outside the tables emptied by titulos(), such as a setting, a trigger or a seam, it has to put
// back itself.
class TestProtestoNoPrazo : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Held by pointer so that cleanupTestCase() can end the connection before the schema is dropped,
  // instead of waiting for the destruction of this object.
  std::unique_ptr<Tsist_DModule> dm_;
  QDate hoje_;
  // Notification dates: one whose deadline is still ahead, one long past.
  QDate notHoje_, limiteHoje_, notAntiga_, limiteAntigo_;

  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }
  // Asks the database's own function for the deadline, three steps after the notification, so the
  // expected dates follow the same calendar as the schema and are not worked out a second time
  // here.
  QDate limite(const QDate& n) {
    return QDate::fromString(scalar(QStringLiteral("SELECT sistema_funcoes_IncDiaUtil('%1', 3)").arg(n.toString(Qt::ISODate))),
                             Qt::ISODate);
  }

  // The pair cols and vals adds columns to the insert. Both must start with a comma and name the
  // same number of items, because they are appended directly to the fixed lists.
  void titulo(int numero, const QString& data, const QDate& notdata, const QString& cols = QString(),
              const QString& vals = QString(), const QString& situacao = QStringLiteral("APONTADO")) {
    // The first two arg() calls fill %1 and %2, and the last call fills %3 to %6 in one pass.
    // Since cols goes in first, a percent sign followed by a digit in it would be taken for a
    // later placeholder. The value 100.005 has half a cent on purpose of the totals: with fees of
    // 39.55 it gives 139.555, which shows where rounding happens.
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, data, ap_notforma, ap_notdata, "
                             "tit_valorprotestado, tit_especie_sigla, tit_numero, dev_nome, apres_cpf_cnpj%1) values "
                             "('K%2', %2, '%3', '%4', 'AR', %5, 100.005, 'DM', 'NF %2', 'DEVEDOR %2', "
                             "'11.222.333/0001-81'%6)")
                  .arg(cols)
                  .arg(numero)
                  .arg(situacao, data,
                       notdata.isValid() ? QLatin1Char('\'') + notdata.toString(Qt::ISODate) + QLatin1Char('\'')
                                         : QStringLiteral("NULL"),
                       vals));
  }

  // The same titles before every case.
  void titulos() {
    // Titles, audit rows and used seals are emptied, not just updated, because several cases count
    // whole tables or read a single audit row without a filter.
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    // A seal is free again once both columns are NULL: UTILIZADO is set on a stored suspension,
    // EMPENHO while a desk holds the seal. Resetting both makes each case start again from
    // AB000001.
    db().exec(QStringLiteral("update caixa_selos_estoque set UTILIZADO = NULL, EMPENHO = NULL"));
    db().exec(QStringLiteral("delete from caixa_selos_utilizados"));
    // Forty days back lies before both notification dates, today and thirty days ago. The titles
    // using it therefore pass the rule that title 4 breaks, a notification not earlier than the
    // entry.
    const QString entrada = hoje_.addDays(-40).toString(Qt::ISODate);
    // 1: notified by registered letter sent after the entry.
    titulo(1, entrada, notHoje_, QStringLiteral(", ap_notar_envio"), QStringLiteral(", '%1'").arg(entrada));
    // Like title 1 but without ap_notar_envio, so no letter fee is due, and with a deadline
    // already behind it.
    titulo(2, entrada, notAntiga_);
    titulo(3, entrada, QDate());                                    // not notified
    titulo(4, hoje_.toString(Qt::ISODate), hoje_.addDays(-1));      // notified before its entry
    titulo(5, entrada, notHoje_, {}, {}, QStringLiteral("PAGO"));  // not "APONTADO"
    // The stored 9.99 differs from the catalogue's 6.30, so the fee total shows which of the two
    // distribution amounts was used.
    titulo(6, entrada, notHoje_, QStringLiteral(", proc_eletronico, proc_ds_vrsvalor"), QStringLiteral(", 'SIM', 9.99"));
    // 7: public notice, entered before the boleto charges began, presenter without a row.
    titulo(7, QStringLiteral("2025-12-20"), notHoje_);
    // Changes title 7 after the insert because titulo() writes these two columns with fixed
    // values. No presenter row has '000' as its number, which leaves out the distribution fee.
    db().exec(QStringLiteral("update tb_protesto set ap_notforma = 'EDITAL', apres_cpf_cnpj = '000' where numero = 7"));
    for (int n : {8, 9, 10}) titulo(n, entrada, notHoje_);
    // Already has a return date, so returnScheduling() can meet a scheduled title beside an
    // unscheduled one.
    titulo(11, entrada, notHoje_, QStringLiteral(", dv_data"), QStringLiteral(", '%1'").arg(limiteHoje_.toString(Qt::ISODate)));
  }

  // Types into ComboBox2 and confirms with Enter, as the clerk does. With ComboBox1 on protocol
  // this adds a title; in the name mode the same two steps search the listed ones, which is why
  // searchModes() uses it for both.
  void adicionar(TProtesto_NoPrazo& w, const QString& protocolo) {
    w.ComboBox2->setFocus();
    FocusKeys::typeText(protocolo);
    FocusKeys::key(Qt::Key_Return);
  }
  void abrir(TProtesto_NoPrazo& w) {
    w.show();
    // Key events go to the focused widget, so the window must be active before FocusKeys types
    // anything. With two windows open, calling this again moves the keyboard back to the one
    // passed in.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("ana"));
    dm_->UsuarioNick = QStringLiteral("ANA");
    ReportSeeds::load(db(), SourceTree::root());
    // Read once and used for every expected date, while some statements use the database's
    // curdate(). The expectations need both clocks to be on the same day for the whole run.
    hoje_ = QDate::currentDate();
    // Emolument, FERMOJU, FERC, FAADEP and FRMMP rates.
    const char* atos[][6] = {
        {"PRTAPT", "10", "1", "0.5", "0.05", "0.02"}, {"PRTEDT", "50", "0", "0", "0", "0"},
        {"XX6012", "4", "0", "0", "0", "0"},          {"DSTPRT", "6", "0", "0", "0", "0"},
        {"XX1003", "1", "0", "0", "0", "0"},          {"XX1006", "2", "0", "0", "0", "0"},
    };
    // The columns after the reference are the emolument, two fixed amounts and two rates on the
    // emolument. For PRTAPT that is 10 + 1 + 0.5, then 10 x 0.05 = 0.50 and 10 x 0.02 = 0.20; the
    // ISS of 0.50 comes from the setting below and brings it to 12.70.
    for (const auto& a : atos)
      db().exec(QStringLiteral("insert into caixa_atos (data_inicial, data_final, uf, referencia, valor_emolumento, "
                               "valor_fermoju, valor_ferc, aliquota_faadep, aliquota_frmmp, acrescimo_inicial, "
                               "acrescimo_final) values ('2020-01-01', '2035-12-31', 'CE', '%1', %2, %3, %4, %5, %6, 0, "
                               "99999)")
                    .arg(a[0], a[1], a[2], a[3], a[4], a[5]));
    // The settings behind the fees expected later: 0.05 is the ISS rate, 7.00 the registered
    // letter, and 1.20 + 0.80 make the boleto charges of 2.00, due for entries from 01/01/2026 on.
    // 56789 is the account that a bank return file has to match.
    for (const auto& [c, v] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CADGRLISS", "0.05"}, {"PRTAPTNAR", "7.00"}, {"PRTBLTDTI", "01/01/2026"}, {"PRTBLTTRR", "1.20"},
             {"PRTBLTTRP", "0.80"}, {"PRTBLTCCN", "56789"}})
      db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('%1', '%2')").arg(c, v));
    // The number is the one titulo() gives to every title, and only title 7 is moved away from it
    // afterwards. This row is what makes the distribution fee apply to the others.
    db().exec(QStringLiteral("insert into tb_protesto_apresentantes (cpf_cnpj, nome, DV_DT) values "
                             "('11.222.333/0001-81', 'BANCO', 'SIM')"));
    // The number is padded to six digits, giving AB000001 to AB000005. The suspension case needs
    // three seals, so two stay in stock and a count of used ones can tell three from all.
    for (int i = 1; i <= 5; ++i)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo, data) values (5, 'AB%1', curdate())")
                    .arg(i, 6, 10, QLatin1Char('0')));
    // These dates must be set before the first init(), because titulos() writes notHoje_,
    // notAntiga_ and limiteHoje_ into the rows.
    notHoje_ = hoje_;
    limiteHoje_ = limite(notHoje_);
    notAntiga_ = hoje_.addDays(-30);
    limiteAntigo_ = limite(notAntiga_);
    // The payment and fee cases need one open and one expired deadline. Stopping here gives a
    // clear failure instead of wrong amounts and dates in many later cases.
    QVERIFY(limiteHoje_ > hoje_ && limiteAntigo_ < hoje_);
    InstallDialogKit();
  }
  void cleanupTestCase() {
    // The data module goes first so that its connection is no longer open when the schema is
    // dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // Clears the answers and shown boxes left by the case before. An unused answer would otherwise
    // be given to the first dialog of this case, and texts() would include old messages.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    titulos();
  }

  void registeredForTheFunctionPanel() {
    InstallProtestWindows();
    QVERIFY(ModuleForms::hasDialog(QStringLiteral("TProtesto_NoPrazo")));
    // Created by its registered name, as the function panel would, and owned here so that it is
    // destroyed at the end of the case. The cast then proves that the name leads to the right
    // window class.
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TProtesto_NoPrazo")));
    QCOMPARE(d->objectName(), QStringLiteral("Protesto_NoPrazo"));
    auto* w = qobject_cast<TProtesto_NoPrazo*>(d.get());
    QVERIFY(w);
    QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("Protocolo"));
    QCOMPARE(w->lbTotal->text(), QString::fromUtf8("Total de títulos listados: 00"));
  }

  // Fees by hand, ISS 5% of each emolument, rounded: entry 10 + 1 + 0.5 +
  // 0.50 + 0.20 + 0.50 = 12.70; 1006 2.10; 6012 4.20; 1003 1.05; distribution
  // 6.30; public notice 52.50; registered letter 7.00; boleto charges 2.00.
  void feesOfATitle_data() {
    // The fees are compared as text with four decimals, so a difference below one cent also fails.
    // Starting from the 39.55 of title 1, title 2 is 39.55 - 7.00 = 32.55, and title 6 is 32.55 -
    // 6.30 - 2.10 + 9.99 = 34.14.
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("custas");
    QTest::addColumn<bool>("convenio");
    // Letter, charges, presenter's distribution with its 1006: 39.55.
    QTest::newRow("registered letter, distribution") << 1 << "39.5500" << false;
    // No letter: 32.55.
    QTest::newRow("deadline passed") << 2 << "32.5500" << false;
    // Electronic: its stored distribution, no catalogue distribution or its 1006.
    QTest::newRow("electronic") << 6 << "34.1400" << false;
    // Public notice, before the boleto charges, presenter without distribution.
    QTest::newRow("public notice") << 7 << "76.7500" << false;
  }
  void feesOfATitle() {
    QFETCH(int, numero);
    QFETCH(QString, custas);
    QFETCH(bool, convenio);
    // Runs the query of the window without opening it, then lets linhas() work out the fees of the
    // row it returns. Exactly one row is expected because protocol numbers are unique among the
    // fixture's titles.
    const QList<QVariantHash> r = NoPrazo::linhas(db().query(NoPrazo::sqlLookup(numero)));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].value(QStringLiteral("custas")).toString(), custas);
    // The total keeps the half cent of the protested amount: 39.5500 + 100.005 gives 139.5550, not
    // 139.56. Rounding to cents shows up only in the window's texts.
    QCOMPARE(r[0].value(QStringLiteral("total")).toString(),
             (*Money::parseDecimal(custas) + *Money::parseDecimal(QStringLiteral("100.005"))).toDecimalText(4));
    QCOMPARE(r[0].value(QStringLiteral("convenio")).toBool(), convenio);
    QCOMPARE(r[0].value(QStringLiteral("ap_datalimite")).toDate(), numero == 2 ? limiteAntigo_ : limiteHoje_);
    // The lookup is served by the protocol's key.
    const DbResult plan = db().query(QStringLiteral("EXPLAIN ") + NoPrazo::sqlLookup(numero));
    // EXPLAIN reports the type ALL for a full table scan, so any other type means that an index or
    // a constant lookup is used.
    QVERIFY(plan.text(0, plan.columnIndex(u"type")) != QLatin1String("ALL"));
  }

  void addingByProtocol_data() {
    QTest::addColumn<QString>("protocolo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<int>("listados");
    // A notification date missing or earlier than the entry gives its own message, while a title
    // with another status is reported as if it did not exist. "000002" shows that leading zeros
    // don't matter.
    QTest::newRow("notified") << "1" << "" << 1;
    QTest::newRow("with zeros") << "000002" << "" << 1;
    QTest::newRow("not notified") << "3" << "Título ainda não notificado!" << 0;
    QTest::newRow("notified before its entry") << "4" << "Título ainda não notificado!" << 0;
    QTest::newRow("paid") << "5" << "Título não encontrado!" << 0;
    QTest::newRow("missing") << "999" << "Título não encontrado!" << 0;
    QTest::newRow("not a number") << "1a" << "'1a' is not a valid integer value" << 0;
  }
  void addingByProtocol() {
    QFETCH(QString, protocolo);
    QFETCH(QString, mensagem);
    QFETCH(int, listados);
    TProtesto_NoPrazo w;
    abrir(w);
    adicionar(w, protocolo);
    // An empty expected message means that no box at all may appear, not a box with an empty text.
    QCOMPARE(DialogScript::texts(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    QCOMPARE(w.ClientDS->rowCountAll(), listados);
    if (listados) {
      QVERIFY(w.ClientDS->isMarked(0));
      // The field is emptied after a successful add, so the next protocol can be typed directly.
      // The second adicionar() below relies on that.
      QCOMPARE(w.ComboBox2->currentText(), QString());
      QCOMPARE(w.lbTotal->text(), QString::fromUtf8("Total de títulos listados: 01"));
      // A second Enter marks the listed row again, it is not listed twice.
      w.ClientDS->setFilterMarked(false);
      // The filter on marked rows is switched off first, so the row stays visible and keeps index
      // 0 after it loses its mark.
      w.ClientDS->setMarked(0, false);
      adicionar(w, protocolo);
      QCOMPARE(w.ClientDS->rowCountAll(), 1);
      QVERIFY(w.ClientDS->isMarked(0));
    }
  }

  void searchModes() {
    TProtesto_NoPrazo w;
    abrir(w);
    // Added out of numeric order, so the checks below can tell the order of adding from a sorted
    // one.
    for (const char* p : {"8", "10", "9"}) adicionar(w, QString::fromLatin1(p));
    w.ComboBox1->setCurrentIndex(2);
    QCOMPARE(w.ComboBox2->count(), 3);
    // The names are sorted as text, where "DEVEDOR 10" comes before "DEVEDOR 8" because 1 sorts
    // before 8. In the order of adding, 8 would have been first.
    QCOMPARE(w.ComboBox2->itemText(0), QStringLiteral("DEVEDOR 10"));
    adicionar(w, QStringLiteral("DEVEDOR 9"));
    // The search narrows the visible rows only. All three titles remain in the list, as the mode
    // without a filter shows a few lines below.
    QCOMPARE(w.ClientDS->rowCount(), 1);
    QCOMPARE(w.ClientDS->value(0, QStringLiteral("numero")).toInt(), 9);
    w.ComboBox1->setCurrentIndex(0);
    QVERIFY(!w.ComboBox2->isEnabled());
    QCOMPARE(w.ComboBox2->currentText(), QStringLiteral("Filtro desativado!"));
    QCOMPARE(w.ClientDS->rowCount(), 3);
    w.ComboBox1->setCurrentIndex(1);
    QCOMPARE(w.ComboBox2->itemText(0), QStringLiteral("000008"));
    QCOMPARE(w.ClientDS->rowCount(), 1);
  }

  void paymentWithItsDates() {
    TProtesto_NoPrazo w;
    abrir(w);
    adicionar(w, QStringLiteral("1"));
    adicionar(w, QStringLiteral("2"));
    QCOMPARE(w.ClientDS->rowCountAll(), 2);
    QStringList antes, depois;
    bool trocou = false;
    // Answers are used in the order in which dialogs open, including those opened from inside
    // another answer. This one runs in the confirmation window; its first double click takes the
    // next two, the date and the refusal message, and its second double click takes the last date.
    // Changing the clicks means changing the pushes after it.
    DialogScript::push([&](QDialog& d) {
      auto& c = confirmacao(d);
      QCOMPARE(c.Operacao, NoPrazo::kPagamento);
      QVERIFY(c.PnPagar && c.PnPagar->isVisible());
      QCOMPARE(c.btConfirmar->text(), QStringLiteral("Receber [ F7 ]"));
      // Today within the deadline, the deadline once it passed.
      for (int i = 0; i < 2; ++i) antes << celula(c.DBGrid1, i, 0) + u' ' + celula(c.DBGrid1, i, 3) + u' ' + celula(c.DBGrid1, i, 5);
      // The total adds the exact amounts and rounds once: 139.555 + 132.555 = 272.11. Adding the
      // rounded rows, 139,56 and 132,56, would give 272,12.
      QCOMPARE(c.lbCustasGeral->text(), QStringLiteral("R$ 272,11"));
      // Ctrl: today for all; the deadline of 2 has passed, so it keeps its date.
      duploClique(c.DBGrid1, 0, Qt::ControlModifier);
      // A valid date for the current row only.
      duploClique(c.DBGrid1, 1, Qt::NoModifier);
      for (int i = 0; i < 2; ++i) depois << celula(c.DBGrid1, i, 3);
      FocusKeys::key(Qt::Key_F7);
      // Once the payment is stored the confirm button gives way to the close button, so the same
      // payment can't be confirmed twice. The result is kept in a variable and checked after the
      // window has closed.
      trocou = c.btFechar->isVisible() && !c.btConfirmar->isVisible();
      FocusKeys::key(Qt::Key_Escape);
    });
    DialogScript::push(dataPagamento(hoje_));
    DialogScript::push([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    DialogScript::push(dataPagamento(notAntiga_));
    w.btPagar->click();
    QCOMPARE(antes, (QStringList{QStringLiteral("000001 %1 R$ 139,56").arg(br(hoje_)),
                                 QStringLiteral("000002 %1 R$ 132,56").arg(br(limiteAntigo_))}));
    // Title 1 took today's date. Title 2 refused it and was then given its own notification date,
    // which shows that the lower bound of the allowed range is included.
    QCOMPARE(depois, (QStringList{br(hoje_), br(notAntiga_)}));
    QVERIFY(trocou);
    QVERIFY(DialogScript::texts().contains(
        QString::fromUtf8("    ATENÇÃO - Título nº. [000002]\r\r    A data de pagamento deverar ser maior ou igual a data "
                          "da notificação (%1) e menor ou igual a data limite para pagamento (%2).")
            .arg(br(notAntiga_), br(limiteAntigo_))));
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(numero, ' ', situacao, ' ', pg_data) order by numero) "
                                   "from tb_protesto where numero in (1, 2)")),
             QStringLiteral("1 PAGO %1,2 PAGO %2").arg(hoje_.toString(Qt::ISODate), notAntiga_.toString(Qt::ISODate)));
    // Ordered by id, so the rows come in the order they were written, one for each title. The
    // reference holds the protocol number and the details give the old and the new value, with
    // NULL for a date not set before.
    const DbResult a = db().query(QStringLiteral(
        "select usuario, modulo, descricao, referencia, descricao_detalhada from sistema_usuarios_auditoria order by id"));
    QCOMPARE(a.rowCount(), 2);
    QCOMPARE(a.text(0, 0), QStringLiteral("ANA"));
    QCOMPARE(a.text(0, 1), QString::fromUtf8("Protesto de Títulos"));
    QCOMPARE(a.text(0, 2), QStringLiteral("PROCESSO - Receber Pagamento"));
    QCOMPARE(a.text(0, 3), QStringLiteral("1"));
    QCOMPARE(a.text(0, 4), QString::fromUtf8("Situação: APONTADO > PAGO\rPagamento [Data]: NULL > ") + br(hoje_));
    QCOMPARE(a.text(1, 4), QString::fromUtf8("Situação: APONTADO > PAGO\rPagamento [Data]: NULL > ") + br(notAntiga_));
    // A stored payment empties the list.
    QCOMPARE(w.ClientDS->rowCountAll(), 0);
  }

  void nothingMarkedNothingOpens_data() {
    QTest::addColumn<QString>("botao");
    QTest::newRow("payment") << "btPagar";
    QTest::newRow("return") << "btDevolver";
    QTest::newRow("suspension") << "btSustar";
  }
  void nothingMarkedNothingOpens() {
    QFETCH(QString, botao);
    TProtesto_NoPrazo w;
    abrir(w);
    adicionar(w, QStringLiteral("1"));
    // The added title is already marked, so one click on the heading is not enough: the first
    // marks all and only the second takes the marks away.
    w.ClientDS->titleClick(0);  // marks all
    w.ClientDS->titleClick(0);  // unmarks all
    w.findChild<QPushButton*>(botao)->click();
    QCOMPARE(DialogScript::texts(), QStringList{NoPrazo::kNenhumSelecionado});
    // One box in total means that neither the confirmation window nor the seal picker was opened
    // before the check for marked titles.
    QCOMPARE(DialogScript::shown().size(), 1);
  }

  void returnScheduling() {
    TProtesto_NoPrazo w;
    abrir(w);
    adicionar(w, QStringLiteral("1"));
    adicionar(w, QStringLiteral("11"));
    int linhas = -1;
    QString limiteMostrado;
    // The notice about title 11 comes before the confirmation window, so its answer has to be
    // queued first.
    DialogScript::push([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
    DialogScript::push([&](QDialog& d) {
      auto& c = confirmacao(d);
      QVERIFY(c.PnDevolver && c.PnDevolver->isVisible());
      linhas = c.DBGrid1->model()->rowCount();
      limiteMostrado = celula(c.DBGrid1, 0, 4);
      FocusKeys::key(Qt::Key_F7);
      FocusKeys::key(Qt::Key_Escape);
    });
    w.btDevolver->click();
    QCOMPARE(DialogScript::texts().value(0), QString::fromUtf8("    ATENÇÃO\r\r    O título nº. 000011, já está agendado para devolução!"));
    // Title 11 is left out after the notice, and the operation goes on with title 1 alone.
    QCOMPARE(linhas, 1);
    QCOMPARE(limiteMostrado, br(limiteHoje_));
    // Scheduling stores the payment deadline as the return date and leaves the status at APONTADO.
    // That is why the title stays in the list, unlike a paid or suspended one.
    QCOMPARE(scalar(QStringLiteral("select concat(situacao, ' ', dv_data) from tb_protesto where numero = 1")),
             QStringLiteral("APONTADO ") + limiteHoje_.toString(Qt::ISODate));
    QCOMPARE(scalar(QStringLiteral("select concat(descricao, '|', descricao_detalhada) from sistema_usuarios_auditoria")),
             QString::fromUtf8("PROCESSO - Agendar devolução de título|Devolução[Data]: NULL > ") + br(limiteHoje_));
    // The title stays listed with its return date.
    QCOMPARE(w.ClientDS->rowCountAll(), 2);
    QCOMPARE(w.ClientDS->value(0, QStringLiteral("dv_data")).toDate(), limiteHoje_);
    // Again: both are scheduled now, nothing is left to schedule.
    DialogScript::reset();
    w.btDevolver->click();
    QCOMPARE(DialogScript::texts(),
             (QStringList{QString::fromUtf8("    ATENÇÃO\r\r    O título nº. 000001, já está agendado para devolução!"),
                          QString::fromUtf8("    ATENÇÃO\r\r    O título nº. 000011, já está agendado para devolução!"),
                          NoPrazo::kNenhumSelecionado}));
    // Still the single row of the first run: a title that is already scheduled writes no second
    // audit row.
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("1"));
  }

  void suspensionTakesOneSealPerTitleAndAFailureKeepsEverything() {
    // The unit's last statement (the seal of the last title) fails: nothing of it is kept.
    db().exec(QStringLiteral("create trigger tg_falha before insert on caixa_selos_utilizados for each row "
                             "if new.saida_numero = '9' then signal sqlstate '45000' set message_text = 'falha'; end if"));
    TProtesto_NoPrazo w;
    abrir(w);
    for (const char* p : {"8", "10", "9"}) adicionar(w, QString::fromLatin1(p));
    QStringList selos;
    bool ficou = false;
    auto sustar = [&](bool falha) {
      // The seal picker opens before the confirmation window, so this click is queued first. After
      // a failing F7 a third dialog, the error box, takes the answer pushed last.
      DialogScript::pushClick(QStringLiteral("btConfirmar"));  // the seal picker's proposal
      DialogScript::push([&, falha](QDialog& d) {
        auto& c = confirmacao(d);
        QVERIFY(c.PnSustar && c.PnSustar->isVisible());
        selos.clear();
        for (int i = 0; i < 3; ++i) selos << celula(c.DBGrid1, i, 0) + u' ' + celula(c.DBGrid1, i, 2) + u' ' + celula(c.DBGrid1, i, 3);
        FocusKeys::key(Qt::Key_F7);
        // After a failure the confirm button must remain and the close button stay hidden, so the
        // clerk can try again. The second run overwrites this value, so it is checked right after
        // the first.
        ficou = c.btConfirmar->isVisible() && !c.btFechar->isVisible();
        if (falha) {
          // Reserved for this desk while the clerk may try again.
          QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is not null")),
                   QStringLiteral("3"));
        }
        FocusKeys::key(Qt::Key_Escape);
      });
      if (falha) DialogScript::push([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
      w.btSustar->click();
    };
    sustar(true);
    QVERIFY(ficou);
    QVERIFY(DialogScript::texts().contains(
        QString::fromUtf8("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!")));
    // ifnull() puts a dash for a missing seal, since concat() returns NULL as soon as one part is
    // NULL and group_concat() would then skip the title.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(numero, situacao, ifnull(st_selo, '-')) order by numero) "
                                   "from tb_protesto where numero in (8, 9, 10)")),
             QStringLiteral("8APONTADO-,9APONTADO-,10APONTADO-"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_utilizados")), QStringLiteral("0"));
    // Not stored: the seals went back to the stock, the list is as it was.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is not null or UTILIZADO is not null")),
             QStringLiteral("0"));
    QCOMPARE(w.ClientDS->rowCountAll(), 3);

    // The trigger must go before the second run, otherwise title 9 would fail again. With it gone,
    // the same list and the same steps show that nothing was left behind by the failure.
    db().exec(QStringLiteral("drop trigger tg_falha"));
    DialogScript::reset();
    sustar(false);
    // The k-th seal for the k-th title in list order.
    QCOMPARE(selos, (QStringList{QStringLiteral("000008 %1 AB000001").arg(br(hoje_)),
                                 QStringLiteral("000010 %1 AB000002").arg(br(hoje_)),
                                 QStringLiteral("000009 %1 AB000003").arg(br(hoje_))}));
    // The comparison with curdate() prints as 1 when true, so "8SUSTADOAB0000011" is title 8, its
    // status, the seal AB000001 and a 1 for today's date.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(numero, situacao, st_selo, st_data = curdate()) order by "
                                   "numero) from tb_protesto where numero in (8, 9, 10)")),
             QStringLiteral("8SUSTADOAB0000011,9SUSTADOAB0000031,10SUSTADOAB0000021"));
    // Each used seal points back to its title by table and number. Title 10 has AB000002 and title
    // 9 AB000003, following the list and not the protocol numbers.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(selo, ':', saida_local, ':', saida_numero) order by selo) "
                                   "from caixa_selos_utilizados")),
             QStringLiteral("AB000001:tb_protesto:8,AB000002:tb_protesto:10,AB000003:tb_protesto:9"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where UTILIZADO is not null")), QStringLiteral("3"));
    QCOMPARE(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria where referencia = '10'")),
             QString::fromUtf8("Sustação[Data]: NULL > %1\rSustação[Selo]: NULL > AB000002").arg(br(hoje_)));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria where descricao = "
                                   "'PROCESSO - Sustação Judicial de Título'")),
             QStringLiteral("3"));
    QCOMPARE(w.ClientDS->rowCountAll(), 0);
  }

  void aCancelledSealPickerEndsSilently() {
    TProtesto_NoPrazo w;
    abrir(w);
    adicionar(w, QStringLiteral("8"));
    DialogScript::pushClick(QStringLiteral("btCancelar"));
    w.btSustar->click();
    // The picker is the only dialog shown: cancelling opens neither the confirmation window nor a
    // message, and no seal remains reserved.
    QCOMPARE(DialogScript::shown().size(), 1);
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is not null")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select situacao from tb_protesto where numero = 8")), QStringLiteral("APONTADO"));
  }

  void aSecondDeskCannotPayThePaidTitleAgain() {
    // A real second connection, declared before the windows so that it outlives window b, which
    // holds a pointer to it. The SQL mode belongs to a session, so it has to be set on this
    // connection too.
    DbConnection outra;
    outra.setParams(db().params());
    outra.open();
    outra.exec(QStringLiteral("set sql_mode=''"));
    TProtesto_NoPrazo a, b;
    b.setConnection(&outra);
    // A name of its own, so that an audit row written by the second desk would be noticed in the
    // check on the users.
    b.Usuario = QStringLiteral("BETO");
    abrir(b);
    // Both windows load title 1 while it is still APONTADO. Window b therefore holds an outdated
    // row when a pays, which is the situation under test; adding it after the payment would only
    // give "not found".
    adicionar(b, QStringLiteral("1"));
    abrir(a);
    adicionar(a, QStringLiteral("1"));
    auto pagar = [](TProtesto_NoPrazo& w, bool falha) {
      DialogScript::push([](QDialog&) {
        FocusKeys::key(Qt::Key_F7);
        FocusKeys::key(Qt::Key_Escape);
      });
      // When the payment is refused, F7 opens the error box from inside the first answer. It needs
      // an answer of its own, queued second, before Escape can close the confirmation window.
      if (falha) DialogScript::push([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); });
      w.btPagar->click();
    };
    pagar(a, false);
    QCOMPARE(mensagens(), QStringList());
    // Makes b the active window again, since a was opened last and has the keyboard.
    abrir(b);
    pagar(b, true);
    QCOMPARE(mensagens(),
             QStringList{QString::fromUtf8("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!")});
    QCOMPARE(scalar(QStringLiteral("select group_concat(usuario) from sistema_usuarios_auditoria")), QStringLiteral("ANA"));
    QCOMPARE(scalar(QStringLiteral("select concat(situacao, ' ', pg_data) from tb_protesto where numero = 1")),
             QStringLiteral("PAGO ") + hoje_.toString(Qt::ISODate));
    QCOMPARE(a.ClientDS->rowCountAll(), 0);
    // Nothing was stored by b, so its list keeps the title, while the list of a was emptied by its
    // payment.
    QCOMPARE(b.ClientDS->rowCountAll(), 1);
  }

  void printingChoosesTheReportOfTheMode() {
    TProtesto_NoPrazo w;
    abrir(w);
    adicionar(w, QStringLiteral("8"));
    adicionar(w, QStringLiteral("1"));
    QList<QPair<int, QStringList>> abertos;
    // Replaces the opening of the report with a record of its number and parameters. The function
    // refers to a local variable, so it has to be removed again before the case ends.
    NoPrazo::AbrirRelatorioSeam = [&](int id, const QStringList& d) { abertos.append({id, d}); };
    DialogScript::push([](QDialog& d) {
      // The payment is stored first and printing follows from the same window. Each Ctrl+P opens a
      // question: the first is answered with 1 and opens the report, the second with Escape and is
      // cancelled, which is why only one report is recorded.
      FocusKeys::key(Qt::Key_F7);
      QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier);
      QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier);
      FocusKeys::key(Qt::Key_Escape);
    });
    DialogScript::pushKey(Qt::Key_1, QStringLiteral("1"));
    DialogScript::pushKey(Qt::Key_Escape);
    w.btPagar->click();
    NoPrazo::AbrirRelatorioSeam = nullptr;
    QCOMPARE(abertos.size(), 1);
    QCOMPARE(abertos[0].first, 1715);
    // The titles go to the report as one parameter, joined by a comma in the order of the list, 8
    // before 1.
    QCOMPARE(abertos[0].second, QStringList{QStringLiteral("8,1")});
    QVERIFY(DialogScript::texts().contains(QString::fromUtf8("Operação cancelada!")));
  }

  void theBankReturnPaysTheSettledBoletos() {
    // The fixture names 1, 2 (prefix 1), 3, 4, 5, 6 (a bad date) and 999999.
    db().exec(QStringLiteral("update tb_protesto set situacao = 'PROTESTADO' where numero = 4"));
    db().exec(QStringLiteral("update tb_protesto set situacao = 'PAGO' where numero = 3"));
    // Title 1 went by a boleto of R$ 571,96; the amount of title 2 was never sent to the bank.
    db().exec(QStringLiteral("update tb_protesto set ap_boleto_remessa = 1, ap_boleto_valor = 571.96 where numero = 1"));
    // The 999 must not be used, because ap_boleto_remessa is 0. Title 2 is expected at 100.005 +
    // 32.55 = 132.555, shown as 132,56.
    db().exec(QStringLiteral("update tb_protesto set ap_boleto_remessa = 0, ap_boleto_valor = 999 where numero = 2"));
    QStringList paginas;
    TModelBradescoRetornoReport::AbrirSeam = [&](const QString& p) { paginas << p; };
    // Takes the place of the file dialog and returns the path of the fixture at once.
    TProtesto_NoPrazo::EscolherArquivoSeam = [](QWidget*) {
      return SourceTree::testData("/boleto/CB161201.RET");
    };
    QStringList linhas;
    QString total;
    DialogScript::push([&](QDialog& d) {
      auto& c = confirmacao(d);
      for (int i = 0; i < c.DBGrid1->model()->rowCount(); ++i)
        linhas << celula(c.DBGrid1, i, 0) + u' ' + celula(c.DBGrid1, i, 3) + u' ' + celula(c.DBGrid1, i, 5);
      total = c.lbCustasGeral->text();
      FocusKeys::key(Qt::Key_F7);
      FocusKeys::key(Qt::Key_Escape);
    });
    TProtesto_NoPrazo w;
    abrir(w);
    w.btArquivo->click();
    // The seams are static and the first one refers to the local list of pages, so both are
    // cleared before any check can leave the case.
    TModelBradescoRetornoReport::AbrirSeam = nullptr;
    TProtesto_NoPrazo::EscolherArquivoSeam = nullptr;
    QCOMPARE(mensagens(), QStringList());
    // Paid on the bank's dates: the boleto's own amount, or the title with its fees.
    QCOMPARE(linhas, (QStringList{QStringLiteral("000001 15/12/2026 R$ 571,96"), QStringLiteral("000002 14/12/2026 R$ 132,56")}));
    // 571.96 + 132.555 = 704.515, shown as 704,52.
    QCOMPARE(total, QStringLiteral("R$ 704,52"));
    // Titles 3 and 5 have the status PAGO but no payment date, so the dash proves that the return
    // file did not pay them again. Title 6 keeps its status because of its bad date.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(numero, situacao, ifnull(pg_data, '-')) order by numero) "
                                   "from tb_protesto where numero between 1 and 6")),
             QStringLiteral("1PAGO2026-12-15,2PAGO2026-12-14,3PAGO-,4PROTESTADO-,5PAGO-,6APONTADO-"));
    QCOMPARE(paginas.size(), 1);
    QFile f(paginas[0]);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    f.close();
    QFile::remove(paginas[0]);
    // Titles 1 to 6 all appear on the page, including those that were not paid. 999999 doesn't
    // match this pattern and is checked separately, with an empty cell where the other data would
    // be.
    QCOMPARE(html.count(QStringLiteral("     <td>00000")), 6);
    QVERIFY(html.contains(QStringLiteral("<td>999999</td>\r\n     <td></td>")));
  }

  void aReturnFileOfAnotherAccountOrNoneIsRefused_data() {
    QTest::addColumn<QString>("conta");
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("mensagem");
    // The same file is accepted in the case above with account 56789, so here only the changed
    // setting makes it fail. The second row keeps the right account and changes the kind of file.
    QTest::newRow("another account") << "11111" << "CB161201.RET"
                                     << QString::fromUtf8("Arquivo não corresponde a conta cadatrada!");
    QTest::newRow("a remittance") << "56789" << "CB16120002.REM"
                                  << QString::fromUtf8("O arquivo selecionado não é ARQUIVO DE RETORNO.");
  }
  void aReturnFileOfAnotherAccountOrNoneIsRefused() {
    QFETCH(QString, conta);
    QFETCH(QString, arquivo);
    QFETCH(QString, mensagem);
    // quote() adds the quotation marks itself, so the placeholder has none around it.
    db().exec(QStringLiteral("update sistema_cadastro set valor = %1 where codigo = 'PRTBLTCCN'").arg(db().quote(conta)));
    // Settings are cached, so a change made directly in the table is not seen until the cache is
    // cleared. The same holds after the old value is put back.
    ClearCadastroCache();
    int paginas = 0;
    TModelBradescoRetornoReport::AbrirSeam = [&](const QString&) { ++paginas; };
    TProtesto_NoPrazo w;
    abrir(w);
    // Called directly with the path, which leaves the file dialog out of the case.
    w.LerArquivoRetorno(SourceTree::testData("/boleto/") + arquivo);
    TModelBradescoRetornoReport::AbrirSeam = nullptr;
    // Restored before the checks, because a failing QCOMPARE returns at once and the wrong account
    // would then remain for later cases.
    db().exec(QStringLiteral("update sistema_cadastro set valor = '56789' where codigo = 'PRTBLTCCN'"));
    ClearCadastroCache();
    QCOMPARE(DialogScript::texts(), QStringList{mensagem});
    QCOMPARE(paginas, 0);
    // The one paid title is number 5, which titulos() inserts with that status, so the refused
    // file paid none.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where situacao = 'PAGO'")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("0"));
  }
};

// Builds the application object that the windows need and runs the private slots as cases. The moc
// file is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestProtestoNoPrazo)
#include "tst_ProtestoNoPrazo.moc"
