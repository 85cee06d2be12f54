// The protest register window against the real database: a title entered
// through the register is checked, numbered and saved with its audit row in
// one unit; a failing check asks for the permission through the real
// dialogs; electronic titles keep their entry data; the state panels follow
// the state; the function panel counts and opens its windows.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include "FocusKeys.h"
#include "core/LoginFixture.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/dataset/TDBGrid.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/AppStyle.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest/register/Protesto_Unit.h"

namespace {
// Finds the widget of a column and checks its type. qobject_cast gives null for a missing widget
// and for one of another class, and qFatal then ends the run with the column's name instead of
// letting a test use a null pointer.
template <class T>
T* field(TProtesto& w, const char* c) {
  T* p = qobject_cast<T*>(w.campo(QString::fromLatin1(c)));
  if (!p) qFatal("no field %s", c);
  return p;
}
// Puts a value into a field whatever its widget is. The masked edit is tried first, and one
// without a mask falls through to the plain edit. A combo box given a text it does not list ends
// up with no selection, since findText returns -1, and nothing reports it here. Other widgets,
// such as the note's QPlainTextEdit, stop the run, so tests fill those directly.
void set(TProtesto& w, const char* c, const QString& v) {
  QWidget* x = w.campo(QString::fromLatin1(c));
  if (auto* m = qobject_cast<TMaskEdit*>(x); m && !m->editMaskText().isEmpty()) m->setMaskedText(v);
  else if (auto* e = qobject_cast<QLineEdit*>(x)) e->setText(v);
  else if (auto* cb = qobject_cast<QComboBox*>(x)) cb->setCurrentIndex(cb->findText(v));
  else qFatal("cannot type into %s", c);
}
// Everything a clerk types for a valid title.
void typeTitle(TProtesto& w, const QString& devDoc = QStringLiteral("529.982.247-25")) {
  set(w, "tit_especie", QStringLiteral("DUPLICATA DE VENDA MERCANTIL"));
  set(w, "tit_numero", QStringLiteral("NF 123"));
  set(w, "tit_dataemissao", QDate::currentDate().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
  set(w, "tit_venc", QDate::currentDate().addDays(-2).toString(QStringLiteral("ddMMyyyy")));
  set(w, "tit_valor", QStringLiteral("R$ 150,25"));
  set(w, "tit_valorprotestado", QStringLiteral("R$ 150,25"));
  set(w, "apres_cpf_cnpj", QStringLiteral("00.000.000/0001-91"));
  set(w, "apres_nome", QStringLiteral("BANCO DO BRASIL"));
  set(w, "dev_cpf_cnpj", devDoc);
  set(w, "dev_nome", QStringLiteral("JOSÉ DA SILVA"));
  set(w, "dev_cep", QStringLiteral("60000000"));
  set(w, "dev_endereco", QStringLiteral("RUA A, 10"));
  set(w, "dev_bairro", QStringLiteral("CENTRO"));
  set(w, "dev_cidade", QStringLiteral("FORTALEZA"));
  set(w, "dev_uf", QStringLiteral("CE"));
  set(w, "cred_cpf_cnpj", QStringLiteral("11.222.333/0001-81"));
  set(w, "cred_nome", QStringLiteral("LOJA LTDA"));
}
}  // namespace

// The tests share one schema, so those that depend on row counts or on numbering call
// emptyRegister() first. Register tests open a TProtesto, press btFnCadastro to swap
// PanelPrincipal for the register, and work through Controles, whose State moves between
// Consultar, Inserir and Editar. Fields are found by column name with field() and set(), and what
// was stored is read back with SQL. The remaining tests look at the function panel: its counters,
// its buttons and its layout.
class TestProtestoCadastro : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }
  // "replace into" lets a test set the same code again and again. The cache has to be cleared
  // afterwards, or a window opened next could still work with the old value.
  void setting(const char* code, const QString& value) {
    db().exec(QStringLiteral("replace into sistema_cadastro (codigo, valor) values ('%1', %2)")
                  .arg(QString::fromLatin1(code), db().quote(value)));
    ClearCadastroCache();
  }
  // An empty register that numbers from 1 again.
  void emptyRegister() {
    // The last number lives in its own table, so deleting the titles would not restart the
    // numbering. With ultimo at 0 the next title becomes 1, which several tests expect.
    db().exec(QStringLiteral("delete from tb_protesto"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    db().exec(QStringLiteral("update tb_protesto_numeracao set ultimo = 0"));
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_);
    const int ana = LoginFixture::addUser(db(), QStringLiteral("ANA"), QStringLiteral("ana"));
    UserAuth::Rights r;
    r.consultar = true;
    UserAuth::GrantRights(db(), ana, QStringLiteral("PRTCT20030"), r);
    dm_->UsuarioNick = QStringLiteral("ANA");
    // PRTAPTSEL at NÃO keeps the entry seals off, so the ordinary saves below meet no seal dialog.
    // The tab order test switches it on and back again.
    for (const char* c : {"PRTAPTSEL", "PRTPRTUVR"})
      db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('%1', 'NÃO')").arg(c));
    db().exec(QStringLiteral("insert into sistema_cadastro (codigo, valor) values ('PRTPRTMNF', '20')"));
    InstallDialogKit();
  }
  void cleanupTestCase() {
    // The module goes first because it holds the connection to the schema that is dropped next.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // These two calls belong together: the permission test, which resets the script halfway,
    // repeats both.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
  }

  void aTitleEnteredThroughTheRegisterIsNumberedAndAudited() {
    emptyRegister();
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    QVERIFY(w.PanelAuxiliar->isVisible() && !w.PanelPrincipal->isVisible());
    w.Controles->btNovo->click();
    QCOMPARE(w.Controles->State, TState::Inserir);
    // The number is already shown while the title is being entered, padded to six digits. The
    // table stores it as a plain 1.
    QCOMPARE(field<QLabel>(w, "numero")->text(), QStringLiteral("000001"));
    QCOMPARE(field<QLabel>(w, "data")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(field<QLabel>(w, "situacao")->text(), QStringLiteral("APONTADO"));
    QCOMPARE(field<QComboBox>(w, "motivo")->currentText(), QStringLiteral("POR FALTA DE PAGAMENTO"));
    QCOMPARE(field<QComboBox>(w, "tit_endosso")->currentText(), QStringLiteral("MANDATO"));
    typeTitle(w);
    // The kind box names the abbreviation; the due date takes its slashes.
    QCOMPARE(field<QLabel>(w, "tit_especie_sigla")->text(), QStringLiteral("DM"));
    QCOMPARE(field<QLineEdit>(w, "tit_venc")->text(), QDate::currentDate().addDays(-2).toString(QStringLiteral("dd/MM/yyyy")));
    w.Controles->btSalvar->click();
    // Comparing the whole list with an empty one makes a failure print the message that appeared.
    QCOMPARE(DialogScript::texts(), QStringList());
    QCOMPARE(w.Controles->State, TState::Consultar);
    const DbResult r = db().query(QStringLiteral(
        "select numero, situacao, tit_valorprotestado, dev_nome, tit_especie_sigla, data = curdate(), custas_aguardar "
        "from tb_protesto"));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.text(0, 0), QStringLiteral("1"));
    QCOMPARE(r.text(0, 1), QStringLiteral("APONTADO"));
    // The column has four decimals, so R$ 150,25 reads back as 150.2500.
    QCOMPARE(r.text(0, 2), QStringLiteral("150.2500"));
    QCOMPARE(r.text(0, 3), QString::fromUtf8("JOSÉ DA SILVA"));
    QCOMPARE(r.text(0, 4), QStringLiteral("DM"));
    // The comparison with curdate() is made by the server and gives 1 for true.
    QCOMPARE(r.text(0, 5), QStringLiteral("1"));
    QCOMPARE(r.text(0, 6), QString::fromUtf8("NÃO"));
    // The audit row went in the same unit as the title.
    const QString script = w.Controles->UltimoScript();
    // Both inserts have to be in the script of the last save. Two separate saves could leave a
    // title without its audit row.
    QVERIFY(script.contains(u"INSERT INTO tb_protesto SET"));
    QVERIFY(script.contains(u"INSERT INTO sistema_usuarios_auditoria"));
    const DbResult a = db().query(QStringLiteral(
        "select usuario, modulo, descricao, referencia, descricao_detalhada from sistema_usuarios_auditoria"));
    QCOMPARE(a.rowCount(), 1);
    QCOMPARE(a.text(0, 0), QStringLiteral("ANA"));
    QCOMPARE(a.text(0, 1), QString::fromUtf8("Protesto de Títulos"));
    QCOMPARE(a.text(0, 2), QString::fromUtf8("CADASTRO - Apontar Título"));
    QCOMPARE(a.text(0, 3), QStringLiteral("1"));
    // A new title has no earlier values, so the left side of each audit line is NULL.
    QVERIFY(a.text(0, 4).contains(QString::fromUtf8("Situação: NULL > APONTADO")));
    QVERIFY(a.text(0, 4).contains(QString::fromUtf8("Devedor Nome: NULL > JOSÉ DA SILVA")));

    // An edit writes the changed columns only.
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    // The title is edited straight after its save. The audit text is compared as a whole, not
    // searched, so a value or a date that merely changed its format on the way through the window
    // would show up as an extra change.
    w.Controles->btEditar->click();
    QCOMPARE(w.Controles->State, TState::Editar);
    set(w, "dev_bairro", QStringLiteral("ALDEOTA"));
    w.Controles->btSalvar->click();
    QCOMPARE(scalar(QStringLiteral("select dev_bairro from tb_protesto")), QStringLiteral("ALDEOTA"));
    QCOMPARE(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria")),
             QStringLiteral("Devedor Bairro: CENTRO > ALDEOTA"));
    QCOMPARE(scalar(QStringLiteral("select referencia from sistema_usuarios_auditoria")), QStringLiteral("1"));
  }

  // F2 on the debtor's CEP fills the address from the postal-code table; an
  // unknown code leaves the fields as typed, with no message.
  void theDebtorsCepFillsTheAddress() {
    emptyRegister();
    db().exec(QStringLiteral("delete from sistema_cep"));
    // The row is untidy on purpose: lower case and spaces around the city. The fields must show CE
    // and FORTALEZA, so the lookup has to trim and to convert to capitals.
    db().exec(QStringLiteral("insert into sistema_cep (cep, uf, cidade, bairro, rua) values "
                             "('60115170', 'ce', ' Fortaleza ', 'Aldeota', 'Rua Barbosa de Freitas')"));
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    w.Controles->btNovo->click();
    QWidget* cep = w.campo(QStringLiteral("dev_cep"));
    // The F2 key goes to the focused widget, so the CEP field needs the focus before its value is
    // set.
    cep->setFocus();
    set(w, "dev_cep", QStringLiteral("60115170"));
    FocusKeys::key(Qt::Key_F2);
    QCOMPARE(DialogScript::texts(), QStringList());
    QCOMPARE(field<QComboBox>(w, "dev_uf")->currentText(), QStringLiteral("CE"));
    QCOMPARE(field<QLineEdit>(w, "dev_cidade")->text(), QStringLiteral("FORTALEZA"));
    QCOMPARE(field<QLineEdit>(w, "dev_bairro")->text(), QStringLiteral("ALDEOTA"));
    QCOMPARE(field<QLineEdit>(w, "dev_endereco")->text(), QStringLiteral("RUA BARBOSA DE FREITAS"));
    set(w, "dev_cidade", QStringLiteral("CAUCAIA"));
    set(w, "dev_cep", QStringLiteral("61600000"));
    // The code 61600000 is not in the table. CAUCAIA was typed over the city filled before, so
    // clearing the address and filling it again from the first code would both be noticed.
    FocusKeys::key(Qt::Key_F2);
    QCOMPARE(DialogScript::texts(), QStringList());
    QCOMPARE(field<QLineEdit>(w, "dev_cidade")->text(), QStringLiteral("CAUCAIA"));
  }

  void aFailingCheckAsksForThePermissionThatSkipsTheRest() {
    emptyRegister();
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    w.Controles->btNovo->click();
    // Two checks fail at once here: the debtor's document is 123 and, below, the reason is
    // unselected. The expected text names the reason alone, so the save stops at the first
    // failure.
    typeTitle(w, QStringLiteral("123"));
    field<QComboBox>(w, "motivo")->setCurrentIndex(-1);
    // "No": the save stops silently, the reason takes the focus.
    QString focusAfter;
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    w.Controles->btSalvar->click();
    // Checked before the next line uses the pointer, since a window may have no focused widget.
    QVERIFY(w.focusWidget());
    focusAfter = w.focusWidget()->objectName();
    QCOMPARE(DialogScript::texts(),
             QStringList{QString::fromUtf8("    ATENÇÃO: Motivo inválido.\r    Deseja informar permissão?")});
    QCOMPARE(DialogScript::shown().first().kind, QStringLiteral("question"));
    // A field's object name is DBT followed by its column.
    QCOMPARE(focusAfter, QStringLiteral("DBTmotivo"));
    QCOMPARE(w.Controles->State, TState::Inserir);
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_protesto")), QStringLiteral("0"));

    // "Yes" and a granted permission: saved, the invalid debtor document too.
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    // Second in the queue because the permission window follows the "Yes". The cast is unchecked,
    // so the order must hold. The password edit takes the focus first, because the keys are sent
    // to whatever is focused.
    DialogScript::push([](QDialog& d) {
      auto& f = static_cast<Tsist_LoginPermissao&>(d);
      f.EdSenha->setFocus();
      FocusKeys::typeText(QStringLiteral("ana"));
      f.btOk->click();
    });
    w.Controles->btSalvar->click();
    // Two dialogs and no third: the permission given for the reason also covers the invalid
    // document.
    QCOMPARE(DialogScript::shown().size(), 2);
    QCOMPARE(DialogScript::shown().at(1).name, QStringLiteral("sist_LoginPermissao"));
    QCOMPARE(w.Controles->State, TState::Consultar);
    // The expected text reads as number 1, document 123 and no reason. The refused attempt before
    // it did not use up a number.
    QCOMPARE(scalar(QStringLiteral("select concat(numero, ' ', dev_cpf_cnpj, ' ', ifnull(motivo, 'null')) from tb_protesto")),
             QStringLiteral("1 123 null"));
  }

  void anElectronicTitleOpensWithItsEntryFieldsLocked() {
    emptyRegister();
    db().exec(QStringLiteral("insert into tb_protesto (chave, data, situacao, proc_eletronico, dev_nome) values "
                             "('e1', curdate(), 'APONTADO', 'SIM', 'ELETRONICO')"));
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    w.Controles->btListarClick();
    QCOMPARE(w.tb_protesto->recordCount(), 1);
    w.Controles->btEditar->click();
    QCOMPARE(w.Controles->State, TState::Editar);
    // What came with the electronic title is locked, while the fields of later steps, such as
    // payment and notification, stay open.
    QVERIFY(!field<QLineEdit>(w, "dev_nome")->isEnabled());
    QVERIFY(!field<QComboBox>(w, "tit_especie")->isEnabled());
    QVERIFY(field<QLineEdit>(w, "pg_data")->isEnabled());
    QVERIFY(field<QComboBox>(w, "ap_notforma")->isEnabled());
    w.Controles->btCancelar->click();
  }

  // The list reads the columns its grid shows, not the whole title: a title
  // with a value in every column shows each of them on the page.
  void everyColumnTheListShowsComesWithThePage() {
    emptyRegister();
    // The columns come from the database itself, so one added to the table later is filled without
    // a change here. The three excluded are the row's own identifiers.
    const DbResult cols = db().query(QStringLiteral(
        "select column_name, data_type from information_schema.columns where table_schema = database() "
        "and table_name = 'tb_protesto' and column_name not in ('id', 'chave', 'numero')"));
    QStringList sets;
    for (int r = 0; r < cols.rowCount(); ++r) {
      const QString type = cols.text(r, 1);
      // The value has to suit the type: a date for date columns, 1 for the integer kinds (the
      // search for "int" also finds tinyint and bigint) and for decimal, and a single character
      // for the rest, which fits even a column one character wide.
      const QString v = type == QLatin1String("date")                                    ? QStringLiteral("'2026-03-02'")
                        : type.contains(QLatin1String("int")) || type == QLatin1String("decimal") ? QStringLiteral("1")
                                                                                          : QStringLiteral("'1'");
      sets << cols.text(r, 0) + QStringLiteral(" = ") + v;
    }
    db().exec(QStringLiteral("insert into tb_protesto set chave = 'v1', ") + sets.join(QStringLiteral(", ")));
    // The loop also put '1' into situacao, so the title gets a real state before the window reads
    // it.
    db().exec(QStringLiteral("update tb_protesto set situacao = 'APONTADO'"));
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    w.Controles->btListarClick();
    QCOMPARE(w.tb_protesto->recordCount(), 1);
    int shown = 0;
    for (int i = 0; i < w.tb_protesto->fieldCount(); ++i) {
      const TDataField* f = w.tb_protesto->field(i);
      // Fields the grid hides need not be read, so an empty one among them proves nothing.
      if (!f->Visible) continue;
      ++shown;
      // (Only the prescription date of a title not protested is rightly empty.)
      if (f->fieldName() != QLatin1String("prescrito_data"))
        QVERIFY2(!f->isNull(), qPrintable(f->fieldName() + QStringLiteral(" is shown but not read")));
    }
    // Without this lower limit the loop would also pass on a list that shows no field at all.
    QVERIFY2(shown > 70, qPrintable(QString::number(shown)));
    // The cashier's references are not part of the page.
    QVERIFY(!w.tb_protesto->findField(QStringLiteral("cx_ap")));
  }

  // The title's fields the list does not read (its note) come from the title
  // itself when it is opened; an edit keeps them and audits them only when
  // they change.
  void aTitlesOtherFieldsAreReadWhenItIsOpened() {
    emptyRegister();
    {
      // The first window lives in its own block so that it is gone, with the data it holds, before
      // the note is changed behind it.
      TProtesto w;
      w.show();
      w.btFnCadastro->click();
      w.Controles->btNovo->click();
      typeTitle(w);
      w.Controles->btSalvar->click();
      QCOMPARE(w.Controles->State, TState::Consultar);
    }
    // Written directly to the table, so a window can show this note only by reading the title
    // again.
    db().exec(QString::fromUtf8("update tb_protesto set observacao = 'NOTA DO BALCÃO'"));
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    w.Controles->btListarClick();
    QCOMPARE(w.tb_protesto->recordCount(), 1);
    const TDataField* nota = w.tb_protesto->findField(QStringLiteral("observacao"));
    // The field exists in the list but is null although the table has a note. An edit that relied
    // on the list would take the note for empty and could overwrite it.
    QVERIFY(nota && nota->isNull());
    // The note must appear on both ways into the title: viewing it here, and editing it after the
    // return to the list.
    w.Controles->btVisualizar->click();
    QCOMPARE(field<QPlainTextEdit>(w, "observacao")->toPlainText(), QString::fromUtf8("NOTA DO BALCÃO"));
    w.Controles->btConsultar->click();
    w.Controles->btEditar->click();
    QCOMPARE(w.Controles->State, TState::Editar);
    QCOMPARE(field<QPlainTextEdit>(w, "observacao")->toPlainText(), QString::fromUtf8("NOTA DO BALCÃO"));
    set(w, "dev_bairro", QStringLiteral("ALDEOTA"));
    w.Controles->btSalvar->click();
    QCOMPARE(w.Controles->State, TState::Consultar);
    // The district changed and the note survived a save in which nobody touched it.
    QCOMPARE(scalar(QStringLiteral("select concat(dev_bairro, ' / ', observacao) from tb_protesto")),
             QString::fromUtf8("ALDEOTA / NOTA DO BALCÃO"));
    // Compared as a whole, so a line for the note would fail: loading it must not look like a
    // change.
    QCOMPARE(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria")),
             QStringLiteral("Devedor Bairro: CENTRO > ALDEOTA"));
    // Emptied so that the next query finds the row of the second edit and not that of the first.
    db().exec(QStringLiteral("delete from sistema_usuarios_auditoria"));
    w.Controles->btEditar->click();
    field<QPlainTextEdit>(w, "observacao")->setPlainText(QStringLiteral("PAGO NO BALCAO"));
    w.Controles->btSalvar->click();
    QCOMPARE(scalar(QStringLiteral("select observacao from tb_protesto")), QStringLiteral("PAGO NO BALCAO"));
    QCOMPARE(scalar(QStringLiteral("select descricao_detalhada from sistema_usuarios_auditoria")),
             QString::fromUtf8("Observação: NOTA DO BALCÃO > PAGO NO BALCAO"));
  }

  void statePanelsFollowTheStateLabel_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("panel");
    QTest::newRow("apontado") << "APONTADO" << "PnApontado";
    QTest::newRow("pago") << "PAGO" << "PnPago";
    QTest::newRow("protestado") << "PROTESTADO" << "PnProtestado";
    QTest::newRow("cancelado") << "CANCELADO" << "PnCancelado";
    QTest::newRow("irregular") << "IRREGULAR" << "PnIrregular";
  }
  void statePanelsFollowTheStateLabel() {
    QFETCH(QString, state);
    QFETCH(QString, panel);
    TProtesto w;
    w.show();
    w.btFnCadastro->click();
    set(w, "pg_data", QStringLiteral("01/03/2026"));
    set(w, "pt_livro", QStringLiteral("002"));
    // The label alone is changed, without a stored title, so the panels must take the state from
    // its text when DoAtualizar runs.
    field<QLabel>(w, "situacao")->setText(state);
    w.DoAtualizar(nullptr);
    // Goes through all the panels, so one left open beside the right panel fails too. isHidden
    // tells a widget's own setting, whatever its parents do.
    for (auto it = w.PanelsSituacao.begin(); it != w.PanelsSituacao.end(); ++it)
      QCOMPARE(!it.value()->isHidden(), it.value()->objectName() == panel);
    // The other outcomes' fields are emptied.
    QCOMPARE(field<QLineEdit>(w, "pg_data")->text().trimmed() == QStringLiteral("01/03/2026"), state == "PAGO");
    // The protest book is kept for two states, because a cancelled title was protested before and
    // still shows that book, in lbCaPtLivro of its own panel.
    QCOMPARE(field<QLineEdit>(w, "pt_livro")->text() == QStringLiteral("002"),
             state == "PROTESTADO" || state == "CANCELADO");
    if (state == "CANCELADO") QCOMPARE(w.lbCaPtLivro->text(), QStringLiteral("002"));
  }

  void listColoursByDisplayState() {
    QCOMPARE(TProtesto::CorSituacao(QStringLiteral("APONTADO")), QColor(0, 0, 0x80));
    QCOMPARE(TProtesto::CorSituacao(QStringLiteral("SUSTADO")), QColor(0, 0x80, 0));
    QCOMPARE(TProtesto::CorSituacao(QStringLiteral("PROTESTADO")), QColor(0xFF, 0, 0));
    QCOMPARE(TProtesto::CorSituacao(QStringLiteral("PRESCRITO")), QColor(0x80, 0x80, 0x80));
    // A state without a colour of its own gives an invalid QColor, which a caller can tell from
    // black.
    QVERIFY(!TProtesto::CorSituacao(QStringLiteral("IRREGULAR")).isValid());
  }

  void theAlertCountersComeFromOneQuery() {
    emptyRegister();
    // This window is never shown, so the labels are tested with isHidden, which does not depend on
    // the window being on screen.
    TProtesto empty;
    QVERIFY(empty.lbNotificar->isHidden() && empty.imgNotificar->isHidden() && empty.lbProtestar->isHidden());
    // The rows come in near pairs: a2 and a3 differ in age alone, 11 days against 5, and a4 and a5
    // in custas_aguardar alone. a1 has no notification form yet, a6 is already PAGO, and a7 was
    // entered and notified today. Out of the seven, 2 are expected to need notifying and 1 to need
    // protesting.
    db().exec(QStringLiteral(
        "insert into tb_protesto (chave, situacao, data, ap_notforma, ap_notdata, custas_aguardar) values "
        "('a1', 'APONTADO', curdate() - interval 5 day, null, null, 'NÃO'),"
        "('a2', 'APONTADO', curdate() - interval 11 day, 'AR', null, 'NÃO'),"
        "('a3', 'APONTADO', curdate() - interval 5 day, 'AR', null, 'NÃO'),"
        "('a4', 'APONTADO', curdate() - interval 20 day, 'EDITAL', curdate() - interval 15 day, 'NÃO'),"
        "('a5', 'APONTADO', curdate() - interval 20 day, 'EDITAL', curdate() - interval 15 day, 'SIM'),"
        "('a6', 'PAGO', curdate() - interval 20 day, null, null, 'NÃO'),"
        "('a7', 'APONTADO', curdate(), 'EDITAL', curdate(), 'NÃO')"));
    TProtesto w;
    w.show();
    QVERIFY(w.PanelPrincipal->isVisible());
    QCOMPARE(w.lbNotificar->text(), QStringLiteral("2"));
    QCOMPARE(w.lbProtestar->text(), QStringLiteral("1"));
    QVERIFY(w.lbNotificar->isVisible() && w.imgProtestar->isVisible());
  }

  void theFunctionButtonsOpenTheirWindows_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("notification") << "btFnNotificacao" << "Protesto_Notificar";
    QTest::newRow("deadline") << "btFnNoPrazo" << "Protesto_NoPrazo";
    QTest::newRow("protest") << "btFnProtestar" << "Protesto_Protestar";
    QTest::newRow("transfers") << "btFnRepasse" << "Protesto_Repassar";
    QTest::newRow("certificates") << "btFnCertidoes" << "Protesto_Certidoes";
    QTest::newRow("electronic") << "btFnEletronicos" << "Protesto_Eletronico2";
  }
  void theFunctionButtonsOpenTheirWindows() {
    QFETCH(QString, button);
    QFETCH(QString, window);
    TProtesto w;
    w.show();
    // The window is rejected as soon as it opens. The answer is queued first because the click
    // below returns only when that window has closed; its name stays in the record of shown
    // dialogs.
    DialogScript::push([](QDialog& d) { d.reject(); });
    w.findChild<QPushButton*>(button)->click();
    // Exactly one, so a button that raised a message before its window, or opened two windows,
    // would fail.
    QCOMPARE(DialogScript::shown().size(), 1);
    QTEST(DialogScript::shown().first().name, "window");
  }

  // At the office's common screen widths no function caption is cut: every
  // button is as wide as its caption and lies whole inside the panel, none
  // over another.
  void theFunctionCaptionsShowWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("family");
    QTest::newRow("1366x768") << QSize(1366, 768) << QString();
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QString();
    // A desktop without the metric-compatible fonts falls back to a wider one.
    QTest::newRow("1366x768 wide font") << QSize(1366, 768) << QStringLiteral("DejaVu Sans");
    QTest::newRow("1920x1080 wide font") << QSize(1920, 1080) << QStringLiteral("DejaVu Sans");
  }
  void theFunctionCaptionsShowWhole() {
    QFETCH(QSize, size);
    QFETCH(QString, family);
    // The program's own look: its bold button captions are the widest.
    static const bool look = (InstallLedranoLook(*qApp), true);
    Q_UNUSED(look);
    // Remembered after the program's look is installed, so the guard below puts back that font and
    // not Qt's default. The guard also runs when a check fails and returns early, which keeps the
    // wide font out of later tests.
    const QFont font = QApplication::font();
    // An empty family means that the program's own font is kept.
    if (!family.isEmpty()) QApplication::setFont(QFont(family, 9));
    const auto restore = qScopeGuard([&] { QApplication::setFont(font); });
    TProtesto w;
    w.resize(size);
    w.show();
    // Sizes and positions are read below, so the window has to be on screen with its layout done.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QList<QPushButton*> buttons = {w.btFnCadastro,  w.btFnNotificacao, w.btFnNoPrazo,
                                         w.btFnProtestar, w.btFnCancelar,    w.btFnRepasse,
                                         w.btFnCertidoes, w.btFnEletronicos, w.btFnOutras};
    const QRect panel = w.PanelPrincipal->rect();
    for (QPushButton* b : buttons) {
      // Measured in the button's own font. The 8 added below leave room around the text: a caption
      // 100 pixels wide needs a button of at least 108.
      const int text = b->fontMetrics().horizontalAdvance(b->text());
      QVERIFY2(b->width() >= text + 8,
               qPrintable(QStringLiteral("%1: %2 < %3").arg(b->text()).arg(b->width()).arg(text)));
      // geometry() is relative to the button's parent and rect() to the panel itself, so the
      // comparison needs the buttons to be direct children of the panel.
      QVERIFY2(panel.contains(b->geometry()), qPrintable(b->text()));
      // Buttons that merely touch share no pixel and do not intersect, so neighbours without a gap
      // are accepted.
      for (QPushButton* o : buttons)
        if (o != b) QVERIFY2(!o->geometry().intersects(b->geometry()), qPrintable(b->text() + u' ' + o->text()));
    }
    // A picture for a person to look at; the test checks that it could be saved, not what it
    // shows. The name carries the width alone, so a wide font row replaces the picture of the
    // plain one.
    QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("ledrano_protesto_painel_%1.png").arg(size.width()))));
  }

  // The register's list face lies whole in the module area the main window
  // leaves at the office's screen sizes (its title bar and tab strip take
  // 92 pixels): the list's footer and the status line stay on the screen.
  void theListFaceFitsTheModuleArea_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
  }
  void theListFaceFitsTheModuleArea() {
    QFETCH(QSize, screen);
    // A static is initialised once, so the look is installed for the first data row and not again
    // for the second.
    static const bool look = (InstallLedranoLook(*qApp), true);
    Q_UNUSED(look);
    TProtesto w;
    // The 92 pixels of title bar and tabs are taken off the height: a screen of 768 leaves 676,
    // one of 1080 leaves 988.
    w.resize(screen.width(), screen.height() - 92);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.btFnCadastro->click();
    // Lets the layout settle after the change of panel, before positions are read.
    QApplication::processEvents();
    QVERIFY(w.PanelAuxiliar->isVisible());
    QStringList outside;
    for (QWidget* c : w.PanelAuxiliar->findChildren<QWidget*>()) {
      // A hidden child, a separate window or a widget of no size takes no room in the module area
      // and cannot stick out of it.
      if (!c->isVisible() || c->isWindow() || c->size().isEmpty()) continue;
      // Scrolled contents move inside their viewport by design.
      bool scrolled = false;
      // Climbs from the child towards the window. "qt_scrollarea_viewport" is the name Qt gives
      // the viewport of its scroll areas, so anything below one counts as scrolled content.
      for (QWidget* p = c->parentWidget(); p && p != &w; p = p->parentWidget())
        if (p->objectName() == QLatin1String("qt_scrollarea_viewport")) scrolled = true;
      if (scrolled) continue;
      // The child's position is converted to the window's coordinates, since its own are relative
      // to its parent and could not be compared with the window's rectangle.
      const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
      if (!w.rect().contains(r))
        outside << QStringLiteral("%1 %2,%3 %4x%5").arg(c->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // The loop collects all the offenders first, so one run names each widget that sticks out with
    // its position and size.
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
    QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("ledrano_protesto_lista_%1.png").arg(screen.width()))));
  }

  // A new title starts on the presenter's document and Tab follows the form
  // as a clerk types a title; the entry seals come right after the title's
  // data when the office takes them, so that leaving the field asks for one.
  void aNewTitleTabsAsTheFormReads_data() {
    QTest::addColumn<QString>("seals");
    QTest::addColumn<QStringList>("order");
    const QStringList title = {"apres_cpf_cnpj",  "apres_nome", "tit_endosso", "tit_especie",         "tit_numero",
                               "tit_dataemissao", "tit_venc",   "tit_valor",   "tit_valorprotestado", "motivo"};
    // The debtor comes first, then the other parties, the notification, the costs and last the
    // note.
    const QStringList parties = {
        "dev_cpf_cnpj",    "dev_nome",       "dev_cep",        "dev_endereco",      "dev_bairro",
        "dev_cidade",      "dev_uf",         "ced_cpf_cnpj",   "ced_nome",          "cred_cpf_cnpj",
        "cred_nome",       "ap_notforma",    "ap_notdata",     "ap_boleto_remessa", "ap_boleto_emissao",
        "custas_aguardar", "custas_pago_ap", "custas_pago_ed", "custas_pago_ar",    "custas_pago_pt",
        "observacao"};
    QTest::newRow("no entry seals") << QString::fromUtf8("NÃO") << title + parties;
    // The order ends at the seal field, because leaving it would open the seal selection.
    QTest::newRow("entry seals") << QStringLiteral("SIM") << title + QStringList{"ap_selo"};
  }
  void aNewTitleTabsAsTheFormReads() {
    QFETCH(QString, seals);
    QFETCH(QStringList, order);
    emptyRegister();
    // Set before the window is built, so that the window works with this value from the start.
    setting("PRTAPTSEL", seals);
    TProtesto w;
    w.show();
    // Qt gives keyboard focus to widgets of an active window, so the Tab keys below need this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btFnCadastro->click();
    w.Controles->btNovo->click();
    QStringList seen;
    for (qsizetype i = 0; i < order.size(); ++i) {
      QWidget* f = FocusKeys::focused();
      QVERIFY(f);
      // Drops the DBT in front, so DBTapres_nome is noted as apres_nome.
      seen << f->objectName().mid(3);
      // No Tab is sent after the last field; with seals on it would bring up a dialog that nothing
      // in the script answers.
      if (i + 1 < order.size()) QTest::keyClick(f, Qt::Key_Tab);
    }
    // Put back before the comparisons, because a failing one returns at once and would leave the
    // entry seals on for the tests that follow.
    setting("PRTAPTSEL", QString::fromUtf8("NÃO"));
    QCOMPARE(seen, order);
    QCOMPARE(DialogScript::texts(), QStringList());
    w.Controles->btCancelar->click();
  }

  // The distribution's data and the entry seals are read far more than typed:
  // they come after the observation.
  void theDistributionAndSealFieldsComeLast() {
    emptyRegister();
    db().exec(
        QStringLiteral("insert into tb_protesto (chave, numero, data, situacao, dev_nome) values "
                       "('t1', 1, curdate(), 'APONTADO', 'FULANO')"));
    TProtesto w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btFnCadastro->click();
    w.Controles->btListarClick();
    w.Controles->btEditar->click();
    QCOMPARE(w.Controles->State, TState::Editar);
    QCOMPARE(FocusKeys::focused()->objectName(), QStringLiteral("DBTapres_cpf_cnpj"));
    // The focus is placed on the note directly, so this test covers the four fields after it
    // without walking the whole form.
    w.campo(QStringLiteral("observacao"))->setFocus();
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(FocusKeys::focused(), Qt::Key_Tab);
      seen << FocusKeys::focused()->objectName();
    }
    QCOMPARE(seen, (QStringList{"DBTproc_ds_data", "DBTproc_ds_protocolo", "DBTap_selo", "DBTap_selodg"}));
    w.Controles->btCancelar->click();
  }

  // An electronic title locks its entry fields while it is edited; the next
  // new title still starts on the presenter.
  void aNewTitleAfterAnElectronicOneStartsOnThePresenter() {
    emptyRegister();
    db().exec(
        QStringLiteral("insert into tb_protesto (chave, data, situacao, proc_eletronico, dev_nome) values "
                       "('e1', curdate(), 'APONTADO', 'SIM', 'ELETRONICO')"));
    TProtesto w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btFnCadastro->click();
    w.Controles->btListarClick();
    w.Controles->btEditar->click();
    // Confirms that the lock is really on; without it the rest of the test would prove nothing.
    QVERIFY(!w.campo(QStringLiteral("apres_cpf_cnpj"))->isEnabled());
    w.Controles->btCancelar->click();
    w.Controles->btNovo->click();
    QCOMPARE(w.Controles->State, TState::Inserir);
    // The presenter's document was disabled a moment ago. If the new title did not unlock it
    // first, it could not take the focus.
    QCOMPARE(FocusKeys::focused()->objectName(), QStringLiteral("DBTapres_cpf_cnpj"));
    w.Controles->btCancelar->click();
  }

  // The title's value, typed as the clerk likes, shows as the desk and the
  // cashier show amounts once the field is left, and the same amount, to the
  // cent, is what the title stores.
  void theValueShowsAsMoneyOnceLeft_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("decimal comma") << "2500,75"
                                   << "R$ 2.500,75"
                                   << "2500.7500";
    // With a comma present the point separates thousands, while in the row "2.50" further down,
    // where it stands alone, it marks the decimals.
    QTest::newRow("thousands point") << "2.500,75"
                                     << "R$ 2.500,75"
                                     << "2500.7500";
    QTest::newRow("already money") << "R$ 2.500,75"
                                   << "R$ 2.500,75"
                                   << "2500.7500";
    QTest::newRow("whole reais") << "150"
                                 << "R$ 150,00"
                                 << "150.0000";
    QTest::newRow("one decimal") << "0,5"
                                 << "R$ 0,50"
                                 << "0.5000";
    QTest::newRow("millions") << "1234567,8"
                              << "R$ 1.234.567,80"
                              << "1234567.8000";
    // 10.005 has no exact binary form, and the nearest double lies slightly below it. Rounding
    // that double would give 10,00, so reaching 10,01 requires treating the amount as the decimal
    // number that was typed.
    QTest::newRow("half a cent rounds away") << "10,005"
                                             << "R$ 10,01"
                                             << "10.0100";
    QTest::newRow("lone point is decimal") << "2.50"
                                           << "R$ 2,50"
                                           << "2.5000";
    // An empty stored value marks a row that is not saved: the test checks what is shown and then
    // cancels.
    QTest::newRow("blank stays blank") << ""
                                       << ""
                                       << "";
    QTest::newRow("no amount stays") << "ABC"
                                     << "ABC"
                                     << "";
  }
  void theValueShowsAsMoneyOnceLeft() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    emptyRegister();
    TProtesto w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.btFnCadastro->click();
    w.Controles->btNovo->click();
    typeTitle(w);
    auto* valor = field<QLineEdit>(w, "tit_valor");
    auto* protestado = field<QLineEdit>(w, "tit_valorprotestado");
    // typeTitle filled both amounts. They are emptied so that the value shown in the second can
    // only have come from the first.
    valor->clear();
    protestado->clear();
    valor->setFocus();
    // The text is typed in lower case and compared with the original, so the field has to turn
    // letters into capitals: abc becomes ABC, and r$ becomes R$.
    QTest::keyClicks(FocusKeys::focused(), typed.toLower());
    QCOMPARE(valor->text(), typed);
    FocusKeys::key(Qt::Key_Tab);
    // Tab leads from the value to the protested value, which by then must already hold the
    // formatted amount.
    QCOMPARE(FocusKeys::focused(), protestado);
    QCOMPARE(valor->text(), shown);
    // The protested value takes the value, and keeps its form when left.
    QCOMPARE(protestado->text(), shown);
    // Leaving the second field formats an amount that is already formatted. It must come out
    // unchanged, so R$ 2.500,75 is read back as the same number.
    FocusKeys::key(Qt::Key_Tab);
    QCOMPARE(protestado->text(), shown);
    if (stored.isEmpty()) {
      w.Controles->btCancelar->click();
      return;
    }
    w.Controles->btSalvar->click();
    QCOMPARE(DialogScript::texts(), QStringList());
    QCOMPARE(w.Controles->State, TState::Consultar);
    // Both columns are read, joined by a space: typing 2500,75 must give "2500.7500 2500.7500".
    QCOMPARE(scalar(QStringLiteral("select concat(tit_valor, ' ', tit_valorprotestado) from tb_protesto")),
             stored + u' ' + stored);
  }

  // A counter's caption says nothing without its number: both show only
  // while there is something to count.
  void eachCounterCaptionGoesWithItsNumber_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("notificar");
    QTest::addColumn<bool>("protestar");
    // No notification form after five days puts this title under the first counter. The one below,
    // notified by EDITAL fifteen days ago and not waiting for costs, belongs to the second.
    const QString toNotify = QStringLiteral("('n1', 'APONTADO', curdate() - interval 5 day, null, null, 'NÃO')");
    const QString toProtest =
        QStringLiteral("('p1', 'APONTADO', curdate() - interval 20 day, 'EDITAL', curdate() - interval 15 day, 'NÃO')");
    QTest::newRow("none") << QString() << false << false;
    QTest::newRow("to notify") << toNotify << true << false;
    QTest::newRow("to protest") << toProtest << false << true;
    QTest::newRow("both") << toNotify + u',' + toProtest << true << true;
  }
  void eachCounterCaptionGoesWithItsNumber() {
    QFETCH(QString, rows);
    QFETCH(bool, notificar);
    QFETCH(bool, protestar);
    emptyRegister();
    // An insert with nothing after "values" is not valid SQL, so the row without titles skips it.
    if (!rows.isEmpty())
      db().exec(QStringLiteral("insert into tb_protesto (chave, situacao, data, ap_notforma, ap_notdata, "
                               "custas_aguardar) values ") +
                rows);
    TProtesto w;
    w.show();
    // The icon, the number and the caption must agree, so none of them is left on screen without
    // the others.
    for (QLabel* l : {w.imgNotificar, w.lbNotificar, w.lbNotificarTexto}) QCOMPARE(l->isVisible(), notificar);
    for (QLabel* l : {w.imgProtestar, w.lbProtestar, w.lbProtestarTexto}) QCOMPARE(l->isVisible(), protestar);
    if (notificar) QCOMPARE(w.lbNotificar->text(), QStringLiteral("1"));
    if (protestar) QCOMPARE(w.lbProtestar->text(), QStringLiteral("1"));
  }

  void screenshots() {
    emptyRegister();
    // State, debtor and protest date. The third is placed in the SQL as an expression, without
    // quotes, so it must be null or a valid date expression. The two PROTESTADO rows differ in
    // age, 30 and 1900 days.
    const char* rows[][3] = {{"APONTADO", "MARIA SOUZA", "null"},     {"PAGO", "JOAO LIMA", "null"},
                             {"PROTESTADO", "ANA PAULA", "curdate() - interval 30 day"},
                             {"PROTESTADO", "PEDRO ALVES", "curdate() - interval 1900 day"},
                             {"CANCELADO", "LUCAS MOTA", "curdate() - interval 90 day"},
                             {"DEVOLVIDO", "CARLA DIAS", "null"},   {"SUSTADO", "RITA NUNES", "null"}};
    int i = 0;
    // The counter rises before the age is worked out: the first title is s1, 39 days old, and the
    // seventh is s7, 33 days old. The if() parts of the SQL fill the outcome date that fits the
    // state and leave the others null.
    for (const auto& r : rows)
      db().exec(QStringLiteral("insert into tb_protesto (chave, data, situacao, dev_nome, pt_data, tit_especie_sigla, "
                               "tit_numero, tit_valor, tit_valorprotestado, pg_data, dv_data, st_data, ca_data) values "
                               "('s%1', curdate() - interval %2 day, '%3', '%4', %5, 'DM', 'NF %1', 100.5, 100.5, "
                               "if('%3'='PAGO', curdate(), null), if('%3'='DEVOLVIDO', curdate(), null), "
                               "if('%3'='SUSTADO', curdate(), null), if('%3'='CANCELADO', curdate(), null))")
                   .arg(++i)
                   .arg(40 - i)
                   .arg(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2])));
    TProtesto w;
    w.resize(1280, 800);
    w.show();
    // The pictures are for a person to look at, and nothing compares them. The window has a fixed
    // size, so those of different runs can be laid side by side.
    QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("ledrano_protesto_painel.png"))));
    w.btFnCadastro->click();
    w.Controles->btListarClick();
    QCOMPARE(w.tb_protesto->recordCount(), 7);
    // Pending events are handled first, so the picture shows the filled list.
    QCoreApplication::processEvents();
    QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("ledrano_protesto_cadastro.png"))));
    w.Controles->btNovo->click();
    QCoreApplication::processEvents();
    QVERIFY(w.grab().save(QDir::temp().filePath(QStringLiteral("ledrano_protesto_novo.png"))));
    // Ends the unfinished title, so the window does not close in the middle of an entry.
    w.Controles->btCancelar->click();
  }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in
// a header.
QTEST_MAIN(TestProtestoCadastro)
#include "tst_ProtestoCadastro.moc"
