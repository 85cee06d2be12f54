// The birth and death books: numbering under the lock with its unique key,
// eight desks at once, the windows' defaults, complement phrases, CPF and
// date entry, the acervo setting, the paternity note and the seeded reports.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

#include <QCheckBox>

#include "common/OfficeSetting.h"
#include "common/FocusKeys.h"
#include "common/SourceTree.h"
#include "common/TestDatabase.h"
#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/FieldBinder.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/civil/CivilBook.h"
#include "registries/civil/PN_Nascimento_Unit.h"
#include "registries/civil/PN_Obito_Unit.h"
#include "reports/runner/ReportSeeds.h"

namespace {
// A desk's record editor over a civil book, without a window.
struct Desk {
  // Declared before the editor, which keeps a pointer to it, so it is destroyed after the editor.
  TClientDataSet ds;
  std::unique_ptr<TTabela> editor;
  explicit Desk(const QString& table, DbConnection* db) : ds(table) {
    // Only chave is text; the other four fields are integers.
    for (const char* f : {"id", "chave", "numero", "livro", "folha"})
      ds.addField(QString::fromLatin1(f), QByteArray(f) == "chave" ? FieldType::String : FieldType::Integer);
    editor = std::make_unique<TTabela>(&ds);
    editor->setConnection(db);
  }
  // Opens a new record and lets saveNew number and store it, returning the row's id and the
  // position it got. No position is passed in, so what a desk gets depends on what is stored at
  // that moment.
  CivilBook::Saved save() {
    editor->Novo();
    return CivilBook::saveNew(editor->connection(), *editor);
  }
};

void click(QWidget* panel) { QTest::mouseClick(panel, Qt::LeftButton); }

QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }
}  // namespace

// init runs before each test and each data row, so every case begins with both books empty and the
// settings back at their usual values. A test that needs another setting changes it before it
// creates its window.
class TestCivilBooks : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void numbering_data();
  void numbering();
  void theUniqueKeyRefusesASecondRowWithTheLargestNumber();
  void aSaveTakesTheNumberAnotherDeskLeftAndSaysSo();
  void eightDesksSaveFiveHundredEach();
  void newBirthDefaultsAndSuggestions();
  void emptyBookGivesNoPlaceAndStillCreates();
  void cpfAndMaskOnlyDatesAsStored();
  void emptyAcervoSettingRefusesNovoNamingIt();
  void paternidadeAsksBeforeReplacingANote();
  void complementPhrases_data();
  void complementPhrases();
  void civilStateChoiceFillsOnlyABlankComplement();
  void deathNaturalidadeAndAuxiliaryBook();
  void reportsAreSeeded();
  void buttonsShowTheirPictures_data();
  void buttonsShowTheirPictures();

 private:
  QTemporaryDir dir_;
  DbParams params_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  void setting(const QString& code, const QString& value) { SetOfficeSetting(db(), code, value); }
};

void TestCivilBooks::initTestCase() {
  // The tests work in a schema of their own, created here and dropped in cleanupTestCase.
  params_ = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), params_));
  InstallDialogKit();
  DialogScript::setModalLoop(true);
}

void TestCivilBooks::cleanupTestCase() {
  // The connection is released before its schema is dropped.
  dm_.reset();
  TestDatabase::dropSchema();
}

void TestCivilBooks::init() {
  DialogScript::reset();
  // DELETE leaves the tables' id counters running, so a test must not expect its first row to have
  // id 1.
  db().exec(QStringLiteral("DELETE FROM tb_pn_nacimento; DELETE FROM tb_pn_obito"));
  // Two choices, one per line; newBirthDefaultsAndSuggestions expects the first as the default.
  setting(QStringLiteral("CADPNXACV"), QStringLiteral("ACERVO PRÓPRIO\r\nACERVO INCORPORADO"));
  setting(QStringLiteral("CADGRLCID"), QStringLiteral("TERESINA"));
  setting(QStringLiteral("CADGRLEST"), QStringLiteral("PI"));
}

