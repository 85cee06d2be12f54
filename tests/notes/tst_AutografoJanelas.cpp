// The card register's windows through their real modal loops: the
// recognition list and its button, the public sign's question, the kind
// picker's keys, the stamp on a raw printer, the history's reversal and the
// photo and fingerprint window on a fake camera and reader.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "cashier/seals/SealReservations.h"
#include "common/AskValuesAnswer.h"
#include "common/FocusKeys.h"
#include "common/TestDatabase.h"
#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/kernel/JpegImage.h"
#include "core/kernel/OfficeKey.h"
#include "core/print/RawPrinter.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "notes/autografo/Notas_Autografo_Add_Unit.h"
#include "notes/autografo/Notas_Autografo_Estornar_Unit.h"
#include "notes/autografo/Notas_Autografo_FotoBio_Unit.h"
#include "notes/autografo/Notas_Autografo_Reconhecimento_Unit.h"
#include "notes/autografo/Notas_Autografo_Unit.h"
#include "reports/runner/ReportPrinting.h"

namespace {
// Returns the first column of the first row as text. Checks over several columns therefore fold
// them into one value with concat or count in the SQL.
QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }


// Refuses each job with a fixed reason, which stampFailuresAndOtherKinds then looks for at the end
// of the message shown to the user.
class FailingPrinter : public IRawPrinter {
 public:
  // The reason is written through the pointer without a null test, so the caller has to pass a
  // valid string.
  bool send(const QByteArray&, const QString&, QString* error) override {
    *error = QStringLiteral("sem papel");
    return false;
  }
};

// A webcam whose only state is the on flag: iniciar raises it, parar clears it and transmitindo
// reports it. The photo test clicks the same image twice and needs that state, because the first
// click starts the webcam and the second takes a frame.
class FakeCamera : public IFotoCamera {
 public:
  bool on = false;
  QStringList dispositivos() override { return {QStringLiteral("Webcam de teste")}; }
  int iniciar(const QString&) override {
    on = true;
    return 0;
  }
  void parar() override { on = false; }
  bool transmitindo() const override { return on; }
  QStringList tamanhos() override { return {QStringLiteral("640x480")}; }
  void definirTamanho(int) override {}
  // The frame is plain green and wider than tall, while the stored photo is expected at 198 x 200,
  // so it cannot pass through unchanged. One flat colour makes the later pixel check independent
  // of how the frame was cut or scaled.
  QImage quadro() override {
    QImage f(640, 480, QImage::Format_RGB32);
    f.fill(QColor(10, 200, 30));
    return f;
  }
};

// Succeeds at each step and returns the same 300 bytes of 'F' for either hand. The test stores 150
// bytes of 'R' for the right hand, so the two cannot be mistaken for each other.
class FakeReader : public IFingerprintReader {
 public:
  bool iniciar(QString*) override { return true; }
  bool abrir(QString*) override { return true; }
  std::optional<QByteArray> enrolar(Biometria::Mao, QString*) override { return QByteArray(300, 'F'); }
  void fechar() override {}
};
}  // namespace

