// The letters register: letters typed in with and without asset lines in the
// list, the qualified list statements, deletion in one transaction, and the
// refusal for imported letters.
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "real_estate/oficios/Oficios.h"
#include "real_estate/oficios/sist_Oficio_Recebido_Unit.h"

// Drives the letters window by its buttons and compares the result with the tables, its datasets
// and its row count. The list shows one row per asset line, or one row for a letter without lines,
// so its totals differ from the number of letters. Buttons act on the row under the cursor, so a
// test calls selectLetter before it clicks. Messages open inside the click, so the answering keys
// are queued first.
class TestOficiosRecebidos : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void typedLettersWithAndWithoutLinesAreListed();
  void searchByNumeroAndIdMeansTheLetters_data();
  void searchByNumeroAndIdMeansTheLetters();
  void deleteRemovesTheLetterWithItsLines();
  void failedDeleteLeavesEverything();
  void importedLetterIsNotDeletedButEdited();

 private:
  // Holds the ini file that the data module is opened with. Declared before dm_, so it is
  // destroyed after it.
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
  int count(const QString& sql) { return db().query(sql).text(0, 0).toInt(); }
  void typeLetter(Tsist_Oficio_Recebido& w, const QString& numero, const QStringList& people);
  // Leaves the cursor on the first row of the letter, where the next button click will act. A
  // letter with several lines has several rows, and any of them would do.
  void selectLetter(Tsist_Oficio_Recebido& w, const QString& numero) {
    for (w.ds_oficio->first(); !w.ds_oficio->eof(); w.ds_oficio->next())
      if (w.ds_oficio->fieldByName(QStringLiteral("numero"))->asString() == numero) return;
    QFAIL("letter not listed");
  }
};

void TestOficiosRecebidos::initTestCase() {
  const DbParams p = TestDatabase::freshSchema();
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), p));
  InstallDialogKit();
  DialogScript::setModalLoop(true);
}

void TestOficiosRecebidos::cleanupTestCase() {
  // The module owns the database connection, so it goes before the schema it is connected to.
  dm_.reset();
  TestDatabase::dropSchema();
}

void TestOficiosRecebidos::init() {
  DialogScript::reset();
  db().exec(QStringLiteral("DELETE FROM SISTEMA_OFICIOS_BENS; DELETE FROM SISTEMA_OFICIOS"));
}

// Types a letter as a user would: new, header fields, one asset line per person, save. An empty
// list of people skips the loop and saves a letter without lines. The two visibility checks prove
// that the window changed to the form and came back to the list.
void TestOficiosRecebidos::typeLetter(Tsist_Oficio_Recebido& w, const QString& numero, const QStringList& people) {
  QTest::mouseClick(w.btNovo, Qt::LeftButton);
  QVERIFY(w.pnCadastro->isVisible());
  w.findChild<QLineEdit*>(QStringLiteral("dbtnumero"))->setText(numero);
  w.findChild<QLineEdit*>(QStringLiteral("dbtinstituicao"))->setText(QStringLiteral("VARA DO TRABALHO"));
  for (const QString& p : people) {
    w.nbInsert->click();
    // The values go straight into the dataset, between the insert and post buttons, because they
    // belong to the row that is open at that moment.
    w.ds_bens->fieldByName(QStringLiteral("tipo"))->setValue(QStringLiteral("IMÓVEL"));
    w.ds_bens->fieldByName(QStringLiteral("pessoa_nome"))->setValue(p);
    w.nbPost->click();
  }
  QTest::mouseClick(w.btSalvar, Qt::LeftButton);
  QVERIFY(w.pnConsulta->isVisible());
}

