// Protest or return after the deadline against the real database: the list
// of due titles, the protest date over the holiday calendar, the book
// positions, the whole step through the window's real dialogs (irregular
// return, seals, the answer, the confirmation and its audit rows), a failure
// in the last statement, and two desks storing at once.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "ProtestFixture.h"
#include "FocusKeys.h"
#include "HeldBook.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/kernel/Dates.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/deadline_after/ProtestoProtestar.h"
#include "protest/deadline_after/Protesto_Protestar_Unit.h"

using namespace ProtestFixture;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
// The form dates take in SQL text; br below is the form they take in messages and audit rows.
QString iso(const QDate& x) { return x.toString(QStringLiteral("yyyy-MM-dd")); }
QString br(const QDate& x) { return x.toString(QStringLiteral("dd/MM/yyyy")); }

// Confirms the seal picker with its preselection, noting how many it asked.
DialogScript::Answer picker(QList<int>* asked, QStringList* given = nullptr) {
  // The pointers are copied into the answer, so the lists they point to must live until the dialog
  // has run. The quantity and the preselected seals are read before the click, while the dialog is
  // still open. The cast is unchecked and relies on the answer's place in the queue.
  return [=](QDialog& dlg) {
    auto& p = static_cast<TCaixa_Selos_Selecionar&>(dlg);
    if (asked) *asked << p.QTDE;
    if (given) *given << p.Selecionados();
    DialogScript::click(p.btConfirmar);
  };
}
// Accepts the questions as preset, with Enter in each field.
DialogScript::Answer enterAll() {
  // The key is sent to the application's focused widget. The window is therefore made active and
  // the field focused first; otherwise there may be no focused widget to receive it.
  return [](QDialog& dlg) {
    QWidget* w = dlg.findChild<QWidget*>(QStringLiteral("PRM001"));
    QVERIFY(w);
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
}
}  // namespace

