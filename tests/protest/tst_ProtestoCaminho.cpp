// The protest main road end to end through the protest register window:
// a title entered in the register, notified, protested from the function
// panel's "Protestar / Devolver" after its deadline and cancelled from
// "Cancelar / Sustar", leaving one audit row per step with the exact texts.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "cashier/Caixa_Selos_Selecionar_Unit.h"
#include "core/LoginFixture.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/kernel/Dates.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/cancellation/Protesto_Cancelar_Unit.h"
#include "protest/deadline_after/ProtestoProtestar.h"
#include "protest/deadline_after/Protesto_Protestar_Unit.h"
#include "protest/register/Protesto_Unit.h"

namespace {
// Looks the widget up by field name and writes to it in the way its type needs. The mask test
// comes first, so a TMaskEdit with no mask falls through to the later casts. For a combo box, text
// that matches no item gives findText -1, which clears the selection without stopping here. A null
// or unsupported widget aborts the run through qFatal.
void set(TProtesto& w, const char* c, const QString& v) {
  QWidget* x = w.campo(QString::fromLatin1(c));
  if (auto* m = qobject_cast<TMaskEdit*>(x); m && !m->editMaskText().isEmpty()) m->setMaskedText(v);
  else if (auto* e = qobject_cast<QLineEdit*>(x)) e->setText(v);
  else if (auto* cb = qobject_cast<QComboBox*>(x)) cb->setCurrentIndex(cb->findText(v));
  else qFatal("cannot type into %s", c);
}
// The dates are relative to today, so on any run day the title was issued ten days ago and fell
// due two days ago. The due date is given as bare digits, while the issue date carries its
// slashes.
void typeTitle(TProtesto& w) {
  set(w, "tit_especie", QStringLiteral("DUPLICATA DE VENDA MERCANTIL"));
  set(w, "tit_numero", QStringLiteral("NF 123"));
  set(w, "tit_dataemissao", QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
  set(w, "tit_venc", QDate::currentDate().addDays(-2).toString(QStringLiteral("ddMMyyyy")));
  set(w, "tit_valor", QStringLiteral("R$ 150,25"));
  set(w, "tit_valorprotestado", QStringLiteral("R$ 150,25"));
  set(w, "apres_cpf_cnpj", QStringLiteral("00.000.000/0001-91"));
  set(w, "apres_nome", QStringLiteral("BANCO DO BRASIL"));
  set(w, "dev_cpf_cnpj", QStringLiteral("529.982.247-25"));
  set(w, "dev_nome", QStringLiteral("JOSÉ DA SILVA"));
  set(w, "dev_cep", QStringLiteral("60000000"));
  set(w, "dev_endereco", QStringLiteral("RUA A, 10"));
  set(w, "dev_bairro", QStringLiteral("CENTRO"));
  set(w, "dev_cidade", QStringLiteral("FORTALEZA"));
  set(w, "dev_uf", QStringLiteral("CE"));
  set(w, "cred_cpf_cnpj", QStringLiteral("11.222.333/0001-81"));
  set(w, "cred_nome", QStringLiteral("LOJA LTDA"));
}
// Confirms the seal dialog without choosing anything, so the seals checked later are the ones it
// offers by itself. The cast is unchecked: queue this answer only where that dialog is the next to
// open.
DialogScript::Answer picker() {
  return [](QDialog& dlg) { DialogScript::click(static_cast<TCaixa_Selos_Selecionar&>(dlg).btConfirmar); };
}
// Answers a prompt from the keyboard. Empty text sends only Return and so accepts what the prompt
// already holds. The text is captured by value because the answer runs after the caller's string
// is gone.
DialogScript::Answer typed(const QString& text) {
  return [=](QDialog& dlg) {
    QWidget* w = dlg.findChild<QWidget*>(QStringLiteral("PRM001"));
    QVERIFY(w);
    // Without an active window QApplication::focusWidget() can be null, and the key events below
    // are sent to whatever it returns.
    QApplication::setActiveWindow(w->window());
    w->setFocus(Qt::TabFocusReason);
    if (!text.isEmpty()) QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
}
DialogScript::Answer confirmAndClose() {
  return [](QDialog& dlg) {
    auto& c = static_cast<TProtestoConfirmacao&>(dlg);
    FocusKeys::key(Qt::Key_F7);
    QVERIFY(c.Resultado);
    DialogScript::click(c.btFechar);
  };
}
}  // namespace

class TestProtestoCaminho : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // Settings are written straight to the table, so they must be in place before the cache is
    // cleared below.
    for (const auto& [c, v] : {std::pair{"PRTAPTSEL", "NÃO"}, std::pair{"PRTPRTUVR", "NÃO"},
                               std::pair{"PRTPRTMNF", "20"}, std::pair{"PRTPRTMNL", "300"}})
      db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('%1', '%2')")
                    .arg(QString::fromLatin1(c), QString::fromUtf8(v)));
    ClearCadastroCache();
    // Gives three seals of each type, P1 to P3 and D1 to D3. The protest and the cancellation use
    // one of each.
    for (int i = 1; i <= 3; ++i)
      db().exec(QStringLiteral("insert into caixa_selos_estoque (tipo, selo) values (5, 'P%1'), (1, 'D%1')").arg(i));
    InstallDialogKit();
    InstallProtestWindows();
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void aTitleFromEntryToCancellation() {
    TProtesto w(&db());
    w.show();
    // Entry through the register.
    w.btFnCadastro->click();
    w.Controles->btNovo->click();
    typeTitle(w);
    w.Controles->btSalvar->click();
    QCOMPARE(scalar(QStringLiteral("select concat(numero, situacao) from tb_protesto")), QStringLiteral("1APONTADO"));
    // Notified twelve days ago (the notification window's own step).
    const QDate notificado = QDate::currentDate().addDays(-12);
    // No where clause is needed while the table holds a single title. Twelve days back puts the
    // three-business-day deadline in the past.
    db().exec(QStringLiteral("update tb_protesto set ap_notforma = 'PESSOAL', ap_notdata = '%1'")
                  .arg(notificado.toString(Qt::ISODate)));
    // The row changed behind the window's back, so its state is refreshed before the counter is
    // read.
    w.DoFFuncoes();
    w.AtualizarAlertas();
    QCOMPARE(w.lbProtestar->text(), QStringLiteral("1"));

    // Protest from the function panel.
    DialogScript::push([](QDialog& dlg) {
      auto& p = static_cast<TProtesto_Protestar&>(dlg);
      QCOMPARE(p.ClientDS->shownCount(), 1);
      // The click opens the nested dialogs, which take the next four queued answers; the panel is
      // closed only afterwards. All answers are queued before btFnProtestar is clicked.
      DialogScript::click(p.btFinalizar);
      p.btFecharClick();
    });
    DialogScript::push(picker());
    DialogScript::push(picker());
    DialogScript::push(typed(QString()));
    DialogScript::push(confirmAndClose());
    w.btFnProtestar->click();
    // Zero pending shows that every scripted dialog really opened.
    QCOMPARE(DialogScript::pending(), 0);
    QVERIFY(!w.lbProtestar->isVisible());
    // The deadline comes from the database's own business-day function, so the expected protest
    // date follows weekends and holidays on any run day.
    const QDate limite =
        DbText::toDate(scalar(QStringLiteral("select sistema_funcoes_IncDiaUtil(ap_notdata, 3) from tb_protesto")));
    const QDate pt = ProtestoProtestar::dataProtesto(limite, [&](const QDate& x) { return IsHoliday(x, &db()); });
    // concat_ws skips nulls, so an unfilled column shortens the string and fails the comparison.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', situacao, pt_selo, pt_data, pt_livro, pt_folha, pt_folhan) "
                                   "from tb_protesto")),
             QStringLiteral("PROTESTADO|P1|%1|1|1|2").arg(pt.toString(Qt::ISODate)));

    // Cancellation from the function panel.
    DialogScript::push(typed(QStringLiteral("1")));
    DialogScript::push(picker());
    DialogScript::push(picker());
    DialogScript::push(confirmAndClose());
    w.btFnCancelar->click();
    QCOMPARE(DialogScript::pending(), 0);
    // The last item is a comparison, not a stored value: 1 means ca_data equals the server's
    // current date. The seals move on to P2 and D2 because the protest used P1 and D1.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', situacao, ca_selo, ca_selodg, ca_processo, ca_data = curdate()) "
                                   "from tb_protesto")),
             QStringLiteral("CANCELADO|P2|D2|1|1"));

    // Ordering by id makes row 0 the entry, row 1 the protest and row 2 the cancellation.
    const DbResult a = db().query(QStringLiteral(
        "select descricao, referencia, descricao_detalhada from sistema_usuarios_auditoria order by id"));
    QCOMPARE(a.rowCount(), 3);
    QCOMPARE(a.text(0, 0), QString::fromUtf8("CADASTRO - Apontar Título"));
    QCOMPARE(a.text(1, 0), QString::fromUtf8("PROCESSO - Protestar Título"));
    // The audit text pads book and page to three digits, so the stored 1 appears as 001. Lines are
    // separated by a bare \r.
    QCOMPARE(a.text(1, 2), QString::fromUtf8("Situação: APONTADO > PROTESTADO\rProtesto [Data]: NULL > %1\r"
                                             "Protesto [Selo]: NULL > P1\rProtesto [SeloDG]: NULL > D1\r"
                                             "Protesto [Livro]: NULL > 001\rProtesto [Folha]: NULL > 001")
                               .arg(pt.toString(QStringLiteral("dd/MM/yyyy"))));
    QCOMPARE(a.text(2, 0), QString::fromUtf8("PROCESSO - Cancelar Protesto"));
    // Today's date is read from the server, the same clock ca_data was compared with. The process
    // number is padded to six digits, 1 becoming 000001.
    QCOMPARE(a.text(2, 2), QString::fromUtf8("Situação: PROTESTADO > CANCELADO\rCancelamento [Data]: NULL > %1\r"
                                             "Cancelamento [Selo]: NULL > P2\rCancelamento [Processo]: NULL > 000001")
                               .arg(QDate::fromString(scalar(QStringLiteral("select curdate()")), Qt::ISODate)
                                        .toString(QStringLiteral("dd/MM/yyyy"))));
    for (int i = 0; i < 3; ++i) QCOMPARE(a.text(i, 1), QStringLiteral("1"));
  }
};

QTEST_MAIN(TestProtestoCaminho)
#include "tst_ProtestoCaminho.moc"
