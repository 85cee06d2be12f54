// The numbering of the RTD and RPJ books against the real database: the
// proposal after the last numbered row, pages across books, the save under
// the lock with its unique key, eight desks at once, and the delete of the
// last registration by two desks at once.
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/RecordKey.h"
#include "registries/rtd/RtdNumbering.h"

namespace {
using Position = RtdNumbering::Position;

// The statements a desk's save sends for a registration at a position.
RtdNumbering::ScriptFn insertScript(DbConnection& db, const QString& table) {
  // The lambda holds the connection by reference and the table name by copy, so db must outlive
  // each call. Every call makes a new record key and passes it back through chave, which keeps the
  // key known to the caller the same as the one in the statement.
  return [&db, table](const Position& p, QString* chave) {
    *chave = NewRecordKey();
    // The first arg() fills %1 and %2 together. Each later one fills the lowest place still open,
    // so the order numero, livro, folhai, folhaf must match %3 to %6.
    return QStringList{QStringLiteral("INSERT INTO %1 SET chave = %2, numero = %3, livro = %4, folhai = %5, folhaf = %6, "
                                      "data = CURDATE()")
                           .arg(table, db.quote(*chave))
                           .arg(p.numero)
                           .arg(p.livro)
                           .arg(p.folhai)
                           .arg(p.folhaf)};
  };
}

// Reads the first column of the first row as text, so it suits queries that give a single value.
QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }
}  // namespace

// The cases run against real tables in a schema of their own. Each starts from empty books, adds
// the rows it needs, and plays further desks by opening more connections with the same parameters.
class TestRtdNumbering : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void proposalAndSave_data();
  void proposalAndSave();
  void pageArithmetic_data();
  void pageArithmetic();
  void aSaveTakesTheNumberAnotherDeskTookAndSaysSo();
  void aNumberHeldByAnOlderRowIsRefusedNotLooped();
  void theUniqueKeyRefusesOneNumberTwice();
  void eightDesksSaveFiveHundredEach();
  void onlyTheRowInsertedLastIsDeleted();
  void twoDesksDeletingTheLastDeleteOne();

 private:
  // Kept after setup so that a test can open a second desk on the same schema.
  DbParams params_;
  DbConnection db_;
};

void TestRtdNumbering::initTestCase() {
  params_ = TestDatabase::freshSchema();
  db_.setParams(params_);
}

void TestRtdNumbering::cleanupTestCase() { TestDatabase::dropSchema(); }

// Qt Test runs this before every test function and every data row, so no case sees the rows of
// another. Tests that need a row's id read it from the table instead of assuming a start value.
void TestRtdNumbering::init() { db_.exec(QStringLiteral("DELETE FROM tb_rtd_b_registro; DELETE FROM tb_rpj_b_registro")); }

void TestRtdNumbering::proposalAndSave_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("rows");  // (numero, livro, folhaf) in insertion order
  QTest::addColumn<int>("paginas");
  QTest::addColumn<int>("numero");
  QTest::addColumn<int>("livro");
  QTest::addColumn<int>("folhai");
  QTest::addColumn<int>("folhaf");
  // With nothing to follow, numbering starts at number 1, book 1, page 1.
  QTest::newRow("empty book") << "tb_rtd_b_registro" << "" << 1 << 1 << 1 << 1 << 1;
  // A book ends at page 300: the next number is 812, but the page goes back to 1 and the book
  // moves from 7 to 8.
  QTest::newRow("page 300 of book 7") << "tb_rtd_b_registro" << "(811, '7', '300')" << 1 << 812 << 8 << 1 << 1;
  // The stored page is padded text, '012', and counts as 12. Three pages then run from 13 to 15.
  QTest::newRow("three pages after page 12") << "tb_rtd_b_registro" << "(40, '2', '012')" << 3 << 41 << 2 << 13 << 15;
  // Row 20 was inserted after row 90, so the proposal is 21 and not 91: insertion order decides,
  // not the highest number.
  QTest::newRow("number corrected by hand on an older row")
      << "tb_rtd_b_registro" << "(90, '1', '90'), (20, '1', '20')" << 1 << 21 << 1 << 21 << 21;
  // Both later rows have a NULL number, so the proposal goes back to row 33 on page 40 and gives
  // 34 on page 41.
  QTest::newRow("X rows are skipped")
      << "tb_rtd_b_registro" << "(33, '1', '40'), (NULL, '', '1'), (NULL, NULL, '1')" << 1 << 34 << 1 << 41 << 41;
  QTest::newRow("only X rows") << "tb_rtd_b_registro" << "(NULL, '', '1')" << 1 << 1 << 1 << 1 << 1;
  // The number still follows on from 5 to 6, while a missing book and page fall back to book 1,
  // page 1.
  QTest::newRow("empty book and page") << "tb_rtd_b_registro" << "(5, NULL, NULL)" << 1 << 6 << 1 << 1 << 1;
  QTest::newRow("rpj after page 300 of book 2") << "tb_rpj_b_registro" << "(600, 2, 300)" << 1 << 601 << 3 << 1 << 1;
  // The last inserted RPJ row carries no number: the proposal follows the
  // last numbered row instead of restarting at 000001.
  QTest::newRow("rpj unnumbered last row") << "tb_rpj_b_registro" << "(77, 1, 150), (NULL, 1, 151)" << 1 << 78 << 1 << 151
                                           << 151;
}

