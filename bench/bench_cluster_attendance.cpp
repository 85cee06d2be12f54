// Eight desks saving and numbering 1,000 attendances each (two act lines, the
// number of the day drawn in the save's own unit), on one server and on a
// three-node cluster with the desks spread over the nodes, side by side: the
// median time of a few repeats, the ratio, how many conflicts the servers
// reported and how many units the program repeated for them (on one server deadlocks; on the
// cluster mostly write sets refused at commit because another node numbered
// first). One desk alone saving as many is run beside them on each side: the
// ratio of saves per second and the conflicts per save are printed, and every
// stored attendance is compared with what its desk was told it saved. The
// desks also save as many unnumbered: the share of the unnumbered rate the
// numbered saves reach tells what the day's counter still costs.
//
// Run it against a private server and a cluster, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   scripts/db cluster start var/bench-cluster        # prints the nodes' ports
// (LEDRANO_CLUSTER_CPUS="0 1 2" before it gives each node a core of its own, as
// on machines of their own; then start the one server under `taskset -c 0` and
// run this under taskset on a core of neither.)
//   LEDRANO_BENCH_DB_PORT=3399 LEDRANO_BENCH_DB_PASSWORD="$(scripts/db password var/bench)" \
//   LEDRANO_BENCH_CLUSTER_PORTS="$(scripts/db cluster ports var/bench-cluster)" \
//   LEDRANO_BENCH_CLUSTER_PASSWORD="$(cat var/bench-cluster.admin)" build/bench/bench_cluster_attendance
//   scripts/db cluster stop var/bench-cluster; scripts/db stop var/bench
// Either side may be left out. LEDRANO_BENCH_REPEATS (3), LEDRANO_BENCH_DESKS (8)
// and LEDRANO_BENCH_SAVES (1000) change the work. The schema
// `ledrano_bench_cluster` is created afresh on each side.
#include "tests/common/SourceTree.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QHash>
#include <QStringList>
#include <atomic>
#include <cstdio>
#include <latch>
#include <thread>
#include <vector>

#include "cashier/attendance/AttendanceSave.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"

using namespace Attendance;

namespace {
const char kSchema[] = "ledrano_bench_cluster";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The machine's one-minute load: a shared machine stretches every figure.
QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
  return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

Money m(const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); }

Line act(const char* codigo, const char* emol) {
  Line l;
  l.codigo = QString::fromLatin1(codigo);
  l.descricao = QStringLiteral("ATO ") + l.codigo;
  l.valor = {m(emol), m("1.1"), m("2.5"), m("0.5"), m("0.3"), m("0.5")};
  return l;
}

struct Side {
  QString name;
  QStringList ports;
  QString password;
  std::vector<double> seconds;
  std::vector<double> single;   // one desk alone, the same saves per desk
  std::vector<double> plain;    // the desks together, the same saves unnumbered
  std::vector<long> conflicts;  // reported by the servers
  std::vector<long> retried;    // units the program repeated
  bool ok = true;
};

