// One attendance of 500 act lines on the desk: the time each added line takes
// (the line, the regrouping and the grid's refill, as "Novo [Ins]" does it,
// grouped and in the detailed view), then the save. The save goes through a
// counting proxy that tells how many requests reach the server; beside it the
// same 500 inserts are sent one request each, in one transaction committed as
// the save's is, as the yardstick.
//
// Run it against a private server, for instance:
//   scripts/build
//   scripts/db start var/bench 3399
//   LEDRANO_TEST_DB_HOST=127.0.0.1 LEDRANO_TEST_DB_PORT=3399 LEDRANO_TEST_DB_USER=root \
//   LEDRANO_TEST_DB_PASSWORD="$(scripts/db password var/bench)" build/bench/bench_attendance_save
//   scripts/db stop var/bench
// The schema `ledrano_bench_attendance` is created afresh on every run.
#include "tests/common/SourceTree.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "cashier/attendance/AttendanceSave.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/fees/Model_Caixa_Ato.h"
#include "core/db/DbConnection.h"
#include "core/db/SchemaLoader.h"
#include "core/entity/TDBContainerFactory.h"
#include "core/ui/DialogScript.h"

namespace {
constexpr int kLines = 500;
const char kSchema[] = "ledrano_bench_attendance";

QString env(const char* name, const QString& def = QString()) {
  const QByteArray v = qgetenv(name);
  return v.isEmpty() ? def : QString::fromLocal8Bit(v);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A loopback relay to the server that counts the client's commands: every
// protocol packet with sequence number 0 starts a new request.
class CountingProxy {
 public:
  explicit CountingProxy(unsigned short serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener_, 4);
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~CountingProxy() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  unsigned short port() const { return port_; }
  long commands() const { return commands_; }

 private:
  void run() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(serverPort_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    std::vector<char> buf(1 << 16);
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stop_) {
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
        if (n <= 0) return;
        if (i == 0) parse(buf.data(), n);
        for (ssize_t off = 0; off < n;) {
          const ssize_t w = ::write(fds[1 - i].fd, buf.data() + off, size_t(n - off));
          if (w <= 0) return;
          off += w;
        }
      }
    }
  }
  void parse(const char* p, ssize_t n) {
    for (ssize_t i = 0; i < n; ++i) {
      if (skip_ > 0) {
        const ssize_t k = std::min<ssize_t>(skip_, n - i);
        skip_ -= k;
        i += k - 1;
        continue;
      }
      header_[have_++] = static_cast<unsigned char>(p[i]);
      if (have_ == 4) {
        skip_ = header_[0] | (header_[1] << 8) | (header_[2] << 16);
        if (header_[3] == 0) ++commands_;
        have_ = 0;
      }
    }
  }
  unsigned short serverPort_;
  unsigned short port_ = 0;
  int listener_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<long> commands_{0};
  unsigned char header_[4] = {};
  int have_ = 0;
  long skip_ = 0;
};
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  DialogScript::reset();
  DbParams p;
  p.server = env("LEDRANO_TEST_DB_HOST", QStringLiteral("127.0.0.1"));
  p.port = env("LEDRANO_TEST_DB_PORT", QStringLiteral("3308"));
  p.userName = env("LEDRANO_TEST_DB_USER", QStringLiteral("root"));
  p.password = env("LEDRANO_TEST_DB_PASSWORD");
  DbConnection admin(QStringLiteral("bench"));
  admin.setParams(p);
  admin.open();
  SchemaLoader::createSchema(admin, QString::fromLatin1(kSchema), SourceTree::root(), true);
  admin.exec(QStringLiteral("set sql_mode = ''"));
  for (int c = 0; c < 5; ++c)
    admin.exec(QStringLiteral("insert into caixa_atos (codigo, referencia, uf, data_inicial, data_final, descricao, "
                              "descricao_abreviada, valor_emolumento, valor_fermoju, valor_ferc, aliquota_faadep, "
                              "aliquota_iss, aliquota_frmmp, acrescimo_inicial, acrescimo_final, acrescimo_intervalo, "
                              "acrescimo_valor, acrescimo_maximo, selo) values (%1, 'R%1', 'CE', '2000-01-01', '2099-12-31', "
                              "'ATO DE TESTE %1', 'ATO %1', %2, 1.5, 2.5, 0.05, 0.05, 0.03, 0, 9999999999.99, 0, 0, 0, 5)")
                   .arg(1001 + c)
                   .arg(10 + c));
  TDBContainerFactory::SetConnection(&admin);

  CountingProxy proxy(p.port.toUShort());
  DbParams viaProxy = p;
  viaProxy.port = QString::number(proxy.port());
  viaProxy.database = QString::fromLatin1(kSchema);
  DbConnection desk(QStringLiteral("desk"));
  desk.setParams(viaProxy);
  desk.open();
  desk.exec(QStringLiteral("set sql_mode = ''"));

  std::vector<ICaixaAtoPtr> atos;
  for (int c = 0; c < 5; ++c) {
    ICaixaAtoPtr a = TCaixaAto::New();
    a->SetCodigo(1001 + c);
    atos.push_back(a);
  }

  for (const bool detalhado : {false, true}) {
    TAtd_Principal w(&desk);
    w.resize(1200, 720);
    w.show();
    QApplication::processEvents();
    w.Iniciar();
    w.AtendEdDocumento->setText(QStringLiteral("52998224725"));
    w.AtendEdNome->setText(QStringLiteral("CLIENTE DE BENCHMARK"));
    if (detalhado) w.Detalhar();
    std::vector<double> perLine;
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < kLines; ++i) {
      QElapsedTimer t;
      t.start();
      w.AddAto(0, *atos[i % 5]);
      w.SetChange(true);
      w.tabDetalheAgrupar();
      QApplication::processEvents();
      perLine.push_back(t.nsecsElapsed() / 1e6);
    }
    const double total = all.nsecsElapsed() / 1e6;
    std::printf("adding %d lines, %s view (%d grid rows at the end): median %.3f ms per line, slowest %.3f ms, last %.3f ms, "
                "%.1f ms in all\n",
                kLines, detalhado ? "detailed" : "grouped", w.DBGridAtos->rowCount(), median(perLine),
                *std::max_element(perLine.begin(), perLine.end()), perLine.back(), total);

    const long before = proxy.commands();
    QElapsedTimer s;
    s.start();
    if (!w.Salvar()) qFatal("the save failed");
    const double saveMs = s.nsecsElapsed() / 1e6;
    const long requests = proxy.commands() - before;
    std::printf("saving the new attendance with %d lines: %.1f ms, %ld requests to the server "
                "(the script with every line, then the unit's commit)\n",
                kLines, saveMs, requests);
    const long before2 = proxy.commands();
    QElapsedTimer s2;
    s2.start();
    w.SetChange(true);
    if (!w.Salvar()) qFatal("the second save failed");
    std::printf("saving it again (%d updates): %.1f ms, %ld requests\n", kLines, s2.nsecsElapsed() / 1e6,
                proxy.commands() - before2);

    // The yardstick: the same inserts one request each, in one transaction.
    std::vector<Attendance::Line> fresh(w.tabDetalhe().begin(), w.tabDetalhe().end());
    for (auto& l : fresh) l.id = 0;
    // The save sends its new lines in one insert: the yardstick one insert per line.
    QStringList one = Attendance::buildSaveScript(desk, Attendance::SaveRequest{}, {}).split(QLatin1Char('\n'));
    for (const Attendance::Line& l : fresh)
      for (const QString& st : Attendance::buildSaveScript(desk, Attendance::SaveRequest{}, {l}).split(QLatin1Char('\n')))
        if (st.startsWith(QLatin1String("insert caixa_mov_itens"))) one << st;
    const long before3 = proxy.commands();
    QElapsedTimer y;
    y.start();
    desk.exec(QStringLiteral("start transaction"));
    for (const QString& st : one)
      if (!st.startsWith(QLatin1String("select"))) desk.exec(st);
    // Committed, as the save's unit ends.
    desk.exec(QStringLiteral("commit"));
    const double yardMs = y.nsecsElapsed() / 1e6;
    const long yardRequests = proxy.commands() - before3;
    // Its rows go again after the clock, so each view's save finds the tables alike.
    desk.exec(QStringLiteral("delete from caixa_mov_itens where indice = @atd"));
    desk.exec(QStringLiteral("delete from caixa_mov_atendimento where id = @atd"));
    std::printf("yardstick, the same %d inserts one request each, then the commit: %.1f ms, %ld requests; ratio %.1f\n",
                kLines, yardMs, yardRequests, yardMs / saveMs);
  }
  TDBContainerFactory::SetConnection(nullptr);
  admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(QLatin1String(kSchema)));
  return 0;
}
