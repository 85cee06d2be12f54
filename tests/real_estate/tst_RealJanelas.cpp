// The windows of the property record, the street record and search, the
// personal index, the properties of a receipt book and the entry data,
// driven through their real modal loops with keys sent to the focused
// control, against the real database.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include "FocusKeys.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/kernel/IniFile.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "real_estate/entrada/RI_00_Talao_02_Entrada_Unit.h"
#include "real_estate/entrada/TalaoEntrada.h"
#include "real_estate/logradouros/RI_99_Logradouros_Busca_Unit.h"
#include "real_estate/logradouros/RI_99_Logradouros_Cadastro_Unit.h"
#include "real_estate/pessoal/Pessoal.h"
#include "real_estate/pessoal/RI_05_Pessoal_Busca_Unit.h"
#include "real_estate/real/RI_04_Real_Cadastro_Unit.h"
#include "real_estate/real/RI_04_Real_Entrada_Unit.h"
#include "tst_RealFixture.h"

namespace {
// Null except while the selection test runs. That test points it at an IniFile on its own stack
// and sets it back to null before returning.
IniFile* g_ini = nullptr;
// The window is handed this function and not the pointer, so one assignment in initTestCase is
// enough: a test that changes g_ini later changes what the function returns.
IniFile* testIni() { return g_ini; }
// The texts of the messages and questions shown so far (not of the windows).
QStringList mensagens() {
  QStringList l;
  for (const DialogScript::Shown& s : DialogScript::shown())
    if (s.kind == QLatin1String("message") || s.kind == QLatin1String("question") || s.kind == QLatin1String("exception"))
      l << s.text;
  return l;
}
}  // namespace