// One schema and one data module serve the whole class, while init puts the same four cards back
// before each test. Qt Test calls the slots by their special names: initTestCase once, init before
// each test function and again for each data row, cleanupTestCase at the end.
class TestAutografoJanelas : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void recognitionListTakesEachCardOnceAndFollowsItsButton();
  void publicSignAsksForTheVehicleDocument();
  void confirmationWantsThePresencePage();
  void presencePageThenConfirmationRecordsAndPrints();
  void kindPickerKeys_data();
  void kindPickerKeys();
  void matrixStampGoesToTheChosenPrinter();
  void stampFailuresAndOtherKinds();
  void historyReversesTheWholeKey();
  void photoAndFingerprintsComeBackOnlyOnConfirm();
  void cardEntryRefusesASecondValidCardAndSaves();
  void deletingAsksAndKeepsACardWithRecognitions();

 private:
  // Holds the config file dm_ is built from and the raw printer's output. Declared before dm_, it
  // is destroyed after it.
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  // Shows a new window and runs its search through the search button's handler, so that Tabela has
  // rows before a test calls selectCard.
  std::unique_ptr<TNotas_Autografo> window() {
    auto w = std::make_unique<TNotas_Autografo>();
    w->resize(1200, 800);
    w->show();
    w->KernelPQ->PnPesquisarClick(w->KernelPQ->PnPesquisar);
    return w;
  }
  // Walks the dataset and returns on the first match, which leaves the cursor on that card. The
  // window's add and delete actions work on this current row, so the call has to come before them.
  void selectCard(TNotas_Autografo& w, int numero) {
    TClientDataSet* ds = w.Tabela;
    for (ds->first(); !ds->eof(); ds->next())
      if (ds->fieldByName(QStringLiteral("numero"))->asInteger() == numero) return;
    QFAIL("card not listed");
  }
};

// The order matters: the schema must exist before the config file can name it, and the data module
// reads that file. The global pointer and the default connection are set next, before a test
// builds its first window.
void TestAutografoJanelas::initTestCase() {
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), TestDatabase::freshSchema()));
  sist_DModule = dm_.get();
  SetDefaultConnection(&dm_->DATABASE);
  // This nick is what the tests expect to find in the usuario column of a recorded recognition.
  dm_->UsuarioNick = QStringLiteral("CLARA");
  InstallDialogKit();
  // Dialogs run their real modal loop from here on. The call that opens one does not return until
  // it closes, so a test queues its answer before that call.
  DialogScript::setModalLoop(true);
  // The photo test loads the key from this same path to open the protected fingerprints.
  OfficeKey::create(ProtectedSettings::keyPath());
}

// The global pointer is cleared before its object is destroyed, so it never dangles. The module
// goes before the schema it is connected to.
void TestAutografoJanelas::cleanupTestCase() {
  sist_DModule = nullptr;
  dm_.reset();
  TestDatabase::dropSchema();
}

// The cards are chosen by age, name and type: 101 opened today, 102 a year ago under the same
// name, 103 eleven years ago and so expired, and 104 a public sign. Their ids run from 1 to 4, and
// the recognition rows refer to the id, not to the number.
void TestAutografoJanelas::init() {
  DialogScript::reset();
  db().exec(QStringLiteral(
      "DELETE FROM tb_notas_autografo_recs; DELETE FROM tb_notas_autografo; DELETE FROM sistema_usuarios;"
      "DELETE FROM sistema_cadastro WHERE CODIGO LIKE 'CADGRL%';"
      "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('CADGRLRZO', 'Cartório Teste'), ('CADGRLCNP', '12.345.678/0001-90'),"
      " ('CADGRLFAX', '(86) 3222-1111'), ('CADGRLCID', 'TERESINA');"
      "INSERT INTO sistema_usuarios (nome, nick, funcao) VALUES ('JOSÉ ESCREVENTE', 'JOSE', 'ESCREVENTE');"
      "INSERT INTO tb_notas_autografo (id, numero, nome, tipo, dtabertura) VALUES "
      "(1, 101, 'ANA LIMA', 'PESSOA FÍSICA', curdate()), (2, 102, 'ANA LIMA', 'PESSOA FÍSICA', curdate() - interval 1 year), "
      "(3, 103, 'RUI VELHO', 'PESSOA FÍSICA', curdate() - interval 11 year), (4, 104, 'TABELIÃO X', 'SINAL PÚBLICO', curdate())"));
  // The SQL above changed sistema_cadastro behind the cache, so values read by an earlier test
  // have to be dropped.
  ClearCadastroCache();
  // stampFailuresAndOtherKinds leaves a kind in the config file that prints nothing. Without this
  // line a later stamp test would get no dialog and no output.
  dm_->ConfigIni->deleteKey(QStringLiteral("PARAMS"), QStringLiteral("REC_TIPO"));
}

