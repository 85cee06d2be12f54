// The main program's start-up against a bare Qt Widgets program: the time
// from the start of the process to the login dialog painted, next to a
// program that connects to the same database and shows one dialog. Every run
// is a fresh process, the two kinds alternate pair by pair, and the medians
// of wall and CPU time (the child's own, from the kernel) are compared.
//   bench_startup [PAIRS]      the server from LEDRANO_TEST_DB_HOST/PORT/USER/PASSWORD
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/app/Modules.h"
#include "core/data/MappingModule.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/SchemaLoader.h"
#include "core/frame/Startup.h"
#include "core/kernel/IniFile.h"
#include "core/settings/SettingsSeed.h"
#include "core/ui/AppStyle.h"
#include "tests/common/SourceTree.h"

// posix_spawn takes the environment as an argument; handing over this one lets each child see the
// QT_QPA_PLATFORM that main has set.
extern char** environ;

namespace {
const char kSchema[] = "ledrano_bench_startup";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

// Ends the process once the window of that object name has been painted.
class ExitWhenPainted : public QObject {
 public:
  // The filter sits on the application object, so a QApplication must already exist and the events
  // of all its widgets pass through eventFilter.
  explicit ExitWhenPainted(QString window) : window_(std::move(window)) { qApp->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    // The painted widget may be a child such as a label, so window() lifts it to its top-level
    // window before the names are compared. armed_ keeps later paints from queuing a second exit.
    if (e->type() == QEvent::Paint && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window()->objectName() == window_ && !armed_) {
      armed_ = true;
      // After this paint has reached the window's backing store.
      QTimer::singleShot(0, [] {
        // _Exit skips destructors, atexit handlers and the flushing of stdio, so the streams are
        // flushed by hand and no shutdown work enters the measured time. Status 0 is what spawn()
        // takes for success.
        std::fflush(nullptr);
        std::_Exit(0);
      });
    }
    // The event goes on to its widget; returning true would swallow the very paint being waited
    // for.
    return false;
  }

 private:
  QString window_;
  bool armed_ = false;
};

// Child mode "--ledrano". Success leaves through ExitWhenPainted with status 0 from inside an
// event loop, so reaching the return, by a refused start or an ended loop, counts as a failed run.
int runLedrano(int argc, char** argv, const QString& ini) {
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
  QApplication app(argc, argv);
  TDModule::GetInstance();
  QApplication::setQuitOnLastWindowClosed(false);
  InstallLedranoLook(app);
  InstallModules();
  // Installed before StartLedrano, so a login painted within that call is caught as well.
  ExitWhenPainted exit(QStringLiteral("sist_Login"));
  LedranoProgram program;
  if (StartLedrano(program, ini)) app.exec();
  return 3;  // the login was never painted
}

// Child mode "--bare", the yardstick. It reads the same config file through connectionParams and
// opens the database before showing its dialog, so the connection is part of its time too. As in
// runLedrano, only the painted window gives status 0.
int runBare(int argc, char** argv, const QString& path) {
  QApplication app(argc, argv);
  IniFile ini(path);
  DbConnection db(QStringLiteral("bare"));
  db.setParams(Tsist_DModule::connectionParams(ini));
  db.open();
  QDialog d;
  d.setObjectName(QStringLiteral("bare"));
  auto* l = new QVBoxLayout(&d);
  l->addWidget(new QLabel(QStringLiteral("Usuário")));
  l->addWidget(new QLineEdit);
  l->addWidget(new QPushButton(QStringLiteral("Entrar")));
  ExitWhenPainted exit(QStringLiteral("bare"));
  d.exec();
  return 3;
}

// ok stays false until a child has been waited for and has ended with status 0; the times mean
// nothing without it.
struct Run {
  double wallMs = 0, cpuMs = 0;
  bool ok = false;
};

// Runs this same executable again in the given mode and waits for its end. The wall clock spans
// from just before the process is created until it has been reaped.
Run spawn(const char* self, const char* mode, const QByteArray& ini) {
  // The argument array needs writable char pointers, so each string gets its own copy that lives
  // until the call is over.
  QByteArray exe(self), m(mode), i(ini);
  char* args[] = {exe.data(), m.data(), i.data(), nullptr};
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  Run r;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) return r;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return r;
  r.wallMs = t.nsecsElapsed() / 1e6;
  // User and system time of this one child, as wait4 reports them: 0 s 180000 us of user and 0 s
  // 45000 us of system time give 225 ms.
  r.cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
  // A child killed by a signal fails the first test, one that returned 3 the second.
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// Works on its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: {1, 2, 3, 4} gives 3.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The child modes are settled before main builds its own QCoreApplication, since a process may
  // hold only one application object and each mode creates a QApplication.
  if (argc == 3 && qstrcmp(argv[1], "--ledrano") == 0) return runLedrano(argc, argv, QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && qstrcmp(argv[1], "--bare") == 0) return runBare(argc, argv, QString::fromLocal8Bit(argv[2]));
  // Text that is not a number reads as 0 and is raised to 1, so there is always a pair to take
  // medians of.
  const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

