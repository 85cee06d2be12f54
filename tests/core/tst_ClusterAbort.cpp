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

  QString scalar(const QString& sql) { return db_->query(sql).text(0, 0); }

  // Once the desk on the first node sleeps inside its transaction (its
  // session seen at the sleep on its node, however slow the machine), a desk
  // on the second node changes the row the first one holds.
  std::thread interfere() {
    const unsigned long desk = db_->threadId();
    // Connected beforehand, and reading the node's own list without a causal
    // wait: the desk sleeps only two seconds.
    auto watch = std::make_shared<DbConnection>(QStringLiteral("watch"));
    watch->setParams(ClusterDesks::forDesk(params_, 0));
    watch->open();
    return std::thread([this, desk, watch] {
      const QString asleep = QStringLiteral(
                                 "set statement wsrep_sync_wait = 0 for select count(*) from "
                                 "information_schema.processlist where id = %1 and state = 'User sleep'")
                                 .arg(desk);
      QDeadlineTimer limit(30000);
      while (!limit.hasExpired() && watch->query(asleep).text(0, 0) == QLatin1String("0"))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      other_->exec(QStringLiteral("update abort_t set v = v + 100 where id = 1"));
    });
  }

  static QString work() {
    return QStringLiteral("update abort_t set v = v + 1 where id = 1;\n"
                          "do sleep(2);\n"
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
                             "create table abort_u (id int auto_increment primary key, w varchar(20)) engine=InnoDB"));
  }
  void init() {
    db_->exec(QStringLiteral("delete from abort_u; replace into abort_t values (1, 0)"));
    db_->exec(QStringLiteral("set session wsrep_sync_wait = 1"));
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
    db_->executeUnit(work());
    t.join();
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
    QVERIFY(refused);
    QCOMPARE(scalar(QStringLiteral("select v from abort_t where id = 1")).toInt(), 100);
    QCOMPARE(scalar(QStringLiteral("select count(*) from abort_u")).toInt(), 0);
  }
};

QTEST_GUILESS_MAIN(TestClusterAbort)
#include "tst_ClusterAbort.moc"
