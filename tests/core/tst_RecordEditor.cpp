// The record editor: its save script byte for byte, the same scripts against
// the database (children attached to the right parent, removed children
// deleted), loading with grandchildren, failures and the button bar.
#include "SourceTree.h"
#include <QLabel>
#include <QSet>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/kernel/Compression.h"
#include "core/dataset/TClientDataSet.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/editor/RecordSaveScript.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"

namespace {
// Reads without text translation, so CR LF pairs in the file stay as they are and the comparison
// is byte for byte. A missing file ends the whole run through qFatal, since an empty result would
// look like a wrong script.
QByteArray golden(const char* name) {
  QFile f(SourceTree::testData("/") + QString::fromLatin1(name));
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing golden file %s", name);
  return f.readAll();
}

// The datasets a register window designs for a parent, its children and their children.
struct Window {
  // The datasets are declared before the editors because the editors are built on pointers to
  // them: members are destroyed in reverse order, so the editors go first. Keep that order when
  // adding members.
  TClientDataSet pai{QStringLiteral("tb_pai")};
  TClientDataSet filho{QStringLiteral("tb_filho")};
  TClientDataSet neto{QStringLiteral("tb_neto")};
  std::unique_ptr<TTabela> editor, filhos, netos;
  // Chains the three levels through the editor pointers: netos under filhos, filhos under editor.
  // Only the main editor gets the bar and the connection, and the tests then load and save all
  // three levels through it. The connection and the bar are passed by address, so both must
  // outlive the Window.
  Window(DbConnection& db, Tsist_KernelBT* bar = nullptr) {
    pai.addField(QStringLiteral("id"), FieldType::AutoInc);
    pai.addField(QStringLiteral("nome"), FieldType::String);
    pai.addField(QStringLiteral("valor"), FieldType::Float);
    pai.addField(QStringLiteral("dt"), FieldType::Date);
    pai.addField(QStringLiteral("hora"), FieldType::Time);
    pai.addField(QStringLiteral("momento"), FieldType::DateTime);
    pai.addField(QStringLiteral("foto"), FieldType::Blob);
    pai.addField(QStringLiteral("obs"), FieldType::Memo);
    // tb_pai has no column of this name, yet typeMain gives the field a value. A save that wrote
    // it would be refused by the server, so each successful save after typeMain also shows that it
    // is left out.
    pai.addField(QStringLiteral("TEMP_calc"), FieldType::String)->Visible = false;
    // Children and grandchildren share the id, chave and indice fields and differ only in the text
    // column. In both tables indice holds the id of the row one level up.
    for (TClientDataSet* d : {&filho, &neto}) {
      d->addField(QStringLiteral("id"), FieldType::AutoInc);
      d->addField(QStringLiteral("chave"), FieldType::String);
      d->addField(QStringLiteral("indice"), FieldType::Integer);
      d->addField(d == &filho ? QStringLiteral("descricao") : QStringLiteral("texto"), FieldType::String);
    }
    editor = std::make_unique<TTabela>(&pai, nullptr, bar);
    filhos = std::make_unique<TTabela>(&filho, editor.get());
    netos = std::make_unique<TTabela>(&neto, filhos.get());
    editor->setConnection(&db);
  }
  // Needs the main dataset in insert or edit state, so call Novo or Editar first. The values are
  // picked to strain the script: an apostrophe and accents, a decimal comma (2500,75 must be
  // stored as 2500.75), a time with and without seconds, and a memo of spaces that must become
  // null.
  void typeMain() {
    pai.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("JOÃO D'ÁVILA"));
    pai.fieldByName(QStringLiteral("valor"))->setAsString(QStringLiteral("2500,75"));
    pai.fieldByName(QStringLiteral("dt"))->setValue(QDate(2024, 1, 15));
    pai.fieldByName(QStringLiteral("hora"))->setValue(QTime(9, 30));
    pai.fieldByName(QStringLiteral("momento"))->setValue(QDateTime(QDate(2024, 1, 15), QTime(9, 30, 5)));
    pai.fieldByName(QStringLiteral("obs"))->setValue(QStringLiteral("   "));
    pai.fieldByName(QStringLiteral("TEMP_calc"))->setValue(QStringLiteral("X"));
  }
  // Leaves indice and chave unset: a child of a new record cannot know its parent's id yet, so the
  // link has to be made while saving.
  void addChild(const QString& text) {
    filho.append();
    filho.fieldByName(QStringLiteral("descricao"))->setValue(text);
    filho.post();
  }
};

