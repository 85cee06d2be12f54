// Write units under faults: a proxy that drops the request or the answer at
// chosen points, sessions killed mid-batch, deadlocks and record keys drawn
// twice. No unit may be applied twice, half, or reported done when lost.
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <random>
#include <thread>

#include "FailureOf.h"
#include "FaultProxy.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/RecordKey.h"

namespace {
constexpr int kTrials = 100;
constexpr int kStatements = 5;
}  // namespace

class TestWriteUnits : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> admin_;

  int count(const QString& where) {
    return admin_->query(QStringLiteral("select count(*) from wu_rows where ") + where).text(0, 0).toInt();
  }
  QString unitScript(int trial) {
    QStringList s;
    for (int i = 0; i < kStatements; ++i)
      s << QStringLiteral("insert into wu_rows (trial, n) values (%1, %2)").arg(trial).arg(i);
    return s.join(QStringLiteral(";\n"));
  }
  std::unique_ptr<DbConnection> connectionThrough(const FaultProxy& proxy) {
    auto c = std::make_unique<DbConnection>(QStringLiteral("desk"));
    DbParams p = params_;
    p.port = QString::number(proxy.port());
    c->setParams(p);
    c->onConnectionLost = [](const EDatabaseError&) { return true; };
    c->open();
    return c;
  }

  // Trial t's unit as a script or through ExecInTransaction; what went
  // wrong, empty when it was stored (a failing unit fails the test, never
  // aborts the program).
  QString runUnit(DbConnection& desk, int t, bool explicitCall) {
    bool stored = true;
    QString failure = failureOf([&] {
      if (explicitCall) {
        stored = ExecInTransaction(unitScript(t), &desk);
      } else {
        TQrySCRIPT s(&desk);
        s.setSQL(unitScript(t));
        s.execute();
      }
    });
    if (failure.isEmpty() && !stored) failure = QStringLiteral("not stored");
    return failure.isEmpty() ? failure : QStringLiteral("trial %1: %2").arg(t).arg(failure);
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    admin_ = std::make_unique<DbConnection>(QStringLiteral("admin"));
    admin_->setParams(params_);
    admin_->exec(QStringLiteral(
        "CREATE TABLE wu_rows (id INT AUTO_INCREMENT PRIMARY KEY, trial INT, n INT, KEY (trial)) ENGINE=InnoDB;"
        "CREATE TABLE wu_keys (id INT AUTO_INCREMENT PRIMARY KEY, chave VARCHAR(11),"
        " UNIQUE KEY ux_wu_keys_chave (chave)) ENGINE=InnoDB;"
        "CREATE TABLE wu_pair (id INT PRIMARY KEY, v INT) ENGINE=InnoDB; INSERT INTO wu_pair VALUES (1, 0), (2, 0)"));
  }
  void cleanupTestCase() {
    admin_.reset();
    TestDatabase::dropSchema();
  }
  void init() { admin_->exec(QStringLiteral("delete from wu_rows")); }

  // Where the connection breaks: before the body or the commit reaches the
  // server, or after either ran and before its answer came back.
  void unitIsAppliedExactlyOnce_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<bool>("explicitCall");
    const QByteArray body = "insert into wu_rows";
    const QByteArray commit = "sistema_unidades_gravadas";
    for (bool viaTransaction : {false, true}) {
      const char* kind = viaTransaction ? "ExecInTransaction" : "script";
      QTest::addRow("%s, body request dropped", kind) << int(FaultProxy::Fault::DropRequest) << body << viaTransaction;
      QTest::addRow("%s, body answer dropped", kind) << int(FaultProxy::Fault::DropAnswer) << body << viaTransaction;
      QTest::addRow("%s, commit request dropped", kind) << int(FaultProxy::Fault::DropRequest) << commit << viaTransaction;
      QTest::addRow("%s, commit answer dropped", kind) << int(FaultProxy::Fault::DropAnswer) << commit << viaTransaction;
    }
  }
  void unitIsAppliedExactlyOnce() {
    QFETCH(int, fault);
    QFETCH(QByteArray, trigger);
    QFETCH(bool, explicitCall);
    FaultProxy proxy(parsePort(params_.port).value());
    auto desk = connectionThrough(proxy);
    int fired = 0;
    for (int t = 0; t < kTrials; ++t) {
      proxy.arm(FaultProxy::Fault(fault), trigger);
      const QString failure = runUnit(*desk, t, explicitCall);
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      if (proxy.fired()) ++fired;
      QCOMPARE(count(QStringLiteral("trial = %1").arg(t)), kStatements);
    }
    QCOMPARE(fired, kTrials);
    QCOMPARE(count(QStringLiteral("1")), kTrials * kStatements);
  }

  // A desk that names two servers (a proxy and the server behind it, as two
  // nodes of one cluster) goes on through the second when the first breaks
  // mid-unit, without asking the user, and the unit ends stored once.
  void unitIsAppliedOnceThroughTheNextServer_data() { unitIsAppliedExactlyOnce_data(); }
  void unitIsAppliedOnceThroughTheNextServer() {
    QFETCH(int, fault);
    QFETCH(QByteArray, trigger);
    QFETCH(bool, explicitCall);
    FaultProxy proxy(parsePort(params_.port).value());
    const QString viaProxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    const QString direct = DbServer{params_.server, params_.port}.text();
    DbParams p = params_;
    p.server = viaProxy + QStringLiteral(", ") + direct;
    int asked = 0;
    int moved = 0;
    // Each trial connects twice and looks the old session up: fewer of them.
    constexpr int kMoves = kTrials / 4;
    for (int t = 0; t < kMoves; ++t) {
      DbConnection desk(QStringLiteral("desk"));
      desk.setParams(p);
      desk.onConnectionLost = [&](const EDatabaseError&) {
        ++asked;
        return true;
      };
      desk.open();
      QCOMPARE(desk.currentServer(), viaProxy);
      proxy.arm(FaultProxy::Fault(fault), trigger);
      const QString failure = runUnit(desk, t, explicitCall);
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      QVERIFY(proxy.fired());
      if (desk.currentServer() == direct) ++moved;
      QCOMPARE(count(QStringLiteral("trial = %1").arg(t)), kStatements);
    }
    QCOMPARE(moved, kMoves);
    QCOMPARE(asked, 0);
    QCOMPARE(count(QStringLiteral("1")), kMoves * kStatements);
  }

  void sessionKilledMidBatchLeavesTheUnitOnce() {
    auto desk = std::make_unique<DbConnection>(QStringLiteral("desk"));
    desk->setParams(params_);
    desk->onConnectionLost = [](const EDatabaseError&) { return true; };
    desk->open();
    std::mt19937 rnd(12);
    int killed = 0;
    for (int t = 0; t < kTrials; ++t) {
      const unsigned long id = desk->threadId();
      const int delayMs = int(rnd() % 25);
      std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        DbConnection k(QStringLiteral("killer"));
        k.setParams(params_);
        try {
          k.exec(QStringLiteral("KILL CONNECTION %1").arg(id));
        } catch (const EDatabaseError&) {
        }
      });
      TQrySCRIPT s(desk.get());
      s.setSQL(QStringLiteral("insert into wu_rows (trial, n) values (%1, 0); do sleep(0.01);"
                              " insert into wu_rows (trial, n) values (%1, 1)")
                   .arg(t));
      const QString error = failureOf([&] { s.execute(); });
      killer.join();
      if (!error.isEmpty()) {
        // What the server still runs, the killed session among it.
        const DbResult r = admin_->query(QStringLiteral(
            "select id, command, state, time, left(info, 80) from information_schema.processlist order by id"));
        for (int i = 0; i < r.rowCount(); ++i)
          qWarning("%s %s %s %s %s", qPrintable(r.text(i, 0)), qPrintable(r.text(i, 1)), qPrintable(r.text(i, 2)),
                   qPrintable(r.text(i, 3)), qPrintable(r.text(i, 4)));
      }
      QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("trial %1, session %2: %3").arg(t).arg(id).arg(error)));
      if (desk->threadId() != id) ++killed;
      QCOMPARE(count(QStringLiteral("trial = %1").arg(t)), 2);
    }
    QVERIFY2(killed > kTrials / 4, qPrintable(QString::number(killed)));
  }

  void lostUnitIsNeverReportedDoneAfterNo() {
    FaultProxy proxy(parsePort(params_.port).value());
    auto desk = connectionThrough(proxy);
    int asked = 0;
    desk->onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return false;
    };
    proxy.arm(FaultProxy::Fault::DropRequest, "insert into wu_rows");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ExecInTransaction(unitScript(1), desk.get()));
    QCOMPARE(asked, 1);
    QCOMPARE(count(QStringLiteral("1")), 0);
    // The next statement asks again instead of reconnecting on its own.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, desk->query(QStringLiteral("select 1")));
    QCOMPARE(asked, 2);
    desk->onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return true;
    };
    QCOMPARE(desk->query(QStringLiteral("select 5")).text(0, 0), QStringLiteral("5"));
    QCOMPARE(asked, 3);
  }

  void lossInsideAnExplicitTransactionReportsItLost() {
    FaultProxy proxy(parsePort(params_.port).value());
    auto desk = connectionThrough(proxy);
    QVERIFY(StartTransaction(desk.get()));
    TQrySCRIPT s(desk.get());
    s.setSQL(QStringLiteral("insert into wu_rows (trial, n) values (7, 0)"));
    s.execute();
    proxy.arm(FaultProxy::Fault::DropRequest, "values (7, 1)");
    s.setSQL(QStringLiteral("insert into wu_rows (trial, n) values (7, 1)"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.execute());
    // Nothing later runs in autocommit as if the transaction were still there.
    s.setSQL(QStringLiteral("insert into wu_rows (trial, n) values (7, 2)"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, s.execute());
    QVERIFY(!CommitTransaction(desk.get()));
    QCOMPARE(count(QStringLiteral("trial = 7")), 0);
    s.setSQL(QStringLiteral("insert into wu_rows (trial, n) values (8, 0)"));
    s.execute();
    QCOMPARE(count(QStringLiteral("trial = 8")), 1);
  }

  void commitAnswerLostInAnExplicitTransactionIsFoundCommitted() {
    FaultProxy proxy(parsePort(params_.port).value());
    auto desk = connectionThrough(proxy);
    for (int t = 0; t < 20; ++t) {
      QVERIFY(StartTransaction(desk.get()));
      TQrySCRIPT s(desk.get());
      s.setSQL(unitScript(t));
      s.execute();
      // The commit goes with the commit token in one batch; on a cluster,
      // after it, as a command of its own.
      proxy.arm(t % 2 ? FaultProxy::Fault::DropAnswer : FaultProxy::Fault::DropRequest,
                TestDatabase::nodes().size() > 1 ? "commit" : "sistema_unidades_gravadas");
      const bool committed = CommitTransaction(desk.get());
      QVERIFY(proxy.fired());
      // Reported done exactly when it is stored.
      QCOMPARE(count(QStringLiteral("trial = %1").arg(t)), committed ? kStatements : 0);
      QCOMPARE(committed, t % 2 == 1);
      RollbackTransaction(desk.get());
    }
  }

  void deadlocksAreRetriedWhole() {
    std::atomic<int> failures{0};
    auto run = [&](int first, int second) {
      DbConnection c(QStringLiteral("desk"));
      c.setParams(params_);
      for (int i = 0; i < 10; ++i) {
        try {
          ExecInTransaction(QStringLiteral("update wu_pair set v = v + 1 where id = %1; do sleep(0.01);"
                                           " update wu_pair set v = v + 1 where id = %2")
                                .arg(first)
                                .arg(second),
                            &c);
        } catch (const std::exception&) {
          ++failures;
        }
      }
    };
    std::thread a(run, 1, 2), b(run, 2, 1);
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    const DbResult r = admin_->query(QStringLiteral("select sum(v), count(*) from wu_pair where v = 20"));
    QCOMPARE(r.text(0, 1), QStringLiteral("2"));
  }

  void duplicateRecordKeyDrawsANewOne() {
    admin_->exec(QStringLiteral("delete from wu_keys; insert into wu_keys (chave) values ('dup00000000')"));
    int builds = 0;
    QVERIFY(ExecInTransaction(
        [&] {
          ++builds;
          const QString key = builds == 1 ? QStringLiteral("dup00000000") : NewRecordKey();
          return QStringLiteral("insert into wu_keys (chave) values ('%1')").arg(key);
        },
        admin_.get()));
    QCOMPARE(builds, 2);
    QCOMPARE(admin_->query(QStringLiteral("select count(*) from wu_keys")).text(0, 0), QStringLiteral("2"));
    // A plain text cannot draw a new key: the duplicate is the caller's error.
    QVERIFY_THROWS_EXCEPTION(Exception, ExecInTransaction(QStringLiteral("insert into wu_keys (chave) values "
                                                                         "('dup00000000')"),
                                                          admin_.get()));
  }

  void manyDesksSavingWithNewKeysNeverFail() {
    admin_->exec(QStringLiteral("delete from wu_keys"));
    constexpr int kDesks = 8, kSaves = 400;
    std::atomic<int> failures{0};
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d) {
      desks.emplace_back([&] {
        DbConnection c(QStringLiteral("desk"));
        c.setParams(params_);
        for (int i = 0; i < kSaves; ++i) {
          try {
            ExecInTransaction(
                [] { return QStringLiteral("insert into wu_keys (chave) values ('%1')").arg(NewRecordKey()); }, &c);
          } catch (const std::exception&) {
            ++failures;
          }
        }
      });
    }
    for (auto& t : desks) t.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(admin_->query(QStringLiteral("select count(distinct chave), count(*) from wu_keys")).text(0, 0),
             QString::number(kDesks * kSaves));
  }

  // A worker holding the connection for a sequence loses it; its question is
  // answered on the user-interface thread, which is itself waiting for the
  // connection. The worker lets go of the lock while it asks, so neither
  // waits for the other (a watchdog ends a deadlock with a failure).
  void workerHoldingTheConnectionAsksOnlyAfterLettingGo() {
    FaultProxy proxy(parsePort(params_.port).value());
    auto desk = connectionThrough(proxy);
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> l(m);
      if (!cv.wait_for(l, std::chrono::seconds(60), [&] { return finished; })) {
        std::fprintf(stderr, "FAIL: the worker and the user-interface thread wait for each other\n");
        std::_Exit(1);
      }
    });
    QObject uiThreadContext;
    desk->onConnectionLost = [&](const EDatabaseError&) {
      bool answer = false;
      QMetaObject::invokeMethod(&uiThreadContext, [&] { answer = true; }, Qt::BlockingQueuedConnection);
      return answer;
    };
    std::atomic<bool> holding{false};
    std::atomic<bool> workerDone{false};
    QString workerAnswer;
    proxy.arm(FaultProxy::Fault::DropRequest, "select 77");
    std::thread worker([&] {
      DbConnection::Hold hold(*desk);
      holding = true;
      workerAnswer = desk->query(QStringLiteral("select 77")).text(0, 0);
      workerDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(holding.load(), 10000);
    // Blocks on the lock until the worker lets go of it to ask.
    QCOMPARE(desk->query(QStringLiteral("select 2")).text(0, 0), QStringLiteral("2"));
    QTRY_VERIFY_WITH_TIMEOUT(workerDone.load(), 20000);
    worker.join();
    {
      std::lock_guard<std::mutex> l(m);
      finished = true;
    }
    cv.notify_all();
    watchdog.join();
    QCOMPARE(workerAnswer, QStringLiteral("77"));
  }

  void failedAfterConnectStepKeepsRecoveryWorking() {
    FaultProxy proxy(parsePort(params_.port).value());
    auto desk = connectionThrough(proxy);
    int fails = 1;
    desk->afterConnect = [&](DbConnection& c) {
      if (fails-- > 0) throw Exception(QStringLiteral("falhou"));
      c.exec(QStringLiteral("set @x = 1"));
    };
    int asked = 0;
    desk->onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return true;
    };
    proxy.arm(FaultProxy::Fault::DropRequest, "select 11");
    QVERIFY_THROWS_EXCEPTION(Exception, desk->query(QStringLiteral("select 11")));
    QCOMPARE(desk->query(QStringLiteral("select @x")).text(0, 0), QStringLiteral("1"));
    // Recovery is still on: a later loss is asked about and recovered.
    proxy.arm(FaultProxy::Fault::DropRequest, "select 12");
    QCOMPARE(desk->query(QStringLiteral("select 12")).text(0, 0), QStringLiteral("12"));
    QCOMPARE(asked, 2);
  }

  // Every session that opens prunes the week-old tokens. A unit in flight
  // holds its token row, the only recent one on a new office's table: a
  // session opening meanwhile (a desk's probe of its node among them) neither
  // waits for that unit nor leaves the old token behind.
  void aSessionOpensWhileAUnitIsInFlight() {
    DbConnection gate(QStringLiteral("gate"));
    gate.setParams(params_);
    gate.beginTransaction();
    gate.exec(QStringLiteral("select v from wu_pair where id = 2 for update"));
    DbConnection desk(QStringLiteral("desk"));
    desk.setParams(params_);
    desk.open();
    // The unit outwaits the server's lock wait of any other session.
    desk.exec(QStringLiteral("set session innodb_lock_wait_timeout = 600"));
    const unsigned long deskId = desk.threadId();
    admin_->exec(QStringLiteral("delete from sistema_unidades_gravadas; insert into sistema_unidades_gravadas "
                                "(token, gravado) values ('velho', now() - interval 8 day)"));
    std::atomic<bool> stored{false};
    QString unitError;
    // The unit stops at the row the gate holds, its token stored.
    std::thread unit([&] {
      try {
        desk.executeUnit(QStringLiteral("insert into wu_rows (trial, n) values (7, 0);\n"
                                        "select v from wu_pair where id = 2 for update"));
        stored = true;
      } catch (const std::exception& e) {
        unitError = QString::fromUtf8(e.what());
      }
    });
    const QString atGate = QStringLiteral("select count(*) from information_schema.processlist where id = %1 and "
                                          "info like 'select v from wu_pair%'")
                               .arg(deskId);
    QDeadlineTimer limit(60000);
    while (!limit.hasExpired() && admin_->query(atGate).text(0, 0) == QLatin1String("0"))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<bool> opened{false}, finished{false};
    std::thread other([&] {
      DbConnection c(QStringLiteral("other"));
      c.setParams(params_);
      try {
        c.open();
        opened = true;
      } catch (const std::exception&) {
      }
      finished = true;
    });
    // Its prune, refused after the server's lock wait where it waited on the
    // unit, would leave the old token.
    QDeadlineTimer openLimit(120000);
    while (!finished && !openLimit.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool openedWhileHeld = opened;
    const QString oldLeft =
        admin_->query(QStringLiteral("select count(*) from sistema_unidades_gravadas where token = 'velho'")).text(0, 0);
    gate.rollbackTransaction();
    other.join();
    unit.join();
    QVERIFY(openedWhileHeld);
    QCOMPARE(oldLeft, QStringLiteral("0"));
    QVERIFY2(stored, qPrintable(unitError));
    QCOMPARE(count(QStringLiteral("trial = 7")), 1);
  }
};

QTEST_GUILESS_MAIN(TestWriteUnits)
#include "tst_WriteUnits.moc"
