// The desk on a Galera cluster of the test's own: a node that is down is
// passed over, and a node killed with kill -9 between two units or inside one
// hands the desk to another node without asking, every unit stored exactly
// once. Runs in the cluster run only (LEDRANO_CLUSTER=1 scripts/test): forming
// a cluster and bringing a node back take tens of seconds.
#include "SourceTree.h"
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <thread>

#include "PrivateCluster.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"

namespace {
constexpr int kUnits = 12;
constexpr int kStatements = 4;
}  // namespace

class TestClusterFailover : public QObject {
  Q_OBJECT
  std::unique_ptr<PrivateCluster> cluster_;
  DbParams params_;

  QString unitScript(int trial, int unit) {
    QStringList s;
    for (int i = 0; i < kStatements; ++i)
      s << QStringLiteral("insert into cf_rows (trial, unit, n) values (%1, %2, %3)").arg(trial).arg(unit).arg(i);
    return s.join(QStringLiteral(";\n"));
  }
  // Read through whatever node answers, once it has applied all the cluster committed.
  QList<int> rowsPerUnit(int trial) {
    DbConnection c(QStringLiteral("check"));
    c.setParams(params_);
    const DbResult r = c.query(QStringLiteral("set statement wsrep_sync_wait = 1 for select unit, count(*)"
                                              " from cf_rows where trial = %1 group by unit order by unit")
                                   .arg(trial));
    QList<int> out(kUnits, 0);
    for (int i = 0; i < r.rowCount(); ++i) {
      const int unit = r.text(i, 0).toInt();
      if (unit >= 0 && unit < kUnits) out[unit] = r.text(i, 1).toInt();
    }
    return out;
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
    admin.exec(QStringLiteral("CREATE DATABASE cf; USE cf;"));
    admin.exec(QString::fromLatin1(tokens.readAll()));
    admin.exec(QStringLiteral("CREATE TABLE cf_rows (id INT AUTO_INCREMENT PRIMARY KEY, trial INT, unit INT, n INT,"
                              " KEY (trial, unit)) ENGINE=InnoDB"));
    params_ = cluster_->adminParams();
    params_.database = QStringLiteral("cf");
  }

  void nodeThatIsDownIsPassedOver() {
    cluster_->kill9(0);
    DbConnection desk(QStringLiteral("desk"));
    desk.setParams(params_);
    desk.open();
    QCOMPARE(desk.currentServer(), cluster_->node(1));
    ExecInTransaction(unitScript(0, 0), &desk);
    QVERIFY(cluster_->restore());
    QCOMPARE(rowsPerUnit(0).value(0), kStatements);
    // The desk stays where it is; a desk that connects now finds the first
    // node answering again.
    DbConnection next(QStringLiteral("next desk"));
    next.setParams(params_);
    next.open();
    QCOMPARE(next.currentServer(), cluster_->node(0));
  }

  // Where the node dies: between two units, inside a unit (between two of
  // its statements), or at a random moment of a stream of units (the commit
  // included: the cluster may have it or not, the token says which).
  void nodeKilledLeavesEveryUnitOnce_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("pauseInside");
    QTest::addColumn<int>("victim");
    QTest::newRow("between units") << -1 << false << 0;
    QTest::newRow("inside a unit") << 150 << true << 1;
    QTest::newRow("at a random moment") << int(QRandomGenerator::global()->bounded(200)) << false << 2;
  }
  void nodeKilledLeavesEveryUnitOnce() {
    QFETCH(int, delayMs);
    QFETCH(bool, pauseInside);
    QFETCH(int, victim);
    static int trial = 0;
    ++trial;
    DbParams p = params_;
    p.server = cluster_->node(victim) + QLatin1Char(',') + cluster_->node(victim + 1) + QLatin1Char(',') +
               cluster_->node(victim + 2);
    DbConnection desk(QStringLiteral("desk"));
    desk.setParams(p);
    int asked = 0;
    desk.onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return true;
    };
    desk.open();
    QCOMPARE(desk.currentServer(), cluster_->node(victim));
    std::thread killer;
    for (int u = 0; u < kUnits; ++u) {
      if (u == kUnits / 2) {
        if (delayMs < 0) {
          cluster_->kill9(victim);
        } else {
          killer = std::thread([&, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            cluster_->kill9(victim);
          });
        }
      }
      QString script = unitScript(trial, u);
      if (pauseInside) script.replace(QStringLiteral(";\n"), QStringLiteral(";\ndo sleep(0.1);\n"));
      TQrySCRIPT s(&desk);
      s.setSQL(script);
      s.execute();
    }
    if (killer.joinable()) killer.join();
    // A kill that landed after the last unit is noticed by the next statement.
    QCOMPARE(desk.query(QStringLiteral("select 1")).text(0, 0), QStringLiteral("1"));
    QVERIFY(desk.currentServer() != cluster_->node(victim));
    QCOMPARE(asked, 0);
    const qint64 before = cluster_->logSize(victim);
    QVERIFY(cluster_->restore());
    // The killed node came back from its own recovered position, taking only
    // what it missed from another's cache, not a whole copy.
    const QString rejoin = cluster_->log(victim, before);
    QVERIFY2(rejoin.contains(QStringLiteral("Recovered position")), qPrintable(rejoin.right(3000)));
    // Galera logs an "IST received" after a whole copy too; these two tell them apart.
    QVERIFY2(rejoin.contains(QStringLiteral("Receiving IST: ")), qPrintable(rejoin.right(3000)));
    QVERIFY2(!rejoin.contains(QStringLiteral("rsync SST completed")), qPrintable(rejoin.right(3000)));
    QCOMPARE(rowsPerUnit(trial), QList<int>(kUnits, kStatements));
  }
};

QTEST_GUILESS_MAIN(TestClusterFailover)
#include "tst_ClusterFailover.moc"