// The list size follows each attempt: 101 gives 1, 101 again stays at 1, 102 gives 2, and the
// expired 103 leaves it at 2. The button has to keep step with the list without being told to by
// the test.
void TestAutografoJanelas::recognitionListTakesEachCardOnceAndFollowsItsButton() {
  auto w = window();
  // Replaces the kind picker with a fixed 1, the result F3 gives for similarity, so that adding a
  // card opens no picker.
  w->FReconhecimentos->Forma = [](int) { return 1; };
  QVERIFY(!w->btExibirRecs->isEnabled());
  selectCard(*w, 101);
  w->AdicionarReconhecimento();
  QCOMPARE(w->FReconhecimentos->RecCDS.size(), 1);
  // A single entry opens the list.
  QVERIFY(w->FReconhecimentos->isVisible());
  // The cursor is still on card 101, so this is the same card and not merely the same name.
  w->AdicionarReconhecimento();
  QCOMPARE(w->FReconhecimentos->RecCDS.size(), 1);
  // Another holder of the same name is another card.
  selectCard(*w, 102);
  w->AdicionarReconhecimento();
  QCOMPARE(w->FReconhecimentos->RecCDS.size(), 2);
  QVERIFY(w->btExibirRecs->isEnabled());
  // The height shows the button's state along with its enabled flag: 59 with two entries in the
  // list, 1 once the list is cleared.
  QCOMPARE(w->btExibirRecs->height(), 59);
  QCOMPARE(w->lbExibirRecs->text(), QStringLiteral("                     Exibir Recs (2)"));
  selectCard(*w, 103);
  w->AdicionarReconhecimento();
  // A card opened eleven years ago is refused, while card 102, a year old, was accepted just
  // before. The refusal comes as a message and adds nothing to the list.
  QCOMPARE(DialogScript::texts().value(0), QStringLiteral("Cartão vencido."));
  QCOMPARE(w->FReconhecimentos->RecCDS.size(), 2);
  w->FReconhecimentos->Limpar();
  QVERIFY(!w->btExibirRecs->isEnabled());
  QCOMPARE(w->btExibirRecs->height(), 1);
}

// Card 104 has the type SINAL PÚBLICO, and for that type a yes or no question takes the place of
// the kind picker. Answering SIM turns the form into the one for the vehicle document.
void TestAutografoJanelas::publicSignAsksForTheVehicleDocument() {
  auto w = window();
  selectCard(*w, 104);
  DialogScript::push(AskValuesAnswer::filling({QStringLiteral("SIM")}));
  w->AdicionarReconhecimento();
  // value(0) gives an empty record when no dialog was shown, so a missing question fails the
  // comparison instead of reading past the list.
  QCOMPARE(DialogScript::shown().value(0).title.trimmed(), QStringLiteral("Sinal Público"));
  QCOMPARE(w->FReconhecimentos->RecCDS.value(0).forma, QStringLiteral("SINAL PÚBLICO (DUT)"));
}

// Confirmar looks for missing presence pages before it asks for seals. An authenticity entry
// without a page therefore ends with a message, an empty key and no call to Selos.
void TestAutografoJanelas::confirmationWantsThePresencePage() {
  TNotas_Autografo_Reconhecimento r;
  int picks = 0;
  // Counts the requests and returns no seals. The count is what proves that the refusal came
  // first.
  r.Selos = [&](int, int) {
    ++picks;
    return QStringList();
  };
  // livro and folha stay unset on this entry, and that is what Confirmar objects to.
  RecEntry e;
  e.id = 1;
  e.firma = 101;
  e.nome = QStringLiteral("ANA LIMA");
  e.forma = QStringLiteral("AUTENTICIDADE");
  r.RecCDS = {e};
  QVERIFY(r.Confirmar().isEmpty());
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Nescessário gerar livro de presença.")});
  QCOMPARE(picks, 0);
  // Similarity takes no presence page.
  r.RecCDS[0].forma = QStringLiteral("SEMELHANÇA");
  // LvPresenca works on the entry that Atual points to, so the index is set before the call.
  r.Atual = 0;
  r.LvPresenca();
  // The log has not been reset since the first refusal, so this message is the second text.
  QCOMPARE(DialogScript::texts().value(1),
           QStringLiteral("Não é possivel gerar livro de presença em reconhecimento por semelhança"));
}

