#pragma once
// A three-node Galera cluster of the test's own, started with
// `scripts/db cluster start` in a temporary folder, so that a test may kill -9
// a node and bring it back without disturbing the other tests' servers.
#include "SourceTree.h"
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "core/db/DbConnection.h"

class PrivateCluster {
 public:
  PrivateCluster() : dir_(QStringLiteral("/tmp/ledrano-cluster-XXXXXX")) {
    data_ = dir_.path() + QStringLiteral("/c");
    // The nodes run as the mysql user, which must reach their folder.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ExeGroup | QFileDevice::ExeOther);
    QString out;
    ok_ = run({QStringLiteral("cluster"), QStringLiteral("start"), data_}, &out);
    ports_ = out.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ok_ = ok_ && ports_.size() == 3;
    QFile f(data_ + QStringLiteral(".admin"));
    if (f.open(QIODevice::ReadOnly)) password_ = QString::fromLatin1(f.readAll()).trimmed();
  }
  ~PrivateCluster() { run({QStringLiteral("cluster"), QStringLiteral("stop"), data_}); }
  PrivateCluster(const PrivateCluster&) = delete;
  PrivateCluster& operator=(const PrivateCluster&) = delete;

  bool ok() const { return ok_; }
  // "127.0.0.1:port" of node i (0..2).
  QString node(int i) const { return QStringLiteral("127.0.0.1:") + ports_.value(i % 3); }
  unsigned short port(int i) const { return ports_.value(i % 3).toUShort(); }
  // The administrator without a schema, naming the nodes from `first` on.
  DbParams adminParams(int first = 0) const {
    DbParams p;
    QStringList order;
    for (int k = 0; k < 3; ++k) order << node(first + k);
    p.server = order.join(QLatin1Char(','));
    p.port = ports_.value(first % 3);
    p.userName = QStringLiteral("root");
    p.password = password_;
    return p;
  }
  pid_t pid(int i) const {
    QFile f(data_ + QStringLiteral("/n%1.pid").arg(i % 3 + 1));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return pid_t(QString::fromLatin1(f.readAll()).trimmed().toInt());
  }
  // Node i dies on the spot; returns once the process is gone.
  void kill9(int i) {
    const pid_t p = pid(i);
    if (p <= 0) return;
    ::kill(p, SIGKILL);
    for (int k = 0; k < 500 && ::kill(p, 0) == 0; ++k) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
      if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ")) break;
      ::usleep(10000);
    }
  }
  // A statement run on node i through its socket as the administrator,
  // whatever state the node is in (the layer refuses a node out of the
  // primary component); its output, or nullopt when it failed.
  std::optional<QString> sql(int i, const QString& statement) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), password_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--socket=") + data_ + QStringLiteral("/n%1.sock").arg(i % 3 + 1),
                                        QStringLiteral("-uroot"), QStringLiteral("-N"), QStringLiteral("-B"),
                                        QStringLiteral("-e"), statement});
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // Brings back whatever node is not running; returns once all three are synced.
  bool restore() { return run({QStringLiteral("cluster"), QStringLiteral("start"), data_}); }
  // Node i's error log from byte `from` on (0: all of it); its size with no `from`.
  qint64 logSize(int i) const { return QFileInfo(logPath(i)).size(); }
  QString log(int i, qint64 from = 0) const {
    QFile f(logPath(i));
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from)) return QString();
    return QString::fromLatin1(f.readAll());
  }

 private:
  QString logPath(int i) const { return data_ + QStringLiteral("/n%1.err").arg(i % 3 + 1); }
  bool run(const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LEDRANO_DB_FAST"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(SourceTree::path("/scripts/db"), args);
    if (!p.waitForFinished(300000)) {
      p.kill();
      p.waitForFinished();
      return false;
    }
    if (out) *out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  QTemporaryDir dir_;
  QString data_;
  QStringList ports_;
  QString password_;
  bool ok_ = false;
};
