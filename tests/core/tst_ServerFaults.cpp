// The server itself failing under a write unit: killed with kill -9 mid-unit
// and started again, or frozen (SIGSTOP). Runs against a private server of
// its own, so the other tests' server is never touched.
#include "SourceTree.h"
#include <QApplication>
#include <QtTest>

#include <atomic>
#include <random>
#include <thread>

#include "FaultProxy.h"
#include "PrivateServer.h"
#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
// 100 trials of each kind of kill. Each costs a restart of the server, so
// ctest runs the kinds as entries of their own, side by side
// (LEDRANO_KILL_KIND names the one an entry runs; LEDRANO_KILL_TRIALS
// shortens a run by hand).
int killTrials() {
  const int n = qEnvironmentVariableIntValue("LEDRANO_KILL_TRIALS");
  return n > 0 ? n : 100;
}
enum class KillAt { BeforeBody, BeforeCommit, AfterCommit, Random };
constexpr int kStatements = 20;
const QString kSchema = QStringLiteral("ledrano_faults");
}  // namespace

// A window that notes when it was painted and whether the wait message was up then.
class PaintLog : public QWidget {
 public:
  std::vector<qint64> paints;
  int paintsWithWaitMessage = 0;
  QElapsedTimer clock;

 protected:
  void paintEvent(QPaintEvent*) override {
    paints.push_back(clock.elapsed());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QLatin1String("sist_KernelMSG_Aguardar")) {
        ++paintsWithWaitMessage;
        break;
      }
  }
};

class TestServerFaults : public QObject {
  Q_OBJECT
  std::unique_ptr<PrivateServer> server_;
  DbParams params_;

  DbParams schemaParams() const {
    DbParams p = server_->adminParams();
    p.database = kSchema;
    return p;
  }
  int rows(const QString& where) {
    DbConnection c(QStringLiteral("check"));
    c.setParams(params_);
    return c.query(QStringLiteral("select count(*) from sf_rows where ") + where).text(0, 0).toInt();
  }
  int maxTrial() {
    DbConnection c(QStringLiteral("check"));
    c.setParams(params_);
    return c.query(QStringLiteral("select max(trial) from sf_rows")).text(0, 0).toInt();
  }
  static QString unitScript(int trial) {
    QStringList s;
    for (int i = 0; i < kStatements; ++i) {
      s << QStringLiteral("insert into sf_rows (trial, n) values (%1, %2)").arg(trial).arg(i);
      if (i % 5 == 4) s << QStringLiteral("do sleep(0.002)");
    }
    return s.join(QStringLiteral(";\n"));
  }