// Runs the whole path on one entry: LvPresenca fills in book and page, Confirmar then finds
// nothing missing, takes a seal through Selos, writes the row and hands the key to Imprimir.
void TestAutografoJanelas::presencePageThenConfirmationRecordsAndPrints() {
  // With one seal in stock the recorded seal can only be B0001. The counter stands at page 300,
  // the last of a book, so the next page is page 1 of book 8.
  db().exec(QStringLiteral("DELETE FROM caixa_selos_estoque; INSERT INTO caixa_selos_estoque (tipo, selo) VALUES (2, 'B0001'); "
                           "UPDATE tb_notas_autografo_presenca SET livro = 7, folha = 300"));
  TNotas_Autografo_Reconhecimento r;
  // Selos receives the quantity first and the type second, while reserveNext takes them the other
  // way round.
  r.Selos = [&](int n, int tipo) { return Seals::reserveNext(db(), tipo, n); };
  QString printed;
  r.Imprimir = [&](const QString& chave) { printed = chave; };
  RecEntry e;
  e.id = 1;
  e.firma = 101;
  e.nome = QStringLiteral("ANA LIMA");
  e.forma = QStringLiteral("AUTENTICIDADE");
  r.RecCDS = {e};
  r.Atual = 0;
  // The suggestion after page 300 of book 7, kept as it is.
  DialogScript::push([](QDialog& d) {
    // The question names its inputs by position: the first is the book and the second the page.
    auto* livro = d.findChild<TMaskEdit*>(QStringLiteral("PRM001"));
    auto* folha = d.findChild<TMaskEdit*>(QStringLiteral("PRM002"));
    QVERIFY(livro && folha);
    // The inputs show three digits, 008 and 001, while the entry keeps the plain numbers 8 and 1.
    QCOMPARE(livro->text(), QStringLiteral("008"));
    QCOMPARE(folha->text(), QStringLiteral("001"));
    DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
  });
  r.LvPresenca();
  // value_or(0) makes a page that was never set fail the comparison, as 0 is not an expected
  // value.
  QCOMPARE(r.RecCDS[0].livro.value_or(0), 8);
  QCOMPARE(r.RecCDS[0].folha.value_or(0), 1);
  DialogScript::reset();
  const QString chave = r.Confirmar();
  QVERIFY(!chave.isEmpty());
  QCOMPARE(printed, chave);
  // concat yields NULL as soon as one part is NULL, so a missing book, page, seal or user fails
  // this check too.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat(livro, '/', folha, '/', selo, '/', usuario) FROM tb_notas_autografo_recs "
                                    "WHERE reconhecimento = ") + db().quote(chave)),
           QStringLiteral("8/1/B0001/CLARA"));
}

// Each row pairs a key with the number SelecionarForma returns for it. Zero means that nothing was
// chosen.
void TestAutografoJanelas::kindPickerKeys_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("resultado");
  QTest::newRow("F3 similarity") << int(Qt::Key_F3) << 1;
  QTest::newRow("F4 authenticity") << int(Qt::Key_F4) << 2;
  QTest::newRow("F5 vehicle document") << int(Qt::Key_F5) << 3;
  QTest::newRow("Esc") << int(Qt::Key_Escape) << 0;
}