void TestRtdNumbering::proposalAndSave() {
  QFETCH(QString, table);
  QFETCH(QString, rows);
  QFETCH(int, paginas);
  // The empty book case has no rows, and an INSERT with nothing after VALUES would be a syntax
  // error.
  if (!rows.isEmpty()) db_.exec(QStringLiteral("INSERT INTO %1 (numero, livro, folhaf) VALUES %2").arg(table, rows));
  QFETCH(int, numero);
  QFETCH(int, livro);
  QFETCH(int, folhai);
  QFETCH(int, folhaf);
  const Position expected{numero, livro, folhai, folhaf};
  RtdNumbering n(db_, table);
  QCOMPARE(n.propose(paginas), expected);
  // No other desk writes here, so the save must keep the proposed position and leave changed
  // false.
  const RtdNumbering::Saved s = n.saveNew(expected, paginas, insertScript(db_, table));
  QCOMPARE(s.position, expected);
  QVERIFY(!s.changed);
  // Adding 0 turns text columns into numbers, so the comparison does not depend on zero padding in
  // the stored book and pages.
  QCOMPARE(one(db_, QStringLiteral("SELECT concat_ws('/', numero, livro + 0, folhai + 0, folhaf + 0) FROM %1 WHERE id = %2")
                        .arg(table)
                        .arg(s.id)),
           QStringLiteral("%1/%2/%3/%4").arg(numero).arg(livro).arg(folhai).arg(folhaf));
  // The next proposal follows the saved row.
  QCOMPARE(n.propose().numero, numero + 1);
}

void TestRtdNumbering::pageArithmetic_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("value");
  QTest::newRow("digits") << "012" << 12;
  QTest::newRow("prefix and blanks") << " A - 7 " << 7;
  QTest::newRow("no digits") << "" << 0;
  QTest::newRow("mask only") << "___" << 0;
}

void TestRtdNumbering::pageArithmetic() {
  QFETCH(QString, text);
  QFETCH(int, value);
  QCOMPARE(RtdNumbering::digits(text), value);
  QCOMPARE(RtdNumbering::lastPageOf(10, 0), 10);  // a count of 0 or less is one page
  // The first page counts as well: 10 + 4 - 1 = 13. The next check is the inverse, 13 - 10 + 1 =
  // 4.
  QCOMPARE(RtdNumbering::lastPageOf(10, 4), 13);
  QCOMPARE(RtdNumbering::pageCountOf(10, 13), 4);
}

void TestRtdNumbering::aSaveTakesTheNumberAnotherDeskTookAndSaysSo() {
  db_.exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero, livro, folhaf) VALUES (57, '3', '299')"));
  RtdNumbering mine(db_, QStringLiteral("tb_rtd_b_registro"));
  // Page 299 is the last one used, so the entry starts on page 300 of book 3. Its second page is
  // 301: an entry that starts in a book stays in it, even past page 300.
  const Position proposed = mine.propose(2);
  QCOMPARE(proposed, (Position{58, 3, 300, 301}));
  DbConnection other;
  other.setParams(params_);
  RtdNumbering theirs(other, QStringLiteral("tb_rtd_b_registro"));
  // The other desk saves one page first and takes number 58 and page 300, which makes the proposal
  // held by the first desk out of date.
  QCOMPARE(theirs.saveNew(theirs.propose(), 1, insertScript(other, QStringLiteral("tb_rtd_b_registro"))).position,
           (Position{58, 3, 300, 300}));
  const RtdNumbering::Saved s = mine.saveNew(proposed, 2, insertScript(db_, QStringLiteral("tb_rtd_b_registro")));
  QVERIFY(s.changed);
  // After the other desk's row the last page is 300, so the two pages move to book 4, pages 1 to
  // 2, with number 59.
  QCOMPARE(s.position, (Position{59, 4, 1, 2}));
  const QString text = RtdNumbering::takenByAnotherText(proposed, s.position);
  QVERIFY2(text.contains(QStringLiteral("Nº 000058, Livro 00003, Fls 300 a 301")), qPrintable(text));
  QVERIFY(text.contains(QStringLiteral("Nº 000059, Livro 00004, Fls 001 a 002")));
}

