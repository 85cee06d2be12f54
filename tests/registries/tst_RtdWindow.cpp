// The RTD and RPJ windows on the real database: a new registration whose
// proposed number another desk took, the parties with their notification
// data and diligences through their dialogs, the delete of the last
// registration only, the digitising target, the personal index and the
// figures of the title natures.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "common/OfficeSetting.h"
#include "common/FocusKeys.h"
#include "common/TestDatabase.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/kernel/RecordKey.h"
#include "core/ui/DialogScript.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "core/print/RawPrinter.h"
#include "core/kernel/IniFile.h"
#include "registries/rtd/RtdStamp.h"
#include "registries/rpj/RPJ_Unit.h"
#include "registries/rtd/RTD_B_Integral_Ocorrencia_Unit.h"
#include "registries/rtd/RTD_B_Integral_Partes_Unit.h"
#include "registries/rtd/RTD_B_Integral_Unit.h"
#include "registries/rtd/RTD_Cfg_Titulos_Unit.h"
#include "registries/rtd/RTD_D_Pessoal_Unit.h"
#include "registries/rtd/RtdLogic.h"
#include "registries/rtd/RtdNumbering.h"
#include "registries/rtd/RtdTitulos.h"

namespace {
// Returns the first column of the first row as text, so a test can compare a whole result built
// with concat_ws or group_concat in one string.
QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }

// Fills the party dialog and confirms it with Enter in "Participação", as a clerk does.
DialogScript::Answer party(const QString& figura, const QString& cpf, const QString& nome, const QString& part) {
  // Captures by value because the answer runs later, when the dialog opens, after the strings
  // passed in may be gone.
  return [=](QDialog& d) {
    auto* fig = d.findChild<QComboBox*>(QStringLiteral("dbtFigura"));
    QVERIFY(fig);
    // findText gives -1 for a figure that isn't offered, which leaves the combo without a
    // selection instead of picking another one.
    fig->setCurrentIndex(fig->findText(figura));
    d.findChild<QLineEdit*>(QStringLiteral("dbtCPF_CNPJ"))->setText(cpf);
    d.findChild<QLineEdit*>(QStringLiteral("DBTNome"))->setText(nome);
    auto* p = d.findChild<QLineEdit*>(QStringLiteral("DBTParticipacao"));
    p->setText(part);
    // The key goes to the widget that has the focus, so the focus must be on this field before
    // Enter is sent.
    p->setFocus();
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Return);
  };
}
}  // namespace

// The schema and the data module are made once and shared; init() empties the registry tables
// before each test and each data row. A test inserts the rows it needs, opens its own window and
// queues the dialog answers before the click that opens the dialogs.
class TestRtdWindow : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void aNewRegistrationTakesTheNumberAnotherDeskLeftAndSaysSo();
  void presenterChecksRefuseTheSave_data();
  void presenterChecksRefuseTheSave();
  void notificationPartiesDiligencesAndSeals();
  void partiesOfANatureAndAnAddedFigure();
  void deletingAPartyAsksFirst();
  void onlyTheLastRegistrationIsDeleted();
  void notRegisteredTitleKeepsTheNumbering();
  void digitisingByProtocolRefusesAnUnknownNumber();
  void personalIndexFindsAPersonByNameOrDocument();
  void apresentanteStaysOnOneFigure();
  void rpjProposalAndSave();
  void stampGoesToTheChosenPrinter();
  void pickedSealsAreUsedInTheSaveOrReleased();
  void aBatchOfRegistrationsIsNavigatedAndSavedUnderConsecutiveNumbers();
  void listShortcutsPressStampAndDigitise();
  void aBatchRowThatFailsKeepsItAloneForTheNextTry();

 private:
  // Holds the configuration file that initTestCase writes; QTemporaryDir removes the directory
  // when the test object is destroyed.
  QTemporaryDir dir_;
  // Kept after the module is built so that a test can open a second connection to the same schema
  // and act as another desk.
  DbParams params_;
  // Owns the connection that db() hands out, so db() can be used only between initTestCase and
  // cleanupTestCase.
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  void setting(const QString& code, const QString& value) { SetOfficeSetting(db(), code, value); }
};

void TestRtdWindow::initTestCase() {
  params_ = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), params_));
  // This user number is written with each diligence; the notification test expects the 7 in the
  // stored row.
  dm_->UsuarioID = 7;
  InstallDialogKit();
  DialogScript::setModalLoop(true);
}

void TestRtdWindow::cleanupTestCase() {
  // The module goes first, and its connection with it, before the schema it works on is dropped.
  dm_.reset();
  TestDatabase::dropSchema();
}

void TestRtdWindow::init() {
  DialogScript::reset();
  // DELETE doesn't restart the auto-increment ids, so tests either give explicit ids or read back
  // the ones they got. The seal tables aren't in this list; the seal test empties them itself.
  db().exec(QStringLiteral(
      "DELETE FROM tb_rtd_b_registro; DELETE FROM tb_rtd_b_registro_partes; DELETE FROM tb_rtd_b_registro_ocorrencia; "
      "DELETE FROM tb_rpj_b_registro; DELETE FROM tb_rtd_titulos; DELETE FROM tb_rtd_titulos_partes"));
  // Settings aren't emptied between tests, so this one is written again each time to give the same
  // starting value.
  setting(QStringLiteral("RTDDIGLFL"), QStringLiteral("NÃO"));
}