void TestCivilBooks::numbering_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("rows");  // the stored registrations
  QTest::addColumn<int>("numero");
  QTest::addColumn<int>("livro");
  QTest::addColumn<int>("folha");
  QTest::newRow("first birth ever") << "tb_pn_nacimento" << "" << 1 << 1 << 1;
  // The highest number decides, not the number of rows: after 57 comes 58. Leaf 300 is a book's
  // last, so book 3 gives way to book 4, leaf 1; the older row in book 1 has no influence.
  QTest::newRow("birth after leaf 300 of book 3") << "tb_pn_nacimento" << "(57, 3, 300), (12, 1, 12)" << 58 << 4 << 1;
  QTest::newRow("birth after leaf 12") << "tb_pn_nacimento" << "(57, 3, 12), (56, 3, 11)" << 58 << 3 << 13;
  // A row without book and leaf still counts for the number, 9 giving 10, while the place starts
  // at book 1, leaf 1.
  QTest::newRow("empty book and leaf") << "tb_pn_nacimento" << "(9, NULL, NULL)" << 10 << 1 << 1;
  QTest::newRow("first death ever") << "tb_pn_obito" << "" << 1 << 1 << 1;
  QTest::newRow("death after leaf 300 of book 2") << "tb_pn_obito" << "(600, 2, 300)" << 601 << 3 << 1;
}

void TestCivilBooks::numbering() {
  QFETCH(QString, table);
  QFETCH(QString, rows);
  if (!rows.isEmpty()) db().exec(QStringLiteral("INSERT INTO %1 (numero, livro, folha) VALUES %2").arg(table, rows));
  QFETCH(int, numero);
  QFETCH(int, livro);
  QFETCH(int, folha);
  const CivilBook::Position expected{numero, livro, folha};
  // The proposal must not reserve anything, because the save below is expected to get the very
  // same position.
  QCOMPARE(CivilBook::propose(db(), table), expected);
  // The save takes the same position under its lock and writes it.
  Desk desk(table, &db());
  const CivilBook::Saved s = desk.save();
  QCOMPARE(s.position, expected);
  // Read back from the table, so the returned position and the stored one are both checked.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', numero, livro, folha) FROM %1 WHERE id = %2").arg(table).arg(s.id)),
           QStringLiteral("%1/%2/%3").arg(numero).arg(livro).arg(folha));
}

void TestCivilBooks::theUniqueKeyRefusesASecondRowWithTheLargestNumber() {
  // The rows differ in leaf, 20 against 300, so the refusal must come from the number alone.
  db().exec(QStringLiteral("INSERT INTO tb_pn_nacimento (numero, livro, folha) VALUES (57, 3, 20)"));
  QVERIFY_THROWS_EXCEPTION(EDatabaseError, db().exec(QStringLiteral(
                                               "INSERT INTO tb_pn_nacimento (numero, livro, folha) VALUES (57, 3, 300)")));
  // Here both rows come in a single statement, with book and leaf left out.
  QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                           db().exec(QStringLiteral("INSERT INTO tb_pn_obito (numero) VALUES (3), (3)")));
}

// The window proposes 58/3/300 and another desk takes it before the window saves. As leaf 300 was
// the last of book 3, the window's record has to end up at 59/4/1, which covers both the new
// number and the change of book.
void TestCivilBooks::aSaveTakesTheNumberAnotherDeskLeftAndSaysSo() {
  db().exec(QStringLiteral("INSERT INTO tb_pn_nacimento (numero, livro, folha) VALUES (57, 3, 299)"));
  TPN_Nascimento w;
  w.show();
  click(w.KernelBT->Ct_Novo_Pn);
  QCOMPARE(w.proposta(), (CivilBook::Position{58, 3, 300}));
  QCOMPARE(qobject_cast<QLineEdit*>(w.campo(QStringLiteral("numero")))->text(), QStringLiteral("58"));
  qobject_cast<QLineEdit*>(w.campo(QStringLiteral("nascNome")))->setText(QStringLiteral("ANA SOUSA"));
  // Another desk saves the proposed registration first.
  DbConnection other;
  // A connection of its own, so the other desk's save is independent of the window's.
  other.setParams(params_);
  Desk desk(QStringLiteral("tb_pn_nacimento"), &other);
  QCOMPARE(desk.save().position, (CivilBook::Position{58, 3, 300}));
  // The answer is queued before the click, because the dialog opens inside the save and waits
  // there for its key.
  DialogScript::pushKey(Qt::Key_Return);
  click(w.KernelBT->Ct_Salvar_Pn);
  QCOMPARE(DialogScript::texts().size(), 1);
  // The message has to name both places: the one that was proposed, here, and the one really
  // given, in the next check. The numbers are padded with zeros, 58 showing as 000058.
  QVERIFY2(DialogScript::texts().first().contains(QStringLiteral("Nº 000058, Livro 00003, Fls 300")),
           qPrintable(DialogScript::texts().first()));
  QVERIFY(DialogScript::texts().first().contains(QStringLiteral("Nº 000059, Livro 00004, Fls 001")));
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', numero, livro, folha) FROM tb_pn_nacimento WHERE nascNome = "
                                    "'ANA SOUSA'")),
           QStringLiteral("59/4/1"));
  // The save goes through despite the message, and the window returns to its list.
  QVERIFY(!w.editing());
  QVERIFY(w.pnConsulta->isVisible());
}