void TestRtdNumbering::aNumberHeldByAnOlderRowIsRefusedNotLooped() {
  // The last inserted row points at a number an older row holds already.
  db_.exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (chave, numero, livro, folhaf) VALUES ('K1', 21, '1', '21'), "
                          "('K2', 20, '1', '20')"));
  RtdNumbering n(db_, QStringLiteral("tb_rtd_b_registro"));
  bool refused = false;
  try {
    // The last inserted row is K2 with number 20, so the proposal is 21, which K1 already holds.
    // Trying again would propose 21 once more. Both rows carry a chave because the unique key
    // leaves out rows without one.
    n.saveNew(n.propose(), 1, insertScript(db_, QStringLiteral("tb_rtd_b_registro")));
  } catch (const EDatabaseError& e) {
    // 1062 is MySQL's duplicate entry error. An error with any other code leaves refused false and
    // fails the test.
    refused = e.code() == 1062;
  }
  QVERIFY(refused);
  QCOMPARE(one(db_, QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro")), QStringLiteral("2"));
}

void TestRtdNumbering::theUniqueKeyRefusesOneNumberTwice() {
  for (const char* table : {"tb_rtd_b_registro", "tb_rpj_b_registro"}) {
    const QString t = QString::fromLatin1(table);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             db_.exec(QStringLiteral("INSERT INTO %1 (chave, numero) VALUES ('A', 3), ('B', 3)").arg(t)));
    // Unnumbered rows are many; rows without a record key (written by no
    // desk, as another module's fixtures) are left out of the key.
    db_.exec(QStringLiteral("INSERT INTO %1 (chave, numero) VALUES ('C', NULL), ('D', NULL), (NULL, 4), (NULL, 4)").arg(t));
  }
}

void TestRtdNumbering::eightDesksSaveFiveHundredEach() {
  constexpr int kDesks = 8, kEach = 500;
  const QString table = QStringLiteral("tb_rtd_b_registro");
  // told counts saves that moved and reported it. changedWithoutTelling counts saves that landed
  // elsewhere with changed still false, which must never happen.
  std::atomic<int> failures{0}, told{0}, changedWithoutTelling{0};
  QList<QThread*> threads;
  for (int d = 0; d < kDesks; ++d)
    threads << QThread::create([&, d] {
      // Each desk opens its own connection inside its thread. d is captured by copy because the
      // loop goes on changing it; the names captured by reference stay alive until the threads are
      // joined.
      DbConnection conn(QStringLiteral("desk%1").arg(d));
      conn.setParams(TestDatabase::onNode(params_, d));
      RtdNumbering n(conn, table);
      for (int i = 0; i < kEach; ++i) {
        try {
          // The proposal is made apart from the save, so another desk can take the number in
          // between. That is the race this test wants.
          const Position proposed = n.propose();
          const RtdNumbering::Saved s = n.saveNew(proposed, 1, insertScript(conn, table));
          if (s.changed) ++told;
          if (!s.changed && !(s.position == proposed)) ++changedWithoutTelling;
        } catch (const std::exception& e) {
          // An exception leaving the thread function would end the whole process, so it is logged
          // and counted here.
          qWarning("%s", e.what());
          ++failures;
        }
      }
    });
  for (QThread* t : threads) t->start();
  for (QThread* t : threads) {
    t->wait();
    delete t;
  }
  QCOMPARE(failures.load(), 0);
  QCOMPARE(changedWithoutTelling.load(), 0);
  qInfo("proposals taken by another desk: %d", told.load());
  // The sum counts rows whose book or page does not fit their number. With one page per entry and
  // 300 pages per book, number 301 belongs in book 2, page 1, and number 4000 in book 14, page
  // 100.
  const DbResult r = db_.query(
      QStringLiteral("SELECT count(*), count(DISTINCT numero), min(numero), max(numero), "
                     "sum(livro + 0 <> (numero - 1) DIV 300 + 1 OR folhai + 0 <> (numero - 1) MOD 300 + 1 "
                     "OR folhaf + 0 <> folhai + 0) FROM tb_rtd_b_registro"));
  // 4000 rows, 4000 distinct numbers, lowest 1 and highest 4000 together leave no room for a gap
  // or a duplicate.
  QCOMPARE(r.text(0, 0).toInt(), kDesks * kEach);
  QCOMPARE(r.text(0, 1).toInt(), kDesks * kEach);
  QCOMPARE(r.text(0, 2).toInt(), 1);
  QCOMPARE(r.text(0, 3).toInt(), kDesks * kEach);
  QCOMPARE(r.text(0, 4).toInt(), 0);  // every page follows its number
}