void TestRtdWindow::aNewRegistrationTakesTheNumberAnotherDeskLeftAndSaysSo() {
  // Two natures in one category, so that the count of the nature list below is 2 and CONTRATO must
  // be chosen among them.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_titulos (tipo, natureza) VALUES ('DIVERSOS', 'CONTRATO'), "
                           "('DIVERSOS', 'ALTERACAO CONTRATUAL')"));
  // The last registration ends on page 300 of book 7. The next one is therefore proposed as number
  // 813 on page 001 of book 8, not on a page 301.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhaf, tipo, natureza, data) "
                           "VALUES (812, '00007', '299', '300', 'DIVERSOS', 'CONTRATO', CURDATE())"));
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  QCOMPARE(w.DBTNUMERO->text(), QStringLiteral("000813"));
  QCOMPARE(w.DBTLIVRO->text(), QStringLiteral("00008"));
  QCOMPARE(w.DBTFOLHAI->text(), QStringLiteral("001"));
  QCOMPARE(w.DBTNATUREZA->currentText(), QStringLiteral("CONTRATO"));
  QCOMPARE(w.DBTNATUREZA->count(), 2);
  // Two pages: the last page follows the count.
  w.DBTFOLHAQTDE->setValue(2);
  // The last page is the first plus the count less one: 001 with two pages gives 002.
  QCOMPARE(w.DBTFOLHAF->text(), QStringLiteral("002"));
  // The presenter's document, name and date are checked before a save, so a number with right
  // check digits is needed to get as far as the numbering.
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("111.444.777-35"));
  w.DBTAPRES_NOME->setText(QStringLiteral("MARIA APARECIDA DE SOUZA"));
  w.DBTRESUMO->setPlainText(QStringLiteral("CONTRATO DE LOCAÇÃO"));
  // Another desk saves the proposed number first.
  DbConnection other;
  // A connection of its own makes this a separate session on the server, as another desk would be.
  other.setParams(params_);
  RtdNumbering theirs(other, QStringLiteral("tb_rtd_b_registro"));
  // saveNew calls the function with the position granted and runs the statements it returns; the
  // new key goes back through chave. The other desk stores one page, so %4 fills both folhai and
  // folhaf, as arg() replaces every place of that marker. It takes 813 on page 001 of book 8,
  // exactly what the window still shows.
  theirs.saveNew(theirs.propose(), 1, [&other](const RtdNumbering::Position& p, QString* chave) {
    *chave = NewRecordKey();
    return QStringList{QStringLiteral("INSERT INTO tb_rtd_b_registro SET chave = %1, numero = %2, livro = '%3', folhai = "
                                      "'%4', folhaf = '%4'")
                           .arg(other.quote(*chave))
                           .arg(p.numero)
                           .arg(p.livro)
                           .arg(p.folhai)};
  });
  // Queued for the message box that tells the clerk the position has changed; it must be in place
  // before the save is clicked.
  DialogScript::pushKey(Qt::Key_Return);
  w.Controles->btSalvar->click();
  // The message names both positions, the one proposed and the one stored. The two pages move as a
  // block: 001 to 002 becomes 002 to 003, because the other desk used page 001.
  QVERIFY2(DialogScript::texts().join(u'|').contains(QStringLiteral("Nº 000813, Livro 00008, Fls 001 a 002")),
           qPrintable(DialogScript::texts().join(u'|')));
  QVERIFY(DialogScript::texts().join(u'|').contains(QStringLiteral("Nº 000814, Livro 00008, Fls 002 a 003")));
  QCOMPARE(w.Controles->State, TState::Consultar);
  // The filter on apres_nome leaves out the seeded row and the other desk's row, neither of which
  // has a presenter, so one row remains to compare.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', numero, livro, folhai, folhaf, tipo, natureza, apres_nome, "
                                    "resumo) FROM tb_rtd_b_registro WHERE apres_nome <> ''")),
           QStringLiteral("814/00008/002/003/DIVERSOS/CONTRATO/MARIA APARECIDA DE SOUZA/CONTRATO DE LOCAÇÃO"));
  // The list shows the saved registration.
  QCOMPARE(w.tb_rtd_b_registro->recordCount(), 1);
  // The table now holds three registrations, but the list is left on the one just saved.
  QCOMPARE(w.tb_rtd_b_registro->fieldByName(QStringLiteral("numero"))->asInteger(), 814);
}

void TestRtdWindow::presenterChecksRefuseTheSave_data() {
  QTest::addColumn<QString>("cpf");
  QTest::addColumn<QString>("nome");
  QTest::addColumn<QString>("data");
  QTest::addColumn<QString>("message");
  // The dates are taken from the clock, so "tomorrow" is still in the future on whatever day the
  // test runs.
  const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  // The check digits of 111.444.777 are 3 and 5. The first sum is 162, and 1620 mod 11 is 3; the
  // second, with that 3 included, is 204, and 2040 mod 11 is 5. The ending 36 thus fails on its
  // last digit alone.
  QTest::newRow("wrong check digit") << "111.444.777-36" << "ANA" << today << "Documento do apresentante inválido.";
  // A name made of blanks counts as no name.
  QTest::newRow("blank name") << "111.444.777-35" << "  " << today << "Nome do apresentante inválido.";
  QTest::newRow("tomorrow") << "111.444.777-35" << "ANA"
                            << QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")) << "Data inválida";
}

void TestRtdWindow::presenterChecksRefuseTheSave() {
  QFETCH(QString, cpf);
  QFETCH(QString, nome);
  QFETCH(QString, data);
  QFETCH(QString, message);
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  w.DBTAPRES_CPF_CNPJ->setText(cpf);
  w.DBTAPRES_NOME->setText(nome);
  w.DBTDATA->setMaskedText(data);
  // Closes the refusal's message box, which opens inside the click on the save button.
  DialogScript::pushKey(Qt::Key_Return);
  w.Controles->btSalvar->click();
  // value(0) gives an empty string when no box was shown, so a save that goes through fails here
  // with a readable difference.
  QCOMPARE(DialogScript::texts().value(0), message);
  // The window stays in insert mode, so the clerk can correct the entry, and the count below shows
  // that nothing reached the table.
  QCOMPARE(w.Controles->State, TState::Inserir);
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro")), QStringLiteral("0"));
}