// Desks with even numbers save births and those with odd numbers deaths, so four desks compete for
// each book and 4 x 500 = 2000 rows must result in each table.
void TestCivilBooks::eightDesksSaveFiveHundredEach() {
  constexpr int kDesks = 8, kEach = 500;
  std::atomic<int> failures{0};
  QList<QThread*> threads;
  for (int d = 0; d < kDesks; ++d)
    threads << QThread::create([&, d] {
      // Connection and editor are created inside the thread; the desks share just the parameters,
      // which they read, and the atomic failure count.
      DbConnection conn(QStringLiteral("desk%1").arg(d));
      conn.setParams(TestDatabase::onNode(params_, d));
      Desk desk(d % 2 ? QStringLiteral("tb_pn_obito") : QStringLiteral("tb_pn_nacimento"), &conn);
      for (int i = 0; i < kEach; ++i) {
        try {
          desk.save();
        } catch (const std::exception& e) {
          // An exception that left the thread's function would end the whole program, so it is
          // reported and counted, and the desk goes on with its next save.
          qWarning("%s", e.what());
          ++failures;
        }
      }
    });
  for (QThread* t : threads) t->start();
  for (QThread* t : threads) {
    // A QThread must have finished before it is deleted.
    t->wait();
    delete t;
  }
  QCOMPARE(failures.load(), 0);
  for (const char* table : {"tb_pn_nacimento", "tb_pn_obito"}) {
    // 2000 rows with 2000 distinct numbers from 1 to 2000 leave no gap and no duplicate. The sum
    // counts rows whose place does not fit their number: 300 belongs in book 1, leaf 300, since
    // 299 DIV 300 is 0 and 299 MOD 300 is 299, while 301 belongs in book 2, leaf 1.
    const DbResult r = db().query(
        QStringLiteral("SELECT count(*), count(DISTINCT numero), min(numero), max(numero), "
                       "sum(livro <> (numero - 1) DIV 300 + 1 OR folha <> (numero - 1) MOD 300 + 1) FROM ") +
        QString::fromLatin1(table));
    QCOMPARE(r.text(0, 0).toInt(), kDesks / 2 * kEach);
    QCOMPARE(r.text(0, 1).toInt(), kDesks / 2 * kEach);
    QCOMPARE(r.text(0, 2).toInt(), 1);
    QCOMPARE(r.text(0, 3).toInt(), kDesks / 2 * kEach);
    QCOMPARE(r.text(0, 4).toInt(), 0);  // every leaf follows its number
  }
}