// Replaces real keys with predictable ones, so a script can be compared with a fixed file. The
// counter sits behind a shared pointer, which lets copies of the lambda go on counting together.
// The number is padded to 8 digits: the first call gives KEY00000001, 11 characters, exactly the
// width of the chave columns.
RecordSaveScript::KeyFn counterKeys() {
  auto n = std::make_shared<int>(0);
  return [n] { return QStringLiteral("KEY%1").arg(++*n, 8, 10, QLatin1Char('0')); };
}

// Reads the first cell of the first row. Text that is not a number also converts to 0, so pass
// only queries that return a count.
int count(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0).toInt(); }
}  // namespace

// Qt Test runs the private slots in the order declared, with initTestCase once before them, init
// before each test and cleanupTestCase once at the end. A slot ending in _data supplies the rows
// for the test of the same name. All tests share one connection and one schema, so they depend on
// init to start from empty tables.
class TestRecordEditor : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void newRecordScriptMatchesGolden();
  void editScriptMatchesGolden();
  void valuesByFieldType_data();
  void valuesByFieldType();
  void saveAttachesChildrenToTheirNewParent();
  void editDeletesRemovedChildAndRenewsKeys();
  void removingEveryChildDeletesThem();
  void editingARowOfTheSearchPageKeepsEveryonesChildren();
  void tinyAmountIsStoredAsTyped();
  void grandchildrenLoadFromTheirOwnParent();
  void blobAndMemoRoundTrip();
  void failedSaveKeepsWhatWasTypedAndChangesNothing();
  void barPanelsFollowTheEditorState();
  void barClicksSwitchHostPanels();
  void barHoverColours();
  void barPanelsShowTheirPictures_data();
  void barPanelsShowTheirPictures();
  void cleanupTestCase() { TestDatabase::dropSchema(); }

 private:
  DbConnection db_;
  // Collects the texts the editor would have shown in a message box. init empties it, so a test
  // can check the exact number of messages it caused.
  QStringList messages_;
};

void TestRecordEditor::initTestCase() {
  db_.setParams(TestDatabase::freshSchema());
  db_.open();
  // The unique keys on chave make the server refuse a save that gives two parents or two children
  // the same key. No foreign keys are declared, so the server would accept a child with a wrong
  // indice; the tests have to query for that themselves.
  db_.exec(QStringLiteral(
      "CREATE TABLE tb_pai (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), nome VARCHAR(60), valor DOUBLE, "
      "dt DATE, hora TIME, momento DATETIME, foto LONGBLOB, obs TEXT, UNIQUE KEY ux_pai (chave));"
      "CREATE TABLE tb_filho (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), indice INT, descricao VARCHAR(60), "
      "UNIQUE KEY ux_filho (chave));"
      "CREATE TABLE tb_neto (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11), indice INT, texto VARCHAR(60));"));
  // With the hook in place the text goes into the list, so no dialog waits for a click during an
  // unattended run.
  UiHooks::setMessageBox([this](const QString& t) { messages_ << t; });
}

void TestRecordEditor::init() {
  messages_.clear();
  // DELETE empties the tables but does not restart the AUTO_INCREMENT counters. Tests that let the
  // server number a row must therefore use the id given back by Salvar and not assume 1.
  db_.exec(QStringLiteral("DELETE FROM tb_pai; DELETE FROM tb_filho; DELETE FROM tb_neto;"));
}

// Compares the script as text and never runs it. The key handed back is the first one drawn from
// the counter, so it is KEY00000001 even though two children need keys as well.
void TestRecordEditor::newRecordScriptMatchesGolden() {
  Window w(db_);
  w.editor->Novo();
  w.typeMain();
  w.addChild(QStringLiteral("PRIMEIRO"));
  w.addChild(QStringLiteral("SEGUNDO"));
  RecordSaveScript builder(db_, counterKeys());
  QString key;
  const QStringList lines = builder.build(*w.editor, &key);
  QCOMPARE(key, QStringLiteral("KEY00000001"));
  QCOMPARE(lines.size(), 4);
  QCOMPARE(lines.join(QStringLiteral("\r\n")).toUtf8(), golden("record_save_new.sql"));
}

