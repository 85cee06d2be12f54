// A transaction that another node's write set aborts while it is half way
// through: nothing of it stays, and a write unit is repeated whole. A node
// answers the statements that follow the abort in the same batch as if
// nothing happened, so the layer sends a transaction's statements one by
// one on a cluster. Runs on a cluster only.
#include <QtTest>

#include <thread>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"

class TestClusterAbort : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> db_;
  std::unique_ptr<DbConnection> other_;
  QString interfereError_;

  QString scalar(const QString& sql) { return db_->query(sql).text(0, 0); }

  // The desk's unit, after its first statement, waits on a row of abort_gate
  // that a watcher on the desk's node holds. Once the desk is there, a
  // desk on the second node changes the row the first one holds, and the
  // watcher lets the gate go only when that change is committed on the desk's
  // node. The other node's write set is thus always ordered before the desk's
  // commit and the desk's transaction is the one aborted, however slow the
  // machine.
  std::thread interfere() {
    const unsigned long desk = db_->threadId();
    auto watch = std::make_shared<DbConnection>(QStringLiteral("watch"));
    watch->setParams(ClusterDesks::forDesk(params_, 0));
    watch->open();
    watch->beginTransaction();
    watch->exec(QStringLiteral("select g from abort_gate where id = 1 for update"));
    interfereError_.clear();
    return std::thread([this, desk, watch] {
      try {
        gate(desk, *watch);
      } catch (const std::exception& e) {
        interfereError_ = QString::fromUtf8(e.what());
        try {
          watch->rollbackTransaction();
        } catch (const std::exception&) {
        }
      }
    });
  }
  void gate(unsigned long desk, DbConnection& watch) {
    // The node's own list, without waiting for the cluster: the desk runs
    // the statement after its first one (the server's list of transactions
    // is a cache that may be a moment old).
    const QString waiting = QStringLiteral(
                                "set statement wsrep_sync_wait = 0 for select count(*) from "
                                "information_schema.processlist where id = %1 and info like "
                                "'select g from abort_gate%'")
                                .arg(desk);
    QDeadlineTimer limit(60000);
    while (!limit.hasExpired() && watch.query(waiting).text(0, 0) == QLatin1String("0"))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    other_->exec(QStringLiteral("update abort_t set v = v + 100 where id = 1"));
    // A causal read on the desk's node: it answers once the node has
    // applied the change, which takes the row from the desk.
    DbConnection reader(QStringLiteral("reader"));
    reader.setParams(ClusterDesks::forDesk(params_, 0));
    reader.open();
    reader.exec(QStringLiteral("set session wsrep_sync_wait = 1"));
    QDeadlineTimer applied(60000);
    while (!applied.hasExpired() &&
           reader.query(QStringLiteral("select v from abort_t where id = 1")).text(0, 0).toInt() < 100)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watch.rollbackTransaction();
  }

  static QString work() {
    return QStringLiteral("update abort_t set v = v + 1 where id = 1;\n"
                          "select g from abort_gate where id = 1 for update;\n"
                          "insert into abort_u (w) values ('unit');");
  }

 private slots:
  void initTestCase() {
    if (!ClusterDesks::onCluster()) QSKIP("runs on a cluster only");
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("desk"));
    db_->setParams(ClusterDesks::forDesk(params_, 0));
    other_ = std::make_unique<DbConnection>(QStringLiteral("other"));
    other_->setParams(ClusterDesks::forDesk(params_, 1));
    db_->exec(QStringLiteral("create table abort_t (id int primary key, v int) engine=InnoDB;"
                             "create table abort_u (id int auto_increment primary key, w varchar(20)) engine=InnoDB;"
                             "create table abort_gate (id int primary key, g int) engine=InnoDB;"
                             "insert into abort_gate values (1, 0)"));
  }
  void init() {
    db_->exec(QStringLiteral("delete from abort_u; replace into abort_t values (1, 0)"));
    db_->exec(QStringLiteral("set session wsrep_sync_wait = 1"));
    // The other node's change must find the row just put back: it waits
    // until its node has applied what the cluster committed before it.
    other_->exec(QStringLiteral("set session wsrep_sync_wait = 3"));
  }
  void cleanupTestCase() {
    if (!db_) return;
    other_.reset();
    db_.reset();
    TestDatabase::dropSchema();
  }

  void aUnitAbortedHalfWayIsRepeatedWhole() {
    std::thread t = interfere();
    const long before = DbConnection::conflictsRetried();
    QString unitError;
    try {
      db_->executeUnit(work());
    } catch (const std::exception& e) {
      unitError = QString::fromUtf8(e.what());
    }
    t.join();
    QVERIFY2(unitError.isEmpty(), qPrintable(unitError));
    QVERIFY2(interfereError_.isEmpty(), qPrintable(interfereError_));
    QVERIFY(DbConnection::conflictsRetried() > before);
    QCOMPARE(scalar(QStringLiteral("select v from abort_t where id = 1")).toInt(), 101);
    QCOMPARE(scalar(QStringLiteral("select count(*) from abort_u")).toInt(), 1);
  }

  void anExplicitTransactionAbortedHalfWayLeavesNothing() {
    std::thread t = interfere();
    bool refused = false;
    db_->beginTransaction();
    try {
      db_->exec(work());
      db_->commitTransaction();
    } catch (const EDatabaseError& e) {
      QCOMPARE(e.code(), 1213u);
      refused = true;
      db_->rollbackTransaction();
    }
    t.join();
    QVERIFY2(interfereError_.isEmpty(), qPrintable(interfereError_));
    QVERIFY(refused);
    QCOMPARE(scalar(QStringLiteral("select v from abort_t where id = 1")).toInt(), 100);
    QCOMPARE(scalar(QStringLiteral("select count(*) from abort_u")).toInt(), 0);
  }
};

QTEST_GUILESS_MAIN(TestClusterAbort)
#include "tst_ClusterAbort.moc"