void TestCivilBooks::newBirthDefaultsAndSuggestions() {
  QStringList places;
  // LOCAL 00 is stored once, LOCAL 01 twice, and so on up to LOCAL 11 twelve times, which makes 78
  // rows with a clear order of use.
  for (int i = 0; i < 12; ++i)
    for (int n = 0; n <= i; ++n) places << QStringLiteral("('LOCAL %1')").arg(i, 2, 10, QLatin1Char('0'));
  db().exec(QStringLiteral("INSERT INTO tb_pn_nacimento (nascLocal) VALUES ") + places.join(u','));
  // The rows went in without numbers; their ids are distinct, so copying them keeps the unique key
  // satisfied.
  db().exec(QStringLiteral("UPDATE tb_pn_nacimento SET numero = id"));
  TPN_Nascimento w;
  // The ten most used places, the most frequent first: 11 down to 02. The two rarest, 01 and 00,
  // drop out.
  QCOMPARE(w.sugestoes().size(), 10);
  QCOMPARE(w.sugestoes().first(), QStringLiteral("LOCAL 11"));
  QCOMPARE(w.sugestoes().last(), QStringLiteral("LOCAL 02"));
  w.show();
  click(w.KernelBT->Ct_Novo_Pn);
  QVERIFY(w.editing());
  QVERIFY(w.pnCadastro->isVisible());
  // While a record is being edited the bar offers saving in place of a new record.
  QVERIFY(!w.KernelBT->Ct_Novo_Pn->isVisible());
  QVERIFY(w.KernelBT->Ct_Salvar_Pn->isVisible());
  auto combo = [&](const char* f) { return qobject_cast<QComboBox*>(w.campo(QString::fromLatin1(f)))->currentText(); };
  QCOMPARE(combo("acervo"), QStringLiteral("ACERVO PRÓPRIO"));
  QCOMPARE(combo("declarante"), QStringLiteral("A MÃE DO REGISTRANDO"));
  // The most used place is also the default for a new birth.
  QCOMPARE(combo("nascLocal"), QStringLiteral("LOCAL 11"));
  QCOMPARE(combo("nascSexo"), QStringLiteral("MASCULINO"));
  QCOMPARE(combo("nascGemeo"), QStringLiteral("NÃO"));
  QCOMPARE(qobject_cast<QLineEdit*>(w.campo(QStringLiteral("nascMunicipio")))->text(), QStringLiteral("TERESINA"));
  QCOMPARE(qobject_cast<QLineEdit*>(w.campo(QStringLiteral("data")))->text(),
           QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  // Esc cancels from the focused box.
  w.campo(QStringLiteral("nascNome"))->setFocus();
  QTest::keyClick(w.campo(QStringLiteral("nascNome")), Qt::Key_Escape);
  QVERIFY(!w.editing());
  // Still the 78 seeded rows, so the cancelled record left nothing behind.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_pn_nacimento")), QStringLiteral("78"));
}

// Without earlier deaths there is no place to suggest, and that must not prevent a record from
// being saved.
void TestCivilBooks::emptyBookGivesNoPlaceAndStillCreates() {
  TPN_Obito w;
  QVERIFY(w.sugestoes().isEmpty());
  w.show();
  click(w.KernelBT->Ct_Novo_Pn);
  QCOMPARE(qobject_cast<QComboBox*>(w.campo(QStringLiteral("obito_local")))->currentText(), QString());
  // F3 saves from inside a field, like a click on the save button.
  QTest::keyClick(w.campo(QStringLiteral("nome")), Qt::Key_F3);
  QCOMPARE(DialogScript::texts(), QStringList());
  // ifnull makes a missing place visible: concat_ws would silently skip a NULL, and an empty
  // string would show as nothing between the slashes. The '-' proves that NULL was stored.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('/', numero, livro, folha, ifnull(obito_local, '-'), nacionalidade) "
                                    "FROM tb_pn_obito")),
           QStringLiteral("1/1/1/-/BRASILEIRA"));
}

void TestCivilBooks::cpfAndMaskOnlyDatesAsStored() {
  {
    TPN_Nascimento w;
    w.show();
    click(w.KernelBT->Ct_Novo_Pn);
    // Entered as bare digits and expected in the table with dots and dash.
    qobject_cast<QLineEdit*>(w.campo(QStringLiteral("nascCPF")))->setText(QStringLiteral("52998224725"));
    auto* data = qobject_cast<QLineEdit*>(w.campo(QStringLiteral("data")));
    data->setFocus();
    data->selectAll();
    // Deleting the selection removes the digits but not the mask's slashes, so the box is not
    // empty as text although it holds no date.
    QTest::keyClick(data, Qt::Key_Delete);  // only the separators remain
    QVERIFY(data->text().contains(u'/'));
    auto* nasc = qobject_cast<QLineEdit*>(w.campo(QStringLiteral("nascDataHora")));
    nasc->setFocus();
    // The mask is filled from its first position, so the typing has to start there. The digits
    // read 15/03/2024 14:30 and are stored as 2024-03-15 14:30:00.
    nasc->setCursorPosition(0);
    QTest::keyClicks(nasc, QStringLiteral("150320241430"));
    QTest::keyClick(nasc, Qt::Key_F3);
  }
  {
    TPN_Obito w;
    w.show();
    click(w.KernelBT->Ct_Novo_Pn);
    // Ends in 24 where the first window's number ends in 25. Both cannot have correct check
    // digits, yet both are stored as entered.
    qobject_cast<QLineEdit*>(w.campo(QStringLiteral("cpf")))->setText(QStringLiteral("529.982.247-24"));
    click(w.KernelBT->Ct_Salvar_Pn);
  }
  // The emptied date must be NULL rather than an empty or zero date, and so must the document
  // date, which this test never fills in.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('|', nascCPF, ifnull(data, 'null'), nascDataHora, "
                                    "ifnull(doc_rg_emissao, 'null')) FROM tb_pn_nacimento")),
           QStringLiteral("529.982.247-25|null|2024-03-15 14:30:00|null"));
  // The untouched date keeps its default, today, so the comparison gives 1; the birth date, left
  // blank, is NULL.
  QCOMPARE(one(db(), QStringLiteral("SELECT concat_ws('|', cpf, data = curdate(), ifnull(nacimento, 'null')) FROM tb_pn_obito")),
           QStringLiteral("529.982.247-24|1|null"));
  // Blank entries come in two forms, with underscores or with spaces as placeholders depending on
  // the mask; both must give a null value.
  QCOMPARE(FieldBinder::entryValue(FieldType::Date, QStringLiteral("__/__/____"), QStringLiteral("99/99/9999")), QVariant());
  QCOMPARE(FieldBinder::entryValue(FieldType::DateTime, QStringLiteral("  /  /       :  "), QStringLiteral("99/99/9999 99:99;1; ")),
           QVariant());
}

