#pragma once
// A MariaDB server of the test's own, started with scripts/db in a temporary
// folder on a free loopback port, so that a test may kill -9, freeze and
// restart it without disturbing the other tests' server. It runs with the
// durable settings an office runs with (every commit flushed).
#include "SourceTree.h"
#include <signal.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>
#include <mutex>

#include "core/db/DbConnection.h"

class PrivateServer {
 public:
  PrivateServer() : dir_(QStringLiteral("/tmp/ledrano-srv-XXXXXX")) {
    port_ = freePort();
    data_ = dir_.path() + QStringLiteral("/data");
    start();
    QFile f(data_ + QStringLiteral(".admin"));
    if (f.open(QIODevice::ReadOnly)) password_ = QString::fromLatin1(f.readAll()).trimmed();
  }
  ~PrivateServer() {
    thaw();
    run({QStringLiteral("stop"), data_});
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  bool ok() const { return ok_; }
  QString dataDir() const { return data_; }
  unsigned short port() const { return port_; }
  // The administrator over TCP, without a schema.
  DbParams adminParams() const {
    DbParams p;
    p.server = QStringLiteral("127.0.0.1");
    p.port = QString::number(port_);
    p.userName = QStringLiteral("root");
    p.password = password_;
    return p;
  }
  // Starts the server when it is not running (after a kill, say); waits until it answers.
  bool start() {
    std::lock_guard<std::mutex> l(m_);
    ok_ = run({QStringLiteral("start"), data_, QString::number(port_)});
    return ok_;
  }
  pid_t pid() const {
    QFile f(data_ + QStringLiteral(".pid"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return pid_t(QString::fromLatin1(f.readAll()).trimmed().toInt());
  }
  // The server dies on the spot, as on a power cut of its machine's process.
  void kill9() {
    const pid_t p = pid();
    if (p <= 0) return;
    ::kill(p, SIGKILL);
    // Until it is gone its port still answers: a restart must not see it running.
    for (int i = 0; i < 500 && ::kill(p, 0) == 0; ++i) {
      if (zombie(p)) break;
      ::usleep(10000);
    }
  }
  // Returns once the server is stopped (the signal is delivered asynchronously).
  bool freeze() {
    const pid_t p = pid();
    if (p <= 0) return false;
    ::kill(p, SIGSTOP);
    frozen_ = true;
    for (int i = 0; i < 1000; ++i) {
      if (state(p) == 'T') return true;
      ::usleep(5000);
    }
    return false;
  }
  void thaw() {
    if (!frozen_) return;
    const pid_t p = pid();
    if (p > 0) ::kill(p, SIGCONT);
    frozen_ = false;
  }

 private:
  static char state(pid_t p) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(p));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || close + 2 >= s.size() ? 0 : s.at(close + 2);
  }
  static bool zombie(pid_t p) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(p));
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = f.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.mid(close + 2, 1) == "Z";
  }
  static unsigned short freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
  }
  bool run(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LEDRANO_DB_FAST"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(SourceTree::path("/scripts/db"), args);
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  QTemporaryDir dir_;
  QString data_;
  unsigned short port_ = 0;
  QString password_;
  bool ok_ = false;
  bool frozen_ = false;
  std::mutex m_;
};