DbParams paramsOn(const Side& s, int node) {
  DbParams p;
  p.server = env("LEDRANO_BENCH_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = s.ports.at(node % s.ports.size());
  p.userName = env("LEDRANO_BENCH_DB_USER", QStringLiteral("root"));
  p.password = s.password;
  return p;
}

// Conflicts the servers reported so far: deadlocks on one server; on a
// cluster node also its write sets refused at commit and its transactions
// aborted by another node's.
long conflictsSoFar(const Side& s) {
  long n = 0;
  for (int k = 0; k < s.ports.size(); ++k) {
    DbConnection c(QStringLiteral("status"));
    c.setParams(paramsOn(s, k));
    const DbResult r = c.query(QStringLiteral(
        "select ifnull(sum(variable_value), 0) from information_schema.global_status where variable_name in "
        "('INNODB_DEADLOCKS', 'WSREP_LOCAL_CERT_FAILURES', 'WSREP_LOCAL_BF_ABORTS')"));
    n += r.text(0, 0).toLong();
  }
  return n;
}

void prepare(Side& s) {
  DbConnection admin(QStringLiteral("schema"));
  admin.setParams(paramsOn(s, 0));
  SchemaLoader::createSchema(admin, QString::fromLatin1(kSchema), SourceTree::root(), true);
}

void clear(Side& s) {
  DbConnection c(QStringLiteral("clear"));
  DbParams p = paramsOn(s, 0);
  p.database = QString::fromLatin1(kSchema);
  c.setParams(p);
  c.exec(QStringLiteral("delete from caixa_mov_itens; delete from caixa_mov_atendimento;"
                        " update caixa_mov_atendimento_numeracao set dia = null, ultimo = 0"));
}

// What a desk believes it stored: the attendance's id, number and client.
struct Saved {
  int id;
  QString numero, cliente;
};
std::vector<std::vector<Saved>> g_saved;

// One run: the desks connect first, then all start together; the time is
// from the start to the last desk's last save.
double runOnce(Side& s, int desks, int saves, bool numerar = true) {
  g_saved.assign(size_t(desks), {});
  std::latch connected(desks + 1), go(1);
  std::vector<QString> errors(desks);
  std::vector<std::thread> threads;
  for (int d = 0; d < desks; ++d)
    threads.emplace_back([&, d] {
      DbConnection c(QStringLiteral("desk%1").arg(d));
      try {
        DbParams p = paramsOn(s, d);
        p.database = QString::fromLatin1(kSchema);
        c.setParams(p);
        c.open();
        c.exec(QStringLiteral("set sql_mode = ''"));
      } catch (const std::exception& e) {
        errors[d] = QString::fromUtf8(e.what());
      }
      connected.count_down();
      go.wait();
      if (!errors[d].isEmpty()) return;
      try {
        for (int i = 0; i < saves; ++i) {
          std::vector<Line> lines{act("1001", "10"), act("2001", "20")};
          SaveRequest r;
          r.usuarioId = 7;
          r.hoje = QDate::currentDate();
          r.header = Header{QDate::currentDate(), QStringLiteral("MESA %1 #%2").arg(d).arg(i),
                            QStringLiteral("52998224725"), QString()};
          r.numerar = numerar;
          const SaveResult res = save(c, r, lines);
          g_saved[size_t(d)].push_back({res.id, res.atendimento, r.header.cliente});
        }
      } catch (const std::exception& e) {
        errors[d] = QString::fromUtf8(e.what());
      }
    });
  connected.arrive_and_wait();
  QElapsedTimer t;
  t.start();
  go.count_down();
  for (auto& th : threads) th.join();
  const double sec = double(t.nsecsElapsed()) / 1e9;
  for (int d = 0; d < desks; ++d)
    if (!errors[d].isEmpty()) {
      std::fprintf(stderr, "%s, desk %d: %s\n", qPrintable(s.name), d, qPrintable(errors[d]));
      s.ok = false;
    }
  return sec;
}

// Every attendance stored once, every number once.
bool checked(Side& s, int expected) {
  DbConnection c(QStringLiteral("check"));
  DbParams p = paramsOn(s, 0);
  p.database = QString::fromLatin1(kSchema);
  c.setParams(p);
  if (s.ports.size() > 1) c.exec(QStringLiteral("set session wsrep_sync_wait = 1"));
  const DbResult r = c.query(QStringLiteral(
      "select count(*), count(distinct atendimento), max(right(atendimento, 4)) - min(right(atendimento, 4)) + 1 "
      "from caixa_mov_atendimento"));
  bool ok = r.text(0, 0).toInt() == expected && r.text(0, 1).toInt() == expected && r.text(0, 2).toInt() == expected;
  // Row by row: each stored attendance is the one its desk was told it saved.
  const DbResult rows = c.query(QStringLiteral("select id, atendimento, cliente from caixa_mov_atendimento"));
  QHash<int, std::pair<QString, QString>> stored;
  for (int i = 0; i < rows.rowCount(); ++i) stored.insert(rows.text(i, 0).toInt(), {rows.text(i, 1), rows.text(i, 2)});
  int differ = 0;
  for (const auto& desk : g_saved)
    for (const Saved& v : desk) {
      const auto it = stored.constFind(v.id);
      if (it == stored.constEnd() || it->first != v.numero || it->second != v.cliente) ++differ;
    }
  if (differ > 0) {
    std::fprintf(stderr, "%s: %d saves are not stored as their desks believe\n", qPrintable(s.name), differ);
    ok = false;
  }
  if (!ok)
    std::fprintf(stderr, "%s: %s attendances, %s numbers, a span of %s (expected %d)\n", qPrintable(s.name),
                 qPrintable(r.text(0, 0)), qPrintable(r.text(0, 1)), qPrintable(r.text(0, 2)), expected);
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int repeats = env("LEDRANO_BENCH_REPEATS", QStringLiteral("3")).toInt();
  const int desks = env("LEDRANO_BENCH_DESKS", QStringLiteral("8")).toInt();
  const int saves = env("LEDRANO_BENCH_SAVES", QStringLiteral("1000")).toInt();
  if (desks * saves > 9999) {
    std::fprintf(stderr, "at most 9,999 numbered attendances a day\n");
    return 2;
  }
  std::vector<Side> sides;
  if (!env("LEDRANO_BENCH_DB_PORT").isEmpty())
    sides.push_back({QStringLiteral("one server"), {env("LEDRANO_BENCH_DB_PORT")}, env("LEDRANO_BENCH_DB_PASSWORD")});
  const QStringList nodes =
      env("LEDRANO_BENCH_CLUSTER_PORTS").split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
  if (!nodes.isEmpty())
    sides.push_back({QStringLiteral("cluster, %1 nodes").arg(nodes.size()), nodes, env("LEDRANO_BENCH_CLUSTER_PASSWORD")});
  if (sides.empty()) {
    std::fprintf(stderr, "set LEDRANO_BENCH_DB_PORT and/or LEDRANO_BENCH_CLUSTER_PORTS (see the source)\n");
    return 2;
  }

  const QString loadStart = loadAverage();
  try {
    for (Side& s : sides) prepare(s);
    // Interleaved, so that both sides meet the same load of the machine; one
    // desk alone beside the desks together on each side.
    for (int k = 0; k < repeats; ++k)
      for (Side& s : sides) {
        clear(s);
        s.single.push_back(runOnce(s, 1, saves));
        if (!checked(s, saves)) s.ok = false;
        clear(s);
        const long before = conflictsSoFar(s);
        const long repeatedBefore = DbConnection::conflictsRetried();
        s.seconds.push_back(runOnce(s, desks, saves));
        s.conflicts.push_back(conflictsSoFar(s) - before);
        s.retried.push_back(DbConnection::conflictsRetried() - repeatedBefore);
        if (!checked(s, desks * saves)) s.ok = false;
        // The same saves without a number: what the server gives this work
        // when no counter is shared at all.
        clear(s);
        s.plain.push_back(runOnce(s, desks, saves, false));
      }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }

  std::printf("%d desks x %d attendance saves (numbered, two act lines each), median of %d; "
              "machine load %s at the start, %s at the end\n\n",
              desks, saves, repeats, qPrintable(loadStart), qPrintable(loadAverage()));
  std::printf("%-22s", "");
  for (const Side& s : sides) std::printf("%20s", qPrintable(s.name));
  if (sides.size() == 2) std::printf("%10s", "ratio");
  std::printf("\n%-22s", "time (s)");
  for (const Side& s : sides) std::printf("%20.2f", median(s.seconds));
  if (sides.size() == 2) std::printf("%10.2f", median(sides[1].seconds) / median(sides[0].seconds));
  // The ratio column from here on: the cluster's figure over one server's.
  std::printf("\n%-22s", "saves per second");
  for (const Side& s : sides) std::printf("%20.0f", desks * saves / median(s.seconds));
  if (sides.size() == 2) std::printf("%9.2fx", median(sides[0].seconds) / median(sides[1].seconds));
  std::printf("\n%-22s", "one desk alone, /s");
  for (const Side& s : sides) std::printf("%20.0f", saves / median(s.single));
  if (sides.size() == 2) std::printf("%9.2fx", median(sides[0].single) / median(sides[1].single));
  std::printf("\n%-22s", "desks / one desk");
  for (const Side& s : sides) std::printf("%19.2fx", (desks * saves / median(s.seconds)) / (saves / median(s.single)));
  std::printf("\n%-22s", "unnumbered, /s");
  for (const Side& s : sides) std::printf("%20.0f", desks * saves / median(s.plain));
  std::printf("\n%-22s", "numbered / unnumbered");
  for (const Side& s : sides) std::printf("%19.2fx", median(s.plain) / median(s.seconds));
  std::printf("\n%-22s", "conflicts per save");
  for (const Side& s : sides)
    std::printf("%19.2f%%", 100.0 * median({s.retried.begin(), s.retried.end()}) / double(desks * saves));
  const auto printMedian = [](const std::vector<long>& v) { std::printf("%20.0f", median({v.begin(), v.end()})); };
  std::printf("\n%-22s", "conflicts reported");
  for (const Side& s : sides) printMedian(s.conflicts);
  std::printf("\n%-22s", "conflicts retried");
  for (const Side& s : sides) printMedian(s.retried);
  std::printf("\n%-22s", "stored exactly once");
  for (const Side& s : sides) std::printf("%20s", s.ok ? "yes" : "NO");
  std::printf("\n");
  return std::all_of(sides.begin(), sides.end(), [](const Side& s) { return s.ok; }) ? 0 : 1;
}