// Spaces and a line break hold no choice, so the setting counts as empty. Novo then has to stop
// with one message that names the setting's code, and the window has to stay on its list without
// opening a record.
void TestCivilBooks::emptyAcervoSettingRefusesNovoNamingIt() {
  setting(QStringLiteral("CADPNXACV"), QStringLiteral("  \r\n"));
  TPN_Nascimento w;
  w.show();
  DialogScript::pushKey(Qt::Key_Return);
  click(w.KernelBT->Ct_Novo_Pn);
  QVERIFY(!w.editing());
  QCOMPARE(DialogScript::texts().size(), 1);
  QVERIFY(DialogScript::texts().first().contains(QStringLiteral("CADPNXACV")));
  QVERIFY(w.pnConsulta->isVisible());
}

// Takes the note through its states in turn: not editing, blank, filled and refused, filled and
// confirmed. Only the last two may ask a question, hence two dialogs at the end.
void TestCivilBooks::paternidadeAsksBeforeReplacingANote() {
  TPN_Nascimento w;
  w.show();
  auto* obs = qobject_cast<QPlainTextEdit*>(w.campo(QStringLiteral("Observacao")));
  w.Paternidade();  // not editing: nothing
  QCOMPARE(obs->toPlainText(), QString());
  click(w.KernelBT->Ct_Novo_Pn);
  w.Paternidade();  // a blank note: no question
  QCOMPARE(obs->toPlainText(), Nascimento::paternidadeText());
  QCOMPARE(DialogScript::shown().size(), 0);
  obs->setPlainText(QStringLiteral("NOTA ANTERIOR"));
  // N keeps the existing note and S, further down, replaces it. Each key is queued before the call
  // that opens the question.
  DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
  w.Paternidade();
  QCOMPARE(obs->toPlainText(), QStringLiteral("NOTA ANTERIOR"));
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
  // This time through the menu's first entry, which shows that it leads to the same routine.
  w.pmAverbacoes->actions().first()->trigger();
  QCOMPARE(obs->toPlainText(), Nascimento::paternidadeText());
  QCOMPARE(DialogScript::shown().size(), 2);
  QCOMPARE(DialogScript::shown().first().kind, QStringLiteral("question"));
}

void TestCivilBooks::complementPhrases_data() {
  QTest::addColumn<QString>("estado");
  QTest::addColumn<QString>("phrase");
  // The part shared by the married, divorced, separated and widowed states. The comparison is
  // exact, so the length of the blanks and the double space before DO count as well.
  const QString reg =
      QStringLiteral(", CONFORME ASSENTO NO REGISTRO CIVIL DE PESSOAS NATURAIS DE ________, FOLHA _____  DO LIVRO ______");
  QTest::newRow("SOLTEIRO") << "SOLTEIRO" << "";
  QTest::newRow("SOLTEIRA") << "SOLTEIRA" << "";
  // The married states put the spouse's name before the shared part; the single ones get no
  // phrase.
  QTest::newRow("CASADO") << "CASADO" << QStringLiteral(" COM ________") + reg;
  QTest::newRow("CASADA") << "CASADA" << QStringLiteral(" COM ________") + reg;
  for (const char* e : {"DIVORCIADO", "DIVORCIADA", "SEPARADO JUDICIALMENTE", "SEPARADA JUDICIALMENTE"})
    QTest::newRow(e) << QString::fromLatin1(e) << reg;
  // The accented states stay out of the loop above, because fromLatin1 would garble their UTF-8
  // bytes.
  QTest::newRow("VIÚVO") << QStringLiteral("VIÚVO") << reg;
  QTest::newRow("VIÚVA") << QStringLiteral("VIÚVA") << reg;
}

