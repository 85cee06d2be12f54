// Named lists, news pictures and dated holidays in the database.
#include <QtTest>
#include <QComboBox>

#include "TestDatabase.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/settings/CadastroItens.h"
#include "core/settings/Feriados.h"
#include "core/settings/Noticias.h"

// All tests share one connection to a fresh schema. Tests fill the item lists through the save
// functions and read them back through the list readers or plain SQL; init empties the item table
// before each test.
class TestOfficeLists : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

  // Reads through the editor's function, so the result is in saved order and not in the sorted
  // order that the combo box shows.
  QStringList listV1(const QString& indice) {
    QStringList out;
    for (const TParams& p : ReadCadastroItensForEdit(indice, db_.get())) out << p.v1;
    return out;
  }
  // Makes inserts of a marked value fail, as a server refusing a row would.
  void failOn(const QString& column, const QString& value) {
    // Both statements go in one exec. The two-argument arg fills %1 and %2 in one pass, so a
    // percent sign inside the quoted value is not taken for a placeholder.
    db_->exec(QStringLiteral("DROP TRIGGER IF EXISTS tr_falha;"
                             "CREATE TRIGGER tr_falha BEFORE INSERT ON sistema_cadastro_itens FOR EACH ROW"
                             " BEGIN IF NEW.%1 = %2 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusado'; END IF; END")
                  .arg(column, db_->quote(value)));
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    db_->exec(QStringLiteral("set sql_mode=''"));
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  // Runs before each test. The trigger has to go as well, or a value refused in one test would
  // still be refused in the next.
  void init() { db_->exec(QStringLiteral("DROP TRIGGER IF EXISTS tr_falha; delete from sistema_cadastro_itens")); }

  void listIsLoadedInKeyOrderWithItsValues() {
    SaveCadastroItens(QStringLiteral("ATDDSPTIP"),
                      {{"LUZ", "SIM", "NÃO", "", ""}, {"ÁGUA", "NÃO", "SIM", "", ""}, {"ALUGUEL", "SIM", "SIM", "x", "y"}},
                      db_.get());
    SaveCadastroItens(QStringLiteral("ATDRECFOR"), {{"PIX", "", "", "", ""}}, db_.get());
    QComboBox box;
    // The old entry must be gone after loading. With three rows saved under ATDDSPTIP and one
    // under ATDRECFOR, a count of 3 shows both that the box was cleared and that the lists are
    // kept apart.
    box.addItem(QStringLiteral("antigo"));
    LoadCadastroItens(QStringLiteral("ATDDSPTIP"), QStringLiteral("v1"), &box, db_.get());
    QCOMPARE(box.count(), 3);
    // The database collation orders "ÁGUA" with the A's.
    QCOMPARE(box.itemText(0), QStringLiteral("ÁGUA"));
    QCOMPARE(box.itemText(1), QStringLiteral("ALUGUEL"));
    // Each entry carries its whole row as item data, so a caller can get at v2 to v5 without
    // another query.
    QCOMPARE(box.itemData(1).value<TParams>().v5, QStringLiteral("y"));
    QCOMPARE(box.itemData(2).value<TParams>().v3, QStringLiteral("NÃO"));
    // The editor sees the rows in the order they were saved.
    QCOMPARE(listV1(QStringLiteral("ATDDSPTIP")), QStringList({"LUZ", "ÁGUA", "ALUGUEL"}));
    // The column name is passed as text, and anything more than a column name must end in an
    // exception.
    QVERIFY_THROWS_EXCEPTION(Exception, ReadCadastroItens(QStringLiteral("ATDDSPTIP"), QStringLiteral("v1; drop table x"), db_.get()));
  }

  void savingRewritesTheWholeListAndKeepsOddText() {
    // A single quote, a backslash and double quotes each have a meaning in SQL text, so this
    // string comes back unchanged only if it was escaped on the way in.
    const QString odd = QStringLiteral("O'Brien \\ \"aspas\"");
    SaveCadastroItens(QStringLiteral("ATESETORS"), {{"PROTESTO", "", "", "", ""}, {"NOTAS", "", "", "", ""}}, db_.get());
    SaveCadastroItens(QStringLiteral("ATESETORS"), {{odd, "", "", "", ""}}, db_.get());
    QCOMPARE(listV1(QStringLiteral("ATESETORS")), QStringList({odd}));
    // Saving an empty list is a valid call that clears the list.
    SaveCadastroItens(QStringLiteral("ATESETORS"), {}, db_.get());
    QVERIFY(listV1(QStringLiteral("ATESETORS")).isEmpty());
  }

  void failedSaveLeavesTheOldListWhole() {
    SaveCadastroItens(QStringLiteral("ATDRECDES"), {{"BANCO", "", "", "", ""}, {"COFRE", "", "", "", ""}}, db_.get());
    // The trigger lets NOVO in and refuses FALHA, so the save fails with part of its work done.
    // The old two rows must then be back and NOVO gone.
    failOn(QStringLiteral("v1"), QStringLiteral("FALHA"));
    QVERIFY_THROWS_EXCEPTION(Exception, SaveCadastroItens(QStringLiteral("ATDRECDES"),
                                                          {{"NOVO", "", "", "", ""}, {"FALHA", "", "", "", ""}}, db_.get()));
    QCOMPARE(listV1(QStringLiteral("ATDRECDES")), QStringList({"BANCO", "COFRE"}));
  }

  void newsSaveReplacesTheSetInOrder() {
    // The lengths are given because the data is binary: two lead bytes plus "one" make 5, plus
    // "three" make 7. The byte 0xFF never occurs in UTF-8, so a detour through text would damage
    // it.
    SaveNewsPictures({QByteArray("\xff\xd8one", 5), QByteArray("\xff\xd8two", 5), QByteArray("\xff\xd8three", 7)}, db_.get());
    const DbResult r = db_->query(QStringLiteral("select stream1 from sistema_cadastro_itens where indice='ATENOTICS' order by id"));
    QCOMPARE(r.rowCount(), 3);
    QCOMPARE(r.bytes(2, 0), QByteArray("\xff\xd8three", 7));
    SaveNewsPictures({}, db_.get());
    QCOMPARE(db_->query(QStringLiteral("select count(*) from sistema_cadastro_itens where indice='ATENOTICS'")).text(0, 0),
             QStringLiteral("0"));
  }

  void newsSaveFailingHalfWayKeepsTheStoredPictures() {
    SaveNewsPictures({QByteArray("velha-1"), QByteArray("velha-2")}, db_.get());
    // Here the trigger watches the picture column, and the second of the two new pictures is the
    // one refused.
    failOn(QStringLiteral("stream1"), QStringLiteral("ruim"));
    QVERIFY_THROWS_EXCEPTION(Exception, SaveNewsPictures({QByteArray("nova"), QByteArray("ruim")}, db_.get()));
    const DbResult r = db_->query(QStringLiteral("select stream1 from sistema_cadastro_itens where indice='ATENOTICS' order by id"));
    QCOMPARE(r.rowCount(), 2);
    QCOMPARE(r.bytes(0, 0), QByteArray("velha-1"));
  }

  void datedHolidayToggles() {
    // init does not touch the holiday table, so dated rows are cleared here. Rows given by day and
    // month stay.
    db_->exec(QStringLiteral("delete from sistema_calendario_feriados where data is not null"));
    const QDate natal(2026, 12, 25);
    const auto dated = [&] {
      return db_->query(QStringLiteral("select count(*) from sistema_calendario_feriados where data = '2026-12-25'")).text(0, 0).toInt();
    };
    const auto fixed = [&] {
      return db_->query(QStringLiteral("select count(*) from sistema_calendario_feriados where dia = 25 and mes = 12")).text(0, 0).toInt();
    };
    // 25 December may also be stored as a yearly holiday by day and month. Toggling the dated row
    // must not change that count.
    const int fixedBefore = fixed();
    QCOMPARE(ToggleDatedHoliday(natal, db_.get()), HolidayToggle::Added);
    QCOMPARE(dated(), 1);
    QCOMPARE(ToggleDatedHoliday(natal, db_.get()), HolidayToggle::Removed);
    QCOMPARE(dated(), 0);
    QCOMPARE(fixed(), fixedBefore);
    // With the same date stored twice, one toggle has to remove both rows; otherwise the day would
    // still be a holiday after a result of Removed.
    db_->exec(QStringLiteral("insert into sistema_calendario_feriados (data) values ('2026-12-25'), ('2026-12-25')"));
    QCOMPARE(ToggleDatedHoliday(natal, db_.get()), HolidayToggle::Removed);
    QCOMPARE(dated(), 0);
  }
};

QTEST_MAIN(TestOfficeLists)
#include "tst_OfficeLists.moc"