// The rows are inserted with fixed ids (12, 5 and 7) because ids end up in the script text;
// server-numbered ones would change from run to run and never match the golden file.
void TestRecordEditor::editScriptMatchesGolden() {
  db_.exec(QStringLiteral("INSERT INTO tb_pai (id, chave, nome) VALUES (12, 'OLDKEY12', 'ANTES');"
                          "INSERT INTO tb_filho (id, chave, indice, descricao) VALUES (5, 'OLDKEY5', 12, 'PRIMEIRO'),"
                          " (7, 'OLDKEY7', 12, 'SEGUNDO');"));
  Window w(db_);
  w.editor->Editar(12);
  w.typeMain();
  // Overrides the blank memo from typeMain, so this script also covers a text with a line break
  // inside it.
  w.pai.fieldByName(QStringLiteral("obs"))->setValue(QStringLiteral("LINHA 1\nLINHA 2"));
  // Row 7 is the one meant to go, which relies on the children being loaded in id order. Deleting
  // row 5 would give a different script.
  w.filho.last();
  w.filho.deleteRecord();  // the user removes row 7
  RecordSaveScript builder(db_, counterKeys());
  QCOMPARE(builder.build(*w.editor).join(QStringLiteral("\r\n")).toUtf8(), golden("record_save_edit.sql"));
}

// The sql column holds the complete literal, quotes included, so that a bare null can be told from
// the text 'null'. The type travels as an int and is cast back to FieldType in the test.
void TestRecordEditor::valuesByFieldType_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("sql");
  // Text made only of spaces counts as no value, while the next row shows that spaces around real
  // text are kept.
  QTest::newRow("blank text") << int(FieldType::String) << QVariant(QStringLiteral("  ")) << "null";
  QTest::newRow("text kept untrimmed") << int(FieldType::String) << QVariant(QStringLiteral(" A ")) << "' A '";
  // After C++ unescaping the value is C:\X and the expected literal is 'C:\\X'. MySQL treats a
  // backslash in a string as an escape by default, so a single one would be lost on the way in.
  QTest::newRow("backslash") << int(FieldType::String) << QVariant(QStringLiteral("C:\\X")) << "'C:\\\\X'";
  QTest::newRow("float") << int(FieldType::Float) << QVariant(2500.75) << "'2500.75'";
  // Numbers whose text has an exponent are written in fixed notation.
  QTest::newRow("float below 1e-4") << int(FieldType::Float) << QVariant(0.00005) << "'0.00005'";
  QTest::newRow("negative float below 1e-4") << int(FieldType::Float) << QVariant(-0.00002) << "'-0.00002'";
  QTest::newRow("float of 1e16") << int(FieldType::Float) << QVariant(1e16) << "'10000000000000000'";
  QTest::newRow("null float") << int(FieldType::Float) << QVariant() << "null";
  QTest::newRow("currency") << int(FieldType::Currency) << QVariant(-5.5) << "'-5.5'";
  // Trailing zeros of the fraction are dropped: 1234.5600 is written as 1234.56.
  QTest::newRow("decimal") << int(FieldType::BCD) << QVariant(QStringLiteral("1234.5600")) << "'1234.56'";
  QTest::newRow("integer") << int(FieldType::Integer) << QVariant(15) << "'15'";
  QTest::newRow("boolean") << int(FieldType::Boolean) << QVariant(true) << "'1'";
  QTest::newRow("null date") << int(FieldType::Date) << QVariant() << "null";
  QTest::newRow("empty blob") << int(FieldType::Blob) << QVariant(QByteArray()) << "null";
}

// Builds a one-field dataset and posts one row, because valueOf takes a field and reads the value
// from it. No key function is passed, as no script is built here. QTEST compares the result with
// the sql column of the current data row.
void TestRecordEditor::valuesByFieldType() {
  QFETCH(int, type);
  QFETCH(QVariant, value);
  TClientDataSet ds;
  TDataField* f = ds.addField(QStringLiteral("f"), FieldType(type));
  ds.createDataSet();
  ds.append();
  f->setValue(value);
  ds.post();
  RecordSaveScript builder(db_);
  QTEST(builder.valueOf(*f), "sql");
}