void TestCivilBooks::complementPhrases() {
  QFETCH(QString, estado);
  QFETCH(QString, phrase);
  QCOMPARE(Obito::complementoEstadoCivil(estado), phrase);
  // A complement of spaces counts as blank and is filled; one with text, as in the next check,
  // comes back unchanged whatever the state.
  QCOMPARE(Obito::complementoApos(estado, QStringLiteral("  ")), phrase);
  QCOMPARE(Obito::complementoApos(estado, QStringLiteral("JÁ ESCRITO")), QStringLiteral("JÁ ESCRITO"));
}

// Walks down the list with the arrow key, so each state passed on the way is a choice of its own
// that may fill the complement.
void TestCivilBooks::civilStateChoiceFillsOnlyABlankComplement() {
  TPN_Obito w;
  w.show();
  click(w.KernelBT->Ct_Novo_Pn);
  auto* ec = qobject_cast<QComboBox*>(w.campo(QStringLiteral("estadocivil")));
  auto* comp = qobject_cast<QPlainTextEdit*>(w.campo(QStringLiteral("estadocivilcomplemento")));
  QCOMPARE(ec->currentText(), QStringLiteral("SOLTEIRO"));
  QCOMPARE(comp->toPlainText(), QString());
  ec->setFocus();
  QTest::keyClick(ec, Qt::Key_Down);  // SOLTEIRA
  QCOMPARE(comp->toPlainText(), QString());
  // This step lands on CASADO, which fills the blank complement; the next reaches CASADA and finds
  // it already filled.
  QTest::keyClick(ec, Qt::Key_Down);
  QTest::keyClick(ec, Qt::Key_Down);  // CASADA
  QCOMPARE(ec->currentText(), QStringLiteral("CASADA"));
  QVERIFY(comp->toPlainText().startsWith(QStringLiteral(" COM ")));
  // Five steps lead past the two divorced and two separated states to VIÚVO.
  for (int i = 0; i < 5; ++i) QTest::keyClick(ec, Qt::Key_Down);  // VIÚVO
  QCOMPARE(ec->currentText(), QStringLiteral("VIÚVO"));
  // VIÚVO's own phrase would begin with ", CONFORME". Finding " COM " shows that the text from the
  // married state was kept.
  QVERIFY(comp->toPlainText().startsWith(QStringLiteral(" COM ")));
}

void TestCivilBooks::deathNaturalidadeAndAuxiliaryBook() {
  // Set before the window is created; the birthplace is then proposed as city and state,
  // PARNAÍBA/PI, with the state coming from init.
  setting(QStringLiteral("CADGRLCID"), QStringLiteral("PARNAÍBA"));
  TPN_Obito w;
  w.show();
  click(w.KernelBT->Ct_Novo_Pn);
  QCOMPARE(qobject_cast<QComboBox*>(w.campo(QStringLiteral("naturalidade")))->currentText(), QStringLiteral("PARNAÍBA/PI"));
  // Ticked for the first record only. The second must store NULL, so the tick may not carry over
  // to the next new record, while the numbering runs on from 1 to 2.
  qobject_cast<QCheckBox*>(w.campo(QStringLiteral("livroTipo")))->setChecked(true);
  click(w.KernelBT->Ct_Salvar_Pn);
  click(w.KernelBT->Ct_Novo_Pn);
  click(w.KernelBT->Ct_Salvar_Pn);
  // Ordered by number so that the joined text is the same on every run.
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(concat(numero, ':', ifnull(livroTipo, 'null'), ':', naturalidade) "
                                    "ORDER BY numero) FROM tb_pn_obito")),
           QStringLiteral("1:AUXILIAR:PARNAÍBA/PI,2:null:PARNAÍBA/PI"));
}