void TestRtdWindow::notificationPartiesDiligencesAndSeals() {
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  w.DBTTIPO->setCurrentText(QStringLiteral("NOTIFICAÇÃO"));
  QStringList offered;
  // Notes the figures the combo offers before it hands the dialog to party(), since the dialog is
  // gone once Enter confirms it. The list is captured by reference and filled while the click
  // below is running.
  DialogScript::push([&](QDialog& d) {
    auto* fig = d.findChild<QComboBox*>(QStringLiteral("dbtFigura"));
    for (int i = 0; i < fig->count(); ++i) offered << fig->itemText(i);
    party(QStringLiteral("NOTIFICANTE"), QStringLiteral("11.222.333/0001-81"), QStringLiteral("CONSTRUTORA HORIZONTE LTDA"),
          QStringLiteral("100"))(d);
  });
  w.btParteNovo->click();
  // init() has emptied the title tables, so these two figures come with the category NOTIFICAÇÃO
  // and not from a stored nature.
  QCOMPARE(offered, (QStringList{QStringLiteral("NOTIFICANTE"), QStringLiteral("NOTIFICADO")}));
  // The first party became the presenter; a notifying party shows no notification tabs.
  QCOMPARE(w.DBTAPRES_NOME->text(), QStringLiteral("CONSTRUTORA HORIZONTE LTDA"));
  QVERIFY(!w.pnNotificacao->isVisible());
  // The notified party has neither document nor participation: figure and name are enough for a
  // party to be accepted.
  DialogScript::push(party(QStringLiteral("NOTIFICADO"), QString(), QStringLiteral("JOSE CARLOS PEREIRA"), QString()));
  w.btParteNovo->click();
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 2);
  // The presenter is filled from the first party only; a second one doesn't replace it.
  QCOMPARE(w.DBTAPRES_NOME->text(), QStringLiteral("CONSTRUTORA HORIZONTE LTDA"));
  QVERIFY(w.pnNotificacao->isVisible());
  QCOMPARE(w.pcNotificacao->count(), 3);
  // The address belongs to the current party, the notified one just added. The query after the
  // save shows it on that row and not on the notifying party's.
  w.DBTnt_endereco->setPlainText(QStringLiteral("RUA DAS FLORES, 12 - CENTRO"));
  // A diligence typed on a day that does not exist is refused and the dialog stays open.
  int shown = 0;
  // The counter shows that a single dialog handled both the refused and the corrected date,
  // without being opened anew.
  DialogScript::push([&](QDialog& d) {
    ++shown;
    d.findChild<QComboBox*>(QStringLiteral("dbtDescricao"))->setEditText(QStringLiteral("NOTIFICADO PESSOALMENTE"));
    auto* data = d.findChild<TMaskEdit*>(QStringLiteral("dbtData"));
    data->setMaskedText(QStringLiteral("31/02/2026 10:00"));
    data->setFocus();
    // The refusal's box opens while this dialog is still running, so its key has to be queued from
    // inside the answer and before the Enter that provokes it.
    DialogScript::pushKey(Qt::Key_Return);  // the refusal's box
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Return);
    QVERIFY(d.isVisible());
    FocusKeys::focused();
    // The same dialog accepts a real date without seconds; the stored time ends in :00.
    data->setMaskedText(QStringLiteral("27/02/2026 10:30"));
    data->setFocus();
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Return);
  });
  w.btOcorrenciaNovo->click();
  QCOMPARE(shown, 1);
  QVERIFY2(DialogScript::texts().contains(QStringLiteral("Data/Hora inválida!")), qPrintable(DialogScript::texts().join(u'|')));
  QCOMPARE(w.dbgOcorrencias->rowCount(), 1);
  // Notification seal through the seal picker's answer.
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("11.222.333/0001-81"));
  w.Controles->btSalvar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
  // The id is known only after the save, and the auto-increment doesn't restart between tests, so
  // it is read back here.
  const int reg = one(db(), QStringLiteral("SELECT id FROM tb_rtd_b_registro")).toInt();
  // concat_ws skips NULL, which would hide a missing address; ifnull turns it into a visible "-".
  // Ordering by id gives the parties in the order they were entered.
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(concat_ws('/', figura, nome, ifnull(nt_endereco, '-')) ORDER BY id "
                                    "SEPARATOR '|') FROM tb_rtd_b_registro_partes WHERE indice = %1")
                         .arg(reg)),
           QStringLiteral("NOTIFICANTE/CONSTRUTORA HORIZONTE LTDA/-|NOTIFICADO/JOSE CARLOS PEREIRA/RUA DAS FLORES, 12 - CENTRO"));
  // A diligence's indice points to the party and not to the registration. The join therefore finds
  // the name only if the save gave the diligence the id its party received.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', o.ocorrencia, date_format(o.data_hora, '%d/%m/%Y %H:%i:%s'), "
                                    "o.usuario, p.nome) FROM tb_rtd_b_registro_ocorrencia o JOIN tb_rtd_b_registro_partes p "
                                    "ON p.id = o.indice")),
           QStringLiteral("NOTIFICADO PESSOALMENTE/27/02/2026 10:30:00/7/JOSE CARLOS PEREIRA"));
  // The twenty most frequent descriptions are offered next time.
  QCOMPARE(RtdLogic::topOccurrences(db()), QStringList{QStringLiteral("NOTIFICADO PESSOALMENTE")});
}

void TestRtdWindow::partiesOfANatureAndAnAddedFigure() {
  // Two title rows of one nature: the list and "+" both use the lowest id.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_titulos (id, tipo, natureza) VALUES (5, 'DIVERSOS', 'CONTRATO'), "
                           "(9, 'DIVERSOS', 'CONTRATO')"));
  db().exec(QStringLiteral("INSERT INTO tb_rtd_titulos_partes (indice, figura) VALUES (5, 'LOCADOR'), (5, 'LOCATARIO'), "
                           "(9, 'FIADOR')"));
  // The FIADOR under title 9 doesn't appear: of the two equal titles, 5 has the lower id and its
  // figures alone are listed.
  QCOMPARE(RtdLogic::figures(db(), QStringLiteral("DIVERSOS"), QStringLiteral("CONTRATO")),
           (QStringList{QStringLiteral("LOCADOR"), QStringLiteral("LOCATARIO")}));
  TRTD w(&db());
  w.setObjectName(QStringLiteral("RTD"));
  w.show();
  w.Controles->btNovo->click();
  w.DBTNATUREZA->setCurrentText(QStringLiteral("CONTRATO"));
  QStringList after;
  // The outer answer presses "+", which opens a second dialog on top of the first. The answer for
  // that one is queued just before the click, as the click doesn't return until it is closed.
  DialogScript::push([&](QDialog& d) {
    // "+" asks the figure's title, stores it and selects it.
    DialogScript::push([](QDialog& ask) {
      // Typed in small letters; the figure is expected in capitals, both in the combo and in the
      // table.
      QTest::keyClicks(FocusKeys::focused(), QStringLiteral("avalista"));
      Q_UNUSED(ask);
      QTest::keyClick(FocusKeys::focused(), Qt::Key_Return);
    });
    d.findChild<QPushButton*>(QStringLiteral("btFigura"))->click();
    auto* fig = d.findChild<QComboBox*>(QStringLiteral("dbtFigura"));
    for (int i = 0; i < fig->count(); ++i) after << fig->itemText(i);
    QCOMPARE(fig->currentText(), QStringLiteral("AVALISTA"));
    // Cancelling discards the party but not the figure, which "+" has already stored; the check
    // with figures() below still finds AVALISTA.
    d.findChild<QPushButton*>(QStringLiteral("btCancelar"))->click();
  });
  w.btParteNovo->click();
  QCOMPARE(after, (QStringList{QStringLiteral("LOCADOR"), QStringLiteral("LOCATARIO"), QStringLiteral("AVALISTA")}));
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 0);  // cancelled
  QCOMPARE(RtdLogic::figures(db(), QStringLiteral("DIVERSOS"), QStringLiteral("CONTRATO")).last(), QStringLiteral("AVALISTA"));
  // A party without a name is refused.
  DialogScript::push(party(QStringLiteral("LOCADOR"), QString(), QString(), QString()));
  // The answers are used in the order they were queued: first the party dialog without a name,
  // then this Enter for the message it provokes.
  DialogScript::pushKey(Qt::Key_Return);
  w.btParteNovo->click();
  QVERIFY(DialogScript::texts().contains(QStringLiteral("É obrigatório o preenchimento da figura e nome completo da parte!")));
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 0);
}