void TestRecordEditor::saveAttachesChildrenToTheirNewParent() {
  // A second record with children already there must not receive the new ones.
  db_.exec(QStringLiteral("INSERT INTO tb_pai (chave, nome) VALUES ('OUTRO', 'OUTRO');"
                          "INSERT INTO tb_filho (chave, indice, descricao) VALUES ('F-OUTRO', LAST_INSERT_ID(), 'DO OUTRO');"));
  Window w(db_);
  w.editor->Novo();
  w.typeMain();
  w.addChild(QStringLiteral("PRIMEIRO"));
  w.addChild(QStringLiteral("SEGUNDO"));
  int id = 0;
  // id starts at 0 and is filled in by Salvar. The checks that follow read the datasets again,
  // which must now hold the row as the database stored it.
  QVERIFY(w.editor->Salvar(id));
  QVERIFY(id > 0);
  QCOMPARE(w.pai.fieldByName(QStringLiteral("id"))->asInteger(), id);
  QCOMPARE(w.pai.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("JOÃO D'ÁVILA"));
  QCOMPARE(w.pai.fieldByName(QStringLiteral("valor"))->asFloat(), 2500.75);
  QVERIFY(w.pai.fieldByName(QStringLiteral("obs"))->isNull());
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho WHERE indice = %1").arg(id)), 2);
  // OUTRO's child must still exist and still point elsewhere. A save that attached children by
  // anything looser than the new parent's id would move it.
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho WHERE descricao = 'DO OUTRO' AND indice <> %1").arg(id)), 1);
  // The reload brought the children with their ids.
  QCOMPARE(w.filho.recordCount(), 2);
  // The children were typed without an id, so a positive one here can only have come from the
  // database.
  QVERIFY(w.filho.fieldByName(QStringLiteral("id"))->asInteger() > 0);
  QVERIFY(messages_.isEmpty());
}

// Saves a record with two children, then edits it, removes one child and saves again. The id must
// stay the same while chave changes on the parent and on the surviving child, so code that refers
// to a row across saves can rely on id but not on chave.
void TestRecordEditor::editDeletesRemovedChildAndRenewsKeys() {
  Window w(db_);
  w.editor->Novo();
  w.typeMain();
  w.addChild(QStringLiteral("FICA"));
  w.addChild(QStringLiteral("SAI"));
  int id = 0;
  w.editor->Salvar(id);
  // Read by query because the main dataset has no chave field.
  const QString oldKey = db_.query(QStringLiteral("SELECT chave FROM tb_pai WHERE id = %1").arg(id)).text(0, 0);
  const QString oldChildKey =
      db_.query(QStringLiteral("SELECT chave FROM tb_filho WHERE descricao = 'FICA'")).text(0, 0);

  w.editor->Editar(id);
  QCOMPARE(w.pai.state(), TClientDataSet::State::Edit);
  w.pai.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("MARIA"));
  // Searches by text so the cursor stops on SAI whatever order the children were loaded in;
  // deleteRecord then removes the row under the cursor.
  for (w.filho.first(); !w.filho.eof(); w.filho.next())
    if (w.filho.fieldByName(QStringLiteral("descricao"))->asString() == QStringLiteral("SAI")) break;
  w.filho.deleteRecord();
  // A fresh variable at 0, so the comparison with id shows that Salvar reports the id for an
  // edited record too.
  int again = 0;
  w.editor->Salvar(again);
  QCOMPARE(again, id);
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho WHERE descricao = 'SAI'")), 0);
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho WHERE descricao = 'FICA' AND indice = %1").arg(id)), 1);
  QCOMPARE(db_.query(QStringLiteral("SELECT nome FROM tb_pai WHERE id = %1").arg(id)).text(0, 0), QStringLiteral("MARIA"));
  QVERIFY(db_.query(QStringLiteral("SELECT chave FROM tb_pai WHERE id = %1").arg(id)).text(0, 0) != oldKey);
  QVERIFY(db_.query(QStringLiteral("SELECT chave FROM tb_filho WHERE descricao = 'FICA'")).text(0, 0) != oldChildKey);
}

// Covers the edge where the child dataset is empty at save time. With no child row left to write,
// the script must still delete the stored ones; an editor that skipped empty child datasets would
// leave A and B behind.
void TestRecordEditor::removingEveryChildDeletesThem() {
  Window w(db_);
  w.editor->Novo();
  w.typeMain();
  w.addChild(QStringLiteral("A"));
  w.addChild(QStringLiteral("B"));
  int id = 0;
  w.editor->Salvar(id);
  w.editor->Editar(id);
  while (!w.filho.isEmpty()) w.filho.deleteRecord();
  w.editor->Salvar(id);
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho WHERE indice = %1").arg(id)), 0);
  // Loads again from the database, since the dataset had already been emptied by hand and would
  // show 0 in any case.
  w.editor->Carregar(id);
  QCOMPARE(w.filho.recordCount(), 0);
}