void TestRtdNumbering::onlyTheRowInsertedLastIsDeleted() {
  // The row inserted last may go even when an older row has a higher number.
  db_.exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (numero) VALUES (90), (20)"));
  const int older = one(db_, QStringLiteral("SELECT id FROM tb_rtd_b_registro WHERE numero = 90")).toInt();
  const int lastRow = one(db_, QStringLiteral("SELECT id FROM tb_rtd_b_registro WHERE numero = 20")).toInt();
  RtdNumbering n(db_, QStringLiteral("tb_rtd_b_registro"));
  // Builds the delete script for one id. The statement is made only when deleteLast calls the
  // script.
  const auto del = [](int id) {
    return [id] { return QStringList{QStringLiteral("DELETE FROM tb_rtd_b_registro WHERE id = %1").arg(id)}; };
  };
  // Row 90 has the higher number but was inserted earlier, so the delete returns false and both
  // rows must remain.
  QVERIFY(!n.deleteLast(older, del(older)));
  QCOMPARE(one(db_, QStringLiteral("SELECT count(*) FROM tb_rtd_b_registro")), QStringLiteral("2"));
  QVERIFY(n.deleteLast(lastRow, del(lastRow)));
  QCOMPARE(one(db_, QStringLiteral("SELECT group_concat(numero) FROM tb_rtd_b_registro")), QStringLiteral("90"));
}

void TestRtdNumbering::twoDesksDeletingTheLastDeleteOne() {
  db_.exec(QStringLiteral("INSERT INTO tb_rpj_b_registro (numero) VALUES (1), (2), (3)"));
  const int lastRow = one(db_, QStringLiteral("SELECT max(id) FROM tb_rpj_b_registro")).toInt();
  const auto script = [lastRow] {
    return QStringList{QStringLiteral("DELETE FROM tb_rpj_b_registro WHERE id = %1").arg(lastRow)};
  };
  // Both desks hold the same "last" row in their windows. The first desk's
  // delete waits, before it writes, until the second desk waits on it.
  std::atomic<int> second{-1};
  QThread* other = nullptr;
  DbConnection desk;
  desk.setParams(params_);
  RtdNumbering mine(desk, QStringLiteral("tb_rpj_b_registro"));
  const bool first = mine.deleteLast(lastRow, [&] {
    // Starts the second desk once only, even if the script is asked for again.
    if (!other) {
      other = QThread::create([&] {
        DbConnection conn(QStringLiteral("del2"));
        conn.setParams(params_);
        RtdNumbering theirs(conn, QStringLiteral("tb_rpj_b_registro"));
        try {
          second = theirs.deleteLast(lastRow, script) ? 1 : 0;
        } catch (const std::exception& e) {
          qWarning("%s", e.what());
          second = 2;
        }
      });
      other->start();
      // The first desk's connection is busy inside deleteLast, so the wait is watched through a
      // separate one.
      DbConnection watch;
      watch.setParams(params_);
      const QDeadlineTimer bound(20000);
      // Ends when a transaction is seen waiting for a lock, when the second desk has already
      // finished, or after 20 seconds, so the test cannot hang here.
      while (!bound.hasExpired() && second.load() < 0 &&
             watch.query(QStringLiteral("SELECT count(*) FROM information_schema.innodb_trx WHERE trx_state = 'LOCK WAIT'"))
                     .text(0, 0)
                     .toInt() == 0)
        QThread::msleep(5);
    }
    return script();
  });
  // Shows that the script was called, and keeps the wait below from using a null pointer.
  QVERIFY(other);
  other->wait();
  delete other;
  QVERIFY(first);
  // The second desk must get false, not an exception, once the first has removed the row.
  QCOMPARE(second.load(), 0);
  // Only 3 is gone. Row 2 became the last one, and the second desk must not delete it in place of
  // 3.
  QCOMPARE(one(db_, QStringLiteral("SELECT group_concat(numero ORDER BY numero) FROM tb_rpj_b_registro")),
           QStringLiteral("1,2"));
}

QTEST_MAIN(TestRtdNumbering)
#include "tst_RtdNumbering.moc"