 private slots:
  void initTestCase() {
    server_ = std::make_unique<PrivateServer>();
    QVERIFY2(server_->ok(), "the private server did not start");
    QFile tokens(SourceTree::path("/core/schema/020_unidades_gravadas.sql"));
    QVERIFY(tokens.open(QIODevice::ReadOnly));
    DbConnection admin(QStringLiteral("admin"));
    admin.setParams(server_->adminParams());
    admin.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(kSchema));
    admin.setParams(schemaParams());
    admin.exec(QString::fromUtf8(tokens.readAll()));
    admin.exec(QStringLiteral(
        "CREATE TABLE sf_rows (id INT AUTO_INCREMENT PRIMARY KEY, trial INT, n INT, KEY (trial)) ENGINE=InnoDB"));
    params_ = schemaParams();
  }
  void cleanupTestCase() { server_.reset(); }

  // kill -9 of the server while a unit of 20 statements runs: before the
  // body or the commit reaches it, right after the commit reached it, or at
  // a random moment. The "yes, reconnect" answer comes once the server is
  // back. Every unit ends stored exactly once, and the call reports it done.
  void serverKilledMidUnitLeavesItOnce_data() {
    QTest::addColumn<int>("kind");
    const QByteArray only = qgetenv("LEDRANO_KILL_KIND");
    const auto row = [&](const char* tag, KillAt k) {
      if (only.isEmpty() || only == tag) QTest::newRow(tag) << int(k);
    };
    row("before-body", KillAt::BeforeBody);
    row("before-commit", KillAt::BeforeCommit);
    row("after-commit", KillAt::AfterCommit);
    row("random", KillAt::Random);
  }
  void serverKilledMidUnitLeavesItOnce() {
    QFETCH(int, kind);
    FaultProxy proxy(server_->port());
    DbConnection desk(QStringLiteral("desk"));
    DbParams p = params_;
    p.port = QString::number(proxy.port());
    desk.setParams(p);
    int asked = 0;
    desk.onConnectionLost = [&](const EDatabaseError&) {
      ++asked;
      return server_->start();
    };
    desk.open();
    std::mt19937 rnd(1213);
    int killed = 0;
    const int trials = killTrials();
    const int first = rows(QStringLiteral("1")) > 0 ? maxTrial() + 1 : 0;
    for (int t = first; t < first + trials; ++t) {
      const int pidBefore = server_->pid();
      std::thread timed;
      switch (KillAt(kind)) {
        case KillAt::BeforeBody:
          proxy.arm(FaultProxy::Fault::CallBefore, "insert into sf_rows", [&] { server_->kill9(); });
          break;
        case KillAt::BeforeCommit:
          proxy.arm(FaultProxy::Fault::CallBefore, "sistema_unidades_gravadas", [&] { server_->kill9(); });
          break;
        case KillAt::AfterCommit:
          proxy.arm(FaultProxy::Fault::CallAfter, "sistema_unidades_gravadas", [&] { server_->kill9(); });
          break;
        case KillAt::Random: {
          const int delayMs = int(rnd() % 12);
          timed = std::thread([this, delayMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            server_->kill9();
          });
        }
      }
      const bool viaTransaction = t % 2 == 0;
      if (viaTransaction) {
        QVERIFY(ExecInTransaction(unitScript(t), &desk));
      } else {
        TQrySCRIPT s(&desk);
        s.setSQL(unitScript(t));
        s.execute();
      }
      if (timed.joinable()) timed.join();
      proxy.arm(FaultProxy::Fault::None, QByteArray());
      QVERIFY(server_->start());
      if (server_->pid() != pidBefore) ++killed;
      // Neither half, nor twice, nor lost while reported done.
      QCOMPARE(rows(QStringLiteral("trial = %1").arg(t)), kStatements);
    }
    QCOMPARE(killed, trials);
    // A random kill may fall between units; the others always cut one.
    if (KillAt(kind) != KillAt::Random) QVERIFY(asked >= trials);
    QCOMPARE(rows(QStringLiteral("trial >= %1").arg(first)), trials * kStatements);
  }

  // A host other than the loopback (here the loopback in its IPv6-mapped
  // form, which the layer does not take for it) gets TLS, with the private
  // server's certificate verified against its authority (SRV_CA); another
  // authority is refused before any password is sent.
  void remoteConnectionIsEncryptedAndVerified() {
    QProcess ca;
    ca.start(SourceTree::path("/scripts/db"), {QStringLiteral("ca"), server_->dataDir()});
    QVERIFY(ca.waitForFinished());
    const QString caFile = QString::fromLocal8Bit(ca.readAllStandardOutput()).trimmed();
    QVERIFY2(QFile::exists(caFile), qPrintable(caFile));
    DbParams p = params_;
    p.server = QStringLiteral("::ffff:127.0.0.1");
    QVERIFY(!isLoopbackHost(p.server));
    p.sslCa = caFile;
    DbConnection remote(QStringLiteral("remote"));
    remote.setParams(p);
    const DbResult r = remote.query(QStringLiteral("show session status like 'Ssl_version'"));
    QVERIFY2(r.text(0, 1).startsWith(QStringLiteral("TLS")), qPrintable(r.text(0, 1)));
    // A certificate of somebody else's authority.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                                QStringLiteral("/CN=outra"), QStringLiteral("-keyout"), dir.filePath(QStringLiteral("k.pem")),
                                QStringLiteral("-out"), other});
    QVERIFY(openssl.waitForFinished(60000));
    QCOMPARE(openssl.exitCode(), 0);
    p.sslCa = other;
    DbConnection wrong(QStringLiteral("wrong"));
    wrong.setParams(p);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, wrong.open());
  }

  // A frozen server (SIGSTOP): the query gives up at the read time-out with
  // the office's message, and meanwhile the window goes on repainting (a
  // worker asks it to every 100 ms) under the wait message.
  void frozenServerGivesUpWithinItsTimeOutWhileTheWindowRepaints() {
    InstallDialogKit();
    DbConnection desk(QStringLiteral("desk"));
    DbParams p = params_;
    p.readTimeoutSeconds = 3;
    p.writeTimeoutSeconds = 3;
    desk.setParams(p);
    QStringList asked;
    desk.onConnectionLost = [&](const EDatabaseError& e) {
      asked << e.message();
      return false;
    };
    desk.open();
    PaintLog window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::atomic<bool> done{false};
    std::thread poke([&] {
      while (!done) {
        QMetaObject::invokeMethod(&window, [&] { window.update(); }, Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    window.paints.clear();
    window.clock.start();
    QVERIFY(server_->freeze());
    QString message;
    try {
      desk.query(QStringLiteral("select 1"));
    } catch (const EDatabaseError& e) {
      message = e.message();
    }
    const qint64 took = window.clock.elapsed();
    done = true;
    poke.join();
    server_->thaw();
    QVERIFY2(message.contains(QStringLiteral("deixou de responder")), qPrintable(message));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(took >= 2900 && took < 6000, qPrintable(QString::number(took)));
    // Painted all along the wait, not only once it was over.
    const auto during = std::count_if(window.paints.begin(), window.paints.end(), [&](qint64 t) { return t < took - 100; });
    QVERIFY2(during >= 10, qPrintable(QString::number(during)));
    QVERIFY(window.paintsWithWaitMessage >= 5);
    // The wait message is gone with the wait; the server answers again after "yes".
    for (QWidget* w : QApplication::topLevelWidgets())
      QVERIFY(!(w->isVisible() && w->objectName() == QLatin1String("sist_KernelMSG_Aguardar")));
    desk.onConnectionLost = [](const EDatabaseError&) { return true; };
    QCOMPARE(desk.query(QStringLiteral("select 2")).text(0, 0), QStringLiteral("2"));
  }
};

int main(int argc, char** argv) {
  // The full series of kills outlasts QtTest's usual bound for one function.
  if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT")) qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
  QApplication app(argc, argv);
  TestServerFaults t;
  return QTest::qExec(&t, argc, argv);
}
#include "tst_ServerFaults.moc"