void TestRtdWindow::deletingAPartyAsksFirst() {
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  w.DBTTIPO->setCurrentText(QStringLiteral("NOTIFICAÇÃO"));
  DialogScript::push(party(QStringLiteral("NOTIFICADO"), QString(), QStringLiteral("JOSE"), QString()));
  w.btParteNovo->click();
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 1);
  // "N" answers the question with no, and the party must still be there. The second round answers
  // "S" and the party goes.
  DialogScript::pushKey(Qt::Key_N, QStringLiteral("N"));
  w.btParteExcluir->click();
  // Checks that the box was a question, since a plain notice would also have taken the key.
  QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("question"));
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 1);
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  w.btParteExcluir->click();
  QCOMPARE(w.ds_tb_rtd_b_registro_partes->recordCount(), 0);
}

void TestRtdWindow::onlyTheLastRegistrationIsDeleted() {
  // The row with the higher number goes in first, so the highest number and the highest id are on
  // different rows and the test can tell which of them counts as last.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, data) VALUES (90, CURDATE()), (20, CURDATE())"));
  const int lastId = one(db(), QStringLiteral("SELECT max(id) FROM tb_rtd_b_registro")).toInt();
  // The party hangs on the row that will be deleted, to show that its parties go with it.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro_partes (indice, nome) VALUES (%1, 'ANA')").arg(lastId));
  TRTD w(&db());
  w.show();
  w.Controles->btListar->click();
  QCOMPARE(w.tb_rtd_b_registro->recordCount(), 2);
  // The window acts on the record the list stands on, so the cursor is moved to number 90. The
  // loop stops at that row alone, which the insert above puts in the table.
  for (w.tb_rtd_b_registro->first(); w.tb_rtd_b_registro->fieldByName(QStringLiteral("numero"))->asInteger() != 90;)
    w.tb_rtd_b_registro->next();
  w.Controles->btVisualizar->click();
  // Two boxes follow: "S" confirms the question and Enter closes the refusal, which comes only
  // after the confirmation.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  DialogScript::pushKey(Qt::Key_Return);
  w.Controles->btExcluir->click();
  QVERIFY(!DialogScript::texts().isEmpty());
  QCOMPARE(DialogScript::texts().last(), RtdNumbering::deleteRefusedText());
  // Goes back from the single record to the list, so that the other row can be picked.
  w.Controles->btConsultar->click();
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro")), QStringLiteral("2"));
  // The row inserted last goes, with its parties, though its number is lower.
  for (w.tb_rtd_b_registro->first(); w.tb_rtd_b_registro->fieldByName(QStringLiteral("numero"))->asInteger() != 20;)
    w.tb_rtd_b_registro->next();
  w.Controles->btVisualizar->click();
  // One answer is enough here, as no refusal follows the confirmation.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  w.Controles->btExcluir->click();
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(numero) FROM tb_rtd_b_registro")), QStringLiteral("90"));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro_partes")), QStringLiteral("0"));
}

void TestRtdWindow::notRegisteredTitleKeepsTheNumbering() {
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhaf, tipo) VALUES (33, '1', '40', 'NOTIFICAÇÃO')"));
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  // With a stored registration of this category the new one opens in it, and the button that
  // clears the numbering is enabled.
  QCOMPARE(w.DBTTIPO->currentText(), QStringLiteral("NOTIFICAÇÃO"));
  QVERIFY(w.btRegistroClean->isEnabled());
  // Drops the proposed number and sets the first page to a plain 1. The title is then saved as not
  // registered, with number and book left NULL.
  w.btRegistroClean->click();
  QVERIFY(w.DBTNUMERO->text().isEmpty());
  QCOMPARE(w.DBTFOLHAI->text(), QStringLiteral("1"));
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("111.444.777-35"));
  w.DBTAPRES_NOME->setText(QStringLiteral("ANA"));
  w.Controles->btSalvar->click();
  // ifnull makes the two NULL columns show as "sem"; concat_ws alone would skip them and the
  // result would be an empty string.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', ifnull(numero, 'sem'), ifnull(livro, 'sem')) FROM "
                                    "tb_rtd_b_registro WHERE apres_nome = 'ANA'")),
           QStringLiteral("sem/sem"));
  // The row without a number was inserted last, yet the proposal still follows 33. A title that
  // isn't registered uses up no number.
  QCOMPARE(RtdNumbering(db(), QStringLiteral("tb_rtd_b_registro")).propose().numero, 34);
  // Other categories offer no "X".
  w.Controles->btNovo->click();
  w.DBTTIPO->setCurrentText(QStringLiteral("DIVERSOS"));
  QVERIFY(!w.btRegistroClean->isEnabled());
}

void TestRtdWindow::digitisingByProtocolRefusesAnUnknownNumber() {
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero) VALUES (15)"));
  // 16 isn't in the table, and the count below shows that asking for it didn't create a
  // registration.
  const RtdLogic::DigitiseAnswer unknown = RtdLogic::byProtocol(db(), {QStringLiteral("16")});
  QVERIFY(!unknown.ok);
  QCOMPARE(unknown.message, QStringLiteral("Não existe registro de número 16."));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro")), QStringLiteral("1"));
  const RtdLogic::DigitiseAnswer known = RtdLogic::byProtocol(db(), {QStringLiteral("15")});
  QVERIFY(known.ok);
  // By protocol, the number itself is the target and porLivro stays false; by book, the target is
  // a book with a range of pages.
  QCOMPARE(known.target.PTN, 15);
  QVERIFY(!known.target.porLivro);
  // Text that isn't a whole number is refused as an invalid value, before the question whether
  // such a registration exists.
  QCOMPARE(RtdLogic::byProtocol(db(), {QStringLiteral("1a")}).message, QStringLiteral("Valor inválido"));
  // The answers are book, first page and last page, in this order; the book keeps its zeros as
  // typed, while the last page becomes a number. The second argument ends up in UV.
  const RtdLogic::DigitiseAnswer book = RtdLogic::byBook({QStringLiteral("00007"), QStringLiteral("12"), QStringLiteral("14")}, true);
  QVERIFY(book.ok);
  QCOMPARE(book.target.LV, QStringLiteral("00007"));
  QCOMPARE(book.target.FF, 14);
  QVERIFY(book.target.UV);
  QCOMPARE(book.target.Tabela, QStringLiteral("tb_rtd_b_registro_livro"));
  // An empty first page makes the whole answer invalid, even with the book and the last page
  // given.
  QCOMPARE(RtdLogic::byBook({QStringLiteral("7"), QString(), QStringLiteral("1")}, false).message, QStringLiteral("Valor inválido"));
  // The window asks and refuses without opening the imaging window.
  TRTD w(&db());
  w.show();
  w.Controles->btListar->click();
  // Selecting everything first makes the typed 16 replace whatever the field already holds,
  // instead of being added to it.
  DialogScript::push([](QDialog&) {
    QTest::keyClick(FocusKeys::focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(FocusKeys::focused(), QStringLiteral("16"));
    QTest::keyClick(FocusKeys::focused(), Qt::Key_Return);
  });
  // Closes the refusal that follows the question. The box is the last thing to open, as no target
  // was found to digitise.
  DialogScript::pushKey(Qt::Key_Return);
  w.btDigitalizar->click();
  QVERIFY2(DialogScript::texts().contains(QStringLiteral("Não existe registro de número 16.")),
           qPrintable(DialogScript::texts().join(u'|')));
}

