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

extern char** environ;

namespace BenchClient {

struct Run {
  double ms = -1;
  long maxRssKiB = 0;
};

inline Run once(const QString& host, const QString& port, const QString& user, const QString& password,
                const QString& schema, const QString& sql) {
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
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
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

// Median time of the query by the client with its start and connect taken off,
// and its peak memory.
inline Run query(const QString& host, const QString& port, const QString& user, const QString& password,
                 const QString& schema, const QString& sql, int runs) {
  std::vector<double> base, full;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    base.push_back(once(host, port, user, password, schema, QStringLiteral("SELECT 1")).ms);
    const Run q = once(host, port, user, password, schema, sql);
    full.push_back(q.ms);
    rss = std::max(rss, q.maxRssKiB);
  }
  Run r;
  r.ms = median(full) - median(base);
  r.maxRssKiB = rss;
  return r;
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
