// Numbering and stamping of bureau remittances: the unsent titles up to a
// date, the number sequence shared by all layouts, a stamp that fails in its
// last statement, two desks numbering at once, the list of numbers in use,
// and the indexes the lists are read through.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest_exchange/bureau/BureauRemessas.h"

namespace {

// Gives the first column of the first row as text. No row and NULL both become an empty string,
// which stays distinct from the "0" of a count.
QString scalar(DbConnection& db, const QString& sql) {
  const DbResult r = db.query(sql);
  return r.rowCount() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : QString();
}

// Turns rows into "numero:situacao" in the order received. One comparison then checks selection,
// order and whether a title was listed as a protest or as a cancellation.
QStringList describe(const std::vector<RemessaRow>& rows) {
  QStringList out;
  for (const RemessaRow& r : rows) out << QString::number(r.numero) + QLatin1Char(':') + r.situacao;
  return out;
}

// Both NULL and 0 in a number column mean not sent. Title 14 is dated after the 15 March limit
// used below, 15 is PAGO and must not be listed, and 16 went out in remittance 3, the highest
// number in use, so the next free one is 4.
const char* const kTitles =
    "DELETE FROM tb_protesto;"
    "INSERT INTO tb_protesto (id, numero, situacao, dev_nome, dev_cpf_cnpj, pt_data, ca_data, tit_especie,"
    " tit_valorprotestado, pt_serasa_numero, ca_serasa_numero) VALUES"
    " (1, 10, 'PROTESTADO', 'A', '1', '2024-03-02', NULL, 'DUPLICATA', 10.5, NULL, NULL),"
    " (2, 11, 'PROTESTADO', 'B', '2', '2024-03-01', NULL, 'DUPLICATA', 20, 0, NULL),"
    " (3, 12, 'CANCELADO', 'C', '3', '2024-02-01', '2024-03-03', 'CHEQUE', 30, NULL, NULL),"
    " (4, 13, 'CANCELADO', 'D', '4', '2024-01-01', '2024-03-01', 'CHEQUE', 40, 3, 0),"
    " (5, 14, 'PROTESTADO', 'E', '5', '2024-03-20', NULL, 'DUPLICATA', 50, NULL, NULL),"
    " (6, 15, 'PAGO', 'F', '6', '2024-03-01', NULL, 'DUPLICATA', 60, NULL, NULL),"
    " (7, 16, 'PROTESTADO', 'G', '7', '2024-02-10', NULL, 'DUPLICATA', 70, 3, NULL)";

}  // namespace