void TestRtdWindow::personalIndexFindsAPersonByNameOrDocument() {
  // The three registrations cover a page with a side, a page number longer than three digits and
  // one whose parties have no document.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (id, numero, livro, folhai, folhaf_lado, data, natureza) VALUES "
                           "(1, 10, '2', '7', 'V', '2026-01-05', 'CONTRATO'), (2, 11, '2', '1234', NULL, '2026-01-06', 'NOTA'), "
                           "(3, 12, '2', '9', NULL, '2026-01-07', 'OUTRO')"));
  // ANA SOUSA appears once with a document and once without, and one party has neither name nor
  // document. These rows show what an empty value may match.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro_partes (indice, nome, cpf_cnpj, figura, participacao) VALUES "
                           "(1, 'ANA SOUSA', '111.444.777-35', 'COMPRADOR', 50), (2, 'ANA SOUSA', '', 'VENDEDOR', 100), "
                           "(3, '', '', 'OUTRO', 0), (3, 'BRUNO', '', 'OUTRO', 0)"));
  const QList<QStringList> rows = TRTD_D_Pessoal::Registros(db(), QStringLiteral("ANA SOUSA"), QStringLiteral("111.444.777-35"));
  // The first row matches by name and document, the second by name alone, as its document is
  // empty.
  QCOMPARE(rows.size(), 2);
  // Number and book are filled with zeros. The page and its side share three characters: 7 with V
  // gives 07V.
  QCOMPARE(rows[0], (QStringList{QStringLiteral("000010"), QStringLiteral("00002"), QStringLiteral("07V"),
                                 QStringLiteral("COMPRADOR"), QStringLiteral("50"), QStringLiteral("05/01/2026"),
                                 QStringLiteral("CONTRATO")}));
  // The same three characters cut the page 1234 to 123.
  QCOMPARE(rows[1][2], QStringLiteral("123"));
  // Empty names and documents never match.
  QCOMPARE(TRTD_D_Pessoal::Registros(db(), QString(), QString()).size(), 0);
  // Three parties have an empty document, but the empty document asked for here matches none of
  // them; the one row comes from the name.
  QCOMPARE(TRTD_D_Pessoal::Registros(db(), QStringLiteral("BRUNO"), QString()).size(), 1);
  // The list groups each person with the lowest id.
  const DbResult r = db().query(QString(TRTD_D_Pessoal::ListSQL()).replace(QStringLiteral("<%WHERE%>"), QString()) +
                                QStringLiteral(" order by nome, cpf_cnpj"));
  // Persons are told apart by name and document together, so ANA SOUSA with and without a document
  // are two. With BRUNO and the nameless party that makes four.
  QCOMPARE(r.rowCount(), 4);
  // The window: a double click on a person fills the result grid.
  TRTD_D_Pessoal w(&db());
  w.show();
  w.Controles->btListar->click();
  TListQuery* q = w.tb_rtd_b_registro_partes;
  // Stops at the ANA SOUSA who has a document. The test on eof() ends the walk if the list doesn't
  // contain her.
  for (q->first(); !q->eof() && q->fieldByName(QStringLiteral("cpf_cnpj"))->asString() != QLatin1String("111.444.777-35");)
    q->next();
  // Calls the double click's handler directly, with the cursor already on the person. It finds the
  // same two registrations as the query above and puts the window in view mode.
  w.ListaDblClick();
  QCOMPARE(w.dbgResultado->rowCount(), 2);
  QCOMPARE(w.Controles->State, TState::Visualizar);
  w.btVoltar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
}

void TestRtdWindow::apresentanteStaysOnOneFigure() {
  // The argument is the number of figures already there: the first figure becomes the presenter,
  // later ones don't.
  QCOMPARE(RtdTitulos::apresentanteOfNew(0), 1);
  QCOMPARE(RtdTitulos::apresentanteOfNew(2), 0);
  // A click moves the flag to the clicked figure. A click on the figure that holds it sends the
  // flag back to the first, and a click on the first while it holds the flag changes nothing. In
  // each case exactly one figure keeps it.
  QCOMPARE(RtdTitulos::toggleApresentante({1, 0, 0}, 2), (QList<int>{0, 0, 1}));
  QCOMPARE(RtdTitulos::toggleApresentante({0, 0, 1}, 2), (QList<int>{1, 0, 0}));
  QCOMPARE(RtdTitulos::toggleApresentante({1, 0, 0}, 0), (QList<int>{1, 0, 0}));
  // The window: a new nature with three figures, the flag moved and moved back, saved with it.
  TRTD_Cfg_Titulos w(&db());
  w.show();
  w.Controles->btNovo->click();
  w.DBTTIPO->setCurrentText(QStringLiteral("DIVERSOS"));
  w.DBTNATUREZA->setText(QStringLiteral("CONTRATO DE LOCACAO"));
  for (const char* f : {"LOCADOR", "LOCATARIO", "FIADOR"}) {
    w.nvInsert->click();
    w.edFigura->setText(QString::fromLatin1(f));
    w.nvPost->click();
  }
  // The rows count from 0, so 2 is FIADOR. The three clicks move the flag there, back to LOCADOR
  // and there again, which is why FIADOR is stored with it.
  w.FiguraCellClick(2, QStringLiteral("apresentante"));
  w.FiguraCellClick(2, QStringLiteral("apresentante"));
  w.FiguraCellClick(2, QStringLiteral("apresentante"));
  // The default mark is independent of the presenter flag: LOCATARIO gets the first and FIADOR
  // keeps the second.
  w.FiguraCellClick(1, QStringLiteral("padrao"));
  w.Controles->btSalvar->click();
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(concat_ws('/', p.figura, p.padrao, p.apresentante) ORDER BY p.id) "
                                    "FROM tb_rtd_titulos t JOIN tb_rtd_titulos_partes p ON p.indice = t.id WHERE t.natureza = "
                                    "'CONTRATO DE LOCACAO' AND t.tipo = 'DIVERSOS'")),
           QStringLiteral("LOCADOR/0/0,LOCATARIO/1/0,FIADOR/0/1"));
  // An RPJ nature is offered in no RTD category.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_titulos (tipo, natureza) VALUES ('RPJ', 'ESTATUTO SOCIAL')"));
  // fromUtf8 is needed for the accents of NOTIFICAÇÃO; the figures above are plain ASCII, so
  // fromLatin1 does for them.
  for (const char* t : {"DIVERSOS", "eDUT", "NOTIFICAÇÃO"})
    QVERIFY(!RtdLogic::natures(db(), QString::fromUtf8(t)).contains(QStringLiteral("ESTATUTO SOCIAL")));
}