// The main dataset can hold a page of records while the child dataset still has the children of
// another one. Here A1 and A2 of record 1 are loaded when the edit of record 2 begins. Saving must
// neither move them to record 2 nor delete them, and must keep B1, which the user never touched,
// next to the new B2.
void TestRecordEditor::editingARowOfTheSearchPageKeepsEveryonesChildren() {
  db_.exec(QStringLiteral("INSERT INTO tb_pai (id, chave, nome) VALUES (1, 'P1', 'UM'), (2, 'P2', 'DOIS');"
                          "INSERT INTO tb_filho (id, chave, indice, descricao) VALUES (11, 'F11', 1, 'A1'),"
                          " (12, 'F12', 1, 'A2'), (21, 'F21', 2, 'B1');"));
  Window w(db_);
  w.editor->Carregar(1);  // the children of record 1 stay in the child dataset
  QCOMPARE(w.filho.recordCount(), 2);
  // The search page fills the main dataset with both rows.
  TQryCONSULTA page(&db_);
  // Sorting by id puts record 2 at the end, which the call to last() below depends on.
  page.setSQL(QStringLiteral("SELECT * FROM tb_pai ORDER BY id"));
  page.open();
  w.pai.emptyDataSet();
  w.pai.loadFromQuery(page, false);
  w.pai.last();
  QCOMPARE(w.pai.fieldByName(QStringLiteral("id"))->asInteger(), 2);
  w.editor->Editar(2, false);
  w.pai.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("DOIS ALTERADO"));
  w.addChild(QStringLiteral("B2"));
  int id = 0;
  w.editor->Salvar(id);
  QCOMPARE(id, 2);
  QCOMPARE(db_.query(QStringLiteral("SELECT nome FROM tb_pai WHERE id = 2")).text(0, 0), QStringLiteral("DOIS ALTERADO"));
  // GROUP_CONCAT with its own ORDER BY folds the children into one string, so a missing, extra or
  // moved child shows up in a single comparison.
  QCOMPARE(db_.query(QStringLiteral("SELECT GROUP_CONCAT(descricao ORDER BY descricao) FROM tb_filho WHERE indice = 1"))
               .text(0, 0), QStringLiteral("A1,A2"));
  QCOMPARE(db_.query(QStringLiteral("SELECT GROUP_CONCAT(descricao ORDER BY descricao) FROM tb_filho WHERE indice = 2"))
               .text(0, 0), QStringLiteral("B1,B2"));
}

// Takes 0.00005 through the whole path: dataset, script, DOUBLE column and reload. Its usual short
// form is 5e-05, and the value has to survive being written out in fixed notation.
void TestRecordEditor::tinyAmountIsStoredAsTyped() {
  Window w(db_);
  w.editor->Novo();
  w.pai.fieldByName(QStringLiteral("valor"))->setValue(0.00005);
  int id = 0;
  w.editor->Salvar(id);
  QCOMPARE(db_.query(QStringLiteral("SELECT valor FROM tb_pai WHERE id = %1").arg(id)).text(0, 0), QStringLiteral("0.00005"));
  QCOMPARE(w.pai.fieldByName(QStringLiteral("valor"))->asFloat(), 0.00005);
}

void TestRecordEditor::grandchildrenLoadFromTheirOwnParent() {
  // The ids overlap on purpose. Child 100 has the same number as the parent being loaded but
  // belongs to parent 999, and grandchild N4 points to that child. Fetching grandchildren by the
  // main record's id would bring N4 in; going through children 200 and 201 gives N1, N2 and N3.
  db_.exec(QStringLiteral("INSERT INTO tb_pai (id, chave, nome) VALUES (100, 'P100', 'PAI');"
                          "INSERT INTO tb_filho (id, chave, indice, descricao) VALUES (200, 'F200', 100, 'F1'), "
                          "(201, 'F201', 100, 'F2'), (100, 'F100', 999, 'DE OUTRO PAI');"
                          "INSERT INTO tb_neto (chave, indice, texto) VALUES ('N1', 200, 'DE F1'), ('N2', 201, 'DE F2'), "
                          "('N3', 201, 'DE F2 TAMBEM'), ('N4', 100, 'DO FILHO 100');"));
  Window w(db_);
  w.editor->Carregar(100);
  QCOMPARE(w.pai.recordCount(), 1);
  QCOMPARE(w.pai.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("PAI"));
  QCOMPARE(w.filho.recordCount(), 2);
  QStringList textos;
  // The grandchild dataset holds the rows of both children together, so each text is joined with
  // its indice to show which child it came from.
  for (w.neto.first(); !w.neto.eof(); w.neto.next())
    textos << w.neto.fieldByName(QStringLiteral("indice"))->asString() + u':' + w.neto.fieldByName(QStringLiteral("texto"))->asString();
  QCOMPARE(textos, QStringList({QStringLiteral("200:DE F1"), QStringLiteral("201:DE F2"), QStringLiteral("201:DE F2 TAMBEM")}));
  // Loading the grandchildren must leave the child cursor on the first row.
  QCOMPARE(w.filho.recNo(), 1);

  // A row that does not exist gives one empty row and no children.
  w.editor->Carregar(4242);
  QCOMPARE(w.pai.recordCount(), 1);
  QVERIFY(w.pai.fieldByName(QStringLiteral("id"))->isNull());
  QCOMPARE(w.filho.recordCount(), 0);
  QCOMPARE(w.neto.recordCount(), 0);
}