void TestAutografoJanelas::kindPickerKeys() {
  QFETCH(int, key);
  QFETCH(int, resultado);
  // The key is sent from inside the picker's own loop, because SelecionarForma returns only once
  // the picker has closed.
  DialogScript::push([key](QDialog&) { FocusKeys::key(Qt::Key(key)); });
  // A card without pages or photo can still be chosen.
  QCOMPARE(SelecionarForma(1), resultado);
  // A result of 0 for Esc could also come from a picker that never opened, so the dialog's name is
  // checked as well.
  QCOMPARE(DialogScript::shown().value(0).name, QStringLiteral("Notas_Autografo_Add"));
}

// init removed REC_TIPO, so the stamp takes its default route to the raw printer. The factory here
// notes which printer was asked for and sends the bytes to a file that the test can read back.
void TestAutografoJanelas::matrixStampGoesToTheChosenPrinter() {
  // The row is inserted directly so that the key is known. It has 11 characters, like the keys
  // Confirmar makes.
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo) VALUES "
                           "('abcdefghijk', 1, 'SEMELHANÇA', now(), 'B1')"));
  // LASER is passed a second time on its own, so CARIMBO arriving at the factory shows that the
  // answer in the dialog decided.
  ReportPrinting::setSimulatedPrinters({QStringLiteral("CARIMBO"), QStringLiteral("LASER")}, QStringLiteral("LASER"), QString());
  const QString out = dir_.filePath(QStringLiteral("carimbo.prn"));
  // A file left over from an earlier run could otherwise satisfy the checks on the bytes.
  QFile::remove(out);
  QString asked;
  // The factory is shared by the whole process, so the old one is kept and put back.
  const RawPrinterFactory old = RawPrinterSeam();
  RawPrinterSeam() = [&](const QString& name) {
    asked = name;
    return std::unique_ptr<IRawPrinter>(new FileRawPrinter(out));
  };
  auto w = window();
  // The answers follow the order of the inputs: the printer, then the clerk who signs.
  DialogScript::push(AskValuesAnswer::filling({QStringLiteral("CARIMBO"), QStringLiteral("JOSÉ ESCREVENTE")}));
  w->Imprimir(QStringLiteral("abcdefghijk"));
  // Put back before the checks, because a failing QCOMPARE leaves the function at once. The lambda
  // refers to local variables and must not outlive them.
  RawPrinterSeam() = old;
  QCOMPARE(asked, QStringLiteral("CARIMBO"));
  QFile f(out);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The office is stored as "Cartório Teste". The stamp carries it in capitals and without the
  // accent, just as JOSÉ becomes JOSE further down.
  QVERIFY(bytes.contains("CARTORIO TESTE"));
  // The sentence read across its framed lines.
  QByteArray body = bytes;
  // The sentence wraps inside the frame, so the font command, the frame byte and the line ends
  // each become a space. simplified() then folds runs of spaces into one, and the text can be
  // searched as a single line.
  body.replace("\x1b!\x01", " ").replace('\xba', ' ').replace("\r\n", " ");
  QVERIFY2(QString::fromLatin1(body).simplified().contains(QStringLiteral("a(s)firma(s) de ANA LIMA. Dou fe. Teresina,")),
           body.constData());
  QVERIFY(bytes.contains("JOSE ESCREVENTE"));
  // The key has to stand directly before the frame byte and the line end, with nothing between
  // them.
  QVERIFY(bytes.contains("abcdefghijk\xbc\r\n\x1bq"));
  // The chosen printer is remembered in the config file under PRINTERS.
  QCOMPARE(dm_->ConfigIni->readString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), QString()), QStringLiteral("CARIMBO"));
  ReportPrinting::setSimulatedPrinters({}, QString(), QString());
}