void TestCivilBooks::reportsAreSeeded() {
  ReportSeeds::load(db(), SourceTree::root());
  // One row in each book, so each report's query has exactly one record to find.
  db().exec(QStringLiteral("INSERT INTO tb_pn_nacimento (numero, nascNome) VALUES (1, 'ANA'); "
                           "INSERT INTO tb_pn_obito (numero, nome, estadocivil) VALUES (1, 'JOSE', 'CASADO')"));
  for (const char* folder : {"1501_certidao_nascimento", "1502_livro_nascimento", "1601_certidao_obito", "1602_livro_obito"}) {
    const ReportSeeds::Definition d =
        ReportSeeds::readDefinition(SourceTree::path("/registries/report_definitions/") + QString::fromLatin1(folder));
    // Ids below 1600 are the birth reports, the others the death reports.
    const QString table = d.id < 1600 ? QStringLiteral("tb_pn_nacimento") : QStringLiteral("tb_pn_obito");
    // Looked up instead of assumed, because the id counter survives the clearing in init.
    const QString id = one(db(), QStringLiteral("SELECT id FROM ") + table);
    // PRM001 stands in the query for the report's question; here it is replaced by the record's
    // id.
    const QString sql = d.tabelas.text(0, QStringLiteral("sql")).replace(QStringLiteral("PRM001"), id);
    QCOMPARE(db().query(sql).rowCount(), 1);
    const DbResult plan = db().query(QStringLiteral("EXPLAIN ") + sql);
    // MySQL gives the type "const" when a primary or unique key pins the table to at most one row,
    // so a query that scanned the book would fail here.
    QCOMPARE(plan.text(0, plan.columnIndex(u"type")), QStringLiteral("const"));
  }
  const DbResult r = db().query(QStringLiteral("SELECT id, local FROM sistema_relatorios WHERE id IN (1501, 1502, 1601, 1602) "
                                               "ORDER BY id"));
  QCOMPARE(r.rowCount(), 4);
  // Sorted by id, rows 0 and 1 are the birth reports and rows 2 and 3 the death reports; one of
  // each pair is checked.
  QCOMPARE(r.text(0, 1), QStringLiteral("PN_Nascimento"));
  QCOMPARE(r.text(2, 1), QStringLiteral("PN_Obito"));
}

void TestCivilBooks::buttonsShowTheirPictures_data() {
  QTest::addColumn<bool>("obito");
  QTest::newRow("nascimento") << false;
  QTest::newRow("obito") << true;
}

// Looks at the pixels really drawn, since a label can be visible and still have no picture.
void TestCivilBooks::buttonsShowTheirPictures() {
  QFETCH(bool, obito);
  std::unique_ptr<TCivilRegisterForm> w;
  if (obito) w = std::make_unique<TPN_Obito>();
  else w = std::make_unique<TPN_Nascimento>();
  w->resize(1366, 700);
  w->show();
  // The window must be on screen before it is captured and its labels' visibility is asked for.
  QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  // The pictures of the record bar and of the two print buttons, as the window shows them.
  const QImage shot = w->grab().toImage();
  QStringList images;
  // Only the panels visible in the window's present state are checked. The picture's name follows
  // from the panel's: Ct_Novo_Pn becomes Ct_Novo_Img.
  for (QFrame* p : w->KernelBT->panelsInStateOrder())
    if (p->isVisible()) images << p->objectName().replace(QStringLiteral("_Pn"), QStringLiteral("_Img"));
  images << QStringLiteral("btImprimirCertidao_Img") << QStringLiteral("btImprimirLivro_Img");
  for (const QString& name : images) {
    auto* image = w->findChild<QLabel*>(name);
    QVERIFY2(image && image->isVisible(), qPrintable(name));
    // Maps the label's corner to window coordinates, which serve as pixel positions in the
    // capture; the two agree at a device pixel ratio of 1.
    const QRect r(image->mapTo(w.get(), QPoint(0, 0)), image->size());
    int dark = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) dark += qGray(shot.pixel(x, y)) < 128;
    // More than 20 dark pixels are taken as proof of a picture; a label showing just a light
    // background has none, and the message gives the count.
    QVERIFY2(dark > 20, qPrintable(name + QStringLiteral(": %1 dark pixels").arg(dark)));
  }
}

QTEST_MAIN(TestCivilBooks)
#include "tst_CivilBooks.moc"