// QObject has to be the first base for the moc. The other base, Desk, supplies what is used here
// without being declared: the data module, its directory, the connection and the query helpers.
// Each test starts from empty tables and creates its own titles and seals.
class TestProtestoProtestar : public QObject, Desk {
  Q_OBJECT
  void empty() {
    // The trigger goes first: a test that stopped halfway may have left it, and it would reject
    // audit rows in the tests that follow.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    db().exec(QStringLiteral("delete from caixa_selos_utilizados"));
    db().exec(QStringLiteral("delete from caixa_selos_estoque"));
    // Removes every dated holiday and the recurring ones after day 25. Recurring holidays up to
    // day 25 are kept, and the year-end and Christmas cases below count on 1 January and 25
    // December being holidays.
    db().exec(QStringLiteral("delete from sistema_calendario_feriados where data is not null or dia > 25"));
  }
  void stock(int tipo, const QString& prefix, int n) {
    // Numbers start at 1 and are padded to three digits, so stock(5, "A", 2) puts A001 and A002
    // into type 5. The expected audit texts depend on these names.
    for (int i = 1; i <= n; ++i)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values (%1, '%2%3')")
                    .arg(tipo)
                    .arg(prefix)
                    .arg(i, 3, 10, QLatin1Char('0')));
  }
  // A title in "APONTADO"; notData / dvData null when not given.
  qint64 title(int numero, const QString& especie, const QDate& notData, const QDate& dvData = QDate(),
               const QString& eletronico = QStringLiteral("NÃO"), const QString& aguardar = QStringLiteral("NÃO"),
               const QString& devedor = QStringLiteral("111.444.777-35")) {
    // Dates passed through quote() bring their own quotes, so their places in the statement have
    // none and can also take the word NULL. Form and date of the notification are set together or
    // not at all. The protocol date is 30 days back, well before any notification used here.
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, data, situacao, tit_especie_sigla, tit_numero, "
                             "tit_valorprotestado, dev_cpf_cnpj, dev_nome, apres_nome, proc_eletronico, ap_notforma, "
                             "ap_notdata, dv_data, custas_aguardar, proc_ds_protocolo) values "
                             "('t%1', %1, %2, 'APONTADO', '%3', 'N%1', 100.5, '%4', 'DEVEDOR %1', 'BANCO', '%5', %6, "
                             "%7, %8, '%9', 7000 + %1)")
                  .arg(numero)
                  .arg(db().quote(iso(QDate::currentDate().addDays(-30))), especie, devedor, eletronico,
                       notData.isValid() ? QStringLiteral("'PESSOAL'") : QStringLiteral("NULL"),
                       notData.isValid() ? db().quote(iso(notData)) : QStringLiteral("NULL"),
                       dvData.isValid() ? db().quote(iso(dvData)) : QStringLiteral("NULL"), aguardar));
    // The id is read back by number, so a number may be used only once within a test.
    return scalar(QStringLiteral("select id from tb_protesto where numero = %1").arg(numero)).toLongLong();
  }
  // The deadline comes from the database function with a count of 3, so expected dates follow the
  // stored calendar and hold on whatever day the test runs. The protest date is the same function
  // with 4.
  QDate deadlineOf(const QDate& notData) {
    return DbText::toDate(scalar(QStringLiteral("select sistema_funcoes_IncDiaUtil('%1', 3)").arg(iso(notData))));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // The three settings describe the book: 300 leaves, 20 entries on a side, and both sides of a
    // leaf in use. A leaf therefore holds counts 1 to 40, where 21 and above lie on the back,
    // written :V. Tests that change a setting must put it back, since init does not.
    setting("PRTPRTMNL", QStringLiteral("300"));
    setting("PRTPRTMNF", QStringLiteral("20"));
    setting("PRTPRTUVR", QStringLiteral("SIM"));
    setting("PRTAPTSEL", QStringLiteral("NÃO"));
    InstallDialogKit();
  }
  void cleanupTestCase() { dropDesk(); }
  // The tables are cleared before each test and not after it, so the rows of a failed test remain
  // until the next one starts.
  void init() {
    scriptDialogs();
    empty();
  }

  void theListHoldsOnlyTitlesWhoseDeadlineHasRun() {
    // Enough other titles that the plan is the one of a real register.
    QStringList pagos;
    // With only a handful of rows a full scan could be the cheapest plan, and the check at the end
    // would say nothing. Numbers from 100000 avoid the titles created below.
    for (int i = 0; i < 2000; ++i) pagos << QStringLiteral("('p%1', %2, 'PAGO')").arg(i).arg(100000 + i);
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao) values ") + pagos.join(u','));
    db().exec(QStringLiteral("analyze table tb_protesto"));
    const QDate today = QDate::currentDate();
    // Twelve days leave room for three working days with weekends and some holidays between them,
    // so the deadline has passed.
    const QDate old = today.addDays(-12);
    title(1, QStringLiteral("DM"), old);
    title(2, QStringLiteral("DM"), today);                                 // notified today
    title(3, QStringLiteral("DM"), QDate(), today.addDays(-1));            // unnotified, return asked
    title(4, QStringLiteral("DM"), old, QDate(), QStringLiteral("NÃO"), QStringLiteral("SIM"));  // fees awaited
    title(5, QStringLiteral("DM"), QDate());                               // unnotified, nothing asked
    // A title whose deadline is today, when today has one.
    for (int i = 1; i <= 10; ++i)
      if (deadlineOf(today.addDays(-i)) == today) {
        // Looks back up to ten days for a notification date whose deadline falls exactly today. On
        // a day that no such date leads to, the title is left out and the expected list is the
        // same.
        title(6, QStringLiteral("DM"), today.addDays(-i));
        break;
      }
    const QList<TituloProtestar> l = ProtestoProtestar::carregar(db());
    QStringList got;
    for (const TituloProtestar& t : l) got << QStringLiteral("%1 %2 %3").arg(t.numero).arg(t.solucao, br(t.dataLimite));
    // Only two remain. Title 1 is proposed for protest with its computed deadline, and title 3 for
    // return with the requested return date as its limit. Title 6, due today, is missing, so a
    // deadline must lie in the past and not merely be reached.
    QCOMPARE(got, (QStringList{QStringLiteral("1 PT ") + br(deadlineOf(old)),
                               QStringLiteral("3 DV ") + br(today.addDays(-1))}));
    // The proposed protest date is one working day after the deadline, hence 4 where deadlineOf
    // uses 3.
    QCOMPARE(l.first().dataPT, DbText::toDate(scalar(QStringLiteral("select sistema_funcoes_IncDiaUtil('%1', 4)").arg(iso(old)))));
    // The list is served by the state index.
    const DbResult plan = db().query(QStringLiteral("explain ") + ProtestoProtestar::listaSql());
    for (int i = 0; i < plan.rowCount(); ++i)
      if (plan.text(i, plan.columnIndex(u"table")) == QLatin1String("t"))
        QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"), "tb_protesto read whole");
  }

  // The result is the first day after the limit that is neither weekend nor holiday. From Friday 6
  // March 2026 the next candidate is Monday the 9th; if that is a holiday it becomes the 10th, and
  // with the 10th also taken the 11th.
  void theProtestDateSkipsWeekendsAndEveryHolidayInARow_data() {
    QTest::addColumn<QDate>("limite");
    QTest::addColumn<QStringList>("feriados");  // "2026-03-09" dated, "9/3" recurring
    QTest::addColumn<QDate>("esperado");
    QTest::newRow("friday") << d(2026, 3, 6) << QStringList() << d(2026, 3, 9);
    QTest::newRow("monday a recurring holiday") << d(2026, 3, 6) << QStringList{"9/3"} << d(2026, 3, 10);
    QTest::newRow("monday a dated holiday") << d(2026, 3, 6) << QStringList{"2026-03-09"} << d(2026, 3, 10);
    // A holiday with a full date counts for that year only, unlike the recurring "9/3".
    QTest::newRow("dated holiday of another year") << d(2026, 3, 6) << QStringList{"2025-03-09"} << d(2026, 3, 9);
    QTest::newRow("two holidays in a row") << d(2026, 3, 6) << QStringList{"9/3", "2026-03-10"} << d(2026, 3, 11);
    // The limit is a Wednesday; Thursday and Friday are holidays and the weekend follows, so four
    // days in a row are skipped.
    QTest::newRow("holiday then weekend") << d(2026, 3, 4) << QStringList{"2026-03-05", "2026-03-06"} << d(2026, 3, 9);
    // 1 January 2027 is a Friday, so the holiday runs into the weekend and the next day is Monday
    // the 4th.
    QTest::newRow("year end") << d(2026, 12, 31) << QStringList() << d(2027, 1, 4);
    QTest::newRow("christmas eve") << d(2025, 12, 24) << QStringList() << d(2025, 12, 26);
    QTest::newRow("midweek") << d(2026, 3, 10) << QStringList() << d(2026, 3, 11);
  }
  void theProtestDateSkipsWeekendsAndEveryHolidayInARow() {
    QFETCH(QDate, limite);
    QFETCH(QStringList, feriados);
    QFETCH(QDate, esperado);
    for (const QString& f : feriados) {
      // The slash tells the two kinds apart: "9/3" is stored as day 9 and month 3 without a year,
      // anything else as a full date.
      if (f.contains(u'/'))
        db().exec(QStringLiteral("insert into sistema_calendario_feriados (dia, mes) values (%1, %2)")
                      .arg(f.section(u'/', 0, 0), f.section(u'/', 1, 1)));
      else
        db().exec(QStringLiteral("insert into sistema_calendario_feriados (data) values ('%1')").arg(f));
    }
    // The calculation receives the holiday test as a function and needs no connection of its own;
    // here the function asks the database calendar.
    const QDate got = ProtestoProtestar::dataProtesto(limite, [&](const QDate& x) { return IsHoliday(x, &db()); });
    // Cleared before the comparison, because a failed comparison returns at once. The recurring 9
    // March must be named here, since empty() removes recurring holidays only after day 25.
    db().exec(QStringLiteral("delete from sistema_calendario_feriados where data is not null or (dia = 9 and mes = 3)"));
    QCOMPARE(got, esperado);
  }

  // Expected positions read book/leaf/count/side. With mnf 20 on both sides, a count above 20 gets
  // :V and the leaf ends at 40; on one side it ends at 20. So 1/5/20 goes on to 1/6/1 with one
  // side, but to 1/5/21 on the back with two.
  void bookPositionsFollowTheStoredBookAndTheSettings_data() {
    QTest::addColumn<int>("livro");  // 0: no protest stored yet
    QTest::addColumn<int>("folha");
    QTest::addColumn<int>("folhan");
    QTest::addColumn<int>("mnf");
    QTest::addColumn<QString>("uvr");
    QTest::addColumn<int>("protestos");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("empty book starts at count 2") << 0 << 0 << 0 << 20 << "SIM" << 1 << QStringList{"1/1/2/"};
    QTest::newRow("one side: next leaf") << 1 << 5 << 20 << 20 << "NÃO" << 1 << QStringList{"1/6/1/"};
    QTest::newRow("both sides: back of the leaf") << 1 << 5 << 20 << 20 << "SIM" << 2
                                                  << QStringList{"1/5/21/:V", "1/5/22/:V"};
    QTest::newRow("both sides: end of the leaf") << 1 << 5 << 40 << 20 << "SIM" << 1 << QStringList{"1/6/1/"};
    // Leaf 300 is the last of a book and count 40 the last of a leaf, so the next entry opens book
    // 3 at leaf 1, count 1.
    QTest::newRow("book 2 leaf 300 count 2m") << 2 << 300 << 40 << 20 << "SIM" << 1 << QStringList{"3/1/1/"};
    QTest::newRow("one side book roll-over") << 2 << 300 << 20 << 20 << "NÃO" << 2 << QStringList{"3/1/1/", "3/1/2/"};
    // Three entries after count 39: the first takes 40, the last place on the back of leaf 1, and
    // the other two open leaf 2 on its front.
    QTest::newRow("across a leaf") << 1 << 1 << 39 << 20 << "SIM" << 3 << QStringList{"1/1/40/:V", "1/2/1/", "1/2/2/"};
  }
  void bookPositionsFollowTheStoredBookAndTheSettings() {
    QFETCH(int, livro);
    QFETCH(int, folha);
    QFETCH(int, folhan);
    QFETCH(int, mnf);
    QFETCH(QString, uvr);
    QFETCH(int, protestos);
    QFETCH(QStringList, esperado);
    setting("PRTPRTMNF", QString::number(mnf));
    setting("PRTPRTUVR", uvr);
    // Row a is the last position and b the one before it. Row c lies in the previous book but at
    // leaf 300, count 40, so it would win if leaves were compared without regard to the book.
    if (livro > 0) {
      // The highest book counts, then its highest leaf and count.
      db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, pt_livro, pt_folha, pt_folhan) values "
                               "('a', 900, 'PROTESTADO', %1, %2, %3), ('b', 901, 'PROTESTADO', %1, %2, %4), "
                               "('c', 902, 'PROTESTADO', %5, 300, 40)")
                    .arg(livro)
                    .arg(folha)
                    .arg(folhan)
                    .arg(folhan - 1)
                    .arg(livro - 1));
    }
    // Numbering here needs only the decision PT on each title; the titles do not exist in the
    // table.
    QList<TituloProtestar> sel;
    for (int i = 0; i < protestos; ++i) {
      TituloProtestar t;
      t.solucao = QStringLiteral("PT");
      sel << t;
    }
    // The limits are read from the settings, so this must come after the setting() calls above.
    const TPaginacao limites = ProtestoProtestar::limitesDoLivro();
    ProtestoProtestar::numerar(sel, ProtestoProtestar::ultimaPosicao(db(), limites), 0);
    QStringList got;
    for (const TituloProtestar& t : sel)
      got << QStringLiteral("%1/%2/%3/%4").arg(t.rsLivro).arg(t.rsFolha).arg(t.rsFolhan).arg(t.rsFlado);
    // Restored before the comparison, which returns on failure and would leave the changed values
    // to the tests after it.
    setting("PRTPRTMNF", QStringLiteral("20"));
    setting("PRTPRTUVR", QStringLiteral("SIM"));
    QCOMPARE(got, esperado);
  }

  void emptyBookSettingsStopTheStepWithAMessage() {
    // An empty count per side gives no leaf length to calculate with. The step must end in an
    // exception before a position is assigned, which the unchanged book number 0 shows.
    setting("PRTPRTMNF", QStringLiteral(""));
    QList<TituloProtestar> sel(1);
    sel[0].solucao = QStringLiteral("PT");
    const TPaginacao limites = ProtestoProtestar::limitesDoLivro();
    QVERIFY_THROWS_EXCEPTION(Exception, ProtestoProtestar::numerar(sel, ProtestoProtestar::ultimaPosicao(db(), limites), 0));
    QCOMPARE(sel[0].rsLivro, 0);
    setting("PRTPRTMNF", QStringLiteral("20"));
  }

  // The five titles cover the paths of the step: 1 is protested with seals, 2 is a CDA protested
  // without, 3 is returned as requested, 4 is left out, and 5 is electronic and returned for an
  // irregularity. The book already holds leaf 3 with count 27 and process 41, so the next entries
  // are 28 and 29 and the next process is 42.
  void theWholeStepThroughTheWindow() {
    const QDate today = QDate::currentDate();
    const QDate old = today.addDays(-12);
    title(1, QStringLiteral("DM"), old);
    title(2, QStringLiteral("CDA"), old);
    title(3, QStringLiteral("DM"), QDate(), today.addDays(-1));
    title(4, QStringLiteral("CDA"), old);
    const qint64 eletronico = title(5, QStringLiteral("DM"), old, QDate(), QStringLiteral("SIM"));
    // Four seals of each type, but only two of each are needed, so the checks at the end can also
    // show that the rest stay free.
    stock(5, QStringLiteral("A"), 4);
    stock(1, QStringLiteral("D"), 4);
    // An earlier protest and return in the book.
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, pt_livro, pt_folha, pt_folhan, "
                             "dv_processo) values ('x', 800, 'PROTESTADO', 1, 3, 27, 41)"));

    TProtesto_Protestar w(&db());
    w.show();
    // LEDRANO_GRAB=prefix writes pictures of the window and its confirmation.
    const QString grab = qEnvironmentVariable("LEDRANO_GRAB");
    if (!grab.isEmpty()) w.grab().save(grab + QStringLiteral("-protestar.png"));
    QCOMPARE(w.lbTotal->text(), QStringLiteral("Total de títulos listados: 05"));
    QCOMPARE(w.ComboBox2->currentText(), QStringLiteral("Filtro desativado!"));
    QVERIFY(!w.ComboBox2->isEnabled());
    // The title with a return request cannot be protested.
    int rowOf3 = -1;
    for (int i = 0; i < w.ClientDS->shownCount(); ++i)
      if (w.ClientDS->shown(i).numero == 3) rowOf3 = i;
    QCOMPARE(rowOf3, 4);
    // The click only shows a message; the row keeps DV, as checked two lines below.
    w.DBGrid1CellClick(rowOf3, ProtestarModel::cPT);
    QCOMPARE(DialogScript::texts(), QStringList{QString::fromUtf8("Não é possivel protestar título com pedido de devolução!")});
    QCOMPARE(w.ClientDS->shown(rowOf3).solucao, QStringLiteral("DV"));
    // The filter by debtor.
    w.ComboBox1->setCurrentIndex(3);
    QCOMPARE(w.ComboBox2->itemText(0), QStringLiteral("TODOS"));
    QCOMPARE(w.ComboBox2->count(), 6);
    w.ComboBox2->setCurrentIndex(w.ComboBox2->findText(QStringLiteral("DEVEDOR 2")));
    QCOMPARE(w.lbTotal->text(), QStringLiteral("Total de títulos listados: 01"));
    w.ComboBox1->setCurrentIndex(0);
    QCOMPARE(w.ClientDS->shownCount(), 5);
    // Title 4 is left out; the electronic title 5 is returned.
    for (int i = 0; i < w.ClientDS->shownCount(); ++i) {
      // Title 4 is already proposed for protest, so a click on the same column takes the choice
      // away and leaves it undecided.
      if (w.ClientDS->shown(i).numero == 4) w.DBGrid1CellClick(i, ProtestarModel::cPT);
      // Choosing return for title 5, which has no return request, sends it through the
      // irregularity dialog, and that dialog opens first when the step is finished.
      if (w.ClientDS->shown(i).numero == 5) w.DBGrid1CellClick(i, ProtestarModel::cDV);
    }

    QList<int> asked;
    QStringList given;
    int shownRows = -1;
    QStringList status, escrituracao;
    bool confirmedOnce = false;
    // From here the answers are queued in the order the dialogs open: the irregularity, the picker
    // for type 5, the picker for type 1, the questions, the confirmation. A new dialog in the step
    // needs its answer at the matching place.
    DialogScript::push([](QDialog& dlg) {
      auto& i = static_cast<TProtesto_Protestar_Devolver&>(dlg);
      i.cbIrregularidade->setCurrentIndex(2);
      DialogScript::click(i.btFinalizar);
    });
    DialogScript::push(picker(&asked, &given));
    DialogScript::push(picker(&asked, &given));
    DialogScript::push(enterAll());
    // The confirmation stays open after storing, so its state and its rows are read inside the
    // answer; the dialog is not available once btFinalizarClick returns.
    DialogScript::push([&](QDialog& dlg) {
      auto& c = static_cast<TProtesto_Protestar_Confirmar&>(dlg);
      shownRows = c.model->rowCount();
      FocusKeys::key(Qt::Key_F7);
      if (!grab.isEmpty()) c.grab().save(grab + QStringLiteral("-confirmar.png"));
      // After a successful store the result is set and the close button takes the place of the
      // confirm button.
      confirmedOnce = c.Resultado && c.btFechar->isVisible() && !c.btConfirmar->isVisible();
      // A second F7 stores nothing more.
      FocusKeys::key(Qt::Key_F7);
      for (int r = 0; r < c.model->rowCount(); ++r) {
        status << c.model->index(r, 2).data().toString();
        escrituracao << c.model->index(r, 4).data().toString();
      }
      DialogScript::click(c.btFechar);
    });
    w.btFinalizarClick();
    // Every queued answer was used, so no expected dialog was skipped.
    QCOMPARE(DialogScript::pending(), 0);
    QCOMPARE(asked, (QList<int>{2, 2}));  // titles 1 and 3: CDA rows take no seal
    // Title 5 was settled in the irregularity dialog and title 4 was left out, which leaves 1, 2
    // and 3.
    QCOMPARE(shownRows, 3);
    QVERIFY(confirmedOnce);
    // Returns are processed before protests, so title 3 comes first although its number is higher.
    // The audit rows below follow the same order.
    QCOMPARE(status, (QStringList{"DEVOLVIDO", "PROTESTADO", "PROTESTADO"}));
    // Both protests show the same place because counts 28 and 29 lie on the back of leaf 3; the
    // count itself is not displayed.
    QCOMPARE(escrituracao, (QStringList{"000042", "L:001 F:003:V", "L:001 F:003:V"}));

    // The third entry of the irregularity list was chosen, and its code 03 is stored with the
    // state.
    QCOMPARE(scalar(QStringLiteral("select concat(situacao, ' ', ir_irregularidade) from tb_protesto where id = %1")
                        .arg(eletronico)),
             QStringLiteral("IRREGULAR 03"));
    // The expected date is worked out again from the notification date, so it does not rely on
    // what the window showed.
    const QDate pt = ProtestoProtestar::dataProtesto(deadlineOf(old), [&](const QDate& x) { return IsHoliday(x, &db()); });
    // A dash stands for NULL. Title 2 has a position but no seals, title 3 keeps the return date
    // that was requested and gets process 42, and title 4 is untouched. The limit of 800 hides the
    // earlier entry in the book.
    QCOMPARE(column(QStringLiteral(
                 "select concat_ws('|', numero, situacao, ifnull(pt_selo, '-'), ifnull(pt_selo_digitalizacao, '-'), "
                 "ifnull(pt_data, '-'), ifnull(pt_livro, '-'), ifnull(pt_folha, '-'), ifnull(pt_folhan, '-'), ifnull(pt_flado, '-'), "
                 "ifnull(pt_alegou, '-'), ifnull(dv_selo, '-'), ifnull(dv_selodg, '-'), "
                 "ifnull(dv_data, '-'), ifnull(dv_processo, '-')) from tb_protesto where numero < 800 order by numero")),
             (QStringList{QStringLiteral("1|PROTESTADO|A001|D001|%1|1|3|28|:V|Nada apresentado|-|-|-|-").arg(iso(pt)),
                          QStringLiteral("2|PROTESTADO|-|-|%1|1|3|29|:V|Nada apresentado|-|-|-|-").arg(iso(pt)),
                          QStringLiteral("3|DEVOLVIDO|-|-|-|-|-|-|-|-|A002|D002|%1|42").arg(iso(today.addDays(-1))),
                          QStringLiteral("4|APONTADO|-|-|-|-|-|-|-|-|-|-|-|-"),
                          QStringLiteral("5|IRREGULAR|-|-|-|-|-|-|-|-|-|-|-|-")}));
    // One audit row per stored title, with the exact texts.
    QCOMPARE(column(QStringLiteral("select concat_ws('|', usuario, modulo, descricao, referencia, descricao_detalhada) "
                                   "from sistema_usuarios_auditoria order by id")),
             (QStringList{
                 QString::fromUtf8("ANA|Protesto de Títulos|PROCESSO - Devolver Título|3|Situação: APONTADO > DEVOLVIDO\r"
                                   "Devolução [Data]: %1 > %1\rDevolução [Selo]: NULL > A002\r"
                                   "Devolução [Processo]: NULL > 000042")
                     .arg(br(today.addDays(-1))),
                 QString::fromUtf8("ANA|Protesto de Títulos|PROCESSO - Protestar Título|1|Situação: APONTADO > PROTESTADO\r"
                                   "Protesto [Data]: NULL > %1\rProtesto [Selo]: NULL > A001\r"
                                   "Protesto [SeloDG]: NULL > D001\rProtesto [Livro]: NULL > 001\r"
                                   "Protesto [Folha]: NULL > 003:V")
                     .arg(br(pt)),
                 QString::fromUtf8("ANA|Protesto de Títulos|PROCESSO - Protestar Título|2|Situação: APONTADO > PROTESTADO\r"
                                   "Protesto [Data]: NULL > %1\rProtesto [Selo]: NULL > \r"
                                   "Protesto [SeloDG]: NULL > \rProtesto [Livro]: NULL > 001\r"
                                   "Protesto [Folha]: NULL > 003:V")
                     .arg(br(pt))}));
    // The seals are used by the step, the others stay free.
    QCOMPARE(column(QStringLiteral("select concat(tipo, selo, ':', saida_numero) from caixa_selos_utilizados order by tipo desc, selo")),
             (QStringList{"5A001:1", "5A002:3", "1D001:1", "1D002:3"}));
    // Eight seals were in stock and four were used. EMPENHO must be empty as well, so none is
    // still held for the step.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where UTILIZADO is null and EMPENHO is null")),
             QStringLiteral("4"));
    // Only the title left out stays listed.
    QCOMPARE(w.ClientDS->shownCount(), 1);
    QCOMPARE(w.ClientDS->shown(0).numero, 4);
    QCOMPARE(w.lbTotal->text(), QStringLiteral("Total de títulos listados: 01"));
  }

  void nothingChosenEndsTheStep() {
    title(1, QStringLiteral("DM"), QDate::currentDate().addDays(-12));
    TProtesto_Protestar w(&db());
    // A click on the number column's title clears the choice of every row, which sets up the case
    // of an empty selection.
    w.DBGrid1TitleClick(ProtestarModel::cNumero);
    QCOMPARE(w.ClientDS->shown(0).solucao, QString());
    // No answer is queued, so the warning must appear before any seal or date is asked for.
    w.btFinalizarClick();
    QCOMPARE(DialogScript::texts(),
             QStringList{QString::fromUtf8("    ATENÇÃO\r\r    Nenhum título selecionado, a operação será cancelada!")});
    // The title's column toggles every row back to its own choice.
    w.DBGrid1TitleClick(ProtestarModel::cNumero);
    QCOMPARE(w.ClientDS->shown(0).solucao, QStringLiteral("PT"));
  }

  // The stages follow the order of the dialogs; the later the cancellation, the more seals are
  // already held and have to be released.
  void aCancelledAnswerOrPickerGivesTheSealsBack_data() {
    QTest::addColumn<int>("stage");  // 0: type-5 picker, 1: type-1 then No, 2: the answer
    QTest::newRow("type-5 picker cancelled") << 0;
    QTest::newRow("no digitization seal, No") << 1;
    QTest::newRow("answer cancelled") << 2;
  }
  void aCancelledAnswerOrPickerGivesTheSealsBack() {
    QFETCH(int, stage);
    title(1, QStringLiteral("DM"), QDate::currentDate().addDays(-12));
    stock(5, QStringLiteral("A"), 2);
    stock(1, QStringLiteral("D"), 2);
    TProtesto_Protestar w(&db());
    // One rejecting answer serves every dialog, because reject() belongs to QDialog and no cast is
    // needed.
    auto cancel = [](QDialog& dlg) { dlg.reject(); };
    if (stage == 0) DialogScript::push(cancel);
    else DialogScript::push(picker(nullptr));
    // Cancelling the type 1 picker does not end the step at once. A question follows, and its
    // answer N is what ends it, so two answers are queued.
    if (stage == 1) {
      DialogScript::push(cancel);
      DialogScript::pushKey(Qt::Key_N, QStringLiteral("N"));
    }
    if (stage == 2) {
      DialogScript::push(picker(nullptr));
      DialogScript::push(cancel);
    }
    w.btFinalizarClick();
    QCOMPARE(DialogScript::pending(), 0);
    // Two seals of each type were stocked and all four must be free again, neither used nor held
    // in EMPENHO.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is null and UTILIZADO is null")),
             QStringLiteral("4"));
    QCOMPARE(scalar(QStringLiteral("select situacao from tb_protesto")), QStringLiteral("APONTADO"));
    if (stage == 1)
      QVERIFY(DialogScript::texts().contains(QString::fromUtf8("Continuar operação sem informar selo 01?")));
  }

  void aFailureInTheLastStatementStoresNothing() {
    const QDate old = QDate::currentDate().addDays(-12);
    // Both titles are protested and both use seals. Title 1 is stored first, so when the audit row
    // of title 2 is rejected there are changes to undo.
    title(1, QStringLiteral("DM"), old);
    title(2, QStringLiteral("DM"), old);
    stock(5, QStringLiteral("A"), 2);
    stock(1, QStringLiteral("D"), 2);
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on sistema_usuarios_auditoria for each row "
                             "begin if new.referencia = '2' then signal sqlstate '45000' set message_text = 'recusado'; "
                             "end if; end"));
    TProtesto_Protestar w(&db());
    // Filled inside the answer, because whether the dialog is still open can only be seen while it
    // runs.
    bool stillOpen = false;
    DialogScript::push(picker(nullptr));
    DialogScript::push(picker(nullptr));
    DialogScript::push(enterAll());
    DialogScript::push([&](QDialog& dlg) {
      auto& c = static_cast<TProtesto_Protestar_Confirmar&>(dlg);
      FocusKeys::key(Qt::Key_F7);
      stillOpen = !c.Resultado && c.btConfirmar->isVisible();
      // After a failed store the dialog does not close by itself, so the answer closes it;
      // otherwise btFinalizarClick would not return.
      c.Image4Click();
    });
    w.btFinalizarClick();
    QVERIFY(stillOpen);
    QVERIFY(DialogScript::texts().contains(
        QString::fromUtf8("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!")));
    QCOMPARE(column(QStringLiteral("select situacao from tb_protesto order by numero")),
             (QStringList{"APONTADO", "APONTADO"}));
    // The audit row of title 1 was inserted before the failure, so 0 shows that the whole
    // transaction was undone and not just the last statement.
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select versao from sistema_livros_protocolo where livro = 'PRTPRT'")).isEmpty(), false);
    // The seals were neither used nor kept: closing gave them back.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is null and UTILIZADO is null")),
             QStringLiteral("4"));
    // Nothing was stored, so both titles are still listed and the step can be tried again.
    QCOMPARE(w.ClientDS->shownCount(), 2);
    // The connection is shared with the following tests, and an open transaction would swallow
    // their changes.
    QVERIFY(!db().inTransaction());
  }

  // Two selections are numbered from the same book before either is stored, so their proposed
  // positions clash. The test shows that confirmar assigns the final positions and processes when
  // it stores, and writes them back into the selection.
  void twoDesksStoringAtOnceGetDistinctPositionsAndProcesses() {
    const QDate old = QDate::currentDate().addDays(-12);
    // Numbers 11 to 13 belong to the first desk and 21 to 23 to the second. Those ending in 3 also
    // have a return date, so each desk has two protests and one return. As CDA titles they need no
    // seals.
    for (int n : {11, 12, 13, 21, 22, 23}) title(n, QStringLiteral("CDA"), old, n % 10 == 3 ? old : QDate());
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, pt_livro, pt_folha, pt_folhan, "
                             "dv_processo) values ('x', 800, 'PROTESTADO', 1, 299, 39, 10)"));
    const TPaginacao limites = ProtestoProtestar::limitesDoLivro();
    QList<TituloProtestar> all = ProtestoProtestar::carregar(db());
    QCOMPARE(all.size(), 6);
    QList<TituloProtestar> sel[2];
    // Integer division sorts them: 12 / 10 - 1 is 0 and 22 / 10 - 1 is 1.
    for (const TituloProtestar& t : all) sel[t.numero / 10 - 1] << t;
    // Both desks prepared from the same book.
    for (auto& s : sel) {
      ProtestoProtestar::numerar(s, ProtestoProtestar::ultimaPosicao(db(), limites), 10);
      // The protest date normally comes from the questions in the window; the step is called
      // directly here, so it is set by hand.
      for (TituloProtestar& t : s) t.rsData = QDate::currentDate();
    }
    // Confirms that the clash exists before storing; without it the test would prove nothing.
    QCOMPARE(sel[0].first().rsFolhan, sel[1].first().rsFolhan);
    // A third session holds the book, so both desks wait and go together.
    QString errors[2];
    // Each desk works with its own connection and touches only its own selection and its own error
    // slot, chosen by k, so the two share nothing but the database.
    HeldBook::twoDesksBehindAHolder(db(), [this] { return desk(); }, QStringLiteral("PRTPRT"),
                                    [&](DbConnection& c, int k) { ProtestoProtestar::confirmar(c, sel[k], limites, QStringLiteral("MESA%1").arg(k)); }, errors);
    // A failed check inside the helper returns only from the helper, so the test has to stop here
    // by itself.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(errors[0], QString());
    QCOMPARE(errors[1], QString());
    // The last stored place is leaf 299, count 39. The four protests take count 40 and then 1 to 3
    // of leaf 300, without gap or repetition, whichever desk goes first.
    QCOMPARE(column(QStringLiteral("select concat(pt_livro, '/', pt_folha, '/', pt_folhan, pt_flado) from tb_protesto "
                                   "where numero < 800 and situacao = 'PROTESTADO' order by pt_livro, pt_folha, pt_folhan")),
             (QStringList{"1/299/40:V", "1/300/1", "1/300/2", "1/300/3"}));
    // The highest stored process was 10, so the two returns receive 11 and 12.
    QCOMPARE(column(QStringLiteral("select dv_processo from tb_protesto where situacao = 'DEVOLVIDO' order by dv_processo")),
             (QStringList{"11", "12"}));
    // Each desk's selection shows what it stored.
    QSet<QString> shown;
    for (const auto& s : sel)
      for (const TituloProtestar& t : s)
        shown << QStringLiteral("%1/%2/%3/%4").arg(t.rsLivro).arg(t.rsFolha).arg(t.rsFolhan).arg(t.rsProcesso);
    // Six different entries: four protests that differ in position and two returns that differ in
    // process. Had a desk kept its proposed values, some would coincide and the set would be
    // smaller.
    QCOMPARE(shown.size(), 6);
  }

  // Both refusals return false with a message and before any dialog opens, so no answer is queued.
  void theIrregularityDialogRefusesTitlesItCannotReturn() {
    const qint64 id = title(1, QStringLiteral("DM"), QDate());
    QString codigo;
    db().exec(QStringLiteral("update tb_protesto set situacao = 'PAGO' where id = %1").arg(id));
    QVERIFY(!DevolverPorIrregularidade(db(), id, codigo));
    // An id 1000 higher than the only title's belongs to no row.
    QVERIFY(!DevolverPorIrregularidade(db(), id + 1000, codigo));
    QCOMPARE(DialogScript::texts(), (QStringList{QString::fromUtf8("Situação do título não permite devolução."),
                                                 QString::fromUtf8("Título não encontrado.")}));
    // The size and the last code guard against entries being lost from the list; the codes have
    // gaps, so the last one is 98 although there are only 71.
    QCOMPARE(ProtestoProtestar::irregularidades().size(), 71);
    QCOMPARE(ProtestoProtestar::irregularidades().last().left(2), QStringLiteral("98"));
  }
};

// Like the other test classes it is defined in the source file itself, so the .moc output has to
// be included after it.
QTEST_MAIN(TestProtestoProtestar)
#include "tst_ProtestoProtestar.moc"
