// A node of the cluster killed with kill -9 while eight desks save and number
// attendances: every desk carries on through another node and the stored
// attendances are exactly those of a run without the kill (none lost, none
// stored twice, the day's numbers without a hole). Runs only on a cluster:
// LEDRANO_TEST_DB_SERVERS names its nodes and LEDRANO_TEST_CLUSTER_DIR the
// folder `scripts/db cluster` keeps them in (their pid files; the killed node
// is started again at the end).
#include "ActLines.h"
#include "SourceTree.h"
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <csignal>

#include "ClusterDesks.h"
#include "TestDatabase.h"
#include "cashier/attendance/AttendanceSave.h"
#include "core/db/DbConnection.h"

using namespace Attendance;

namespace {
constexpr int kDesks = 8;
constexpr int kSaves = 120;

using ActLines::act;
using ActLines::m;

// Every node, the desk's own first, then round the list: where the desk
// goes when its node is lost.
DbParams withFailover(const DbParams& p, int desk) { return TestDatabase::allNodes(p, desk); }
}  // namespace

class TestClusterNodeLoss : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> db_;
  QString clusterDir_;

  QString scalar(const QString& sql) { return db_->query(sql).text(0, 0); }

  // Eight desks, each saving and numbering kSaves attendances of its own
  // ("<run> D<desk> #<n>"). kill, when set, is called once a third of the
  // work is stored.
  void runDesks(const QString& run, const std::function<void()>& kill) {
    std::vector<QString> errors(kDesks);
    std::vector<int> moved(kDesks, 0);
    std::atomic<int> saved{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int d = 0; d < kDesks; ++d) {
      threads.emplace_back(QThread::create([&, d] {
        try {
          DbConnection c(QStringLiteral("desk%1").arg(d));
          c.setParams(withFailover(params_, d));
          c.afterConnect = [](DbConnection& k) { k.exec(QStringLiteral("set sql_mode = ''")); };
          // The desk goes on through another node without asking; were it
          // asked, its user would say yes.
          c.onConnectionLost = [](const EDatabaseError&) { return true; };
          c.open();
          const QString first = c.currentServer();
          for (int i = 0; i < kSaves; ++i) {
            std::vector<Line> lines{act("1001", "10"), act("2001", "20")};
            SaveRequest r;
            r.usuarioId = 7;
            r.hoje = QDate::currentDate();
            r.header = Header{QDate::currentDate(), QStringLiteral("%1 D%2 #%3").arg(run).arg(d).arg(i),
                              QStringLiteral("52998224725"), QString()};
            r.numerar = true;
            save(c, r, lines);
            ++saved;
          }
          moved[d] = c.currentServer() != first;
        } catch (const std::exception& e) {
          errors[d] = QString::fromUtf8(e.what());
        }
      }));
      threads.back()->start();
    }
    if (kill) {
      QTRY_VERIFY_WITH_TIMEOUT(saved.load() >= kDesks * kSaves / 3, 120000);
      kill();
    }
    for (auto& t : threads) QVERIFY(t->wait(QDeadlineTimer(600000)));
    for (int d = 0; d < kDesks; ++d) QVERIFY2(errors[d].isEmpty(), qPrintable(QStringLiteral("desk %1: %2").arg(d).arg(errors[d])));
    QCOMPARE(saved.load(), kDesks * kSaves);
    if (kill) {
      // The desks of the killed node went on through another one.
      int movedDesks = 0;
      for (int n : moved) movedDesks += n;
      QVERIFY(movedDesks >= kDesks / ClusterDesks::nodeCount());
    }
  }

  // What a run stored, without the run's name: one line per attendance
  // (desk and sequence, lines and debit), sorted.
  QStringList stored(const QString& run) {
    const DbResult r = db_->query(
        QStringLiteral("select substring(a.cliente, %1), count(i.id), sum(i.valor_emolumento)\n"
                       "from caixa_mov_atendimento a left join caixa_mov_itens i on i.indice = a.id\n"
                       "where a.cliente like %2 group by a.id order by 1")
            .arg(run.size() + 2)
            .arg(db_->quote(run + QStringLiteral(" %"))));
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) out << r.text(i, 0) + QLatin1Char('/') + r.text(i, 1) + QLatin1Char('/') + r.text(i, 2);
    return out;
  }

  void checkNumbers(const QString& run) {
    const QString where = QStringLiteral(" from caixa_mov_atendimento where cliente like %1").arg(db_->quote(run + QStringLiteral(" %")));
    QCOMPARE(scalar(QStringLiteral("select count(*)") + where).toInt(), kDesks * kSaves);
    QCOMPARE(scalar(QStringLiteral("select count(distinct atendimento)") + where).toInt(), kDesks * kSaves);
    QCOMPARE(scalar(QStringLiteral("select max(right(atendimento, 4)) - min(right(atendimento, 4)) + 1") + where).toInt(),
             kDesks * kSaves);
  }

  qint64 nodePid(int node) {
    QFile f(QStringLiteral("%1/n%2.pid").arg(clusterDir_).arg(node + 1));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
  }

 private slots:
  void initTestCase() {
    clusterDir_ = QString::fromLocal8Bit(qgetenv("LEDRANO_TEST_CLUSTER_DIR"));
    if (!ClusterDesks::onCluster() || clusterDir_.isEmpty()) QSKIP("runs on a cluster only");
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("check"));
    // Checks through the first node; the second is the one killed.
    db_->setParams(ClusterDesks::forDesk(params_, 0));
    db_->exec(QStringLiteral("set session wsrep_sync_wait = 1"));
  }
  void cleanupTestCase() {
    if (clusterDir_.isEmpty() || !ClusterDesks::onCluster()) return;
    db_.reset();
    TestDatabase::dropSchema();
  }

  void aNodeKilledMidWorkLosesNothingAndStoresNothingTwice() {
    runDesks(QStringLiteral("CALMA"), {});
    checkNumbers(QStringLiteral("CALMA"));

    const qint64 pid = nodePid(1);
    QVERIFY(pid > 0);
    runDesks(QStringLiteral("QUEDA"), [&] { QCOMPARE(::kill(pid_t(pid), SIGKILL), 0); });
    checkNumbers(QStringLiteral("QUEDA"));
    QCOMPARE(stored(QStringLiteral("QUEDA")), stored(QStringLiteral("CALMA")));

    // The node joins again for the tests that follow.
    QProcess start;
    start.start(SourceTree::path("/scripts/db"), {QStringLiteral("cluster"), QStringLiteral("start"), clusterDir_});
    QVERIFY(start.waitForFinished(300000));
    QCOMPARE(start.exitCode(), 0);
  }
};

QTEST_GUILESS_MAIN(TestClusterNodeLoss)
#include "tst_ClusterNodeLoss.moc"