void TestRecordEditor::blobAndMemoRoundTrip() {
  Window w(db_);
  w.editor->Novo();
  QByteArray picture;
  // Runs through the byte values 0 to 250 almost twelve times, so the picture contains zero bytes,
  // quotes and backslashes, which would break if they reached the SQL unescaped.
  for (int i = 0; i < 3000; ++i) picture += char(i % 251);
  w.pai.fieldByName(QStringLiteral("foto"))->setValue(picture);
  w.pai.fieldByName(QStringLiteral("obs"))->setValue(QStringLiteral("AÇÃO"));
  int id = 0;
  w.editor->Salvar(id);
  // Stored compressed, read back as it was.
  const QByteArray stored = db_.query(QStringLiteral("SELECT foto FROM tb_pai WHERE id = %1").arg(id)).bytes(0, 0);
  QCOMPARE(DecompressData(stored), picture);
  QCOMPARE(w.pai.fieldByName(QStringLiteral("foto"))->asBytes(), picture);
  QCOMPARE(w.pai.fieldByName(QStringLiteral("obs"))->asString(), QStringLiteral("AÇÃO"));
  // A picture stored without compression loads unchanged.
  db_.exec(QStringLiteral("UPDATE tb_pai SET foto = 'PLAIN' WHERE id = %1").arg(id));
  w.editor->Carregar(id);
  // PLAIN is not compressed data, so loading has to recognise that and hand the bytes over as they
  // are.
  QCOMPARE(w.pai.fieldByName(QStringLiteral("foto"))->asBytes(), QByteArray("PLAIN"));
}

void TestRecordEditor::failedSaveKeepsWhatWasTypedAndChangesNothing() {
  // The child's statement fails after the parent's has run: the transaction
  // takes the parent back too.
  Window w(db_);
  // tb_filho has no such column, so the server refuses the child's statement. The field is added
  // to the dataset and to the editor's own list; further down only the list entry is removed,
  // which is enough for the save to work.
  TDataField* bad = w.filho.addField(QStringLiteral("coluna_inexistente"), FieldType::String);
  w.filhos->FieldAdd(bad, false, true);
  w.editor->Novo();
  w.typeMain();
  // Written out here because addChild posts the row at once, and the extra field must be filled
  // before the post.
  w.filho.append();
  w.filho.fieldByName(QStringLiteral("descricao"))->setValue(QStringLiteral("FILHO"));
  bad->setValue(QStringLiteral("X"));
  w.filho.post();
  int id = 0;
  QVERIFY_THROWS_EXCEPTION(EEditorAbort, w.editor->Salvar(id));
  QCOMPARE(messages_.size(), 1);
  QVERIFY(messages_[0].startsWith(
      QStringLiteral("    ATENÇÃO\n\n    Ocorreu um erro ao processar sua solicitação, assim a mesma será cancelada. "
                     "Tente novamente, se o problema persistir contate o suporte!\n\n")));
  QVERIFY(messages_[0].contains(QStringLiteral("coluna_inexistente")));
  // init left both tables empty, so 0 proves the rollback. The checks after it look at the other
  // half of the promise: the typed rows are still in the datasets, ready for another try.
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_pai")), 0);
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho")), 0);
  QCOMPARE(w.pai.recordCount(), 1);
  QCOMPARE(w.pai.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("JOÃO D'ÁVILA"));
  QCOMPARE(w.filho.recordCount(), 1);

  // Once the cause is gone the same typed record saves.
  w.filhos->Fields.pop_back();
  QVERIFY(w.editor->Salvar(id));
  QCOMPARE(count(db_, QStringLiteral("SELECT COUNT(*) FROM tb_filho WHERE indice = %1").arg(id)), 1);
}

