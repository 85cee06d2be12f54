// Cancellation of protests against the real database: the entry's refusals,
// the seals it asks for and hands out, the stored cancellation with its
// audit rows and the server's date, printing only after storing, a failure
// in the last statement and two desks numbering processes at once.
#include <QApplication>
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
#include "core/kernel/Exceptions.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/cancellation/ProtestoCancelar.h"
#include "protest/cancellation/Protesto_Cancelar_Unit.h"

using namespace ProtestFixture;

namespace {
// Types the answer into the question and confirms it.
DialogScript::Answer answer(const QString& text) {
  // The answer is captured by value because the lambda runs later, when the question opens and the
  // caller's text may be gone. A failed QVERIFY leaves this lambda alone, not the test that pushed
  // it.
  return [=](QDialog& dlg) {
    QWidget* w = dlg.findChild<QWidget*>(QStringLiteral("PRM001"));
    QVERIFY(w);
    // Qt gives keyboard focus inside the active window, so the dialog is activated before
    // setFocus. The keys then go to whichever widget really took the focus, which may be an inner
    // editor of PRM001.
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
}
// Accepts the seals the picker proposes and notes how many it was opened for. The list is held by
// pointer, so it must outlive the dialog run; the tests keep it as a local beside CancelarTitulos.
DialogScript::Answer picker(QList<int>* asked) {
  return [=](QDialog& dlg) {
    auto& p = static_cast<TCaixa_Selos_Selecionar&>(dlg);
    *asked << p.QTDE;
    DialogScript::click(p.btConfirmar);
  };
}
}  // namespace

// Each test scripts its dialogs in the order they will open, runs CancelarTitulos to the end and
// then reads the tables. The slots share one desk and one schema; init() empties the titles, audit
// rows and seals before each, but a setting stays as the last test left it.
class TestProtestoCancelar : public QObject, Desk {
  Q_OBJECT
  void title(int numero, const QString& especie, const QString& situacao = QStringLiteral("PROTESTADO"),
             const QString& devedor = QStringLiteral("111.444.777-35")) {
    // The number runs through the texts, so title 1 gets key t1 and the seals OLDAP1 and OLDPT1; a
    // later check can tell a kept seal from a replaced one. The first arg fills each %1, the
    // second call then fills %2 to %4.
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, data, situacao, tit_especie_sigla, tit_numero, "
                             "tit_venc, dev_cpf_cnpj, dev_nome, apres_nome, ap_selo, pt_selo, ca_processo) values "
                             "('t%1', %1, curdate(), '%2', '%3', 'N%1', '01/02/2026', '%4', 'DEVEDOR', 'BANCO %1', "
                             "'OLDAP%1', 'OLDPT%1', NULL)")
                  .arg(numero)
                  .arg(situacao, especie, devedor));
  }
  // Lays out six free seals of type 5 (C1 to C6) and six of type 1 (G1 to G6). The tests that
  // expect nothing to be kept count on these twelve rows.
  void stock() {
    for (int i = 1; i <= 6; ++i)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values (5, 'C%1'), (1, 'G%1')").arg(i));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // The starting value for the tests that do not choose their own; a test that changes it has to
    // put it back.
    setting("PRTAPTSEL", QStringLiteral("NÃO"));
    InstallDialogKit();
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // The trigger of the failing test outlives it in the schema. Left there, it would refuse the
    // audit row of any title numbered 2 in the tests that follow.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    db().exec(QStringLiteral("delete from caixa_selos_utilizados"));
    db().exec(QStringLiteral("delete from caixa_selos_estoque"));
    // The hook is static and one test puts in a lambda that refers to its own locals. Replacing it
    // before each test keeps a later print from reaching variables that no longer exist.
    TProtesto_Cancelar_Confirmar::AbrirRelatorio = [](int, const QString&) {};
  }

  // Each row is a typed answer and the exact message it must end in. The titles behind the numbers
  // are made in the test: 1 and 3 are protested with different debtors, 2 is still APONTADO.
  void theEntryRefusesBatchesThatCannotBeCancelled_data() {
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<QString>("mensagem");
    const QString invalido = QString::fromUtf8(
        "    ATENÇÃO\r\r    Número(s) de protocolo(s) inválido(s)! Tente novamente, se o problema persistir contate o "
        "suporte.");
    QTest::newRow("a letter") << "1,2a" << invalido;
    QTest::newRow("an empty item") << "1,,2" << invalido;
    QTest::newRow("none found") << "999"
                                << QString::fromUtf8("    ATENÇÃO\r\r    Nenhum título encontado com a numeração "
                                                     "informada! Tente novamente, se o problema persistir contate o "
                                                     "suporte.");
    // The blanks around the numbers are accepted: the refusal is about the state of title 2, which
    // shows that the list was read. The message pads the number to six digits.
    QTest::newRow("a title in APONTADO") << " 1 , 2 "
                                         << QString::fromUtf8("    ATENÇÃO\r\r    O título nº. 000002 encontra-se "
                                                              "\"APONTADO\", a operação será abordada.");
    // Both titles could be cancelled alone; what stops the batch is that their debtor documents
    // differ.
    QTest::newRow("two debtors") << "1,3"
                                 << QString::fromUtf8("    ATENÇÃO\r\r    Não é permitido cancelar no mesmo lote, "
                                                      "títulos com devedores distintos, a operação será abordada.");
  }
  void theEntryRefusesBatchesThatCannotBeCancelled() {
    QFETCH(QString, resposta);
    QFETCH(QString, mensagem);
    title(1, QStringLiteral("DM"));
    title(2, QStringLiteral("DM"), QStringLiteral("APONTADO"));
    title(3, QStringLiteral("DM"), QStringLiteral("PROTESTADO"), QStringLiteral("529.982.247-25"));
    DialogScript::push(answer(resposta));
    CancelarTitulos(db());
    QCOMPARE(DialogScript::texts().last(), mensagem);
    // Title 1 is fit for cancellation in several of these batches, so the count also shows that a
    // refused batch is not stored in part.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where situacao = 'CANCELADO'")), QStringLiteral("0"));
  }

  // A title of kind DM takes one type-5 seal, for the cancellation. A CDA takes one more for
  // pt_selo, and another for ap_selo when PRTAPTSEL is SIM. Process numbers go on from 7, the
  // highest one stored, so the first title gets 8.
  void theSealsFollowTheBatchAndTheSetting_data() {
    QTest::addColumn<QStringList>("especies");
    QTest::addColumn<QString>("aptsel");
    QTest::addColumn<int>("pedidos");
    QTest::addColumn<QStringList>("gravado");  // numero|ca_selo|ca_selodg|ca_processo|ap_selo|pt_selo
    QTest::newRow("two titles") << QStringList{"DM", "DM"} << "NÃO" << 2
                                << QStringList{"1|C1|G1|8|OLDAP1|OLDPT1", "2|C2|G2|9|OLDAP2|OLDPT2"};
    // Three seals for one title: C1 goes to the cancellation, C2 replaces OLDAP1 and C3 replaces
    // OLDPT1.
    QTest::newRow("CDA with entry seals") << QStringList{"CDA"} << "SIM" << 3 << QStringList{"1|C1|G1|8|C2|C3"};
    // Without the entry seal the request drops to two, ap_selo keeps OLDAP1 and C2 goes to
    // pt_selo.
    QTest::newRow("CDA without entry seals") << QStringList{"CDA"} << "NÃO" << 2 << QStringList{"1|C1|G1|8|OLDAP1|C2"};
    // The first title uses up C1 to C3, so the second starts at C4: 3 + 1 = 4 seals asked for. The
    // type-1 seals advance by one per title, G1 then G2.
    QTest::newRow("CDA then another kind") << QStringList{"CDA", "DM"} << "SIM" << 4
                                              << QStringList{"1|C1|G1|8|C2|C3", "2|C4|G2|9|OLDAP2|OLDPT2"};
  }
  void theSealsFollowTheBatchAndTheSetting() {
    QFETCH(QStringList, especies);
    QFETCH(QString, aptsel);
    QFETCH(int, pedidos);
    QFETCH(QStringList, gravado);
    setting("PRTAPTSEL", aptsel);
    QStringList numeros;
    for (int i = 0; i < especies.size(); ++i) {
      title(i + 1, especies[i]);
      numeros << QString::number(i + 1);
    }
    // Another title's process is the base.
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, situacao, ca_processo) values ('z', 50, 'CANCELADO', 7)"));
    stock();
    QList<int> asked;
    QStringList processos;
    DialogScript::push(answer(numeros.join(u',')));
    // Two pickers open one after the other, type 5 first and then type 1, and both must be asked
    // for the same quantity.
    DialogScript::push(picker(&asked));
    DialogScript::push(picker(&asked));
    // The process numbers are read from the grid before F7 stores the batch, so they are the ones
    // proposed to the user and not ones read back from the table.
    DialogScript::push([&](QDialog& dlg) {
      auto& c = static_cast<TProtesto_Cancelar_Confirmar&>(dlg);
      for (int r = 0; r < c.model->rowCount(); ++r) processos << c.model->index(r, 4).data().toString();
      FocusKeys::key(Qt::Key_F7);
      DialogScript::click(c.btFechar);
    });
    CancelarTitulos(db());
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the setting to the next tests.
    setting("PRTAPTSEL", QStringLiteral("NÃO"));
    // Nothing left in the script means that both pickers and the confirmation did open.
    QCOMPARE(DialogScript::pending(), 0);
    QCOMPARE(asked, (QList<int>{pedidos, pedidos}));
    QCOMPARE(processos.first(), QStringLiteral("000008"));
    // The limit below 50 leaves out title 50, which is there to supply the base process. concat_ws
    // skips nulls, so a missing seal would show as a shorter line.
    QCOMPARE(column(QStringLiteral("select concat_ws('|', numero, ca_selo, ca_selodg, ca_processo, ap_selo, pt_selo) "
                                   "from tb_protesto where numero < 50 and situacao = 'CANCELADO' order by numero")),
             gravado);
    // The cancellation date is the server's.
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto where numero < 50 and ca_data = curdate()")),
             QString::number(especies.size()));
    // Every seal handed out is either used by the batch or free again.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is not null and UTILIZADO is null")),
             QStringLiteral("0"));
    // The type-1 picker hands out as many seals as the type-5 one, but one per title is used. For
    // a CDA with entry seals three are taken and two must come back, which the check above on
    // reserved seals covers.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_utilizados where tipo = 1")),
             QString::number(especies.size()));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_utilizados where tipo = 5")), QString::number(pedidos));
  }

  void theStoredCancellationHasItsAuditRowAndPrintsOnlyAfterwards() {
    title(4, QStringLiteral("DM"));
    title(5, QStringLiteral("DM"));
    stock();
    QList<int> asked;
    QList<QPair<int, QString>> printed;
    // Records the calls instead of opening a report. It refers to the local list, which is alive
    // for the whole run of CancelarTitulos.
    TProtesto_Cancelar_Confirmar::AbrirRelatorio = [&](int id, const QString& n) { printed << qMakePair(id, n); };
    bool hiddenBefore = false;
    DialogScript::push(answer(QStringLiteral("5,4")));
    DialogScript::push(picker(&asked));
    DialogScript::push(picker(&asked));
    DialogScript::push([&](QDialog& dlg) {
      auto& c = static_cast<TProtesto_Cancelar_Confirmar&>(dlg);
      // Before storing, the print button must be hidden while confirm and cancel are shown.
      hiddenBefore = !c.btImprimir->isVisible() && c.btConfirmar->isVisible() && c.btCancelar->isVisible();
      // Ctrl+P is pressed once before F7 and once after. The single call expected in the list
      // shows that the first press did nothing, so the shortcut obeys the same rule as the hidden
      // button.
      QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier);
      FocusKeys::key(Qt::Key_F7);
      QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier);
      DialogScript::click(c.btFechar);
    });
    CancelarTitulos(db());
    QVERIFY(hiddenBefore);
    // The numbers were typed as 5,4 and are printed as 4,5. The audit rows follow the same order:
    // title 4 gets C1 and process 1, title 5 gets C2 and process 2.
    QCOMPARE(printed, (QList<QPair<int, QString>>{{1719, QStringLiteral("4,5")}}));
    // The expected day is taken from the server, so a client clock on another day does not matter.
    const QString hoje = QDate::fromString(scalar(QStringLiteral("select curdate()")), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(column(QStringLiteral("select concat_ws('|', usuario, modulo, descricao, referencia, descricao_detalhada) "
                                   "from sistema_usuarios_auditoria order by id")),
             (QStringList{QString::fromUtf8("ANA|Protesto de Títulos|PROCESSO - Cancelar Protesto|4|"
                                            "Situação: PROTESTADO > CANCELADO\rCancelamento [Data]: NULL > %1\r"
                                            "Cancelamento [Selo]: NULL > C1\rCancelamento [Processo]: NULL > 000001")
                              .arg(hoje),
                          QString::fromUtf8("ANA|Protesto de Títulos|PROCESSO - Cancelar Protesto|5|"
                                            "Situação: PROTESTADO > CANCELADO\rCancelamento [Data]: NULL > %1\r"
                                            "Cancelamento [Selo]: NULL > C2\rCancelamento [Processo]: NULL > 000002")
                              .arg(hoje)}));
  }

  void aCancelledPickerOrConfirmationKeepsNothing_data() {
    QTest::addColumn<int>("stage");  // 0: type 5, 1: type 1, 2: the confirmation
    QTest::newRow("type-5 picker") << 0;
    QTest::newRow("type-1 picker") << 1;
    QTest::newRow("confirmation cancelled") << 2;
  }
  void aCancelledPickerOrConfirmationKeepsNothing() {
    QFETCH(int, stage);
    title(1, QStringLiteral("DM"));
    stock();
    QList<int> asked;
    DialogScript::push(answer(QStringLiteral("1")));
    // Pushes what comes before the chosen stage and then the refusal. Stage 1 accepts the type-5
    // picker and rejects the type-1 picker; stage 2 accepts both and leaves the refusal to the
    // confirmation below.
    for (int i = 0; i < 2; ++i) {
      if (i == stage) DialogScript::push([](QDialog& d) { d.reject(); });
      else if (i < stage) DialogScript::push(picker(&asked));
    }
    if (stage == 2) DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<TProtesto_Cancelar_Confirmar&>(d).btCancelar); });
    CancelarTitulos(db());
    // The message is expected when a picker is rejected; for the cancelled confirmation no message
    // is checked.
    if (stage < 2) QCOMPARE(DialogScript::texts().last(), QString::fromUtf8("Operação cancelada."));
    QCOMPARE(scalar(QStringLiteral("select situacao from tb_protesto")), QStringLiteral("PROTESTADO"));
    // All twelve seals must be free again, including those of a first picker that had already been
    // accepted.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is null and UTILIZADO is null")),
             QStringLiteral("12"));
  }

  void aFailureInTheLastStatementStoresNothing() {
    title(1, QStringLiteral("DM"));
    title(2, QStringLiteral("DM"));
    stock();
    // Refuses the audit row of title 2 and lets that of title 1 pass, so the failure comes when
    // title 1 has already been written in full.
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on sistema_usuarios_auditoria for each row "
                             "begin if new.referencia = '2' then signal sqlstate '45000' set message_text = 'recusado'; "
                             "end if; end"));
    QList<int> asked;
    bool stillOpen = false;
    DialogScript::push(answer(QStringLiteral("1,2")));
    DialogScript::push(picker(&asked));
    DialogScript::push(picker(&asked));
    DialogScript::push([&](QDialog& dlg) {
      auto& c = static_cast<TProtesto_Cancelar_Confirmar&>(dlg);
      FocusKeys::key(Qt::Key_F7);
      // The window must stay on the confirm step after the error, with no result set, so the user
      // is not told of a cancellation that was not stored.
      stillOpen = !c.Resultado && c.btConfirmar->isVisible();
      c.Image4Click();
    });
    CancelarTitulos(db());
    QVERIFY(stillOpen);
    QVERIFY(DialogScript::texts().contains(
        QString::fromUtf8("    ATENÇÃO\r\r    Ocorreu um erro ao processar o alteração. Contate o suporte!")));
    // Both rows must read the same, so the query needs no order. A row for title 1 with a process
    // or a seal would mean that its writes had outlived the failure.
    QCOMPARE(column(QStringLiteral("select concat(situacao, ifnull(ca_processo, '-'), ifnull(ca_selo, '-')) from tb_protesto")),
             (QStringList{"PROTESTADO--", "PROTESTADO--"}));
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_selos_estoque where EMPENHO is null and UTILIZADO is null")),
             QStringLiteral("12"));
  }

  // Works on ler, preparar and confirmar directly, without dialogs or seals, because what matters
  // is the number each desk ends up storing.
  void twoDesksGetDistinctProcessNumbers() {
    for (int n : {1, 2, 3, 4}) title(n, QStringLiteral("DM"));
    QList<TituloCancelar> lote[2] = {ProtestoCancelar::ler(db(), {1, 2}), ProtestoCancelar::ler(db(), {3, 4})};
    // Both prepared from the same base.
    for (auto& l : lote) ProtestoCancelar::preparar(l, ProtestoCancelar::baseProcesso(db()), {}, {}, false);
    // Both batches must start with the same proposed number, or the rest would pass without any
    // clash to settle.
    QCOMPARE(lote[0].first().caProcesso, lote[1].first().caProcesso);
    QString errors[2];
    // Each desk confirms its own batch over its own connection and reports its error by index.
    HeldBook::twoDesksBehindAHolder(db(), [this] { return desk(); }, QStringLiteral("PRTCAN"),
                                    [&](DbConnection& c, int k) { ProtestoCancelar::confirmar(c, lote[k], QStringLiteral("MESA")); }, errors);
    // A failed check inside the helper returns from the helper alone, so the test has to stop here
    // by itself.
    if (QTest::currentTestFailed()) return;
    QCOMPARE(errors[0], QString());
    QCOMPARE(errors[1], QString());
    // Both batches proposed the same numbers, so one was renumbered while being stored. Which desk
    // comes first is not fixed; the check therefore looks at the set of numbers, not at their
    // owners.
    QCOMPARE(column(QStringLiteral("select ca_processo from tb_protesto order by ca_processo")),
             (QStringList{"1", "2", "3", "4"}));
    // A batch already cancelled by another desk is refused whole.
    QVERIFY_THROWS_EXCEPTION(Exception, ProtestoCancelar::confirmar(db(), lote[0], QStringLiteral("MESA")));
  }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc file has to be
// included after it for the test to link.
QTEST_MAIN(TestProtestoCancelar)
#include "tst_ProtestoCancelar.moc"
