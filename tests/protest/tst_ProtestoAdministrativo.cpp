// Administrative corrections of a title against the real database: a title
// looked up by its protocol (a bound value), the last step undone and
// confirmed (the undone step's columns cleared, the others kept, an audit
// row with the changed fields in the same unit), an entered title set
// irregular through the real question, a filled seal replaced only with the
// right, a failing save storing nothing, and the window's own right.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "ProtestFixture.h"
#include "FocusKeys.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/LoginFixture.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/admin/AdministrativoRegras.h"
#include "protest/admin/Protesto_Administrativo_Unit.h"
#include "protest/record/ProtestoColunas.h"
#include "protest/register/ProtestoRegistro.h"

using namespace ProtestFixture;

// The window tests share one path: fixture() rebuilds the rows, abrir() loads a title into a new
// window, the test changes something, confirmar() saves, and coluna() reads the outcome from
// tb_protesto instead of trusting the window. Answers to dialogs go into DialogScript before the
// click that opens them, because that click does not return until the dialog is closed. The last
// test calls the rules directly, without a window.
class TestProtestoAdministrativo : public QObject, Desk {
  Q_OBJECT
  QString coluna(const QString& c, int numero) {
    // ifnull turns SQL null into the text 'null', so a cleared column can be told from one holding
    // an empty string. The column name becomes part of the SQL, so c must be a real column of the
    // table.
    return scalar(QStringLiteral("select ifnull(%1, 'null') from tb_protesto where numero = %2").arg(c).arg(numero));
  }
  void fixture() {
    // The audit table is emptied too, because the tests read it without a where clause and expect
    // to find at most the row of their own save.
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    // One title per state. Title 12 holds both protest and cancellation data, so undoing the
    // cancellation can be shown to spare the protest; 13 has a payment with its transfer filled
    // in; 15 stores the bare code '07' instead of a whole list entry.
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, numero, data, situacao, dev_nome, apres_nome, ap_notforma, ap_notdata, dv_data, "
        "pg_data, pg_repasse_numero, pg_repasse_data, pt_livro, pt_folha, pt_flado, pt_folhan, pt_data, pt_alegou, "
        "pt_selo, pt_selo_digitalizacao, pt_seloaux, pt_serasa_numero, ca_data, ca_processo, ca_selo, ca_seloaux, "
        "ca_serasa_numero, ir_irregularidade) values "
        "('p', 11, '2026-03-02', 'PROTESTADO', 'JOSE', 'BANCO', 'AR', '2026-03-03', null, null, null, null, 5, 7, 'V', "
        "9, '2026-03-10', 'Nada alegou', 'S1', 'S2', 'S3', 44, null, null, null, null, null, null),"
        "('c', 12, '2026-03-02', 'CANCELADO', 'MARIA', 'BANCO', 'AR', '2026-03-03', null, null, null, null, 6, 8, 'F', "
        "2, '2026-03-10', 'Nada alegou', 'S6', null, null, 45, '2026-03-12', 55, 'S4', null, 66, null),"
        "('g', 13, '2026-03-02', 'PAGO', 'ANA', 'BANCO', 'EDITAL', '2026-03-04', null, '2026-03-05', 4, '2026-03-10', "
        "null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null),"
        "('a', 14, '2026-03-02', 'APONTADO', 'RITA', 'BANCO', 'EDITAL', '2026-03-04', '2026-03-20', null, null, null, "
        "null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null),"
        "('i', 15, '2026-03-02', 'IRREGULAR', 'LUCAS', 'BANCO', null, null, null, null, null, null, "
        "null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, '07')"));
    db().exec(QStringLiteral("delete from caixa_selos_estoque"));
    // Two free seals of the same type: the seal test saves N001 first and is then offered N002, so
    // it depends on both being here and on their order.
    db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values (5, 'N001'), (5, 'N002')"));
  }
  // Return in the protocol box starts the search. The box is disabled while a title is loaded, so
  // a second call on the same window has to follow a save or a cancel. A protocol that is not
  // found leaves the window empty, which callers check through the buttons.
  void abrir(TProtesto_Administrativo& w, const QString& protocolo) {
    w.edProtocolo->setFocus();
    w.edProtocolo->setText(protocolo);
    QTest::keyClick(w.edProtocolo, Qt::Key_Return);
  }
  // The save ends in one message, of success or of error, and the queued Return closes it. The key
  // must be queued before the click.
  void confirmar(TProtesto_Administrativo& w) {
    DialogScript::pushKey(Qt::Key_Return);
    w.btSalvar1->click();
  }

 private slots:
  void initTestCase() {
    loginAna({"PRTCT20032", "PRTCT20034"});
    InstallDialogKit();
  }
  void cleanupTestCase() { dropDesk(); }
  void init() { scriptDialogs(); }

  void undoGoesBackOneStep_data() {
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QStringList>("limpas");
    QTest::addColumn<QStringList>("mantidas");  // column=value
    // An empty value means that the save must leave no audit row.
    QTest::addColumn<QString>("auditoria");
    // pt_folhan and pt_serasa_numero stay although they share the pt_ prefix: the undo clears a
    // chosen set of columns, not all that begin alike.
    QTest::newRow("protest") << 11 << "APONTADO"
                             << QStringList{"pt_livro", "pt_folha", "pt_flado", "pt_data", "pt_alegou", "pt_selo",
                                            "pt_selo_digitalizacao", "pt_seloaux"}
                             << QStringList{"pt_folhan=9", "pt_serasa_numero=44", "ap_notforma=AR", "ap_notdata=2026-03-03"}
                             << "Situação: PROTESTADO > APONTADO";
    // A cancelled title goes back to PROTESTADO, not to APONTADO, so the book, page, seal and date
    // of the protest must survive.
    QTest::newRow("cancellation") << 12 << "PROTESTADO"
                                  << QStringList{"ca_data", "ca_processo", "ca_selo", "ca_seloaux"}
                                  << QStringList{"ca_serasa_numero=66", "pt_livro=6", "pt_folha=8", "pt_selo=S6",
                                                 "pt_data=2026-03-10"}
                                  << "Situação: CANCELADO > PROTESTADO";
    // The transfer number and date go together with the payment date; left behind, they would
    // describe the transfer of a payment that no longer exists.
    QTest::newRow("payment already transferred") << 13 << "APONTADO"
                                                 << QStringList{"pg_data", "pg_repasse_numero", "pg_repasse_data"}
                                                 << QStringList{"ap_notforma=EDITAL", "ap_notdata=2026-03-04"}
                                                 << "Situação: PAGO > APONTADO";
    QTest::newRow("irregular") << 15 << "APONTADO" << QStringList{"ir_irregularidade"} << QStringList{}
                               << "Situação: IRREGULAR > APONTADO";
    // APONTADO is the first step, so the undo changes nothing and the save that follows has
    // nothing to audit.
    QTest::newRow("entered: nothing to undo") << 14 << "APONTADO" << QStringList{}
                                              << QStringList{"dv_data=2026-03-20", "ap_notforma=EDITAL"} << "";
  }
  void undoGoesBackOneStep() {
    QFETCH(int, numero);
    QFETCH(QStringList, limpas);
    QFETCH(QStringList, mantidas);
    QFETCH(QString, auditoria);
    fixture();
    TProtesto_Administrativo w;
    w.show();
    // The close and save buttons take turns: close shows in an empty window, save and undo once a
    // title is loaded.
    QVERIFY(w.btFechar1->isVisible() && !w.btSalvar1->isVisible());
    abrir(w, QString::number(numero));
    QVERIFY(w.btSalvar1->isVisible() && w.form_btDesfazer->isVisible() && !w.btFechar1->isVisible());
    // Locking the protocol box and the search button keeps the number on screen equal to the title
    // being edited.
    QVERIFY(!w.edProtocolo->isEnabled() && !w.btFind->isEnabled());
    // The number is padded to six digits, so 11 shows as 000011.
    QCOMPARE(w.edProtocolo->text(), QStringLiteral("%1").arg(numero, 6, 10, QChar(u'0')));
    w.form_btDesfazer->click();
    // QTEST compares with the data column of that name, which is why estado is not fetched above.
    QTEST(w.lbSituacao->text(), "estado");
    QVERIFY(w.Paineis.value(w.lbSituacao->text())->isVisible());
    confirmar(w);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Operação realizada com sucesso!"));
    // Reset to the empty window.
    QVERIFY(w.edProtocolo->isEnabled() && !w.btSalvar1->isVisible());
    QTEST(coluna(QStringLiteral("situacao"), numero), "estado");
    // The column name is added to both sides so that a failure tells which column was wrong, as in
    // "5 pt_livro" against "null pt_livro".
    for (const QString& c : limpas) QCOMPARE(coluna(c, numero) + u' ' + c, QStringLiteral("null ") + c);
    for (const QString& m : mantidas) {
      // "pt_folhan=9" splits into the name pt_folhan and the value 9.
      const QString c = m.section(u'=', 0, 0);
      QCOMPARE(coluna(c, numero) + u' ' + c, m.section(u'=', 1) + u' ' + c);
    }
    const QString a = scalar(QStringLiteral("select concat_ws('|', usuario, modulo, descricao, referencia, "
                                            "descricao_detalhada) from sistema_usuarios_auditoria"));
    if (auditoria.isEmpty()) {
      QCOMPARE(a, QString());
    } else {
      QVERIFY2(a.startsWith(QString::fromUtf8("ANA|Protesto de Títulos|ADMINISTRATIVO - Correção de Título|%1|").arg(numero)),
               qPrintable(a));
      QVERIFY2(a.contains(auditoria), qPrintable(a));
      // One line per changed column: the first cleared one is among them.
      if (!limpas.isEmpty()) {
        // A column without a label is audited under its own name. The search starts with the
        // carriage return that separates the lines, so the label must open a line and not merely
        // occur inside one.
        const QString r = ProtestoColunas::rotulo(limpas.first());
        QVERIFY2(a.contains(u'\r' + (r.isEmpty() ? limpas.first() : r) + QStringLiteral(": ")), qPrintable(a));
      }
    }
  }

  void anEnteredTitleTakesTheReturnDateShownAndCanBeSetIrregular() {
    fixture();
    TProtesto_Administrativo w;
    w.show();
    abrir(w, QStringLiteral("14"));
    QCOMPARE(w.edPedidoDV->text(), QStringLiteral("20/03/2026"));
    static_cast<TMaskEdit*>(w.edPedidoDV)->setMaskedText(QStringLiteral("25/03/2026"));
    confirmar(w);
    // The date typed as 25/03/2026 is stored in ISO form, and the notification form, which was not
    // touched, stays.
    QCOMPARE(coluna(QStringLiteral("dv_data"), 14), QStringLiteral("2026-03-25"));
    QCOMPARE(coluna(QStringLiteral("ap_notforma"), 14), QStringLiteral("EDITAL"));

    abrir(w, QStringLiteral("14"));
    QString padrao;
    // The callback runs inside the click on PngSpeedButton2 below, so capturing padrao by
    // reference is valid. It notes the preselected entry before choosing the one that starts with
    // 03.
    DialogScript::push([&](QDialog& d) {
      auto* cb = d.findChild<QComboBox*>(QStringLiteral("PRM001"));
      padrao = cb->currentText();
      for (int i = 0; i < cb->count(); ++i)
        if (cb->itemText(i).startsWith(QLatin1String("03"))) cb->setCurrentIndex(i);
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    });
    w.PngSpeedButton2->click();
    QVERIFY(padrao.startsWith(QLatin1String("01 - ")));
    QCOMPARE(w.lbSituacao->text(), QStringLiteral("IRREGULAR"));
    QVERIFY(w.Paineis.value(QStringLiteral("IRREGULAR"))->isVisible());
    QVERIFY(w.cbIrregularidade->currentText().startsWith(QLatin1String("03 - ")));
    confirmar(w);
    QCOMPARE(coluna(QStringLiteral("situacao"), 14), QStringLiteral("IRREGULAR"));
    // The whole list entry is stored here, unlike title 15, which holds just the two-digit code;
    // the window has to read both forms.
    QCOMPARE(coluna(QStringLiteral("ir_irregularidade"), 14), QStringLiteral("03 - Nome do sacado incompleto/incorreto."));

    // One set irregular by the protest window holds the code: it loads by its first two characters.
    abrir(w, QStringLiteral("15"));
    QVERIFY(w.cbIrregularidade->currentText().startsWith(QLatin1String("07 - ")));
    w.form_btCancelar->click();
  }

  // Each value a list field may hold, the protest window's "Nada apresentado"
  // and other values the list does not offer too, is shown and kept as stored.
  void aListFieldConfirmedUnchangedKeepsItsStoredValue_data() {
    QTest::addColumn<QString>("situacao");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("exibido");  // the start of what the list shows
    const QStringList formas{"PORTADOR DO TABELIONATO", "PORTADOR DO TABELIONATO RECUSADA", "AR", "EDITAL",
                             "CORREIO ELETRÔNICO"};
    for (const QString& f : formas) QTest::addRow("ap_notforma %s", qPrintable(f)) << "APONTADO" << "ap_notforma" << f << f;
    // "nada alegou" differs from a list entry in case alone. A lookup that ignored case and saved
    // the entry it found would change the stored value and write an audit row.
    const QStringList alegou{"Nada alegou", "Não recebeu Mercadoria/Serviço", "Já efetuou o pagamento",
                             "Nada apresentado", "nada alegou"};
    for (const QString& a : alegou) QTest::addRow("pt_alegou %s", qPrintable(a)) << "PROTESTADO" << "pt_alegou" << a << a;
    QTest::newRow("ir_irregularidade code") << "IRREGULAR" << "ir_irregularidade" << "07" << "07 - ";
    // Index 2 is the third entry, the one numbered 03.
    QTest::newRow("ir_irregularidade entry") << "IRREGULAR" << "ir_irregularidade"
                                             << ProtestoRegistro::irregularidades().at(2) << "03 - ";
    QTest::newRow("ir_irregularidade unknown") << "IRREGULAR" << "ir_irregularidade" << "99 - OUTRA" << "99 - OUTRA";
  }
  void aListFieldConfirmedUnchangedKeepsItsStoredValue() {
    QFETCH(QString, situacao);
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    QFETCH(QString, exibido);
    fixture();
    // campo is a column name and goes in as it is, while the values are quoted. The three-argument
    // arg() replaces all places in one pass, so a percent sign inside a value is not taken for
    // another place.
    db().exec(QStringLiteral("insert into tb_protesto (chave, numero, data, situacao, dev_nome, apres_nome, pt_livro, %1) "
                             "values ('l', 21, '2026-03-02', %2, 'JOSE', 'BANCO', 3, %3)")
                  .arg(campo, db().quote(situacao), db().quote(valor)));
    TProtesto_Administrativo w;
    w.show();
    auto* cb = w.findChild<QComboBox*>(QStringLiteral("DBT") + campo);
    QVERIFY(cb);
    // Counted before a title is loaded. A value the list lacks may be added while its title is
    // shown, and the count must be back to this number when title 11 is read.
    const int oferecidos = cb->count();
    abrir(w, QStringLiteral("21"));
    QVERIFY2(cb->currentText().startsWith(exibido), qPrintable(cb->currentText()));
    confirmar(w);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Operação realizada com sucesso!"));
    QCOMPARE(coluna(campo, 21), valor);
    // Confirming without a change must not count as a correction.
    QCOMPARE(scalar(QStringLiteral("select count(*) from sistema_usuarios_auditoria")), QStringLiteral("0"));
    // The next title read does not offer the value it showed.
    abrir(w, QStringLiteral("11"));
    QCOMPARE(cb->count(), oferecidos);
    // A field the clerk changes is written and audited.
    if (campo == QLatin1String("pt_alegou")) {
      // Title 11 is still loaded from the count check above, with "Nada alegou" stored, so this is
      // a real change and gives the first audit row of the test.
      cb->setCurrentIndex(cb->findText(QStringLiteral("Já efetuou o pagamento")));
      confirmar(w);
      QCOMPARE(coluna(campo, 11), QStringLiteral("Já efetuou o pagamento"));
      QVERIFY(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria"))
                  .contains(QStringLiteral("Nada alegou > Já efetuou o pagamento")));
    }
  }

  void aFilledSealIsReplacedOnlyWithTheRight() {
    fixture();
    TProtesto_Administrativo w;
    w.show();
    abrir(w, QStringLiteral("11"));
    recusa();
    // The answers are used in the order in which the dialogs appear: the refusal first, then this
    // Return for the message that follows it.
    DialogScript::pushKey(Qt::Key_Return);
    w.BTClick(QStringLiteral("pt_selo"));
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Alteração não permitida!"));
    QCOMPARE(w.texto(QStringLiteral("pt_selo")), QStringLiteral("S1"));
    concede();
    // The static_cast is unchecked, so this answer must meet the seal selection and no other
    // dialog; the queue has to match the order of the windows.
    DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<TCaixa_Selos_Selecionar&>(d).btConfirmar); });
    w.findChild<QPushButton*>(QStringLiteral("BTpt_selo"))->click();
    QCOMPARE(w.texto(QStringLiteral("pt_selo")), QStringLiteral("N001"));
    confirmar(w);
    QCOMPARE(coluna(QStringLiteral("pt_selo"), 11), QStringLiteral("N001"));
    // UTILIZADO is filled once the title is saved, which takes N001 out of the stock. N002 is
    // therefore the seal offered next.
    QVERIFY(scalar(QStringLiteral("select UTILIZADO from caixa_selos_estoque where selo = 'N001'")) != QString());
    QVERIFY(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria")).contains(u"S1 > N001"));

    // An empty seal field needs no right; a seal picked and then given up goes back.
    abrir(w, QStringLiteral("12"));
    DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<TCaixa_Selos_Selecionar&>(d).btConfirmar); });
    w.BTClick(QStringLiteral("ca_seloaux"));
    QCOMPARE(DialogScript::shown().last().name, QStringLiteral("Caixa_Selos_Selecionar"));
    QCOMPARE(w.texto(QStringLiteral("ca_seloaux")), QStringLiteral("N002"));
    // EMPENHO is set as soon as the seal is picked, before any save, and the cancel below must
    // release it.
    QVERIFY(!scalar(QStringLiteral("select ifnull(EMPENHO, '') from caixa_selos_estoque where selo = 'N002'")).isEmpty());
    w.form_btCancelar->click();
    // 'LIVRE' comes from ifnull, so this passes when EMPENHO is null again and fails if it was set
    // to an empty string.
    QCOMPARE(scalar(QStringLiteral("select ifnull(EMPENHO, 'LIVRE') from caixa_selos_estoque where selo = 'N002'")),
             QStringLiteral("LIVRE"));
  }

  void theTypedProtocolIsOnlyAValue() {
    fixture();
    TProtesto_Administrativo w;
    w.show();
    // This text would load a title if it became part of the SQL, because its condition is true for
    // every row. The window must stay empty, ready for another protocol, and show no message.
    abrir(w, QStringLiteral("11' OR '1'='1"));
    QVERIFY(w.edProtocolo->isEnabled() && w.btFechar1->isVisible() && !w.btSalvar1->isVisible());
    QVERIFY(DialogScript::texts().isEmpty());
    abrir(w, QStringLiteral("99"));
    QVERIFY(w.edProtocolo->isEnabled() && !w.btSalvar1->isVisible());
  }

  void aFailingSaveStoresNothingAndKeepsTheTitle() {
    fixture();
    // The trigger makes the audit insert fail, so the title's own update has to be rolled back
    // with it.
    db().exec(QStringLiteral("create trigger tg_falha before insert on sistema_usuarios_auditoria for each row "
                             "signal sqlstate '45000' set message_text = 'falha de teste'"));
    TProtesto_Administrativo w;
    w.show();
    abrir(w, QStringLiteral("11"));
    w.form_btDesfazer->click();
    confirmar(w);
    // Dropped before the checks, because a failing check returns at once and would leave the
    // trigger in place for the tests that follow.
    db().exec(QStringLiteral("drop trigger tg_falha"));
    QVERIFY2(DialogScript::texts().last().startsWith(QStringLiteral("Ocorreu o seguinte erro: ")), qPrintable(DialogScript::texts().last()));
    QVERIFY(DialogScript::texts().last().contains(QStringLiteral("falha de teste")));
    QCOMPARE(coluna(QStringLiteral("situacao"), 11), QStringLiteral("PROTESTADO"));
    QCOMPARE(coluna(QStringLiteral("pt_livro"), 11), QStringLiteral("5"));
    QVERIFY(w.btSalvar1->isVisible());
    // The database still says PROTESTADO while the window keeps the undone state, so the clerk can
    // try the save again.
    QCOMPARE(w.lbSituacao->text(), QStringLiteral("APONTADO"));
  }

  void openingTheWindowNeedsItsRight() {
    recusa();
    QVERIFY(!TProtesto_Administrativo::PodeAbrir());
    concede();
    QVERIFY(TProtesto_Administrativo::PodeAbrir());
    // Two dialogs for two calls: the first answer is not remembered, and the right is asked for
    // again.
    QCOMPARE(DialogScript::shown().size(), 2);
  }

  void theRulesOfUndoAndPanels() {
    QCOMPARE(Administrativo::desfazer(QStringLiteral("SUSTADO")), QStringLiteral("APONTADO"));
    QCOMPARE(Administrativo::desfazer(QStringLiteral("DEVOLVIDO")), QStringLiteral("APONTADO"));
    // An unknown state is returned unchanged.
    QCOMPARE(Administrativo::desfazer(QStringLiteral("X")), QStringLiteral("X"));
    // PROTESTADO is missing from the list because a cancelled title keeps its protest data. An
    // unknown state clears all six panels.
    QCOMPARE(Administrativo::paineisLimpos(QStringLiteral("CANCELADO")),
             (QStringList{"PAGO", "DEVOLVIDO", "SUSTADO", "IRREGULAR"}));
    QCOMPARE(Administrativo::paineisLimpos(QStringLiteral("X")).size(), 6);
  }
};

QTEST_MAIN(TestProtestoAdministrativo)
#include "tst_ProtestoAdministrativo.moc"