void TestRtdWindow::rpjProposalAndSave() {
  // The second row is newer but has no number, so the proposal must follow 77. That one ends on
  // page 300, which gives 78 on page 001 of book 2.
  db().exec(QStringLiteral("INSERT INTO tb_rpj_b_registro (numero, livro, folhai, folhaf, natureza) VALUES "
                           "(77, 1, 299, 300, 'ESTATUTO'), (NULL, 1, 1, 1, 'ATA')"));
  TRPJ w(&db());
  w.show();
  w.Controles->btNovo->click();
  QCOMPARE(w.DBTNUMERO->text(), QStringLiteral("000078"));
  QCOMPARE(w.DBTLIVRO->text(), QStringLiteral("00002"));
  QCOMPARE(w.DBTFOLHAI->text(), QStringLiteral("001"));
  w.DBTENTIDADE->setText(QStringLiteral("ASSOCIACAO DE MORADORES"));
  w.DBTFOLHAQTDE->setValue(3);
  QCOMPARE(w.DBTFOLHAF->text(), QStringLiteral("003"));
  w.Controles->btSalvar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
  // The entry shows 000078, 00002 and 001, but this table returns them without zeros; the RTD
  // table keeps the zeros of book and pages.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', numero, livro, folhai, folhaf, tipo) FROM tb_rpj_b_registro "
                                    "WHERE entidade <> ''")),
           QStringLiteral("78/2/1/3/ESTATUTO"));
  // Only the row inserted last is deleted.
  w.Controles->btListar->click();
  // Number 77 has the highest number among the seeded rows but not the highest id, since the row
  // saved above came after it.
  for (w.tb_rpj_b_registro->first(); w.tb_rpj_b_registro->fieldByName(QStringLiteral("numero"))->asInteger() != 77;)
    w.tb_rpj_b_registro->next();
  w.Controles->btVisualizar->click();
  // As in the RTD window, the question is answered first and the refusal is closed after it.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  DialogScript::pushKey(Qt::Key_Return);
  w.Controles->btExcluir->click();
  QVERIFY(!DialogScript::texts().isEmpty());
  QCOMPARE(DialogScript::texts().last(), RtdNumbering::deleteRefusedText());
  w.Controles->btConsultar->click();
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_rpj_b_registro")), QStringLiteral("3"));
  // Editing an older registration disables the last page and the count.
  w.Controles->btEditar->click();
  QVERIFY(!w.DBTFOLHAF->isEnabled());
  QVERIFY(!w.DBTFOLHAQTDE->isEnabled());
}

namespace {
// The printer of the test: keeps every job it is sent.
struct Capture : IRawPrinter {
  // Not owned. It points to the test's list because the printer object belongs to the window's
  // code and may be gone before the jobs are compared.
  QList<QByteArray>* jobs;
  explicit Capture(QList<QByteArray>* j) : jobs(j) {}
  // Reports success, so the window goes on as after a real print; the printer name is recorded by
  // the factory instead.
  bool send(const QByteArray& bytes, const QString&, QString*) override {
    *jobs << bytes;
    return true;
  }
};
}  // namespace

void TestRtdWindow::stampGoesToTheChosenPrinter() {
  // The stamp takes the office's name, CNPJ, telephone and city from these settings; the expected
  // data further down repeats the same values.
  setting(QStringLiteral("CADGRLRZO"), QStringLiteral("Cartório do 2º Ofício"));
  setting(QStringLiteral("CADGRLCNP"), QStringLiteral("12.345.678/0001-95"));
  setting(QStringLiteral("CADGRLFAX"), QStringLiteral("(86) 3222-1100"));
  setting(QStringLiteral("CADGRLCID"), QStringLiteral("TERESINA"));
  // Two registrations: one complete with its side mark, and one with an empty book that can't be
  // stamped.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhai_lado, folhaf, data) VALUES "
                           "(1234, '7', '12', 'V', '13', '2026-03-05'), (1235, '', '14', NULL, '14', '2026-03-05')"));
  QList<QByteArray> jobs;
  QStringList opened;
  const RawPrinterFactory old = RawPrinterSeam();
  // Replaces the way printers are opened: each name asked for is noted, and the printer handed out
  // writes to the local list of jobs.
  RawPrinterSeam() = [&](const QString& name) -> std::unique_ptr<IRawPrinter> {
    opened << name;
    return std::make_unique<Capture>(&jobs);
  };
  TRTD w(&db());
  w.show();
  w.Controles->btListar->click();
  TListQuery* q = w.tb_rtd_b_registro;
  // A registration without a book is refused before anything is asked.
  for (q->first(); q->fieldByName(QStringLiteral("numero"))->asInteger() != 1235;) q->next();
  // One key is enough, as the refusal is the only box; the form that asks for printer and signer
  // doesn't open.
  DialogScript::pushKey(Qt::Key_Return);
  w.btCarimbo->click();
  QCOMPARE(DialogScript::texts().value(0), QStringLiteral("Número de livro inválido!"));
  QVERIFY(jobs.isEmpty());
  for (q->first(); q->fieldByName(QStringLiteral("numero"))->asInteger() != 1234;) q->next();
  QString printer, signer;
  // Reads the form's answers before it confirms them, because what it proposes depends on the
  // machine. The printer and signer read here are then expected in the job and in the
  // configuration.
  DialogScript::push([&](QDialog& d) {
    auto* f = qobject_cast<Tsist_RelatorioFiltro*>(&d);
    QVERIFY(f);
    printer = f->answerOf(0);
    signer = f->answerOf(1);
    f->BtnOkClick();
  });
  w.btCarimbo->click();
  // Put back before the compares that follow: a failed QCOMPARE leaves the function at once, and
  // the factory refers to its local variables.
  RawPrinterSeam() = old;
  QCOMPARE(jobs.size(), 1);
  QCOMPARE(opened, QStringList{printer});
  // Built by hand from the inserted row and the settings. The golden files check the bytes
  // themselves, so this test checks that the window passes the right data on.
  RtdStampData d;
  d.numero = 1234;
  d.livro = 7;
  d.folhai = 12;
  d.folhaiLado = QStringLiteral("V");
  d.folhaf = 13;
  d.data = QDate(2026, 3, 5);
  d.razao = QStringLiteral("Cartório do 2º Ofício");
  d.cnpj = QStringLiteral("12.345.678/0001-95");
  d.fone = QStringLiteral("(86) 3222-1100");
  d.cidade = QStringLiteral("TERESINA");
  d.subscrevente = signer;
  QCOMPARE(jobs.first(), RtdStamp::bytes(d));
  // The printer chosen is remembered for the next stamp; the default "?" would show that nothing
  // was written.
  QCOMPARE(dm_->ConfigIni->readString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), QStringLiteral("?")), printer);
}

