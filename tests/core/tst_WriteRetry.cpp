// Units that read, decide and write in one explicit transaction: repeated
// whole on a conflict (one server's deadlock, a cluster's refusal at commit),
// never half-written, never applied twice after a lost connection, and on
// eight desks at once (spread over the nodes of a cluster when there is one)
// every number drawn once and without gaps.
#include <QtTest>

#include <atomic>
#include <thread>

#include "ClusterDesks.h"
#include "FaultProxy.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"
#include "core/db/sist_KernelDB_Unit.h"

class TestWriteRetry : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> admin_;

  QString scalar(const QString& sql) { return admin_->query(sql).text(0, 0); }
  std::unique_ptr<DbConnection> desk(const DbParams& p) {
    auto c = std::make_unique<DbConnection>(QStringLiteral("desk"));
    c->setParams(p);
    c->onConnectionLost = [](const EDatabaseError&) { return true; };
    c->open();
    return c;
  }
  // The next number, drawn by reading the counter under its lock: the unit
  // the program's numberings are made of.
  static int draw(DbConnection& db, const QString& who) {
    return WriteRetry::run(db, [&] {
      const int n = db.query(QStringLiteral("select ultimo + 1 from wr_contador where id = 1 for update"))
                        .text(0, 0)
                        .toInt();
      db.exec(QStringLiteral("update wr_contador set ultimo = %1 where id = 1").arg(n));
      db.exec(QStringLiteral("insert into wr_numeros (numero, quem) values (%1, %2)").arg(n).arg(db.quote(who)));
      return n;
    });
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    admin_ = std::make_unique<DbConnection>(QStringLiteral("admin"));
    admin_->setParams(params_);
    admin_->exec(QStringLiteral(
        "CREATE TABLE wr_contador (id INT PRIMARY KEY, ultimo INT NOT NULL) ENGINE=InnoDB;"
        "INSERT INTO wr_contador VALUES (1, 0);"
        "CREATE TABLE wr_numeros (id INT AUTO_INCREMENT PRIMARY KEY, numero INT NOT NULL, quem VARCHAR(20),"
        " UNIQUE KEY ux_wr_numeros_numero (numero)) ENGINE=InnoDB;"
        "CREATE TABLE wr_linhas (id INT AUTO_INCREMENT PRIMARY KEY, unidade INT NOT NULL, n INT NOT NULL,"
        " UNIQUE KEY ux_wr_linhas (unidade, n)) ENGINE=InnoDB;"
        "CREATE TABLE wr_fila (id INT PRIMARY KEY, vezes INT NOT NULL) ENGINE=InnoDB;"
        "INSERT INTO wr_fila VALUES (1, 0)"));
  }
  void cleanupTestCase() {
    admin_.reset();
    TestDatabase::dropSchema();
  }
  void cleanup() {
    TestDatabase::keepIfFailed({QStringLiteral("wr_contador"), QStringLiteral("wr_numeros"), QStringLiteral("wr_linhas"),
                                QStringLiteral("wr_fila"), QStringLiteral("sistema_unidades_gravadas")});
  }
  void init() {
    admin_->exec(QStringLiteral("delete from wr_linhas; delete from wr_numeros; update wr_contador set ultimo = 0"));
  }

  // The server refuses the unit after it wrote a line: the refusals that
  // mean "nothing of it was written, try again" repeat it, the others end it
  // with nothing stored.
  void refusalsRepeatTheUnitOrEndIt_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("retryLockWait");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("deadlock, a cluster's conflict at commit") << 1213 << true << true;
    QTest::newRow("auto-increment read failed, a cluster's INSERT ... SELECT") << 1467 << true << true;
    QTest::newRow("lock wait timed out") << 1205 << true << true;
    QTest::newRow("lock wait, reported busy by the caller") << 1205 << false << false;
    QTest::newRow("duplicate key") << 1062 << true << false;
  }
  void refusalsRepeatTheUnitOrEndIt() {
    QFETCH(int, code);
    QFETCH(bool, retryLockWait);
    QFETCH(bool, repeated);
    auto db = desk(params_);
    WriteRetry::Options o;
    o.retryLockWait = retryLockWait;
    int runs = 0;
    bool threw = false;
    try {
      WriteRetry::run(
          *db,
          [&] {
            ++runs;
            db->exec(QStringLiteral("insert into wr_linhas (unidade, n) values (1, %1)").arg(runs));
            if (runs == 1)
              db->exec(QStringLiteral("SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = %1, MESSAGE_TEXT = 'refused'")
                           .arg(code));
            db->exec(QStringLiteral("insert into wr_linhas (unidade, n) values (2, %1)").arg(runs));
          },
          o);
    } catch (const EDatabaseError& e) {
      threw = true;
      QCOMPARE(int(e.code()), code);
    }
    QCOMPARE(threw, !repeated);
    QCOMPARE(runs, repeated ? 2 : 1);
    // The first run's line is gone with its rollback; a repeated unit stored its second run only.
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_linhas where n = 1")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_linhas")), repeated ? QStringLiteral("2") : QStringLiteral("0"));
  }

  // Refused at every attempt: the unit ends with the layer's message and
  // stores nothing (a one-batch unit after the layer's own 40 attempts).
  void aUnitRefusedEveryTimeEndsInTheOfficesWords_data() {
    QTest::addColumn<bool>("oneBatch");
    QTest::newRow("read, decide, write") << false;
    QTest::newRow("one batch") << true;
  }
  void aUnitRefusedEveryTimeEndsInTheOfficesWords() {
    QFETCH(bool, oneBatch);
    auto db = desk(params_);
    WriteRetry::Options o;
    o.attempts = 3;
    int runs = 0;
    QString message;
    const QString refuse =
        QStringLiteral("SIGNAL SQLSTATE '40001' SET MYSQL_ERRNO = 1213, MESSAGE_TEXT = 'Deadlock found'");
    try {
      if (oneBatch) {
        db->executeUnit([&] {
          ++runs;
          return QStringLiteral("insert into wr_linhas (unidade, n) values (1, %1); %2").arg(runs).arg(refuse);
        });
      } else {
        WriteRetry::run(
            *db,
            [&] {
              ++runs;
              db->exec(QStringLiteral("insert into wr_linhas (unidade, n) values (1, %1)").arg(runs));
              db->exec(refuse);
            },
            o);
      }
    } catch (const EDatabaseError& e) {
      message = e.message();
      QCOMPARE(int(e.code()), 1213);
    }
    if (!oneBatch) QCOMPARE(runs, 3);
    QCOMPARE(message, QStringLiteral("A gravação foi desfeita pelo servidor de banco de dados. Tente de novo."));
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_linhas")), QStringLiteral("0"));
  }

  // The look-up of the mark after the commit waits too long (here for a
  // table lock; on a cluster, a causal read that timed out) and answers 1205,
  // a conflict's code: the unit is done and is not drawn again.
  void aFailedLookUpAfterTheCommitNeverRepeatsTheUnit() {
    // The fixture's table lock: a cluster node does not hold explicit table
    // locks against its own sessions' causal reads.
    if (TestDatabase::nodes().size() > 1) QSKIP("explicit table locks are not kept on a cluster");
    FaultProxy proxy(parsePort(params_.port).value());
    DbParams p = params_;
    p.port = QString::number(proxy.port());
    auto db = desk(p);
    db->exec(QStringLiteral("set session lock_wait_timeout = 1"));
    DbConnection locker(QStringLiteral("locker"));
    locker.setParams(params_);
    locker.open();
    std::thread release;
    proxy.arm(FaultProxy::Fault::CallBefore, "where token =", [&] {
      locker.exec(QStringLiteral("lock tables sistema_unidades_gravadas write"));
      release = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        locker.exec(QStringLiteral("unlock tables"));
      });
    });
    const int drawn = draw(*db, QStringLiteral("a"));
    if (release.joinable()) release.join();
    QCOMPARE(drawn, 1);
    QVERIFY(proxy.fired());
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_numeros")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select ultimo from wr_contador")), QStringLiteral("1"));
  }

  // The commit's answer is lost, and the look-up of the unit's token on the
  // new session answers 1205 (on a loaded cluster node, a causal read that
  // timed out): the look-up is asked again, and the committed unit is done,
  // neither drawn again nor reported with the server's error.
  void aLookUpThatTimesOutAfterALostCommitIsAskedAgain() {
    FaultProxy proxy(parsePort(params_.port).value());
    DbParams p = params_;
    p.port = QString::number(proxy.port());
    auto db = desk(p);
    bool lookUpRefused = false;
    // The commit (on a cluster a request of its own).
    proxy.arm(FaultProxy::Fault::DropAnswer, "commit", [&] {
      proxy.arm(FaultProxy::Fault::AnswerLockWait, "where token =");
      lookUpRefused = true;
    });
    QCOMPARE(draw(*db, QStringLiteral("a")), 1);
    QVERIFY(lookUpRefused);
    QVERIFY(proxy.fired());
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_numeros")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select ultimo from wr_contador")), QStringLiteral("1"));
    QCOMPARE(draw(*db, QStringLiteral("a")), 2);
  }

  void failureInTheLastStatementLeavesNothing() {
    auto db = desk(params_);
    QCOMPARE(draw(*db, QStringLiteral("a")), 1);
    admin_->exec(QStringLiteral("insert into wr_linhas (unidade, n) values (9, 3)"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, WriteRetry::run(*db, [&] {
      db->exec(QStringLiteral("update wr_contador set ultimo = 50 where id = 1"));
      db->exec(QStringLiteral("insert into wr_linhas (unidade, n) values (9, 1), (9, 2)"));
      db->exec(QStringLiteral("insert into wr_linhas (unidade, n) values (9, 3)"));  // the key is taken
    }));
    QCOMPARE(scalar(QStringLiteral("select ultimo from wr_contador")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_linhas where unidade = 9")), QStringLiteral("1"));
    QVERIFY(!db->inTransaction());
    QCOMPARE(draw(*db, QStringLiteral("a")), 2);
  }

  // The connection breaks at the commit: before it reaches the server (the
  // unit is repeated) or after the server committed (the unit is done, its
  // token says so). Either way each unit is stored once.
  void lostCommitStoresTheUnitOnce_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("commit request dropped") << int(FaultProxy::Fault::DropRequest);
    QTest::newRow("commit answer dropped") << int(FaultProxy::Fault::DropAnswer);
  }
  void lostCommitStoresTheUnitOnce() {
    QFETCH(int, fault);
    FaultProxy proxy(parsePort(params_.port).value());
    DbParams p = params_;
    p.port = QString::number(proxy.port());
    auto db = desk(p);
    constexpr int kUnits = 20;
    for (int u = 1; u <= kUnits; ++u) {
      proxy.arm(FaultProxy::Fault(fault), "sistema_unidades_gravadas");
      QCOMPARE(draw(*db, QStringLiteral("u%1").arg(u)), u);
      QVERIFY(proxy.fired());
    }
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_numeros")), QString::number(kUnits));
    QCOMPARE(scalar(QStringLiteral("select ultimo from wr_contador")), QString::number(kUnits));
  }

  // On a cluster: saves through another node that follow each other without
  // a gap (its desks hand the row over locally) refuse nearly every attempt
  // of a unit on the desk's node that holds the same row a while. After a
  // few refusals in a row the desk goes over to the node every desk goes to
  // first, and on to the next when refused there too, until it waits for the
  // row in the queue of the node that holds those saves or slips in between
  // them: the unit is stored once, not refused 40 times.
  void aDeskRefusedByAnotherNodesSavesGoesOverToIt_data() {
    QTest::addColumn<bool>("oneBatch");
    QTest::newRow("read, decide, write") << false;
    QTest::newRow("one batch") << true;
  }
  void aDeskRefusedByAnotherNodesSavesGoesOverToIt() {
    if (!ClusterDesks::onCluster()) QSKIP("cluster run only");
    QFETCH(bool, oneBatch);
    auto db = desk(TestDatabase::allNodes(params_, 0));
    const QString home = db->currentServer();
    std::atomic<bool> stop{false};
    std::atomic<int> othersSaved{0};
    std::vector<std::thread> others;
    for (int k = 0; k < 4; ++k)
      others.emplace_back([&] {
        DbConnection other(QStringLiteral("other"));
        other.setParams(TestDatabase::onNode(params_, 1));
        while (!stop) {
          try {
            other.exec(QStringLiteral("update wr_fila set vezes = vezes + 1 where id = 1"));
            ++othersSaved;
          } catch (const EDatabaseError&) {
            // refused by the desk's save, or the desk's lock waited for
          }
        }
      });
    while (othersSaved < 50) QThread::msleep(5);
    // The unit holds the row a moment, as a unit of several statements does.
    const QString unit = QStringLiteral(
        "update wr_fila set vezes = vezes + 1000 where id = 1; do sleep(0.1);"
        " insert into wr_linhas (unidade, n) values (9, 1)");
    QString error;
    const long refusedBefore = DbConnection::conflictsRetried();
    try {
      if (oneBatch) {
        db->executeUnit(unit);
      } else {
        WriteRetry::run(*db, [&] {
          db->query(QStringLiteral("select vezes from wr_fila where id = 1 for update"));
          db->exec(unit);
        });
      }
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    stop = true;
    for (auto& t : others) t.join();
    const long refused = DbConnection::conflictsRetried() - refusedBefore;
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Refused fewer times than a second move takes: moved once, to the node
    // every desk goes to first.
    if (refused >= DbConnection::kConflictsBeforeMove && refused < 2 * DbConnection::kConflictsBeforeMove) {
      const std::vector<DbServer> servers = serverList(db->params());
      int from = 0;
      while (from < int(servers.size()) && servers[size_t(from)].text() != home) ++from;
      int moves = 0;
      QCOMPARE(db->currentServer(), servers[size_t(DbConnection::moveTarget(servers, from, moves))].text());
    }
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_linhas where unidade = 9")), QStringLiteral("1"));
  }

  // Eight desks (over the nodes of a cluster, when the tests run on one)
  // draw numbers at once: each number once, none skipped.
  void eightDesksDrawEveryNumberOnce() {
    constexpr int kEach = 150;
    const int desks = ClusterDesks::desks(8);
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d)
      threads.emplace_back([&, d] {
        try {
          auto db = desk(ClusterDesks::forDesk(params_, d));
          for (int i = 0; i < kEach; ++i) draw(*db, QStringLiteral("desk%1").arg(d));
        } catch (const std::exception& e) {
          qWarning("desk %d: %s", d, e.what());
          ++failed;
        }
      });
    for (auto& t : threads) t.join();
    QCOMPARE(failed.load(), 0);
    const int total = desks * kEach;
    QCOMPARE(scalar(QStringLiteral("select count(*) from wr_numeros")), QString::number(total));
    QCOMPARE(scalar(QStringLiteral("select count(distinct numero) from wr_numeros")), QString::number(total));
    QCOMPARE(scalar(QStringLiteral("select concat(min(numero), '-', max(numero)) from wr_numeros")),
             QStringLiteral("1-%1").arg(total));
    for (int d = 0; d < desks; ++d)
      QCOMPARE(scalar(QStringLiteral("select count(*) from wr_numeros where quem = 'desk%1'").arg(d)),
               QString::number(kEach));
  }
};

QTEST_GUILESS_MAIN(TestWriteRetry)
#include "tst_WriteRetry.moc"
