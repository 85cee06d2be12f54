// Eight desks drawing numbers on a Galera cluster of the test's own while
// one node is cut off from the others (alive, out of the primary component)
// or frozen: every draw is stored once or refused with the office's message,
// the desks of that node go on through a healthy one, and no number is drawn
// twice or skipped. Runs in the cluster run only (LEDRANO_CLUSTER=1
// scripts/test): it forms a cluster and waits for the node to come back.
#include <signal.h>

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "PrivateCluster.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"

namespace {
constexpr int kDesks = 8;
// Draws of each desk after the node was lost.
constexpr int kEach = 15;
}  // namespace

class TestClusterIsolation : public QObject {
  Q_OBJECT
  std::unique_ptr<PrivateCluster> cluster_;
  DbParams params_;

  // The statement on node i, through its socket; the error, or empty.
  QString adminExec(int i, const QString& sql) {
    return cluster_->sql(i, sql) ? QString() : QStringLiteral("'%1' failed on node %2").arg(sql).arg(i);
  }
  QString status(int i, const char* name) {
    const std::optional<QString> out =
        cluster_->sql(i, QStringLiteral("show global status like '%1'").arg(QLatin1String(name)));
    return out ? out->section(QLatin1Char('\t'), 1).trimmed() : QString();
  }
  // Read through a healthy node once it applied what the cluster committed.
  QString scalar(const QString& sql) {
    DbConnection c(QStringLiteral("check"));
    DbParams p = params_;
    p.server = cluster_->node(1) + QLatin1Char(',') + cluster_->node(2);
    c.setParams(p);
    return c.query(QStringLiteral("set statement wsrep_sync_wait = 1 for ") + sql).text(0, 0);
  }
  static int draw(DbConnection& db, const QString& who) {
    return WriteRetry::run(db, [&] {
      const int n = db.query(QStringLiteral("select ultimo + 1 from ci_contador where id = 1 for update"))
                        .text(0, 0)
                        .toInt();
      db.exec(QStringLiteral("update ci_contador set ultimo = %1 where id = 1").arg(n));
      db.exec(QStringLiteral("insert into ci_numeros (numero, quem) values (%1, %2)").arg(n).arg(db.quote(who)));
      return n;
    });
  }

 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("LEDRANO_TEST_DB_SERVERS"))
      QSKIP("cluster run only: LEDRANO_CLUSTER=1 scripts/test");
    cluster_ = std::make_unique<PrivateCluster>();
    QVERIFY(cluster_->ok());
    QFile tokens(SourceTree::path("/core/schema/020_unidades_gravadas.sql"));
    QVERIFY(tokens.open(QIODevice::ReadOnly));
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(cluster_->adminParams());
    admin.exec(QStringLiteral("CREATE DATABASE ci; USE ci;"));
    admin.exec(QString::fromLatin1(tokens.readAll()));
    admin.exec(QStringLiteral(
        "CREATE TABLE ci_contador (id INT PRIMARY KEY, ultimo INT NOT NULL) ENGINE=InnoDB;"
        "CREATE TABLE ci_numeros (id INT AUTO_INCREMENT PRIMARY KEY, numero INT NOT NULL, quem VARCHAR(20),"
        " UNIQUE KEY ux_ci_numeros_numero (numero)) ENGINE=InnoDB"));
    params_ = cluster_->adminParams();
    params_.database = QStringLiteral("ci");
  }

  void init() {
    if (!cluster_) return;
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(params_);
    admin.exec(QStringLiteral("delete from ci_numeros; replace into ci_contador values (1, 0)"));
    // Every node starts from the empty table.
    for (int i = 0; i < 3; ++i) QVERIFY(cluster_->sql(i, QStringLiteral("set statement wsrep_sync_wait = 1 for select 1")));
  }

  void oneNodeLostDuringEightDesksSaves_data() {
    QTest::addColumn<bool>("freeze");
    QTest::newRow("cut off from the others") << false;
    QTest::newRow("frozen") << true;
  }
  void oneNodeLostDuringEightDesksSaves() {
    QFETCH(bool, freeze);
    constexpr int victim = 0;
    std::atomic<int> drawn{0};
    std::atomic<bool> lost{false}, stop{false};
    // Draws each desk finished (stored or refused) since the node was lost.
    std::atomic<int> sinceLoss[kDesks];
    std::mutex m;
    QStringList refusals;
    QStringList movedFrom;
    int stored[kDesks] = {};
    std::vector<std::thread> desks;
    for (int d = 0; d < kDesks; ++d)
      desks.emplace_back([&, d] {
        // Desk d begins on node d mod 3 and knows the others.
        DbParams p = cluster_->adminParams(d % 3);
        p.database = params_.database;
        DbConnection db(QStringLiteral("desk%1").arg(d));
        db.setParams(p);
        db.onConnectionLost = [](const EDatabaseError&) { return true; };
        QString first;
        while (!stop) {
          try {
            if (first.isEmpty()) {
              db.open();
              first = db.currentServer();
            }
            draw(db, QStringLiteral("desk%1").arg(d));
            ++stored[d];
          } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(m);
            refusals << QString::fromUtf8(e.what());
          }
          ++drawn;
          if (lost) ++sinceLoss[d];
        }
        std::lock_guard<std::mutex> g(m);
        if (first == cluster_->node(victim) && db.currentServer() != first) movedFrom << db.name();
      });

    // The node is lost once the desks are under way.
    QElapsedTimer t;
    t.start();
    while (drawn < kDesks * 5 && t.elapsed() < 300000) QThread::msleep(20);
    const pid_t pid = cluster_->pid(victim);
    QString isolation;
    if (freeze) {
      if (pid > 0) ::kill(pid, SIGSTOP);
    } else {
      isolation = adminExec(victim, QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=1'"));
    }
    lost = true;
    // Until every desk, those of the lost node included, went on for a while.
    const auto everyDeskWentOn = [&] {
      for (const auto& n : sinceLoss)
        if (n < kEach) return false;
      return true;
    };
    while (!everyDeskWentOn() && t.elapsed() < 400000) QThread::msleep(50);
    stop = true;
    for (auto& th : desks) th.join();
    const int saves = drawn.load();
    QString lostStatus;
    if (freeze) {
      if (pid > 0) ::kill(pid, SIGCONT);
    } else {
      lostStatus = status(victim, "wsrep_cluster_status");
      const QString back = adminExec(victim, QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=0'"));
      QVERIFY2(back.isEmpty(), qPrintable(back));
    }
    for (const QString& r : refusals) qInfo("refused: %s", qPrintable(r));
    QTRY_COMPARE_WITH_TIMEOUT(status(victim, "wsrep_local_state_comment"), QStringLiteral("Synced"), 300000);
    QVERIFY(pid > 0);
    QVERIFY2(isolation.isEmpty(), qPrintable(isolation));
    if (!freeze) QVERIFY2(lostStatus.compare(QStringLiteral("Primary"), Qt::CaseInsensitive) != 0, qPrintable(lostStatus));

    for (int d = 0; d < kDesks; ++d) QVERIFY2(sinceLoss[d] >= kEach, qPrintable(QStringLiteral("desk%1").arg(d)));
    // A refusal says what happened in the office's words, never the server's bare lock wait.
    for (const QString& r : refusals) {
      QVERIFY2(!r.contains(QStringLiteral("Lock wait timeout")), qPrintable(r));
      QVERIFY2(r.contains(QStringLiteral("banco de dados")), qPrintable(r));
      // Never refused for the other desks' saves: a desk that keeps losing
      // the number to another node's desks goes over to that node.
      QVERIFY2(!r.contains(QStringLiteral("desfeita")), qPrintable(r));
    }
    // The desks that began on the lost node went on through another.
    QCOMPARE(movedFrom.size(), (kDesks + 2) / 3);
    int total = 0;
    for (int d = 0; d < kDesks; ++d) {
      const int rows = scalar(QStringLiteral("select count(*) from ci_numeros where quem = 'desk%1'").arg(d)).toInt();
      // A refused save may have been stored only when its refusal said it could not be confirmed.
      QVERIFY2(rows >= stored[d], qPrintable(QStringLiteral("desk%1: %2 rows, %3 saves").arg(d).arg(rows).arg(stored[d])));
      total += rows;
    }
    QVERIFY2(total <= saves, qPrintable(QString::number(total)));
    QCOMPARE(scalar(QStringLiteral("select count(distinct numero) from ci_numeros")), QString::number(total));
    QCOMPARE(scalar(QStringLiteral("select concat(min(numero), '-', max(numero))  from ci_numeros")),
             QStringLiteral("1-%1").arg(total));
    QCOMPARE(scalar(QStringLiteral("select ultimo from ci_contador")), QString::number(total));
    // Refused saves are the exception, not the rule.
    QVERIFY2(refusals.size() <= kDesks, qPrintable(refusals.join(QLatin1Char('\n'))));
    int unconfirmed = 0;
    for (const QString& r : refusals) unconfirmed += r.contains(QStringLiteral("confirmar")) ? 1 : 0;
    int ok = 0;
    for (int d = 0; d < kDesks; ++d) ok += stored[d];
    QVERIFY(total >= ok && total <= ok + unconfirmed);
  }

  // Two of the three nodes frozen: the node left is cut off from the
  // majority and may neither read nor write. Its desks are told so in the
  // office's words; the clerk who answers "try again" once the others are
  // back has each save stored once.
  void twoNodesLostLeaveNoMajority() {
    constexpr int kHere = 4, kDraws = 20;
    std::mutex m;
    std::condition_variable answered;
    bool back = false;
    // What the desks were told while the others were frozen, and after.
    QStringList told, toldAfter, refusals;
    std::atomic<int> drawn{0};
    int stored[kHere] = {};
    std::vector<std::thread> desks;
    for (int d = 0; d < kHere; ++d)
      desks.emplace_back([&, d] {
        DbParams p = cluster_->adminParams(0);
        p.database = params_.database;
        DbConnection db(QStringLiteral("desk%1").arg(d));
        db.setParams(p);
        // The clerk reads the message and says "yes" once the others are back.
        db.onConnectionLost = [&](const EDatabaseError& e) {
          std::unique_lock<std::mutex> g(m);
          (back ? toldAfter : told) << e.message();
          return answered.wait_for(g, std::chrono::minutes(5), [&] { return back; });
        };
        for (int i = 0; i < kDraws; ++i) {
          try {
            draw(db, QStringLiteral("desk%1").arg(d));
            ++stored[d];
          } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(m);
            refusals << QString::fromUtf8(e.what());
          }
          ++drawn;
        }
      });
    QElapsedTimer t;
    t.start();
    while (drawn < kHere * 2 && t.elapsed() < 300000) QThread::msleep(20);
    const pid_t p1 = cluster_->pid(1), p2 = cluster_->pid(2);
    if (p1 > 0) ::kill(p1, SIGSTOP);
    if (p2 > 0) ::kill(p2, SIGSTOP);
    // Until every desk was told (or finished), at most a few minutes.
    const auto everyDeskTold = [&] {
      std::lock_guard<std::mutex> g(m);
      return told.size() >= kHere || drawn >= kHere * kDraws;
    };
    while (!everyDeskTold() && t.elapsed() < 300000) QThread::msleep(50);
    if (p1 > 0) ::kill(p1, SIGCONT);
    if (p2 > 0) ::kill(p2, SIGCONT);
    {
      std::lock_guard<std::mutex> g(m);
      back = true;
    }
    answered.notify_all();
    for (auto& th : desks) th.join();
    for (int i = 0; i < 3; ++i)
      QTRY_COMPARE_WITH_TIMEOUT(status(i, "wsrep_local_state_comment"), QStringLiteral("Synced"), 300000);
    for (const QString& r : told + toldAfter + refusals) qInfo("told: %s", qPrintable(r));
    QVERIFY(p1 > 0 && p2 > 0);
    QVERIFY(!told.isEmpty());
    for (const QString& r : told) {
      QVERIFY2(!r.contains(QStringLiteral("Lock wait timeout")), qPrintable(r));
      QVERIFY2(r.contains(QStringLiteral("perdeu a maioria")), qPrintable(r));
    }
    int ok = 0, total = 0;
    for (int d = 0; d < kHere; ++d) {
      ok += stored[d];
      const int rows = scalar(QStringLiteral("select count(*) from ci_numeros where quem = 'desk%1'").arg(d)).toInt();
      QVERIFY2(rows >= stored[d], qPrintable(QStringLiteral("desk%1: %2 rows, %3 saves").arg(d).arg(rows).arg(stored[d])));
      total += rows;
    }
    // A save is refused only when its outcome could not be confirmed; it is
    // then stored once or not at all.
    for (const QString& r : refusals) QVERIFY2(r.contains(QStringLiteral("confirmar")), qPrintable(r));
    QVERIFY(total >= ok && total <= ok + int(refusals.size()));
    QVERIFY2(refusals.size() <= kHere, qPrintable(refusals.join(QLatin1Char('\n'))));
    QCOMPARE(scalar(QStringLiteral("select count(distinct numero) from ci_numeros")), QString::number(total));
    QCOMPARE(scalar(QStringLiteral("select ultimo from ci_contador")), QString::number(total));
  }
};

QTEST_GUILESS_MAIN(TestClusterIsolation)
#include "tst_ClusterIsolation.moc"