void TestRtdWindow::pickedSealsAreUsedInTheSaveOrReleased() {
  // Two seals of type 11 for the registration and one of type 1 for the digitising, so each button
  // must draw from its own type.
  db().exec(QStringLiteral("DELETE FROM caixa_selos_estoque; DELETE FROM caixa_selos_utilizados; "
                           "INSERT INTO caixa_selos_estoque (tipo, selo) VALUES (11, 'AB000001'), (11, 'AB000002'), "
                           "(1, 'DG000001')"));
  // Accepts the seal the picker proposes without choosing another.
  const auto confirm = [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("btConfirmar"))->click(); };
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  DialogScript::push(confirm);
  w.btSelo->click();
  // Of the two seals of type 11 the one with the lower number is proposed.
  QCOMPARE(w.DBTSELO->text(), QStringLiteral("AB000001"));
  DialogScript::push(confirm);
  w.btSeloDigitalizacao->click();
  QCOMPARE(w.DBTselo_digitalizacao->text(), QStringLiteral("DG000001"));
  // Cancelled: both seals go back to the stock.
  w.Controles->btCancelar->click();
  // A seal is free while both EMPENHO and UTILIZADO are NULL. Cancelling the entry has to release
  // the two picked seals, so all three count as free again.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM caixa_selos_estoque WHERE EMPENHO IS NULL AND UTILIZADO IS NULL")),
           QStringLiteral("3"));
  w.Controles->btNovo->click();
  // The released AB000001 is proposed again, which the saved row below confirms.
  DialogScript::push(confirm);
  w.btSelo->click();
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("111.444.777-35"));
  w.DBTAPRES_NOME->setText(QStringLiteral("ANA"));
  w.Controles->btSalvar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', numero, selo) FROM tb_rtd_b_registro")), QStringLiteral("1/AB000001"));
  // The save marks the seal as used in the stock, and the next query finds its record with the
  // table and number of the registration that used it.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM caixa_selos_estoque WHERE selo = 'AB000001' AND UTILIZADO IS NOT NULL")),
           QStringLiteral("1"));
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', tipo, saida_local, saida_numero) FROM caixa_selos_utilizados")),
           QStringLiteral("11/tb_rtd_b_registro/1"));
}

void TestRtdWindow::aBatchOfRegistrationsIsNavigatedAndSavedUnderConsecutiveNumbers() {
  // Page 300 closes book 2, so the batch must start at number 51 on page 001 of book 3.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhaf, tipo) VALUES (50, '2', '300', '300', 'eDUT')"));
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  // The batch panel stays hidden while the entry holds a single registration.
  QVERIFY(!w.pnLote->isVisible());
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("111.444.777-35"));
  w.DBTAPRES_NOME->setText(QStringLiteral("PRIMEIRO"));
  // A second registration filled into the set, as the eDUT import does.
  TClientDataSet* ds = w.ds_tb_rtd_b_registro;
  // Raised while code fills the set and lowered before Verifica_Atualiza() brings the entry and
  // the batch panel up to date.
  w.Controles->Updating = true;
  ds->first();
  ds->edit();
  // 51 is right for the number but not for the book or the pages. The saved row still reads 00003
  // and 001, so the save takes the position from the numbering and not from these fields.
  for (const char* f : {"numero", "livro", "folhai", "folhaf"})
    ds->fieldByName(QString::fromLatin1(f))->setValue(QStringLiteral("51"));
  ds->post();
  ds->append();
  // The same number as the first row, on the same page. The save has to part them, and this one
  // becomes 52 on page 002.
  ds->fieldByName(QStringLiteral("numero"))->setValue(51);
  ds->fieldByName(QStringLiteral("livro"))->setValue(QStringLiteral("00003"));
  ds->fieldByName(QStringLiteral("folhai"))->setValue(QStringLiteral("001"));
  ds->fieldByName(QStringLiteral("folhaf"))->setValue(QStringLiteral("001"));
  ds->fieldByName(QStringLiteral("data"))->setValue(QDate::currentDate());
  ds->fieldByName(QStringLiteral("tipo"))->setValue(QStringLiteral("eDUT"));
  ds->fieldByName(QStringLiteral("apres_cpf_cnpj"))->setValue(QStringLiteral("529.982.247-25"));
  ds->fieldByName(QStringLiteral("apres_nome"))->setValue(QStringLiteral("SEGUNDO"));
  ds->post();
  // Brings the set back to the first registration, so the panel starts at 001 de 002 with the
  // backward button disabled.
  ds->first();
  w.Controles->Updating = false;
  w.Verifica_Atualiza();
  QVERIFY(w.pnLote->isVisible());
  QCOMPARE(w.lbLote->text(), QStringLiteral("001 de 002"));
  QVERIFY(!w.ltprior->isEnabled());
  QVERIFY(w.ltnext->isEnabled());
  // Moving through the batch loads the other registration into the entry fields, so the
  // presenter's name changes with the counter.
  w.ltnext->click();
  QCOMPARE(w.lbLote->text(), QStringLiteral("002 de 002"));
  QCOMPARE(w.DBTAPRES_NOME->text(), QStringLiteral("SEGUNDO"));
  QVERIFY(!w.ltlast->isEnabled());
  w.ltfirst->click();
  QCOMPARE(w.DBTAPRES_NOME->text(), QStringLiteral("PRIMEIRO"));
  w.Controles->btSalvar->click();
  QCOMPARE(w.Controles->State, TState::Consultar);
  // Both rows are stored by a single save, in the order of the batch; each takes the next number
  // and the next page.
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(concat_ws('/', numero, livro, folhai, apres_nome) ORDER BY id) FROM "
                                    "tb_rtd_b_registro WHERE apres_nome <> ''")),
           QStringLiteral("51/00003/001/PRIMEIRO,52/00003/002/SEGUNDO"));
}