// Walks the editor through browse, insert, view and edit and reads the visible captions after each
// step. The bar is declared before the Window so that it outlives the editor holding a pointer to
// it.
void TestRecordEditor::barPanelsFollowTheEditorState() {
  Tsist_KernelBT bar;
  Window w(db_, &bar);
  QCOMPARE(bar.Tabela, w.editor.get());
  auto shown = [&] {
    QStringList out;
    // Asks isHidden and not isVisible: the bar itself is never shown, so isVisible would be false
    // for every panel. The caption label is found by name, for example Ct_Novo_Pn leads to
    // Ct_Novo_Lb.
    for (QFrame* p : bar.panelsInStateOrder())
      if (!p->isHidden()) out << p->findChild<QLabel*>(p->objectName().replace(QStringLiteral("_Pn"), QStringLiteral("_Lb")))->text();
    return out.join(u',');
  };
  QCOMPARE(shown(), QStringLiteral("Novo,Visualizar,Impressão"));
  w.editor->Novo();
  QCOMPARE(shown(), QStringLiteral("Salvar,Cancelar,Impressão"));
  w.editor->Cancelar();
  QCOMPARE(shown(), QStringLiteral("Novo,Visualizar,Impressão"));
  db_.exec(QStringLiteral("INSERT INTO tb_pai (id, chave, nome) VALUES (7, 'P7', 'SETE')"));
  w.editor->Visualizar(7);
  QCOMPARE(shown(), QStringLiteral("Alterar,Voltar,Impressão"));
  QVERIFY(w.pai.readOnly());
  QVERIFY(w.filho.readOnly());
  w.editor->Editar(7);
  // Excluir appears for an existing record under edit and takes the place of Impressão; a new
  // record, checked above, still shows Impressão because there is nothing stored to delete.
  QCOMPARE(shown(), QStringLiteral("Salvar,Cancelar,Excluir"));
  QVERIFY(!w.filho.readOnly());
  w.editor->Voltar();
  QCOMPARE(shown(), QStringLiteral("Novo,Visualizar,Impressão"));
}

void TestRecordEditor::barClicksSwitchHostPanels() {
  db_.exec(QStringLiteral("INSERT INTO tb_pai (id, chave, nome) VALUES (9, 'P9', 'NOVE')"));
  // cadastro and consulta are stack objects with a parent. Being declared after host they are
  // destroyed first and detach themselves, so host never tries to delete them; bar follows the
  // same rule.
  QWidget host, cadastro(&host), consulta(&host);
  Tsist_KernelBT bar(&host);
  Window w(db_, &bar);
  QList<QWidget*> clicked;
  connect(&bar, &Tsist_KernelBT::panelClicked, this, [&](QWidget* p) { clicked << p; });

  // Without the host panels the bar does nothing of its own.
  bar.Ct_Voltar_PnClick(bar.Ct_Novo_Pn);
  QCOMPARE(w.pai.state(), TClientDataSet::State::Browse);

  bar.pnCadastro = &cadastro;
  bar.pnConsulta = &consulta;
  // Stands in for a row picked on the search page, with nothing but the id filled in. The name
  // NOVE found after the click can therefore only have been loaded from the database.
  w.pai.append();
  w.pai.fieldByName(QStringLiteral("id"))->setValue(9);
  w.pai.post();
  bar.Ct_Voltar_PnClick(bar.Ct_Visualizar_Pn);
  QVERIFY(!cadastro.isHidden());
  QVERIFY(consulta.isHidden());
  QCOMPARE(w.pai.fieldByName(QStringLiteral("nome"))->asString(), QStringLiteral("NOVE"));
  bar.Ct_Voltar_PnClick(bar.Ct_Voltar_Pn);
  QVERIFY(cadastro.isHidden());
  QVERIFY(!consulta.isHidden());
  // One handler serves all the buttons, and the panel passed in decides the action. Alterar takes
  // the id from the current row, which is still record 9 after Voltar.
  bar.Ct_Voltar_PnClick(bar.Ct_Editar_Pn);
  QCOMPARE(w.pai.state(), TClientDataSet::State::Edit);
  w.pai.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("NOVE NOVO"));
  // A click on the label is the panel's click.
  QTest::mouseClick(bar.Ct_Salvar_Pn->findChild<QLabel*>(QStringLiteral("Ct_Salvar_Lb")), Qt::LeftButton);
  QVERIFY(cadastro.isHidden());
  QCOMPARE(db_.query(QStringLiteral("SELECT nome FROM tb_pai WHERE id = 9")).text(0, 0), QStringLiteral("NOVE NOVO"));
  QCOMPARE(clicked.last(), bar.Ct_Salvar_Pn);

  // Alterar and Visualizar do nothing on a dataset without an id field.
  TClientDataSet semId(QStringLiteral("tb_pai"));
  semId.addField(QStringLiteral("nome"), FieldType::String);
  // This bar shares the host panels with the first one. The save above left cadastro hidden, so
  // finding it hidden at the end shows that neither click switched the panels.
  Tsist_KernelBT bar2(&host);
  TTabela e2(&semId, nullptr, &bar2);
  e2.setConnection(&db_);
  bar2.pnCadastro = &cadastro;
  bar2.pnConsulta = &consulta;
  bar2.Ct_Voltar_PnClick(bar2.Ct_Editar_Pn);
  bar2.Ct_Voltar_PnClick(bar2.Ct_Visualizar_Pn);
  QCOMPARE(semId.state(), TClientDataSet::State::Browse);
  QVERIFY(cadastro.isHidden());
  QVERIFY(!bar2.Ct_Novo_Pn->isHidden());
}