void TestOficiosRecebidos::typedLettersWithAndWithoutLinesAreListed() {
  Tsist_Oficio_Recebido w;
  w.show();
  typeLetter(w, QStringLiteral("OF-1"), {QStringLiteral("ANA"), QStringLiteral("BIA")});
  typeLetter(w, QStringLiteral("OF-2"), {});
  // No message may have appeared; if one did, its text is printed as the reason for the failure.
  QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join(u'|')));
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS")), 2);
  // The join over indice proves that both lines were saved with the id of their own letter.
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS b JOIN SISTEMA_OFICIOS o ON o.id = b.indice "
                                "WHERE o.numero = 'OF-1'")),
           2);
  // Two letters but three rows: two for the lines of OF-1 and one for OF-2, which has none.
  QCOMPARE(w.KernelPQ->LimitTOTAL, 3);
  QStringList shown;
  for (w.ds_oficio->first(); !w.ds_oficio->eof(); w.ds_oficio->next())
    shown << w.ds_oficio->fieldByName(QStringLiteral("numero"))->asString() + u':' +
                 w.ds_oficio->fieldByName(QStringLiteral("pessoa_nome"))->asString();
  shown.sort();
  QCOMPARE(shown, QStringList({QStringLiteral("OF-1:ANA"), QStringLiteral("OF-1:BIA"), QStringLiteral("OF-2:")}));
}

// Both tables have columns called id and numero, so a bare name in a filter or an order must be
// taken as the letter's. pessoa_nome belongs to the lines.
void TestOficiosRecebidos::searchByNumeroAndIdMeansTheLetters_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("order");
  QTest::addColumn<int>("rows");
  // The expected figure counts list rows, not letters: OF-1 alone gives 2 because of its two
  // lines.
  QTest::newRow("numero") << "numero LIKE 'OF-1%'" << "numero DESC" << 2;
  QTest::newRow("id") << "id > 0" << "id DESC" << 3;
  QTest::newRow("person of a line") << "pessoa_nome LIKE 'BIA%'" << "pessoa_nome" << 1;
}

void TestOficiosRecebidos::searchByNumeroAndIdMeansTheLetters() {
  QFETCH(QString, filter);
  QFETCH(QString, order);
  // The lines get ids 5 and 6 and the numero 'X', values no letter has, so a column taken from the
  // wrong table shows up.
  db().exec(QStringLiteral("INSERT INTO SISTEMA_OFICIOS (id, numero) VALUES (1, 'OF-1'), (2, 'OF-2');"
                           "INSERT INTO SISTEMA_OFICIOS_BENS (id, indice, numero, pessoa_nome) VALUES (5, 1, 'X', 'ANA'), "
                           "(6, 1, 'X', 'BIA')"));
  // QTEST compares with the column "rows" of the current data row. Count and page must agree, or
  // the paging would not fit the list.
  QTEST(db().query(Oficios::countStatement(filter)).text(0, 0).toInt(), "rows");
  const DbResult page = db().query(Oficios::pageStatement(filter, order, 0, 100));
  QTEST(page.rowCount(), "rows");
  // Both tables supply a numero; the one under that name in the result must be the letter's "OF-"
  // and not the line's 'X'.
  QCOMPARE(page.text(0, page.columnIndex(u"numero")).left(3), QStringLiteral("OF-"));
}

void TestOficiosRecebidos::deleteRemovesTheLetterWithItsLines() {
  db().exec(QStringLiteral("INSERT INTO SISTEMA_OFICIOS (id, numero) VALUES (1, 'OF-1'), (2, 'OF-2');"
                           "INSERT INTO SISTEMA_OFICIOS_BENS (indice, pessoa_nome) VALUES (1, 'ANA'), (1, 'BIA'), (2, 'CAIO')"));
  Tsist_Oficio_Recebido w;
  w.show();
  selectLetter(w, QStringLiteral("OF-1"));
  // First the question is answered with no, and all three lines must still be there.
  DialogScript::pushKey(Qt::Key_N, QStringLiteral("n"));
  QTest::mouseClick(w.btApagar, Qt::LeftButton);
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS")), 3);
  // The cursor is set again, since the second click must act on the same letter.
  selectLetter(w, QStringLiteral("OF-1"));
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
  QTest::mouseClick(w.btApagar, Qt::LeftButton);
  // The question appears once per click, and no other message follows.
  QCOMPARE(DialogScript::texts(), QStringList({QStringLiteral("Confirmar Exclusão?"), QStringLiteral("Confirmar Exclusão?")}));
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS")), 1);
  // What remains is CAIO's line of OF-2, which also gives the list its single row.
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS")), 1);
  QCOMPARE(w.KernelPQ->LimitTOTAL, 1);
}