// Each test queues a function with DialogScript::push and then calls the window's static entry
// (CRUD, Localizar, Selecinar, Encaminhar), which runs the modal loop and hands the open dialog to
// that function. Whatever is queued must therefore be queued before the call, and locals captured
// by reference must outlive it. A failing QCOMPARE inside a queued function returns from that
// function alone, not from the test. What was stored is read back with SQL once the entry has
// returned.
class tst_RealJanelas : public QObject, RealRecordsDesk {
  Q_OBJECT
 private slots:
  void initTestCase() {
    openDesk();
    TRI_04_Real_Entrada::Configuracao = testIni;
  }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    scriptDialogs();
    // The trigger is made by the entry-data test. If that test stopped halfway, the trigger would
    // stay in the database and make later inserts of persons fail, so it is dropped before each
    // test.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    // Besides deleting rows, this puts the REAL and PESSOAL number series back to 0, which is why
    // tests can expect the first record to have number 1.
    clearRecords();
    clearAll();
  }

  // Digits enter from the right through four fixed decimals: 2 gives 0,0002, then 0 gives 0,0020,
  // and the whole run 2 0 5 7 1 ends at 2,0571. Backspace takes the last digit off again, giving
  // 0,2057, and the letter A changes nothing.
  void anAreaFieldTakesDigitsAndBackspaceOnly() {
    QStringList shown;
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_04_Real_Cadastro&>(d);
      QCOMPARE(f.edAreaTerreno->text(), QStringLiteral("0,0000 m²"));
      f.edAreaTerreno->setFocus();
      QCOMPARE(QApplication::focusWidget(), f.edAreaTerreno);
      for (Qt::Key k : {Qt::Key_2, Qt::Key_0, Qt::Key_5, Qt::Key_7, Qt::Key_1}) {
        // The key goes to whichever control has the focus, as a user's would; the check just
        // before makes sure that this is the area field.
        QTest::keyClick(QApplication::focusWidget(), k);
        shown << f.edAreaTerreno->text();
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
      shown << f.edAreaTerreno->text();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier);
      shown << f.edAreaTerreno->text();
      // The suffix " m²" is three characters long, so in "0,2057 m²", with 9 characters, the
      // cursor stands at 6, right after the last digit.
      QCOMPARE(f.edAreaTerreno->cursorPosition(), int(f.edAreaTerreno->text().size()) - 3);
      FocusKeys::key(Qt::Key_Escape);  // closes without saving
    });
    int id = 0;
    // An id of 0 opens a new record, and the result is false because Escape closed the window
    // without a save.
    QVERIFY(!TRI_04_Real_Cadastro::CRUD(id));
    QCOMPARE(shown, (QStringList{"0,0002 m²", "0,0020 m²", "0,0205 m²", "0,2057 m²", "2,0571 m²", "0,2057 m²",
                                 "0,2057 m²"}));
    QCOMPARE(count(QStringLiteral("db_ri_04_real")), 0);
  }

  // Two windows are answered here, one inside the other. Their functions are queued in the order
  // the windows open: first the property record, then the street search that F1 brings up from it.
  void aNewRecordPicksItsStreetWithF1AndComposesItsTitle() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_04_Real_Cadastro&>(d);
      QCOMPARE(f.lbFicha->text(), QStringLiteral("Ficha N. 000000"));
      QCOMPARE(f.cbZona->currentText(), QStringLiteral("1"));
      QCOMPARE(f.cbSituacao->currentText(), QStringLiteral("ATIVO"));
      // With no street chosen, the field still shows its pattern: the id 0 padded to four digits,
      // then an empty name and an empty neighbourhood.
      QCOMPARE(f.edLogradouro->text(), QStringLiteral("0000 -  - "));
      f.edLogradouro->setFocus();
      FocusKeys::key(Qt::Key_F1);  // the street search, answered below
      // The F1 key press returns only when the nested search has closed, so the chosen street can
      // be checked on the very next line.
      QCOMPARE(f.LogradouroId, rua);
      // The id is padded with zeros to four digits, so an id of 7 would read "0007 - RUA A -
      // CENTRO".
      QCOMPARE(f.edLogradouro->text(), QStringLiteral("%1 - RUA A - CENTRO").arg(rua, 4, 10, QLatin1Char('0')));
      f.edMatricula->setFocus();
      FocusKeys::typeText(QStringLiteral("321"));
      f.edNumero->setFocus();
      FocusKeys::typeText(QStringLiteral("10"));
      DialogScript::click(f.btSalvar);
    });
    DialogScript::push([&](QDialog& d) {
      auto& b = static_cast<TRI_99_Logradouros_Busca&>(d);
      QCOMPARE(QApplication::focusWidget(), b.edBusca);
      FocusKeys::typeText(QStringLiteral("RUA"));
      FocusKeys::key(Qt::Key_Return);
      QCOMPARE(b.tb_ri_99_logradouros->recordCount(), 1);
      QVERIFY(b.btVisualizar->isEnabled());
      // Takes the single row found and closes the search, which lets the property window's
      // function go on after its F1 key.
      b.Escolher();
    });
    int id = 0;
    QVERIFY(TRI_04_Real_Cadastro::CRUD(id));
    // A successful save of a new record leaves the caller's id at 0, so the stored row is looked
    // up in the table and not through id.
    QCOMPARE(id, 0);
    // The title was never typed: it is put together from the street name, the house number and the
    // neighbourhood, as "RUA A, 10, CENTRO". The 1 after it is the first number of the freshly
    // reset series.
    QCOMPARE(scalar(QStringLiteral("select concat_ws('|', titulo, numero, matricula_numero, logradouro_db_ri_99_logradouro_item_id) "
                                   "from db_ri_04_real")),
             QStringLiteral("RUA A, 10, CENTRO|1|321|%1").arg(rua));
  }

  // The two boxes treat a stored value they don't list differently. The kind 'BOX' still ends up
  // as the current text, while the zone '4' leaves its box without a choice (index -1), and the
  // save is then refused.
  void aStoredKindIsAddedAndAStoredZoneIsNotChosen() {
    const int rua = street(QStringLiteral("RUA A"), QStringLiteral("CENTRO"));
    int id = imovelDe(rua, QStringLiteral("5"));
    // Both values are written straight to the table, so the window meets them as stored data when
    // it loads the record.
    db().exec(QStringLiteral("update db_ri_04_real set cad_tipo = 'BOX', matricula_zona = '4' where id = %1").arg(id));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_04_Real_Cadastro&>(d);
      QCOMPARE(f.cbTipo->currentText(), QStringLiteral("BOX"));
      QCOMPARE(f.cbZona->currentIndex(), -1);
      QCOMPARE(f.lbFicha->text(), QStringLiteral("Ficha N. 000001"));
      DialogScript::click(f.btSalvar);  // "Informe a zona." keeps the window
      QVERIFY(f.isVisible());
      // The refused save left the window open, so the function has to close it or the modal loop
      // would not end. Closing this way makes CRUD return false.
      FocusKeys::key(Qt::Key_Escape);
    });
    QVERIFY(!TRI_04_Real_Cadastro::CRUD(id));
    QVERIFY(mensagens().contains(QStringLiteral("Informe a zona.")));
  }

  // Walks through the refusals in turn and then stores two names for one street. A name is typed
  // into the fields, and it joins the list returned by Nomes() once it is posted, either by the
  // post button, by starting another name or by saving.
  void aStreetNameIsCheckedPostedAndSavedWithItsStreet() {
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_99_Logradouros_Cadastro&>(d);
      DialogScript::click(f.btSalvar);  // no name yet
      f.edNumero->setFocus();
      FocusKeys::typeText(QStringLiteral("77"));
      f.btNavInserir->click();
      // Starting a new name puts the focus on its date, which is why the date digits can be typed
      // right away, here and again for the second name.
      QCOMPARE(QApplication::focusWidget(), f.edData);
      FocusKeys::typeText(QStringLiteral("15031988"));
      // Only the eight digits were typed; the field puts in the slashes itself.
      QCOMPARE(f.edData->text(), QStringLiteral("15/03/1988"));
      f.btNavPostar->click();  // no name
      f.edLogradouro->setFocus();
      FocusKeys::typeText(QStringLiteral("RUA NOVA"));
      f.btNavPostar->click();  // no neighbourhood
      f.cbBairro->setFocus();
      FocusKeys::typeText(QStringLiteral("CENTRO"));
      f.btNavInserir->click();  // posts the first name, opens the second
      FocusKeys::typeText(QStringLiteral("01011950"));
      f.edLogradouro->setFocus();
      FocusKeys::typeText(QStringLiteral("RUA VELHA"));
      f.cbBairro->setFocus();
      FocusKeys::typeText(QStringLiteral("CENTRO"));
      // The second name is filled in but not yet posted, so just the first one counts. The save
      // that follows has to post the second before it writes.
      QCOMPARE(f.Nomes().size(), 1);
      DialogScript::click(f.btSalvar);  // posts the second one
    });
    int id = 0;
    QVERIFY(TRI_99_Logradouros_Cadastro::CRUD(id));
    // The whole list is compared, so a further message anywhere on the way would fail the test:
    // one for saving without names, one for posting without a name, one for posting without a
    // neighbourhood.
    QCOMPARE(mensagens(),
             (QStringList{"Obrigatório o cadastro de pelo menos uma denominação de logradouro.",
                          "Denominaçao precisa ser preenchida.", "Bairro precisa ser preenchida."}));
    QCOMPARE(scalar(QStringLiteral("select numero from db_ri_99_logradouros")), QStringLiteral("77"));
    // The rows come back by date and not by entry, so RUA VELHA of 1950 stands before RUA NOVA
    // although it was typed second.
    QCOMPARE(scalar(QStringLiteral("select group_concat(concat(data, ' ', nome) order by data separator '|') "
                                   "from db_ri_99_logradouros_items")),
             QStringLiteral("1950-01-01 RUA VELHA|1988-03-15 RUA NOVA"));
  }

  // A street has two names and a property points to the older one. That name must survive the
  // delete button, while the unused one can go.
  void aNameAPropertyPointsToIsNotRemoved() {
    const QList<int> ids = street(4, {{QStringLiteral("RUA VELHA"), QStringLiteral("CENTRO"), QDate(1950, 1, 1)},
                                      {QStringLiteral("RUA NOVA"), QStringLiteral("CENTRO"), QDate(1988, 3, 15)}});
    imovelDe(ids[0], QStringLiteral("1"));
    // CRUD wants the id of the street, while street() returns the ids of its names; indice leads
    // from a name to its street. The variable isn't const because CRUD takes it by reference.
    int rua = scalar(QStringLiteral("select indice from db_ri_99_logradouros_items where id = %1").arg(ids[0])).toInt();
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_99_Logradouros_Cadastro&>(d);
      QCOMPARE(f.lbHistorico->count(), 2);
      // The history shows the dates, oldest first, so row 0 is RUA VELHA, the name in use, and row
      // 1 is RUA NOVA.
      QCOMPARE(f.lbHistorico->item(0)->text(), QStringLiteral("01/01/1950"));
      f.lbHistorico->setCurrentRow(0);
      f.btNavApagar->click();  // refused
      QCOMPARE(f.Nomes().size(), 2);
      f.lbHistorico->setCurrentRow(1);
      f.btNavApagar->click();
      QCOMPARE(f.Nomes().size(), 1);
      DialogScript::click(f.btSalvar);
    });
    QVERIFY(TRI_99_Logradouros_Cadastro::CRUD(rua));
    // One message for two deletions: the refused one explains itself, and the permitted one is
    // carried out without a question.
    QCOMPARE(mensagens(), QStringList{Logradouros::MensagemItemRelacionado()});
    QCOMPARE(scalar(QStringLiteral("select group_concat(nome) from db_ri_99_logradouros_items")), QStringLiteral("RUA VELHA"));
  }

  // Choosing a client who has no personal record raises a question. A no leaves the window open
  // and the table empty; a yes makes the record and returns its id. Choosing the same client again
  // returns that id without asking.
  void thePersonalIndexMakesARecordOnlyWhenAsked() {
    // The client gets two versions, and v is the id of the later one. The record made below must
    // point to that version.
    const int v = client(QStringLiteral("111.444.777-35"), QStringLiteral("MARIA SOUZA"), 2);
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_05_Pessoal_Busca&>(d);
      QVERIFY(!f.btVisualizar->isEnabled());
      QCOMPARE(QApplication::focusWidget(), f.edBusca);
      // The CPF is stored with dots and a dash but typed as bare digits and still found. The list
      // shows one line although the client has two versions.
      FocusKeys::typeText(QStringLiteral("11144477735"));
      FocusKeys::key(Qt::Key_Return);
      QCOMPARE(f.lista->count(), 1);
      QVERIFY(f.btVisualizar->isEnabled());
      f.Escolher();  // answered no: the window stays
      QVERIFY(f.isVisible());
      QCOMPARE(count(QStringLiteral("db_ri_05_pessoal")), 0);
      f.Escolher();  // answered yes
    });
    // These keys answer the two questions raised by the Escolher() calls above, in this order:
    // first no, then yes. They are queued after the window's function because the questions open
    // after the window.
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    int id = 0;
    QVERIFY(TRI_05_Pessoal_Busca::Localizar(id));
    // Ties together the id handed back by Localizar, the first number of the reset series and the
    // client's latest version.
    QCOMPARE(scalar(QStringLiteral("select concat(id, '|', numero, '|', db_sist_cliente_historico_id) from db_ri_05_pessoal")),
             QStringLiteral("%1|1|%2").arg(id).arg(v));
    QCOMPARE(mensagens().count(Pessoal::MensagemGerarFicha()), 2);
    // Chosen again: the record is there, no question.
    DialogScript::reset();
    // The reset just before empties the list of shown texts, so the count of 0 at the end covers
    // the second visit alone. The real modal loop is then switched on again, because the next
    // window is driven by keys too.
    DialogScript::setModalLoop(true);
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_05_Pessoal_Busca&>(d);
      FocusKeys::typeText(QStringLiteral("MARIA"));
      FocusKeys::key(Qt::Key_Return);
      f.Escolher();
    });
    int again = 0;
    QVERIFY(TRI_05_Pessoal_Busca::Localizar(again));
    QCOMPARE(again, id);
    QCOMPARE(mensagens().count(Pessoal::MensagemGerarFicha()), 0);
  }

  // The window is opened twice. The first visit starts from a stored field name that the list
  // doesn't know, searches, adds a property and confirms. The second finds the chosen field and
  // the selection again, removes the property and leaves with Escape, which must not reach the
  // table.
  void theSelectionKeepsItsChoicesAndBuildsNothingFromUnknownNames() {
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("config.ini")));
    g_ini = &ini;
    // This value matches no entry of the field box, so the box starts without a choice, and a
    // search is refused with a message until a field is picked.
    ini.writeString(QStringLiteral("PARAMS"), QStringLiteral("RI_REAL_BUSCA_DEFAULT1"), QStringLiteral("a.id"));
    const int rua = street(QStringLiteral("RUA DAS FLORES"), QStringLiteral("CENTRO"));
    imovelDe(rua, QStringLiteral("100"), QStringLiteral("12B-1"));
    const int talao = book(attendance(QStringLiteral("ANA"), {QStringLiteral("7025")}));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_04_Real_Entrada&>(d);
      QCOMPARE(f.cbCampo->currentIndex(), -1);
      QCOMPARE(f.cbOperador->currentText(), QStringLiteral("contém"));
      QVERIFY(f.ckDerivacoes->isEnabled());
      QCOMPARE(QApplication::focusWidget(), f.edBusca);
      FocusKeys::key(Qt::Key_Return);  // "Nenhum valor informado."
      FocusKeys::typeText(QStringLiteral("FLORES"));
      FocusKeys::key(Qt::Key_Return);  // no field chosen: nothing searched
      QVERIFY(f.tb_ri_04_real->isEmpty());
      f.cbCampo->setCurrentText(QStringLiteral("Denominação"));
      QVERIFY(f.ckDerivacoes->isChecked());
      FocusKeys::key(Qt::Key_Return);
      QCOMPARE(f.tb_ri_04_real->recordCount(), 1);
      // The house number "12B-1" is split into its digits, 12 and 1 joined as 121, and the
      // remaining characters, "B-".
      QCOMPARE(f.tb_ri_04_real->fieldByName(QStringLiteral("temp_numero_i"))->asInteger(), 121);
      QCOMPARE(f.tb_ri_04_real->fieldByName(QStringLiteral("temp_numero_a"))->asString(), QStringLiteral("B-"));
      f.Adicionar();
      QCOMPARE(f.tbSelecionados->recordCount(), 1);
      QCOMPARE(f.tbSelecionados->fieldByName(QStringLiteral("descricao"))->asString(),
               QStringLiteral("RUA DAS FLORES, 12B-1, CENTRO"));
      // Changing the field also sets the derivations box: "Denominação" had it checked, while
      // "Matrícula" unchecks it and disables it.
      f.cbCampo->setCurrentText(QStringLiteral("Matrícula"));
      QVERIFY(!f.ckDerivacoes->isChecked());
      QVERIFY(!f.ckDerivacoes->isEnabled());
      DialogScript::click(f.btConfirmar);
    });
    QVERIFY(TRI_04_Real_Entrada::Selecinar(talao));
    QCOMPARE(mensagens(), (QStringList{"Nenhum valor informado.", "Escolha o campo e o operador da busca."}));
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_real")), 1);
    // The setting now holds the field that was current on confirming, not the one the search was
    // made with.
    QCOMPARE(ini.readString(QStringLiteral("PARAMS"), QStringLiteral("RI_REAL_BUSCA_DEFAULT1"), QString()),
             QStringLiteral("Matrícula"));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_04_Real_Entrada&>(d);
      QCOMPARE(f.cbCampo->currentText(), QStringLiteral("Matrícula"));
      QVERIFY(!f.ckDerivacoes->isChecked());
      QCOMPARE(f.tbSelecionados->recordCount(), 1);
      // Removes the property from the window's own data set. Since Escape follows and not a
      // confirm, the row stored by the first visit must still be there afterwards.
      f.Apagar();
      QCOMPARE(f.tbSelecionados->recordCount(), 0);
      FocusKeys::key(Qt::Key_Escape);  // nothing written
    });
    QVERIFY(!TRI_04_Real_Entrada::Selecinar(talao));
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_real")), 1);
    // The IniFile is a local of this test, so the pointer has to be cleared before it goes out of
    // scope.
    g_ini = nullptr;
  }

  // One window lives through a deletion, a save answered no, a save that fails in the database and
  // a save that succeeds. The five keys queued below answer the boxes in just that order, so
  // adding a question to the window means adding a key here.
  void theEntryDataSavesItsPersonsAndMovesTheBookOn() {
    const int talao = book(attendance(QStringLiteral("ANA"), {QStringLiteral("7025")}));
    const int a = client(QStringLiteral("111.444.777-35"), QStringLiteral("ANA"));
    const int b = client(QStringLiteral("529.982.247-25"), QStringLiteral("BIA"));
    for (int v : {a, b})
      db().exec(QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) "
                               "values (%1, %2)")
                    .arg(talao)
                    .arg(v));
    DialogScript::push([&](QDialog& d) {
      auto& f = static_cast<TRI_00_Talao_02_Entrada&>(d);
      QCOMPARE(f.edAtendimento->text(), QStringLiteral("000001"));
      QVERIFY(!f.edAtendimento->isEnabled());
      QCOMPARE(f.pcPaginas->currentIndex(), 0);
      QCOMPARE(f.tb_ri_00_talao_pessoas->recordCount(), 2);
      f.edEmail->setFocus();
      FocusKeys::typeText(QStringLiteral("ANA@X.COM"));
      QCOMPARE(f.edEmail->text(), QStringLiteral("ana@x.com"));
      f.pcPaginas->setCurrentIndex(1);
      f.DBGrid2->setFocus();
      // The cursor is put on the first person, ANA. The Delete key takes the current row, which is
      // why BIA is the one left in the table at the end.
      f.tb_ri_00_talao_pessoas->first();
      FocusKeys::key(Qt::Key_Delete);  // answered yes
      QCOMPARE(f.tb_ri_00_talao_pessoas->recordCount(), 1);
      DialogScript::click(f.btSalvar);  // answered no: stays
      QVERIFY(f.isVisible());
      // The trigger makes the database refuse each insert of a person, so the save fails at that
      // step with a text the test can recognise.
      db().exec(QStringLiteral("create trigger falha_no_fim before insert on db_ri_00_talao_pessoal for each row "
                               "signal sqlstate '45000' set message_text = 'falha no fim'"));
      DialogScript::click(f.btSalvar);  // yes, and the save fails: stays with its data
      QVERIFY(f.isVisible());
      // After the failure the window must still hold what the user entered, including the deletion
      // of ANA, so that the next save can write it unchanged.
      QCOMPARE(f.Pessoas().size(), 1);
      QCOMPARE(f.edEmail->text(), QStringLiteral("ana@x.com"));
      // Has to go before the next click, or that save would fail as well.
      db().exec(QStringLiteral("drop trigger falha_no_fim"));
      DialogScript::click(f.btSalvar);  // yes
    });
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    DialogScript::pushKey(Qt::Key_Return);
    DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
    QVERIFY(TRI_00_Talao_02_Entrada::Encaminhar(talao));
    const QStringList t = mensagens();
    // Delete question, save question answered no, save question answered yes, error text, save
    // question answered yes. That is why the error is looked for at index 3.
    QCOMPARE(t.size(), 5);
    QCOMPARE(t[0], TalaoEntrada::PerguntaApagar());
    QCOMPARE(t[1], TalaoEntrada::PerguntaSalvar(0, 1));
    QVERIFY(t[3].startsWith(QStringLiteral("Ocorreu um erro!\r\r")));
    QVERIFY(t[3].contains(QStringLiteral("falha no fim")));
    QCOMPARE(scalar(QStringLiteral("select concat(portador_email, '|', ultima_ocorrencia) from db_ri_00_talao")),
             QStringLiteral("ana@x.com|2"));
    // One occurrence came with the book and one with the successful save. A third would mean that
    // the failed attempt had left its own behind.
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias")), 2);
    QCOMPARE(scalar(QStringLiteral("select group_concat(db_sist_cliente_historico_id) from db_ri_00_talao_pessoal")),
             QString::number(b));
  }
};

// Supplies the QApplication that the windows need and runs the private slots of the class as
// tests.
QTEST_MAIN(tst_RealJanelas)
#include "tst_RealJanelas.moc"