// Three outcomes in a row: a printer that refuses, a key that does not exist, and kinds that print
// nothing. FailingPrinter stays installed throughout, so an attempt to print would show up as an
// error message.
void TestAutografoJanelas::stampFailuresAndOtherKinds() {
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo) VALUES "
                           "('abcdefghijk', 1, 'SEMELHANÇA', now(), 'B1')"));
  ReportPrinting::setSimulatedPrinters({QStringLiteral("CARIMBO")}, QStringLiteral("CARIMBO"), QString());
  const RawPrinterFactory old = RawPrinterSeam();
  RawPrinterSeam() = [](const QString&) { return std::unique_ptr<IRawPrinter>(new FailingPrinter()); };
  auto w = window();
  DialogScript::push(AskValuesAnswer::filling({QStringLiteral("CARIMBO"), QStringLiteral("JOSÉ ESCREVENTE")}));
  w->Imprimir(QStringLiteral("abcdefghijk"));
  // The message names the printer and ends with the printer's own reason after a blank line.
  QCOMPARE(DialogScript::texts().last(),
           QStringLiteral("Não foi possível imprimir o carimbo na impressora CARIMBO.\r\rsem papel"));
  // An unknown key asks nothing and keeps the printer.
  dm_->ConfigIni->writeString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), QStringLiteral("OUTRA"));
  DialogScript::reset();
  w->Imprimir(QStringLiteral("nao-existe"));
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Chave não encontrada. Operação cancelada!")});
  QCOMPARE(dm_->ConfigIni->readString(QStringLiteral("PRINTERS"), QStringLiteral("CARIMBO"), QString()), QStringLiteral("OUTRA"));
  // No printing, and an unknown kind, show nothing at all.
  for (const char* kind : {"Sem Impressão", "Jato de tinta"}) {
    DialogScript::reset();
    // The kinds are narrow string literals, one of them with an accent, so they are converted from
    // UTF-8 before they are stored.
    dm_->ConfigIni->writeString(QStringLiteral("PARAMS"), QStringLiteral("REC_TIPO"), QString::fromUtf8(kind));
    w->Imprimir(QStringLiteral("abcdefghijk"));
    QVERIFY2(DialogScript::shown().isEmpty(), kind);
  }
  RawPrinterSeam() = old;
  ReportPrinting::setSimulatedPrinters({}, QString(), QString());
}

// One key covers three rows, one for each card. Reversing from any entry removes them all from the
// database, although the grid drops only a single line.
void TestAutografoJanelas::historyReversesTheWholeKey() {
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo, usuario) VALUES "
                           "('K1', 1, 'SEMELHANÇA', now(), 'B1', 'CLARA'), ('K1', 2, 'SEMELHANÇA', now(), 'B2', 'CLARA'), "
                           "('K1', 4, 'SINAL PÚBLICO', now(), 'B3', 'CLARA')"));
  TNotas_Autografo_Estornar h;
  h.show();
  h.cbLocal->setCurrentText(QStringLiteral("Todos"));
  h.Pesquisar();
  QCOMPARE(h.DBGrid->rowCount(), 3);
  h.DBGrid->setFocus();
  QTest::keyClick(h.DBGrid, Qt::Key_C, Qt::ControlModifier);
  // Copying from the grid takes the key alone and not the whole row.
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("K1"));
  // One queued key for each dialog, in order: S accepts the question, and Return closes the
  // success message.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  DialogScript::pushKey(Qt::Key_Return);
  h.Estornar();
  // The question counts all the entries under the key, 3, and not just the selected one.
  QCOMPARE(DialogScript::shown().value(0).text,
           QStringLiteral("    ATENÇÃO\r    Confirmar o cancelamento do reconhecimento nº. K1, contendo 3 firmas?"));
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Cancelamento efetuado com sucesso!"));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs")), QStringLiteral("0"));
  // Only the current entry leaves the list until the next search.
  QCOMPARE(h.DBGrid->rowCount(), 2);
}