void TestOficiosRecebidos::failedDeleteLeavesEverything() {
  db().exec(QStringLiteral("INSERT INTO SISTEMA_OFICIOS (id, numero) VALUES (1, 'OF-1');"
                           "INSERT INTO SISTEMA_OFICIOS_BENS (indice, pessoa_nome) VALUES (1, 'ANA'), (1, 'BIA')"));
  // The letter's own delete, the last statement of the unit, fails.
  db().exec(QStringLiteral("CREATE TRIGGER tg_oficio_falha BEFORE DELETE ON SISTEMA_OFICIOS FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha simulada'"));
  Tsist_Oficio_Recebido w;
  w.show();
  selectLetter(w, QStringLiteral("OF-1"));
  // Two keys for two windows, in order: S confirms the question and Return closes the error
  // message.
  DialogScript::pushKey(Qt::Key_S, QStringLiteral("s"));
  DialogScript::pushKey(Qt::Key_Return);
  QTest::mouseClick(w.btApagar, Qt::LeftButton);
  // Dropped before the checks, because a failed check would leave the test early. The trigger
  // would then block the delete in init() for every later test.
  db().exec(QStringLiteral("DROP TRIGGER tg_oficio_falha"));
  QCOMPARE(DialogScript::texts().last(), QStringLiteral("Operação não permitida."));
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS")), 2);
  QCOMPARE(w.KernelPQ->LimitTOTAL, 2);
}

void TestOficiosRecebidos::importedLetterIsNotDeletedButEdited() {
  db().exec(QStringLiteral("INSERT INTO SISTEMA_OFICIOS (id, origem, numero) VALUES (1, 'CNIB', 'P-1');"
                           "INSERT INTO SISTEMA_OFICIOS_BENS (indice, pessoa_nome) VALUES (1, 'ANA')"));
  // Called directly, the refusal comes back as a result value and not as an exception; the window
  // turns it into the message checked below.
  QCOMPARE(Oficios::excluir(db(), 1), Oficios::Exclusao::RecusadoCnib);
  Tsist_Oficio_Recebido w;
  w.show();
  selectLetter(w, QStringLiteral("P-1"));
  // One key is enough: an imported letter is refused without the confirmation question, so the
  // refusal is the only text recorded.
  DialogScript::pushKey(Qt::Key_Return);
  QTest::mouseClick(w.btApagar, Qt::LeftButton);
  QCOMPARE(DialogScript::texts(), QStringList(QStringLiteral("Não é permitido excluir lançamente com origem \"CNIB\".")));
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS")), 1);
  selectLetter(w, QStringLiteral("P-1"));
  QTest::mouseClick(w.btEditar, Qt::LeftButton);
  QVERIFY(w.pnCadastro->isVisible());
  // The editor must load the existing line, or the save below could lose it.
  QCOMPARE(w.ds_bens->recordCount(), 1);
  w.findChild<QLineEdit*>(QStringLiteral("dbtfuncionario"))->setText(QStringLiteral("ESCRIVÃ"));
  QTest::mouseClick(w.btSalvar, Qt::LeftButton);
  // Saving changes the field that was typed in and keeps the origin, so the letter still counts as
  // imported.
  QCOMPARE(db().query(QStringLiteral("SELECT concat_ws('|', origem, funcionario) FROM SISTEMA_OFICIOS")).text(0, 0),
           QStringLiteral("CNIB|ESCRIVÃ"));
  // The line is neither lost nor stored a second time by the save.
  QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SISTEMA_OFICIOS_BENS")), 1);
}

QTEST_MAIN(TestOficiosRecebidos)
#include "tst_OficiosRecebidos.moc"