void TestRecordEditor::barHoverColours() {
  Tsist_KernelBT bar;
  QLabel* label = bar.Ct_Novo_Pn->findChild<QLabel*>(QStringLiteral("Ct_Novo_Lb"));
  // Enter is given the label and Leave the panel, yet both must colour the panel, since the mouse
  // can be over either of them.
  Tsist_KernelBT::Botoes_MouseEnter(label);
  QCOMPARE(bar.Ct_Novo_Pn->palette().color(QPalette::Window), QColor(0xD0, 0xD0, 0xE8));
  Tsist_KernelBT::Botoes_MouseLeave(bar.Ct_Novo_Pn);
  QCOMPARE(bar.Ct_Novo_Pn->palette().color(QPalette::Window), QColor(Qt::white));
}

void TestRecordEditor::barPanelsShowTheirPictures_data() {
  QTest::addColumn<QString>("panel");
  for (const char* p : {"Ct_Novo_Pn", "Ct_Editar_Pn", "Ct_Salvar_Pn", "Ct_Cancelar_Pn", "Ct_Excluir_Pn",
                        "Ct_Visualizar_Pn", "Ct_Voltar_Pn", "Ct_Imprimir_Pn"})
    QTest::newRow(p) << QString::fromLatin1(p);
}

void TestRecordEditor::barPanelsShowTheirPictures() {
  QFETCH(QString, panel);
  Tsist_KernelBT bar;
  auto* p = bar.findChild<QFrame*>(panel);
  QVERIFY(p);
  // replace changes the string in place, so it works on a copy and panel keeps its name.
  auto* image = p->findChild<QLabel*>(QString(panel).replace(QStringLiteral("_Pn"), QStringLiteral("_Img")));
  QVERIFY(image);
  // A picture with next to nothing drawn in it counts as missing.
  const QImage shown = image->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  int opaque = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) opaque += qAlpha(shown.pixel(x, y)) > 128;
  // More than a fiftieth of the pixels must be mostly opaque. For a 24 by 24 picture that is 576 /
  // 50 = 11 in whole numbers, so at least 12 pixels. A missing picture has size 0 and fails too,
  // as 0 > 0 is false.
  QVERIFY2(opaque > shown.width() * shown.height() / 50, qPrintable(QString::number(opaque)));
  QVERIFY(shown.width() >= 24 && shown.width() <= image->width());
  // Each panel a picture of its own.
  QSet<QString> files;
  for (QFrame* f : bar.panelsInStateOrder())
    files.insert(Icons::find(QStringLiteral("button"), f->objectName().replace(QStringLiteral("_Pn"), QStringLiteral("_Img"))).file);
  // The set drops repeated file names, so two buttons sharing a picture, or two without one, would
  // bring the size below 8. A new panel on the bar means changing this number and the list of
  // names above.
  QCOMPARE(files.size(), 8);
}

// The bar tests create widgets, which need the QApplication that this macro sets up.
QTEST_MAIN(TestRecordEditor)
#include "tst_RecordEditor.moc"