  QCoreApplication app(argc, argv);
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  {
    DbConnection admin(QStringLiteral("bench"));
    admin.setParams(p);
    admin.open();
    SchemaLoader::createSchema(admin, QString::fromLatin1(kSchema), SourceTree::root(), true);
    SettingsSeed::addMissing(admin);
    admin.exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1, v2, v3) values "
                              "('ATESETORS', 'ATENDIMENTO', 'Atendimento geral', 'A')"));
  }
  // The directory is deleted with this object, so it has to outlive every spawn that reads the
  // config file.
  QTemporaryDir dir;
  const QString iniPath = dir.filePath(QStringLiteral("config.ini"));
  {
    IniFile ini(iniPath);
    ini.setPrivate(true);
    const QString s = QStringLiteral("SISTEMA");
    ini.writeString(s, QStringLiteral("SRV_IP"), p.server);
    ini.writeString(s, QStringLiteral("SRV_PORT"), p.port);
    ini.writeString(s, QStringLiteral("SRV_BD"), QString::fromLatin1(kSchema));
    ini.writeString(s, QStringLiteral("SRV_USER"), p.userName);
    ini.writeString(s, QStringLiteral("SRV_PASS"), p.password);
  }
  const QByteArray ini = iniPath.toLocal8Bit();
  // One of each first, unmeasured: the file cache holds both programs after it.
  spawn(argv[0], "--ledrano", ini);
  spawn(argv[0], "--bare", ini);
  std::vector<double> lw, lc, bw, bc;
  for (int i = 0; i < pairs; ++i) {
    // Swapping the order each round spreads a drift of the machine's load over both kinds; the two
    // references below undo the swap.
    const bool ledranoFirst = i % 2 == 0;
    Run a = spawn(argv[0], ledranoFirst ? "--ledrano" : "--bare", ini);
    Run b = spawn(argv[0], ledranoFirst ? "--bare" : "--ledrano", ini);
    const Run& l = ledranoFirst ? a : b;
    const Run& bare = ledranoFirst ? b : a;
    if (!l.ok || !bare.ok) {
      std::fprintf(stderr, "pair %d: a run did not reach its painted dialog\n", i + 1);
      return 1;
    }
    lw.push_back(l.wallMs);
    lc.push_back(l.cpuMs);
    bw.push_back(bare.wallMs);
    bc.push_back(bare.cpuMs);
  }
  // Ratios of the medians, not medians of each pair's ratio.
  const double rw = median(lw) / median(bw), rc = median(lc) / median(bc);
  std::printf("start-up to the painted login, %d alternated pairs (medians)\n", pairs);
  std::printf("  Ledrano:    wall %7.1f ms  cpu %7.1f ms\n", median(lw), median(lc));
  std::printf("  bare Qt:    wall %7.1f ms  cpu %7.1f ms\n", median(bw), median(bc));
  std::printf("  ratio:      wall %5.2fx      cpu %5.2fx   (limit 2x)\n", rw, rc);
  {
    DbConnection admin(QStringLiteral("bench-drop"));
    admin.setParams(p);
    admin.open();
    admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(kSchema)));
  }
  // Status 0 needs both ratios within the limit: wall 1.80 with cpu 2.10 gives 2. Status 1 is kept
  // for a run that failed.
  return rw <= 2.0 && rc <= 2.0 ? 0 : 2;
}