// Both passes take the same steps on the same card and differ only in the last button. Cancel runs
// first, since a confirmed pass would leave the fields filled and the check for empty fields would
// mean nothing.
void TestAutografoJanelas::photoAndFingerprintsComeBackOnlyOnConfirm() {
  FotoCameraSeam() = [] { return std::unique_ptr<IFotoCamera>(new FakeCamera()); };
  FingerprintReaderSeam() = [] { return std::unique_ptr<IFingerprintReader>(new FakeReader()); };
  // A dataset in memory with the three blob fields is enough here, so this test touches no table.
  // The fields are added before createDataSet, which builds the structure from them.
  TClientDataSet card(QStringLiteral("tb_notas_autografo"));
  card.addField(QStringLiteral("foto"), FieldType::Blob);
  card.addField(QStringLiteral("biometria1"), FieldType::Blob);
  card.addField(QStringLiteral("biometria2"), FieldType::Blob);
  card.createDataSet();
  card.append();
  // Stored as plain bytes, unlike what the window writes, to follow what confirming does to a hand
  // that was not enrolled again.
  const QByteArray right(150, 'R');
  card.fieldByName(QStringLiteral("biometria2"))->setValue(right);
  QLabel photo;
  for (bool confirm : {false, true}) {
    DialogScript::reset();
    DialogScript::push([confirm](QDialog& d) {
      auto& f = static_cast<TNotas_Autografo_FotoBio&>(d);
      // Start the webcam, take the frame, enrol the left hand.
      QTest::mouseClick(f.ImgFoto, Qt::LeftButton);
      // The webcam is running by now, so the same click takes the frame instead of starting it.
      QTest::mouseClick(f.ImgFoto, Qt::LeftButton);
      QTest::mouseClick(f.ImgEsquerdaVermelha, Qt::LeftButton);
      // isVisibleTo asks whether the green hand would show when its window does, so the answer
      // does not depend on the window being on screen.
      QVERIFY(f.ImgEsquerdaVerde->isVisibleTo(&f));
      // The casts give both branches one pointer type, which the conditional operator needs.
      DialogScript::click(confirm ? static_cast<QWidget*>(f.btConfirmar) : static_cast<QWidget*>(f.btCancelar));
    });
    TNotas_Autografo_FotoBio w;
    // The result is true after cancel and after confirm alike, so only the card's fields tell the
    // two apart.
    QVERIFY(EditarFotoBio(w, card, &photo));
    if (!confirm) {
      QVERIFY(card.fieldByName(QStringLiteral("biometria1"))->asBytes().isEmpty());
      QVERIFY(card.fieldByName(QStringLiteral("foto"))->asBytes().isEmpty());
    }
  }
  const QByteArray key = OfficeKey::load(ProtectedSettings::keyPath());
  const QByteArray left = card.fieldByName(QStringLiteral("biometria1"))->asBytes();
  QVERIFY(Biometria::Protegido(left));
  // The enrolled hand takes two steps to read: Abrir removes the protection with the office key,
  // then Ler parses the record, whose Data must be the reader's 300 bytes.
  QCOMPARE(Biometria::Ler(Biometria::Abrir(left, key))->Data, QByteArray(300, 'F'));
  // The right hand was stored before in the clear; it now goes protected, unchanged.
  QCOMPARE(Biometria::Abrir(card.fieldByName(QStringLiteral("biometria2"))->asBytes(), key), right);
  const JpegImage jpeg = JpegImage::fromData(card.fieldByName(QStringLiteral("foto"))->asBytes());
  QCOMPARE(QSize(jpeg.width(), jpeg.height()), QSize(198, 200));
  // The point is the centre of the 198 x 200 photo. The camera's green is 200, and the limit of
  // 150 leaves room for what JPEG compression changes.
  QCOMPARE(QColor(jpeg.toImage().pixel(99, 100)).green() > 150, true);
}

