// The distribution register window against the real database, its questions,
// the permission and the seal picker driven through their real modal loops:
// numbering and office rotation, the collision questions, the protocol, the
// seal reserved, used by the save and given back by a cancelled entry, and
// the party fill-in from earlier rows.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/LoginFixture.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest_exchange/distribution/DistributionProtocol.h"
#include "protest_exchange/distribution/Distribuicao_Unit.h"

namespace {
// The window is activated first because keyboard focus takes effect only in the active window.
// Moving the focus also makes the previous widget lose it, and the party tests depend on this:
// they leave a document field to set off its fill-in.
void focusOn(QWidget* w) {
  QApplication::setActiveWindow(w->window());
  w->setFocus(Qt::TabFocusReason);
}
// Answers the two number questions with Enter, typing the values given.
DialogScript::Answer numbering(const QString& number = QString(), const QString& office = QString()) {
  // The values are captured by copy, because the answer runs later, when the dialog opens, and the
  // caller's temporary strings are gone by then.
  return [=](QDialog& d) {
    for (const auto& [name, value] : {std::pair{"PRM001", number}, std::pair{"PRM002", office}}) {
      QWidget* w = d.findChild<QWidget*>(QString::fromLatin1(name));
      // Inside the lambda a failed check returns from the answer only. The failure is recorded,
      // but the test that pushed the answer goes on.
      QVERIFY(w);
      focusOn(w);
      // An empty value leaves what the dialog proposes, and the Enter below accepts it.
      if (!value.isEmpty()) {
        // Selecting everything first makes the typed text replace the proposal instead of being
        // added to it. Keys go to whichever widget holds the focus, which need not be the one
        // found by name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), value);
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
  };
}
// Puts a value into a field of the window by its name, without key events. A field that is missing
// or of another kind ends the whole run through qFatal, so a misspelt name cannot pass unnoticed.
void set(TDistribuicao& w, const char* c, const QString& v) {
  QWidget* x = w.campo(QString::fromLatin1(c));
  // The masked case has to be tried first: an edit that has a mask takes its text through
  // setMaskedText, while one with an empty mask falls through to the plain setText. In a combo box
  // a text that is not in the list gives index -1, which clears the selection.
  if (auto* m = qobject_cast<TMaskEdit*>(x); m && !m->editMaskText().isEmpty()) m->setMaskedText(v);
  else if (auto* e = qobject_cast<QLineEdit*>(x)) e->setText(v);
  else if (auto* cb = qobject_cast<QComboBox*>(x)) cb->setCurrentIndex(cb->findText(v));
  else qFatal("cannot type into %s", c);
}
}  // namespace

// Each test builds its own window over one shared database. Dialogs are answered by a script that
// is pushed before the click that opens them, in the order in which they will appear, because the
// click returns only when they have closed.
class TestDistribuicaoCadastro : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Owns the connection that db() hands out, so db() and scalar() work only between initTestCase
  // and cleanupTestCase.
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }
  QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }
  // Seals of type 1: S001 used, S002 reserved by another desk, S003..S006 free.
  void freshStock() {
    db().exec(QStringLiteral("delete from caixa_selos_utilizados"));
    db().exec(QStringLiteral("delete from caixa_selos_estoque"));
    // The stock makes the first free seal of type 1 S003. A000 is free and sorts before it but is
    // of type 5, so a choice that ignored the type would show up in the expected seals.
    db().exec(QStringLiteral(
        "insert into caixa_selos_estoque (tipo, selo, UTILIZADO, EMPENHO) values "
        "(1, 'S001', now(), null), (1, 'S002', null, 'OUTRA MESA'), (1, 'S003', null, null), "
        "(1, 'S004', null, null), (1, 'S005', null, null), (1, 'S006', null, null), (5, 'A000', null, null)"));
  }
  // Tells who holds a seal, with LIVRE standing for null. It says nothing of use: S001 is used but
  // has no holder, so it would read LIVRE as well.
  QString empenho(const char* selo) {
    return scalar(QStringLiteral("select ifnull(EMPENHO, 'LIVRE') from caixa_selos_estoque where tipo = 1 and selo = '%1'")
                      .arg(QString::fromLatin1(selo)));
  }
  // Fills the title, the debtor and the presenter of an entry already opened with btNovo. The
  // number, office, date and seal are left as the window proposed them.
  void typeTitle(TDistribuicao& w) {
    set(w, "tit_numero", QStringLiteral("NF 77"));
    set(w, "tit_dtemissao", QStringLiteral("01/10/2026"));
    set(w, "tit_dtvencimento", QStringLiteral("01/11/2026"));
    set(w, "tit_vr_total", QStringLiteral("R$ 150,25"));
    set(w, "dev_cpf_cnpj", QStringLiteral("529.982.247-25"));
    set(w, "dev_nome", QStringLiteral("JOSÉ DA SILVA"));
    set(w, "apres_cpf_cnpj", QStringLiteral("00.000.000/0001-91"));
    set(w, "apres_nome", QStringLiteral("BANCO DO BRASIL"));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    const int ana = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("ana"));
    UserAuth::Rights r;
    // One right on one code is all ANA gets; the seal test later enters her password in the
    // permission window.
    r.consultar = true;
    UserAuth::GrantRights(db(), ana, QStringLiteral("JEWFV59806"), r);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // The list is untidy on purpose: blanks are trimmed, the empty item is dropped and each number
    // is padded to two digits, which gives 01, 02, 03.
    db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('DSPCRTNUM', ' 1, 2,,3 ')"));
    InstallDialogKit();
  }
  void cleanupTestCase() {
    // The connection is released before the schema under it is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // Drops answers and records left by the previous test. The modal loop is switched on again
    // after every reset in this class, so the two calls belong together.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    // With the register empty the numbering starts again at 1, and each test inserts the rows its
    // own numbers depend on.
    db().exec(QStringLiteral("delete from tb_pt_distribuicao"));
    freshStock();
  }

  void anEntryIsNumberedSealedAndSavedWithItsProtocol() {
    TDistribuicao w;
    w.show();
    // The offices come from the setting written in initTestCase and are there before an entry is
    // opened.
    QCOMPARE(w.ZADODOVUS, (QStringList{"01", "02", "03"}));
    w.Controles->btNovo->click();
    QCOMPARE(w.Controles->State, TState::Inserir);
    // An empty register: number 1 at the first office, no presenter.
    QCOMPARE(w.DBTID->text(), QStringLiteral("000001"));
    QCOMPARE(w.texto("proc_ds_zadodovu"), QStringLiteral("01"));
    QCOMPARE(w.texto("proc_ds_data"), today());
    QCOMPARE(w.texto("apres_nome"), QString());
    QCOMPARE(w.texto("tit_especie_sigla"), QStringLiteral("DMI"));
    QCOMPARE(w.texto("tit_especie"), QStringLiteral("DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO"));
    QCOMPARE(w.texto("tit_motivo"), QStringLiteral("POR FALTA DE PAGAMENTO"));
    QCOMPARE(w.texto("proc_ds_pgcustas"), QStringLiteral("NÃO"));
    // Only a free seal is offered, and it is reserved at once.
    QCOMPARE(w.texto("proc_ds_selo"), QStringLiteral("S003"));
    // The reservation is already in the table although nothing has been saved. Only its presence
    // is checked, not the text that names the holder.
    QVERIFY(empenho("S003") != QStringLiteral("LIVRE"));
    typeTitle(w);
    // A picture of the entry for review: LEDRANO_GRAB=/path.png
    if (qEnvironmentVariableIsSet("LEDRANO_GRAB")) {
      w.resize(1280, 900);
      w.grab().save(qEnvironmentVariable("LEDRANO_GRAB"));
    }
    w.Controles->btSalvar->click();
    // No dialog may have appeared: a first entry with a free number is saved without questions.
    QCOMPARE(DialogScript::texts(), QStringList());
    QCOMPARE(w.Controles->State, TState::Consultar);
    // The date is compared by the server itself, so the last column reads 1 when the row carries
    // today's date there.
    const DbResult r = db().query(QStringLiteral(
        "select id, proc_ds_zadodovu, proc_protocolo, proc_ds_selo, tit_vr_total, dev_nome, proc_ds_eletronico, "
        "proc_ds_data = curdate() from tb_pt_distribuicao"));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.text(0, 0), QStringLiteral("1"));
    QCOMPARE(r.text(0, 1), QStringLiteral("1"));
    // The arguments after the date are the office and then the number. Both are 1 here; the
    // collision test tells them apart with office 3 and number 10.
    QCOMPARE(r.text(0, 2), DistributionProtocol::compose(QDate::currentDate(), 1, 1));
    QCOMPARE(r.text(0, 3), QStringLiteral("S003"));
    // Typed as R$ 150,25 and stored as a plain number, so it is compared as a number and not as
    // text.
    QCOMPARE(r.text(0, 4).toDouble(), 150.25);
    QCOMPARE(r.text(0, 5), QString::fromUtf8("JOSÉ DA SILVA"));
    // A row entered by hand is stored with 0 here. The rows inserted with 1 in the tests below
    // stand for the electronic ones.
    QCOMPARE(r.text(0, 6), QStringLiteral("0"));
    QCOMPARE(r.text(0, 7), QStringLiteral("1"));
    // The save used the seal in the same unit.
    QCOMPARE(scalar("select UTILIZADO is not null from caixa_selos_estoque where tipo = 1 and selo = 'S003'"),
             QStringLiteral("1"));

    // The next entry: the next office, the presenter carried over, the next seal.
    w.Controles->btNovo->click();
    // Each proposal moves on one step from the saved row: number 1 gives 2, office 01 gives 02,
    // and with S003 used the first free seal is S004.
    QCOMPARE(w.DBTID->text(), QStringLiteral("000002"));
    QCOMPARE(w.texto("proc_ds_zadodovu"), QStringLiteral("02"));
    QCOMPARE(w.texto("apres_cpf_cnpj"), QStringLiteral("00.000.000/0001-91"));
    QCOMPARE(w.texto("apres_nome"), QStringLiteral("BANCO DO BRASIL"));
    QCOMPARE(w.texto("proc_ds_selo"), QStringLiteral("S004"));
    // A cancelled entry gives its seal back.
    w.Controles->btCancelar->click();
    QCOMPARE(empenho("S004"), QStringLiteral("LIVRE"));
    // The cancelled entry left no row, so number 2 was only a proposal.
    QCOMPARE(scalar("select count(*) from tb_pt_distribuicao"), QStringLiteral("1"));
  }

  // With the offices 01, 02, 03 the one after 3 wraps round to 01 and the one after 2 is 03.
  // Office 7 is not in the list, so the rotation starts again at the first.
  void theOfficeRotates_data() {
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("next");
    QTest::newRow("after 03") << 3 << "01";
    QTest::newRow("after 02") << 2 << "03";
    QTest::newRow("not in list") << 7 << "01";
  }
  void theOfficeRotates() {
    QFETCH(int, last);
    QFETCH(QString, next);
    // Row 41 is the latest manual entry, so the proposal is 42 and its office follows the one
    // given here. Were the electronic row with office 1 followed instead, the proposal would be
    // 02, which no data row expects.
    db().exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_zadodovu) values (41, %1)").arg(last));
    // Electronic rows below do not move the manual proposal's office.
    db().exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_zadodovu, proc_ds_eletronico) values (40, 1, 1)"));
    TDistribuicao w;
    w.show();
    w.Controles->btNovo->click();
    QCOMPARE(w.DBTID->text(), QStringLiteral("000042"));
    QCOMPARE(w.texto("proc_ds_zadodovu"), next);
    w.Controles->btCancelar->click();
  }

  void aCollisionWithElectronicRowsAsksForTheNumber() {
    // The highest manual number is 5, so 6 is proposed even though electronic rows already hold 6
    // and 7. That taken number is what brings up the question.
    db().exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_zadodovu) values (5, 2)"));
    db().exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_zadodovu, proc_ds_eletronico) values "
                             "(6, 1, 1), (7, 2, 1)"));
    TDistribuicao w;
    w.show();
    // The first answer collides again; the second is free.
    QString preset;
    // The references stay valid because the answer runs inside the click on btNovo. The proposal
    // is read before numbering() types over it.
    DialogScript::push([&](QDialog& d) {
      preset = d.findChild<QLineEdit*>("PRM001")->text() + "/" + d.findChild<QLineEdit*>("PRM002")->text();
      // Number 7 belongs to an electronic row, so the question comes a second time and takes the
      // next answer in the script.
      numbering("000007", "01")(d);
    });
    DialogScript::push(numbering("000010", "03"));
    w.Controles->btNovo->click();
    // The question opens with the number that collided and office 01, not the 03 that the rotation
    // after office 2 would give.
    QCOMPARE(preset, QStringLiteral("000006/01"));
    QCOMPARE(DialogScript::shown().size(), 2);
    QCOMPARE(DialogScript::shown().first().title.trimmed(), QStringLiteral("Distribuição de Protesto"));
    QCOMPARE(w.Controles->State, TState::Inserir);
    QCOMPARE(w.DBTID->text(), QStringLiteral("000010"));
    QCOMPARE(w.texto("proc_ds_zadodovu"), QStringLiteral("03"));
    typeTitle(w);
    w.Controles->btSalvar->click();
    // The office is stored as a number, so 03 reads back as 3, and the protocol is composed from
    // the answered values, not from those first proposed.
    QCOMPARE(scalar("select concat(proc_ds_zadodovu, ' ', proc_protocolo) from tb_pt_distribuicao where id = 10"),
             "3 " + DistributionProtocol::compose(QDate::currentDate(), 3, 10));

    // An office outside the list cancels the entry with the reason.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    // With row 10 gone the highest manual number is 5 again, so the next entry collides at 6 and
    // the question returns.
    db().exec(QStringLiteral("delete from tb_pt_distribuicao where id = 10"));
    // Number 20 is free, so only the office is wrong. The Enter pushed next closes the message
    // that follows the question.
    DialogScript::push(numbering("000020", "07"));
    DialogScript::pushKey(Qt::Key_Return);
    w.Controles->btNovo->click();
    // Index 0 is the number question and index 1 the message. value() gives an empty string when
    // no second dialog came, so the comparison fails instead of reading past the end.
    QCOMPARE(DialogScript::texts().value(1).left(31), QStringLiteral("Dados fornecidos inválidos.\r\rCa"));
    QVERIFY(DialogScript::texts().value(1).contains(u"01, 02, 03"));
    QCOMPARE(w.Controles->State, TState::Consultar);
    // Cancelling the question gives up the entry silently, the seal back.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    DialogScript::push([](QDialog& d) { d.reject(); });
    w.Controles->btNovo->click();
    // Just the question itself was shown: giving it up brings no message after it.
    QCOMPARE(DialogScript::shown().size(), 1);
    QCOMPARE(w.Controles->State, TState::Consultar);
    // The seal of the entry saved earlier is used and so falls outside the count. What remains is
    // S002, which shows that both abandoned entries returned theirs.
    QCOMPARE(scalar("select count(*) from caixa_selos_estoque where tipo = 1 and EMPENHO is not null and "
                    "UTILIZADO is null"),
             QStringLiteral("1"));  // only the other desk's
  }

  void theNumberLabelChangesNumberAndOffice() {
    // Number 3 is taken, so the entry is proposed as 4 and no question appears when it is opened.
    db().exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_ds_zadodovu) values (3, 1)"));
    TDistribuicao w;
    w.show();
    w.Controles->btNovo->click();
    QCOMPARE(w.DBTID->text(), QStringLiteral("000004"));
    // A taken number is refused.
    DialogScript::push(numbering("000003", "02"));
    DialogScript::pushKey(Qt::Key_Return);
    // A click on the number opens the same two questions. After the refusal the entry stays open
    // with its number unchanged.
    QTest::mouseClick(w.DBTID, Qt::LeftButton);
    QCOMPARE(DialogScript::texts().value(1), QStringLiteral("Protocolo já existente, a alteração será cancelada."));
    QCOMPARE(w.DBTID->text(), QStringLiteral("000004"));
    // A free one is taken, with any office.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    // Office 09 is not among 01, 02, 03. The question asked on a new entry refuses such an office,
    // while the one behind the label accepts it.
    DialogScript::push(numbering("000100", "09"));
    QTest::mouseClick(w.DBTID, Qt::LeftButton);
    QCOMPARE(w.DBTID->text(), QStringLiteral("000100"));
    QCOMPARE(w.texto("proc_ds_zadodovu"), QStringLiteral("09"));
    typeTitle(w);
    w.Controles->btSalvar->click();
    QCOMPARE(scalar("select proc_ds_zadodovu from tb_pt_distribuicao where id = 100"), QStringLiteral("9"));
  }

  // Both windows open their entry before either saves, so both propose number 1 and office 01.
  // Seals are reserved on opening and therefore differ from the start, while the clash of numbers
  // is settled only at the save.
  void twoDesksOnTheSameProposalGetTwoNumbers() {
    TDistribuicao a, b;
    a.show();
    b.show();
    a.Controles->btNovo->click();
    b.Controles->btNovo->click();
    QCOMPARE(a.DBTID->text(), QStringLiteral("000001"));
    QCOMPARE(b.DBTID->text(), QStringLiteral("000001"));
    // Each desk holds a seal of its own.
    QVERIFY(a.texto("proc_ds_selo") != b.texto("proc_ds_selo"));
    typeTitle(a);
    typeTitle(b);
    a.Controles->btSalvar->click();
    b.Controles->btSalvar->click();
    // The second desk is moved on to a new number without being asked.
    QCOMPARE(DialogScript::texts(), QStringList());
    // The first to save keeps 1:1:S003. The second gets number 2 and, with it, the next office,
    // but keeps the seal S004 it had reserved when it opened.
    QCOMPARE(scalar("select group_concat(concat(id, ':', proc_ds_zadodovu, ':', proc_ds_selo) order by id) "
                    "from tb_pt_distribuicao"),
             QStringLiteral("1:1:S003,2:2:S004"));
  }

  void aShownSealIsChangedOnlyWithTheRight() {
    TDistribuicao w;
    w.show();
    w.Controles->btNovo->click();
    QCOMPARE(w.texto("proc_ds_selo"), QStringLiteral("S003"));
    // Refused: the seal and the stock stay.
    DialogScript::push([](QDialog& d) { DialogScript::click(static_cast<Tsist_LoginPermissao&>(d).btCancelar); });
    // This Enter closes the refusal message that comes after the permission window is cancelled.
    DialogScript::pushKey(Qt::Key_Return);
    w.btSelo->click();
    QCOMPARE(DialogScript::texts().value(1), QStringLiteral("Alteração não permitida!"));
    QCOMPARE(w.texto("proc_ds_selo"), QStringLiteral("S003"));
    QVERIFY(empenho("S003") != QStringLiteral("LIVRE"));
    // Granted: the picker lists only free seals; the chosen one is
    // reserved and the one shown before goes back.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    DialogScript::push([](QDialog& d) {
      // The cast is unchecked, so the answers must stay in the order of the dialogs: the
      // permission window first, then the seal picker.
      auto& f = static_cast<Tsist_LoginPermissao&>(d);
      f.EdSenha->setFocus();
      FocusKeys::typeText(QStringLiteral("ana"));
      f.btOk->click();
    });
    QStringList offered;
    // Runs inside the click on btSelo, so offered is filled by the time that click returns.
    DialogScript::push([&](QDialog& d) {
      auto& p = static_cast<TCaixa_Selos_Selecionar&>(d);
      for (int i = 0; i < p.ListNUMERO->count(); ++i) offered << p.ListNUMERO->item(i)->text().trimmed();
      // Whatever the picker had selected is cleared, so that S005 is the only seal confirmed.
      p.ListNUMERO->clearSelection();
      for (int i = 0; i < p.ListNUMERO->count(); ++i)
        if (p.ListNUMERO->item(i)->text().trimmed() == QLatin1String("S005")) p.ListNUMERO->item(i)->setSelected(true);
      DialogScript::click(p.btConfirmar);
    });
    w.btSelo->click();
    // S003 is missing because this entry still holds it while the picker is open. S001 is used,
    // S002 belongs to another desk and A000 is of another type.
    QCOMPARE(offered, (QStringList{"S004", "S005", "S006"}));
    QCOMPARE(w.texto("proc_ds_selo"), QStringLiteral("S005"));
    QVERIFY(empenho("S005") != QStringLiteral("LIVRE"));
    QCOMPARE(empenho("S003"), QStringLiteral("LIVRE"));
    // Cancelling returns the seal held now, S005; S003 had already gone back when it was
    // exchanged.
    w.Controles->btCancelar->click();
    QCOMPARE(empenho("S005"), QStringLiteral("LIVRE"));
  }

  void partiesAreFilledFromTheirLatestEntry() {
    // Both rows carry the same debtor document with different names and towns, so the result shows
    // which one was read: row 2, the higher id. Only row 2 has a drawer, which the later steps
    // use.
    db().exec(QStringLiteral(
        "insert into tb_pt_distribuicao (id, proc_ds_zadodovu, dev_cpf_cnpj, dev_nome, dev_cidade, dev_uf, "
        "sac_cpf_cnpj, sac_nome) values "
        "(1, 1, '529.982.247-25', 'JOSE ANTIGO', 'CRATO', 'CE', null, null),"
        "(2, 2, '529.982.247-25', 'JOSE NOVO', 'FORTALEZA', 'CE', '11.222.333/0001-81', 'LOJA LTDA')"));
    TDistribuicao w;
    w.show();
    w.Controles->btNovo->click();
    // F2 in the debtor's document: the latest row.
    QLineEdit* dev = qobject_cast<QLineEdit*>(w.campo("dev_cpf_cnpj"));
    focusOn(dev);
    QCOMPARE(QApplication::focusWidget(), dev);
    // Only digits are typed; the field puts in the dots and the dash. The rows store the document
    // with punctuation, so the lookup needs this form.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("52998224725"));
    QCOMPARE(dev->text(), QStringLiteral("529.982.247-25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(w.texto("dev_nome"), QStringLiteral("JOSE NOVO"));
    QCOMPARE(w.texto("dev_cidade"), QStringLiteral("FORTALEZA"));
    // An unchanged document keeps a typed name; a changed one refills it.
    focusOn(w.campo("dev_nome"));
    set(w, "dev_nome", QStringLiteral("NOME DIGITADO"));
    // Entering the document and leaving it untouched must not start the fill-in again, or the
    // typed name would be lost.
    focusOn(dev);
    focusOn(w.campo("dev_nome"));
    QCOMPARE(w.texto("dev_nome"), QStringLiteral("NOME DIGITADO"));
    focusOn(dev);
    // The text is changed and then put back before the field is left. What counts is the document
    // on leaving, not that it was edited, so the typed name survives.
    dev->setText(QStringLiteral("529.982.247-2"));
    dev->setText(QStringLiteral("529.982.247-25"));
    focusOn(w.campo("dev_nome"));
    QCOMPARE(w.texto("dev_nome"), QStringLiteral("NOME DIGITADO"));
    focusOn(dev);
    // No row has this document as debtor, so there is nothing to copy and the name of the previous
    // party must not stay beside the new number.
    dev->setText(QStringLiteral("111.444.777-35"));
    focusOn(w.campo("dev_nome"));
    QCOMPARE(w.texto("dev_nome"), QString());  // no earlier entry: emptied
    // The drawer's document fills its name and, with no assignor, the assignor.
    QLineEdit* sac = qobject_cast<QLineEdit*>(w.campo("sac_cpf_cnpj"));
    focusOn(sac);
    // The document is set as text, and the fill-in comes when the focus moves on to the name.
    sac->setText(QStringLiteral("11.222.333/0001-81"));
    focusOn(w.campo("sac_nome"));
    QCOMPARE(w.texto("sac_nome"), QStringLiteral("LOJA LTDA"));
    // The assignor was empty in this entry, so the drawer's document and name are copied to it as
    // well.
    QCOMPARE(w.texto("ced_cpf_cnpj"), QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(w.texto("ced_nome"), QStringLiteral("LOJA LTDA"));
    // Typed letters become capitals; the value fills an empty balance.
    QLineEdit* valor = qobject_cast<QLineEdit*>(w.campo("tit_vr_total"));
    focusOn(w.campo("tit_numero"));
    // Real key presses are needed here, since the change to capitals is checked on typing.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nf"));
    QCOMPARE(w.texto("tit_numero"), QStringLiteral("NF"));
    focusOn(valor);
    // The balance is still empty at this point and takes the amount once the field is left.
    valor->setText(QStringLiteral("R$ 10,00"));
    focusOn(w.campo("tit_numero"));
    QCOMPARE(w.texto("tit_vr_saldo"), QStringLiteral("R$ 10,00"));
    // The abbreviation picks the kind of title.
    focusOn(w.campo("tit_especie_sigla"));
    qobject_cast<QLineEdit*>(w.campo("tit_especie_sigla"))->setText(QStringLiteral("CH"));
    // Leaving the abbreviation sets off the lookup: CH replaces the kind proposed for a new entry
    // with CHEQUE.
    focusOn(w.campo("tit_numero"));
    QCOMPARE(w.texto("tit_especie"), QStringLiteral("CHEQUE"));
    w.Controles->btCancelar->click();
  }

  // Guards the search for a party's latest row. With an index on the document column the server
  // can find the highest id while it plans the query, without reading through the table, and the
  // plan then says so.
  void theListReadsThroughIndexes() {
    // The four parties are searched by separate columns, so each needs its own index.
    for (const char* doc : {"DEV", "APRES", "CED", "SAC"}) {
      const DbResult r = db().query(
          QStringLiteral("EXPLAIN SELECT MAX(ID) FROM tb_pt_distribuicao WHERE %1_CPF_CNPJ='x'").arg(doc));
      // init() has emptied the table, so the plan may instead report that no row matches, and that
      // answer is accepted too.
      const int key = r.columnIndex(QStringLiteral("Extra"));
      QVERIFY2(r.text(0, key).contains(u"Select tables optimized away") || r.text(0, key).contains(u"No matching"),
               qPrintable(r.text(0, key)));
    }
  }
};

QTEST_MAIN(TestDistribuicaoCadastro)
#include "tst_DistribuicaoCadastro.moc"
