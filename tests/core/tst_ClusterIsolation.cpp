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
#include <mutex>
#include <thread>

#include "PrivateCluster.h"
#include "core/db/DbConnection.h"
#include "core/db/WriteRetry.h"

namespace {
constexpr int kDesks = 8;
constexpr int kEach = 40;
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
        for (int i = 0; i < kEach; ++i) {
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
        }
        std::lock_guard<std::mutex> g(m);
        if (first == cluster_->node(victim) && db.currentServer() != first) movedFrom << db.name();
      });

    // The node is lost once the desks are under way.
    QElapsedTimer t;
    t.start();
    while (drawn < kDesks * kEach / 4 && t.elapsed() < 300000) QThread::msleep(20);
    const pid_t pid = cluster_->pid(victim);
    QString isolation;
    if (freeze) {
      if (pid > 0) ::kill(pid, SIGSTOP);
    } else {
      isolation = adminExec(victim, QStringLiteral("SET GLOBAL wsrep_provider_options = 'gmcast.isolate=1'"));
    }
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

    QCOMPARE(saves, kDesks * kEach);
    // A refusal says what happened in the office's words, never the server's bare lock wait.
    for (const QString& r : refusals) {
      QVERIFY2(!r.contains(QStringLiteral("Lock wait timeout")), qPrintable(r));
      QVERIFY2(r.contains(QStringLiteral("banco de dados")), qPrintable(r));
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
    QVERIFY2(total <= kDesks * kEach, qPrintable(QString::number(total)));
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
};

QTEST_GUILESS_MAIN(TestClusterIsolation)
#include "tst_ClusterIsolation.moc"