class TestBureauRemessas : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    // The trigger is dropped here and not at the end of the test that creates it, because a failed
    // QVERIFY returns early and would leave it to break later stamps.
    db_->execute(QStringLiteral("DROP TRIGGER IF EXISTS tst_falha"));
    db_->execute(QString::fromLatin1(kTitles));
  }

  void unsentTitlesUpToTheDate() {
    // Protests come first, ordered by pt_data (1 February, 1 March, 2 March), then cancellations
    // ordered by ca_data (1 March, 3 March).
    const auto rows = BureauRemessas::Pendentes(*db_, QDate(2024, 3, 15));
    // A cancelled title whose protest was never sent comes twice.
    QCOMPARE(describe(rows), (QStringList{"12:PROTESTADO", "11:PROTESTADO", "10:PROTESTADO", "13:CANCELADO",
                                          "12:CANCELADO"}));
    // Row 2 is title 10, whose id is 1. Its NULL ca_data must arrive as an invalid date.
    QCOMPARE(rows[2].id, qint64(1));
    QCOMPARE(rows[2].tit_valorprotestado, 10.5);
    QCOMPARE(rows[2].pt_data, QDate(2024, 3, 2));
    QVERIFY(!rows[2].ca_data.isValid());
    // The limit is inclusive: 11 and 13, dated 1 March, stay. Title 12 keeps its protest of 1
    // February but loses its cancellation of 3 March.
    QCOMPARE(describe(BureauRemessas::Pendentes(*db_, QDate(2024, 3, 1))),
             (QStringList{"12:PROTESTADO", "11:PROTESTADO", "13:CANCELADO"}));
  }

  void stampingNumbersAndListsTheRemittance() {
    QCOMPARE(BureauRemessas::ProximoNumero(*db_), 4);
    // The first list holds ids for the protest columns, the second ids for the cancellation
    // columns. Id 3 is in both and gets both stamps under the same number.
    BureauRemessas::Carimbar(*db_, 4, {1, 2, 3}, {3, 4});
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE pt_serasa_numero = 4 AND pt_serasa_data = CURDATE()"),
             QStringLiteral("3"));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE ca_serasa_numero = 4 AND ca_serasa_data = CURDATE()"),
             QStringLiteral("2"));
    QCOMPARE(describe(BureauRemessas::DaRemessa(*db_, 4)),
             (QStringList{"12:PROTESTADO", "11:PROTESTADO", "10:PROTESTADO", "13:CANCELADO", "12:CANCELADO"}));
    QVERIFY(BureauRemessas::Pendentes(*db_, QDate(2024, 3, 15)).empty());
    QCOMPARE(BureauRemessas::ProximoNumero(*db_), 5);
    // Highest number first, padded to six digits. The 4 stands on five stamps across two columns
    // and is still listed once.
    QCOMPARE(BureauRemessas::Numeros(*db_), (QStringList{"000004", "000003"}));
  }

  void aTitleAlreadySentKeepsItsStamp() {
    // Listed before another desk sent it: the later remittance does not take it over.
    BureauRemessas::Carimbar(*db_, 4, {1}, {});
    // Id 1 is skipped without an error because it already has a number, while id 2 in the same
    // call is stamped with 5.
    BureauRemessas::Carimbar(*db_, 5, {1, 2}, {});
    QCOMPARE(scalar(*db_, "SELECT pt_serasa_numero FROM tb_protesto WHERE id = 1"), QStringLiteral("4"));
    QCOMPARE(scalar(*db_, "SELECT pt_serasa_numero FROM tb_protesto WHERE id = 2"), QStringLiteral("5"));
  }

  void emptyListsStillTakeTheNumber() {
    // SQL does not allow an empty IN (), so an empty list is written as IN (0), once for protests
    // and once for cancellations. This relies on no title having id 0.
    QCOMPARE(BureauRemessas::ScriptCarimbo(9, {}, {}).count(QStringLiteral("id IN (0)")), 2);
    QVERIFY(BureauRemessas::ScriptCarimbo(9, {}, {}).startsWith(QStringLiteral("/*ERRO_PRT_000001*/\r")));
    BureauRemessas::Carimbar(*db_, 4, {}, {});
    // Nothing carries 4, so it stays free.
    QCOMPARE(BureauRemessas::ProximoNumero(*db_), 4);
  }

  void firstRemittanceIsNumberOne() {
    // With no number in either column there is no maximum to add one to, and the sequence must
    // start at 1.
    db_->exec(QStringLiteral("UPDATE tb_protesto SET pt_serasa_numero = NULL, ca_serasa_numero = NULL"));
    QCOMPARE(BureauRemessas::ProximoNumero(*db_), 1);
    QVERIFY(BureauRemessas::Numeros(*db_).isEmpty());
  }

  void aFailureInTheLastStatementStampsNothing() {
    // Lets the protest stamps through and fails on id 4 in the cancellation list. The count of 0
    // afterwards shows that the stamps already made were rolled back with the failing statement.
    db_->execute(QStringLiteral(
        "CREATE TRIGGER tst_falha BEFORE UPDATE ON tb_protesto FOR EACH ROW "
        "BEGIN IF NEW.ca_serasa_numero = 4 AND NEW.id = 4 THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'falha de teste'; END IF; END"));
    QVERIFY_THROWS_EXCEPTION(Exception, BureauRemessas::Carimbar(*db_, 4, {1, 2, 3}, {3, 4}));
    QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM tb_protesto WHERE pt_serasa_numero = 4 OR ca_serasa_numero = 4"),
             QStringLiteral("0"));
    QCOMPARE(BureauRemessas::ProximoNumero(*db_), 4);
    // A transaction left open would swallow the statements of the following tests, which share
    // this connection.
    QVERIFY(!db_->inTransaction());
  }

  void aNumberTakenMeanwhileIsRefused() {
    BureauRemessas::Carimbar(*db_, 4, {1}, {});
    // Written as try and catch because the test also reads the numbers the exception carries: the
    // refused 4 and the next free one, 5.
    try {
      BureauRemessas::Carimbar(*db_, 4, {2}, {});
      QFAIL("the same number was stamped twice");
    } catch (const ERemessaNumeroTomado& e) {
      QCOMPARE(e.proposto(), 4);
      QCOMPARE(e.livre(), 5);
    }
    // IFNULL makes NULL and 0 read alike, since either one means that title 2 was left unstamped.
    QVERIFY(scalar(*db_, "SELECT IFNULL(pt_serasa_numero, 0) FROM tb_protesto WHERE id = 2") == QStringLiteral("0"));
  }

  void twoDesksNumberAtOnce() {
    // Each desk takes the next number and stamps one title, retrying when the
    // other desk was first, as the window does.
    db_->exec(QStringLiteral("DELETE FROM tb_protesto"));
    QStringList values;
    // The single arg(i) fills both %1, so id and number are equal.
    for (int i = 1; i <= 60; ++i) values << QStringLiteral("(%1, %1, 'PROTESTADO', '2024-03-01')").arg(i);
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (id, numero, situacao, pt_data) VALUES ") + values.join(','));
    std::atomic<int> retries{0};
    // On a cluster the two desks work on two nodes.
    auto desk = [&](int first) {
      // Each thread opens its own connection, because the two desks must hold separate
      // transactions.
      DbConnection db;
      db.setParams(ClusterDesks::forDesk(db_->params(), first - 1));
      for (int id = first; id <= 60; id += 2) {
        int numero = BureauRemessas::ProximoNumero(db);
        for (;;) {
          try {
            BureauRemessas::Carimbar(db, numero, {id}, {});
            break;
          } catch (const ERemessaNumeroTomado& e) {
            // A refusal already names the next free number, so the retry goes on from there
            // without asking ProximoNumero() again. The other desk may take that one too, hence
            // the endless loop around the stamp.
            numero = e.livre();
            ++retries;
          }
        }
      }
    };
    std::unique_ptr<QThread> a(QThread::create(desk, 1));
    std::unique_ptr<QThread> b(QThread::create(desk, 2));
    a->start();
    b->start();
    QVERIFY(a->wait(120000));
    QVERIFY(b->wait(120000));
    // 60 different numbers with minimum 1 and maximum 60 leave no room for a gap or a repeat.
    QCOMPARE(scalar(*db_, "SELECT COUNT(DISTINCT pt_serasa_numero) FROM tb_protesto"), QStringLiteral("60"));
    QCOMPARE(scalar(*db_, "SELECT MIN(pt_serasa_numero) FROM tb_protesto"), QStringLiteral("1"));
    QCOMPARE(scalar(*db_, "SELECT MAX(pt_serasa_numero) FROM tb_protesto"), QStringLiteral("60"));
    // Reported but not checked: how often the desks collide depends on timing, and 0 is a valid
    // result.
    qInfo("retries: %d", retries.load());
  }

  void numbersInUseAreTheHighest240() {
    db_->exec(QStringLiteral("DELETE FROM tb_protesto"));
    QStringList values;
    // The second arg(i) fills %2, the protest number, with 1 to 300. Even rows also get a
    // cancellation number one higher, 3 to 301, and odd rows get NULL.
    for (int i = 1; i <= 300; ++i)
      values << QStringLiteral("(%1, %1, %2, %3)").arg(i).arg(i).arg(i % 2 ? QStringLiteral("NULL") : QString::number(i + 1));
    db_->exec(QStringLiteral("INSERT INTO tb_protesto (id, numero, pt_serasa_numero, ca_serasa_numero) VALUES ") +
              values.join(','));
    const QStringList n = BureauRemessas::Numeros(*db_);
    QCOMPARE(n.size(), 240);
    // 301 exists as a cancellation number alone, so it proves that both columns are read. 240
    // numbers down from 301 end at 62.
    QCOMPARE(n.first(), QStringLiteral("000301"));
    QCOMPARE(n.last(), QStringLiteral("000062"));
  }

  // The statements are written out here and not taken from BureauRemessas, so a change to its
  // queries has to be repeated in these rows.
  void listsReadThroughIndexes_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::newRow("unsent protests")
        << "SELECT id FROM tb_protesto WHERE (pt_serasa_numero IS NULL OR pt_serasa_numero = 0) AND pt_data IS NOT NULL "
           "AND pt_data <= '2024-03-15' ORDER BY pt_data, numero"
        << "ix_tb_protesto_pt_serasa";
    QTest::newRow("unsent cancellations")
        << "SELECT id FROM tb_protesto WHERE (ca_serasa_numero IS NULL OR ca_serasa_numero = 0) AND ca_data IS NOT NULL "
           "AND ca_data <= '2024-03-15' ORDER BY ca_data, numero"
        << "ix_tb_protesto_ca_serasa";
    QTest::newRow("a remittance") << "SELECT id FROM tb_protesto WHERE pt_serasa_numero = 7 ORDER BY pt_data, numero"
                                  << "ix_tb_protesto_pt_serasa";
  }
  void listsReadThroughIndexes() {
    QFETCH(QString, sql);
    QFETCH(QString, index);
    // Many titles already sent, a few not: the pending list must not scan the table.
    db_->exec(QStringLiteral("DELETE FROM tb_protesto"));
    // seq_1_to_20000 is a table of MariaDB's Sequence engine. One title in a hundred is left
    // unsent for each kind, 200 of 20000; the others get about 50 titles to a number. Remittance
    // 7, for example, has the protests 301 to 349, as 300 is unsent.
    db_->exec(QStringLiteral(
        "INSERT INTO tb_protesto (id, numero, situacao, pt_data, ca_data, pt_serasa_numero, ca_serasa_numero) "
        "SELECT seq, seq, 'CANCELADO', '2024-01-01' + INTERVAL (seq % 90) DAY, '2024-02-01' + INTERVAL (seq % 60) DAY,"
        " IF(seq % 100 = 0, NULL, 1 + seq DIV 50), IF(seq % 100 = 1, NULL, 1 + seq DIV 50) FROM seq_1_to_20000"));
    // Refreshes the index statistics after the bulk insert, so that the optimizer chooses its plan
    // from the present data.
    db_->exec(QStringLiteral("ANALYZE TABLE tb_protesto"));
    const DbResult r = db_->query(QStringLiteral("EXPLAIN ") + sql);
    const int key = r.columnIndex(QStringLiteral("key"));
    const int type = r.columnIndex(QStringLiteral("type"));
    QCOMPARE(r.text(0, key), index);
    // ALL is how EXPLAIN reports a full table scan.
    QVERIFY2(r.text(0, type) != QStringLiteral("ALL"), qPrintable(r.text(0, type)));
  }
};

// No dialog is opened here, so the test runs without a GUI application or a display.
QTEST_GUILESS_MAIN(TestBureauRemessas)
#include "tst_BureauRemessas.moc"