// A first entry is refused because its holder already has a valid card, and a second one goes
// through to the database. The refusal also ends the editing, so btNovo has to be clicked again.
void TestAutografoJanelas::cardEntryRefusesASecondValidCardAndSaves() {
  // Card 101 was opened today, so it is valid and blocks a second card for this number.
  db().exec(QStringLiteral("UPDATE tb_notas_autografo SET cpf_cnpj = '529.982.247-25' WHERE id = 1"));
  auto w = window();
  w->ClickbtNovo();
  QVERIFY(w->editing());
  auto* cpf = qobject_cast<QLineEdit*>(w->campo(QStringLiteral("cpf_cnpj")));
  QVERIFY(cpf);
  // Typed as bare digits although the table holds the number with its punctuation, so the search
  // has to match the two forms.
  cpf->setText(QStringLiteral("52998224725"));
  w->CpfCnpjExit();
  // The message shows the card's number, not its id, padded to six digits: 101 becomes 000101.
  QCOMPARE(DialogScript::texts(), QStringList{QStringLiteral("Cliente já cadastrado sob o n. 000101.")});
  QVERIFY(!w->editing());
  // Another holder: number and opening through their pickers, then F3 saves.
  DialogScript::reset();
  w->ClickbtNovo();
  cpf->setText(QStringLiteral("11144477735"));
  w->CpfCnpjExit();
  // Leaving the field rewrites the digits with their punctuation, and this is the form that ends
  // up in the table.
  QCOMPARE(cpf->text(), QStringLiteral("111.444.777-35"));
  qobject_cast<QLineEdit*>(w->campo(QStringLiteral("nome")))->setText(QStringLiteral("NOVO TITULAR"));
  // Number and opening date are set through small dialogs, each with its own answer queued just
  // before it opens.
  DialogScript::push(AskValuesAnswer::filling({QStringLiteral("777")}));
  w->PickNumero();
  DialogScript::push(AskValuesAnswer::filling({QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))}));
  w->PickAbertura();
  // init clears only the CADGRL codes, so an older NOTAUTMOD row is deleted first. The cache is
  // emptied afterwards, so that saving sees the new value.
  db().exec(QStringLiteral("DELETE FROM sistema_cadastro WHERE CODIGO = 'NOTAUTMOD'; "
                           "INSERT INTO sistema_cadastro (CODIGO, VALOR) VALUES ('NOTAUTMOD', 'N/A')"));
  ClearCadastroCache();
  cpf->setFocus();
  QTest::keyClick(cpf, Qt::Key_F3);
  QVERIFY(!w->editing());
  // The date comparison contributes the 1 in the expected text. The test never filled in tipo, so
  // PESSOA FÍSICA comes from the window itself.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat(numero, '|', cpf_cnpj, '|', nome, '|', dtabertura = curdate(), '|', tipo) "
                                    "FROM tb_notas_autografo WHERE numero = 777")),
           QStringLiteral("777|111.444.777-35|NOVO TITULAR|1|PESSOA FÍSICA"));
}

// Card 2 has a recognition and must survive, even after the user has said yes. Card 1 has none and
// goes.
void TestAutografoJanelas::deletingAsksAndKeepsACardWithRecognitions() {
  db().exec(QStringLiteral("INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data) VALUES "
                           "('K9', 2, 'SEMELHANÇA', now())"));
  auto w = window();
  selectCard(*w, 102);
  // S answers the question and Return closes the message that explains the refusal.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  DialogScript::pushKey(Qt::Key_Return);
  w->ClickbtExcluir();
  QCOMPARE(DialogScript::shown().value(0).text, QStringLiteral("Confirmar excluião de registro?"));
  QVERIFY(DialogScript::texts().last().contains(QStringLiteral("não pode ser excluída")));
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo WHERE id = 2")), QStringLiteral("1"));
  // Empties the log and the queue, so the second deletion starts from the same state as the first.
  DialogScript::reset();
  selectCard(*w, 101);
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("S"));
  DialogScript::pushKey(Qt::Key_Return);
  w->ClickbtExcluir();
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo WHERE id = 1")), QStringLiteral("0"));
}

QTEST_MAIN(TestAutografoJanelas)
#include "tst_AutografoJanelas.moc"
