#pragma once
// The mariadb command-line client as the yardstick of the benchmarks: run on
// the same query and character set as the program, its output written straight
// to /dev/null (no pipe back into the benchmark), its time measured without its
// process start and connect (a run of "SELECT 1" is subtracted), and its peak
// memory taken from the kernel's accounting of the child.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/db/DbConnection.h"
#include "core/kernel/Cp1252.h"

extern char** environ;

namespace BenchClient {

struct Run {
  double ms = -1;
  long maxRssKiB = 0;
};

// The client's output goes to outPath (/dev/null unless a run's output is compared).
inline Run once(const QString& host, const QString& port, const QString& user, const QString& password,
                const QString& schema, const QString& sql, const char* outPath = "/dev/null") {
  QList<QByteArray> args = {"mariadb",
                            ("--host=" + host).toUtf8(),
                            ("--port=" + port).toUtf8(),
                            ("--user=" + user).toUtf8(),
                            "--batch",
                            "--skip-column-names",
                            "--default-character-set=latin1",
                            schema.toUtf8(),
                            "-e",
                            sql.toLatin1()};
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The password through the environment, never on the command line.
  std::vector<QByteArray> envs;
  for (char** e = environ; *e; ++e)
    if (qstrncmp(*e, "MYSQL_PWD=", 10) != 0) envs.emplace_back(*e);
  envs.push_back("MYSQL_PWD=" + password.toUtf8());
  std::vector<char*> envp;
  for (QByteArray& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  Run r;
  if (posix_spawnp(&pid, "mariadb", &fa, nullptr, argv.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&fa);
    return r;
  }
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  posix_spawn_file_actions_destroy(&fa);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.ms = double(t.nsecsElapsed()) / 1e6;
  r.maxRssKiB = ru.ru_maxrss;
  return r;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Rows written as the client's --batch output writes them: the values of a
// row separated by tabs, a line each, NULL as "NULL", and a tab, a newline, a
// backslash and a NUL escaped; in Windows-1252, what the connection's latin1 is.
class BatchWriter {
 public:
  explicit BatchWriter(const char* path = "/dev/null") : fd_(::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600)) {
    buf_.reserve(kFlush + 4096);
  }
  ~BatchWriter() {
    flush();
    if (fd_ >= 0) ::close(fd_);
  }
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // A value of the row; a null string is SQL NULL.
  void value(const QString& v) {
    if (!first_) buf_.push_back('\t');
    first_ = false;
    if (v.isNull()) {
      buf_.append("NULL");
      return;
    }
    for (const QChar ch : v) {
      // Latin-1's characters are Windows-1252's bytes; the code page's others go through its table.
      const char16_t u = ch.unicode();
      const char c = u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? char(u) : Cp1252::encode(QString(ch)).at(0);
      switch (c) {
        case '\t': buf_.append("\\t"); break;
        case '\n': buf_.append("\\n"); break;
        case '\\': buf_.append("\\\\"); break;
        case '\0': buf_.append("\\0"); break;
        default: buf_.push_back(c);
      }
    }
  }
  void endRow() {
    buf_.push_back('\n');
    first_ = true;
    if (buf_.size() >= kFlush) flush();
  }
  void flush() {
    for (qsizetype off = 0; off < buf_.size();) {
      const ssize_t w = fd_ < 0 ? -1 : ::write(fd_, buf_.constData() + off, size_t(buf_.size() - off));
      if (w <= 0) break;
      off += w;
    }
    buf_.clear();
  }

 private:
  static constexpr qsizetype kFlush = 1 << 16;
  int fd_;
  QByteArray buf_;
  bool first_ = true;
};

// A bench's schema, made when missing and made the connection's own. True when
// the build can be skipped: LEDRANO_BENCH_REBUILD is not set and countSql
// (a count of the table the build fills last) gives the rows a build gives.
inline bool reusable(DbConnection& db, const char* schema, const QString& countSql, qint64 rows) {
  db.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1").arg(QLatin1String(schema)));
  db.exec(QStringLiteral("USE %1").arg(QLatin1String(schema)));
  if (!qEnvironmentVariableIsEmpty("LEDRANO_BENCH_REBUILD")) return false;
  try {
    return db.query(countSql).text(0, 0).toLongLong() == rows;
  } catch (const EDatabaseError&) {
    return false;  // no table yet
  }
}

// Resident memory of this process now, in KiB.
inline long selfRssKiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace BenchClient