void TestRtdWindow::listShortcutsPressStampAndDigitise() {
  // The row has no date, so the stamp shortcut ends in a refusal and no printer is needed.
  db().exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhai, folhaf) VALUES (3, '1', '3', '3')"));
  TRTD w(&db());
  w.show();
  w.activateWindow();
  w.Controles->btListar->click();
  w.Controles->DBGrid->setFocus();
  // The window system may give the focus a little later, so the test waits for it before it sends
  // the key.
  QTRY_VERIFY(w.Controles->DBGrid->hasFocus());
  DialogScript::pushKey(Qt::Key_Return);
  QTest::keyClick(FocusKeys::focused(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(DialogScript::texts().value(0), QStringLiteral("Data do registro inválida!"));
  // Ctrl+D asks the protocol to digitise; cancelled, nothing opens.
  w.activateWindow();
  // The message box took the focus, so the grid needs it back before the next shortcut.
  w.Controles->DBGrid->setFocus();
  QTRY_VERIFY(w.Controles->DBGrid->hasFocus());
  DialogScript::pushKey(Qt::Key_Escape);
  QTest::keyClick(FocusKeys::focused(), Qt::Key_D, Qt::ControlModifier);
  // Two boxes in all, the stamp's refusal and the protocol question; Escape brings up no further
  // one.
  QCOMPARE(DialogScript::shown().size(), 2);
  QCOMPARE(DialogScript::shown().last().title.trimmed(), QStringLiteral("Diditalização"));
}

void TestRtdWindow::aBatchRowThatFailsKeepsItAloneForTheNextTry() {
  // The server refuses the second registration's insert.
  db().exec(QStringLiteral("DROP TRIGGER IF EXISTS tb_rtd_b_registro_falha"));
  // SIGNAL makes the server itself reject the row named FALHA while others pass, so the failure
  // comes in the middle of the batch, after the first row has been accepted.
  db().exec(QStringLiteral("CREATE TRIGGER tb_rtd_b_registro_falha BEFORE INSERT ON tb_rtd_b_registro FOR EACH ROW "
                           "IF NEW.apres_nome = 'FALHA' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusado'; END IF"));
  TRTD w(&db());
  w.show();
  w.Controles->btNovo->click();
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("111.444.777-35"));
  w.DBTAPRES_NOME->setText(QStringLiteral("PRIMEIRO"));
  TClientDataSet* ds = w.ds_tb_rtd_b_registro;
  w.Controles->Updating = true;
  // The second row goes in behind the one typed in the entry, which keeps its own proposal as
  // number 1.
  ds->append();
  ds->fieldByName(QStringLiteral("numero"))->setValue(2);
  ds->fieldByName(QStringLiteral("livro"))->setValue(QStringLiteral("00001"));
  ds->fieldByName(QStringLiteral("folhai"))->setValue(QStringLiteral("002"));
  ds->fieldByName(QStringLiteral("folhaf"))->setValue(QStringLiteral("002"));
  ds->fieldByName(QStringLiteral("data"))->setValue(QDate::currentDate());
  ds->fieldByName(QStringLiteral("apres_nome"))->setValue(QStringLiteral("FALHA"));
  // Not saved yet: the party names the row by a provisional id.
  ds->fieldByName(QStringLiteral("id"))->setValue(-1);
  ds->post();
  w.ds_tb_rtd_b_registro_partes->append();
  // The same -1 as the row's provisional id ties the party to it until the save knows the real id.
  w.ds_tb_rtd_b_registro_partes->fieldByName(QStringLiteral("indice"))->setValue(-1);
  w.ds_tb_rtd_b_registro_partes->fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("PARTE DA FALHA"));
  w.ds_tb_rtd_b_registro_partes->post();
  ds->first();
  w.Controles->Updating = false;
  w.Controles->btSalvar->click();
  // The clerk sees the server's own text, not just a general failure.
  QVERIFY2(DialogScript::texts().join(u'|').contains(QStringLiteral("recusado")), qPrintable(DialogScript::texts().join(u'|')));
  QCOMPARE(w.Controles->State, TState::Inserir);
  // The stored registration has left the set. If it stayed, the next try would save PRIMEIRO a
  // second time.
  QCOMPARE(ds->recordCount(), 1);
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(apres_nome) FROM tb_rtd_b_registro")), QStringLiteral("PRIMEIRO"));
  // The party of the refused row wasn't stored either, so no party is left pointing to an id that
  // doesn't exist.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro_partes")), QStringLiteral("0"));
  // Corrected, the second try saves only the row that was left (shown in the entry now).
  QCOMPARE(w.DBTAPRES_NOME->text(), QStringLiteral("FALHA"));
  w.DBTAPRES_CPF_CNPJ->setText(QStringLiteral("529.982.247-25"));
  // The new name no longer meets the trigger's condition, so the same save now goes through.
  w.DBTAPRES_NOME->setText(QStringLiteral("SEGUNDO"));
  w.Controles->btSalvar->click();
  // Dropped before the compares, so that a failure there doesn't leave the trigger to later tests.
  db().exec(QStringLiteral("DROP TRIGGER tb_rtd_b_registro_falha"));
  QCOMPARE(w.Controles->State, TState::Consultar);
  // The failed try used up no number: the second registration gets 2, right after the first.
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(concat(numero, apres_nome) ORDER BY numero) FROM tb_rtd_b_registro")),
           QStringLiteral("1PRIMEIRO,2SEGUNDO"));
  // The join finds the party only if its provisional -1 was replaced by the id the registration
  // received on the second try.
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(p.nome) FROM tb_rtd_b_registro_partes p JOIN tb_rtd_b_registro r ON "
                                    "r.id = p.indice WHERE r.numero = 2")),
           QStringLiteral("PARTE DA FALHA"));
}

QTEST_MAIN(TestRtdWindow)
#include "tst_RtdWindow.moc"
