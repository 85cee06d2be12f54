/*
 * Serves scripted HTML pages over TLS on a loopback port and records what the client asked for. A
 * test fills in a Site with the scenario; Server accepts connections on one thread and hands each
 * to a worker, which reads a single request, logs it and answers from the Site and the session
 * cookie. One mutex guards the scenario, the log, the session and the set of open sockets, so a
 * test that changes the scenario while a client is loading must hold it. trustInHome is separate
 * from the server and prepares the client's side.
 */
#pragma once
// A loopback HTTPS stand-in for the state eDUT system: sign-in with a session
// cookie, the user's page, the list of transfers waiting for registration,
// transfer pages, the registration form and its outcomes, a stalled page and
// a dropped connection; each connection is served on a thread of its own and
// every request is logged. The certificate is issued by a test authority
// that the test trusts through a private NSS database in its home.
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "common/StubHttpServer.h"

namespace edutstub {

// One request as received. The cookie is the raw header value, and the body is complete up to the
// announced Content-Length.
struct Logged {
  QByteArray method, target, body;
  QByteArray cookie;
};

// How the registration of a transfer ends.
enum class Registro { Aceito, JaRegistrado, TituloEstranho, SemFormulario, SemSelo, SeloEmUso };

// The scenario a test sets up. The workers read it under the server's mutex, so changes made while
// requests may be running belong under Server::lock(). Its defaults describe a system with no
// transfers waiting and no faults.
class Site {
 public:
  QString usuario = QStringLiteral("cartorio@teste");
  QString senha = QStringLiteral("s3nh@");
  // The list pages (page 1 first); pages beyond are empty.
  QList<QStringList> paginas;
  // Imitates a list that repeats itself for ever: a request for page 7 gets page 1 again.
  bool ignoraPagina = false;     // every list page is the first
  // Imitates a list without an end, page 3 giving 30 and 31; paginas is then not consulted.
  bool semFim = false;           // every page gives new numbers
  bool semRegistrosLinha = false;  // the empty list says so in a row
  // 0 turns this off. With 3, pages 1 and 2 are served, and from page 3 on the sign-in page comes
  // back with the cookie cleared.
  int expulsaNaPagina = 0;       // from this list page on the session is gone
  // Inputs of each transfer page, in page order (name, value).
  QMap<int, QList<QPair<QString, QString>>> transferencias;
  // A transfer without an entry is accepted.
  QMap<int, Registro> registros;
  // Compared with the path without its query, so one entry covers every page of the list.
  std::set<QByteArray> travados;   // paths that never answer
  std::set<QByteArray> derrubados;  // paths whose connection is closed unanswered

  // Title and body go in as they are; a caller with free text must escape it first.
  static QByteArray page(const QString& title, const QString& body) {
    return (QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
            QStringLiteral("</title></head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
  }
  // The first form is a decoy: it has the same login field but no password and posts elsewhere, so
  // a client that fills in the first form never signs in. The submit input is named "submit",
  // which in a browser hides the form's own submit() function from scripts.
  static QByteArray loginPage(const QString& extra = QString()) {
    return page(QStringLiteral("DUT Eletrônico - CEARÁ"),
                extra + QStringLiteral("<form action=\"/outro\" method=\"post\"><input name=\"usuario[login]\"></form>"
                                       "<form action=\"/usuarios/sign_in\" method=\"post\">"
                                       "<input name=\"usuario[login]\"><input type=\"password\" name=\"usuario[password]\">"
                                       "<input type=\"submit\" name=\"submit\" value=\"Entrar\"></form>"));
  }
  static QByteArray userPage() {
    return page(QStringLiteral("DUT Eletrônico - Usuario"), QStringLiteral("<h1>Bem-vindo</h1>"));
  }
};

// A field of an urlencoded form body.
inline QString formValue(const QByteArray& body, const QByteArray& name) {
  // The first field with the name wins, and an absent one gives a null string.
  for (QByteArray pair : body.split('&')) {
    // Plus signs become spaces before percent-decoding, so that an encoded plus survives:
    // "a+b%2Bc" gives "a b+c".
    pair.replace('+', ' ');
    const qsizetype eq = pair.indexOf('=');
    if (QByteArray::fromPercentEncoding(pair.left(eq)) == name)
      return QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
  }
  return QString();
}

// Answers with status 200, whatever the page says. The length is counted in bytes of the encoded
// body, and extra must be whole header lines, each ending in CRLF, because the blank line follows
// directly.
inline QByteArray html(const QByteArray& body, const QByteArray& extra = QByteArray()) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Owns the TLS context, the listener and the threads. Construction starts serving at once;
// destruction blocks until the last worker has ended.
class Server {
 public:
  // cert: the server's certificate (issued for IP:127.0.0.1).
  explicit Server(const testhttp::TestCertificate& cert) : ctx_(cert.serverContext()), listener_(64) {
    // Started in the constructor's body, when the members declared after acceptor_, such as the
    // mutex and the worker list, already exist.
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~Server() {
    // The order matters. The flag and the wake end the accept loop, and joining it means no new
    // worker can appear. Shutting the open sockets then frees workers blocked in a read, and the
    // context goes last because they use it.
    stopping_ = true;
    listener_.wake();
    acceptor_.join();
    {
      std::lock_guard<std::mutex> l(mutex_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    // Joined without the mutex, since each worker takes it to remove its socket before it ends.
    for (std::thread& t : workers_) t.join();
    SSL_CTX_free(ctx_);
  }

  QString base() const { return QStringLiteral("https://127.0.0.1:%1/").arg(listener_.port()); }
  quint16 port() const { return listener_.port(); }
  Site& site() { return site_; }
  // Sessions of earlier tests end: their cookies no longer sign in.
  void newSession() {
    std::lock_guard<std::mutex> l(mutex_);
    session_ = QByteArray::number(++sessions_) + "beef";
  }
  // Release this mutex before calling log(), clearLog(), count() or newSession(): they take it
  // themselves, and it is not recursive.
  std::mutex& lock() { return mutex_; }

  // Returns a copy, so the caller can go through it while workers add requests.
  QList<Logged> log() const {
    std::lock_guard<std::mutex> l(mutex_);
    return log_;
  }
  void clearLog() {
    std::lock_guard<std::mutex> l(mutex_);
    log_.clear();
  }
  // Requests whose target contains the text.
  int count(const QByteArray& method, const QByteArray& targetPart) const {
    int n = 0;
    for (const Logged& r : log())
      if (r.method == method && r.target.contains(targetPart)) ++n;
    return n;
  }
  // Counts any method and ignores the target's case. The text itself is not lowered, so it must be
  // given in lower case.
  int countAny(const QByteArray& targetPart) const {
    int n = 0;
    for (const Logged& r : log())
      if (r.target.toLower().contains(targetPart)) ++n;
    return n;
  }

 private:
  void acceptLoop() {
    for (;;) {
      const int fd = listener_.accept(stopping_);
      if (fd < 0) return;
      // Socket and worker are recorded under one lock, and the worker needs the same lock to
      // remove its socket, so it cannot do so before the insertion.
      std::lock_guard<std::mutex> l(mutex_);
      open_.insert(fd);
      workers_.emplace_back([this, fd] { connection(fd); });
    }
  }

  void connection(int fd) {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    // A client that rejects the certificate fails here, and nothing is logged for it.
    if (SSL_accept(ssl) > 0) serve(ssl);
    ERR_clear_error();
    SSL_shutdown(ssl);
    SSL_free(ssl);
    {
      std::lock_guard<std::mutex> l(mutex_);
      // Removed before the close. Once closed, the number may be reused by a new connection, and a
      // late removal would take that one out of the set.
      open_.erase(fd);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }

  static bool write(SSL* ssl, const QByteArray& b) {
    qsizetype done = 0;
    while (done < b.size()) {
      const int w = SSL_write(ssl, b.constData() + done, int(b.size() - done));
      if (w <= 0) return false;
      done += w;
    }
    return true;
  }

  // Handles one request per connection. Returning early closes the connection without an answer.
  void serve(SSL* ssl) {
    QByteArray in;
    char buf[8192];
    qsizetype headerEnd = -1;
    // The headers may arrive in several reads, so the search repeats until the blank line is
    // there.
    while ((headerEnd = in.indexOf("\r\n\r\n")) < 0) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, n);
    }
    Logged req;
    std::map<QByteArray, QByteArray> headers;
    const QList<QByteArray> lines = in.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      // Names are stored in lower case, as HTTP header names ignore case; a repeated header keeps
      // its last value.
      if (colon > 0) headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    req.cookie = headers["cookie"];
    const qsizetype length = headers["content-length"].toLongLong();
    // The last read may already have brought part of the body, so the loop below fetches only what
    // is missing. Without a Content-Length the length is 0 and nothing more is read.
    req.body = in.mid(headerEnd + 4);
    while (req.body.size() < length) {
      const int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) return;
      req.body.append(buf, n);
    }
    const QByteArray path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
    bool stall = false, drop = false;
    {
      std::lock_guard<std::mutex> l(mutex_);
      // Logged before the drop and stall cases, so a test can count requests that never got an
      // answer.
      log_ << req;
      stall = site_.travados.count(path) > 0;
      drop = site_.derrubados.count(path) > 0;
    }
    if (drop) return;
    if (stall) {
      // The lock is given up around each poll so that other connections are still served, and the
      // 100 ms limit lets the loop notice a stopping server.
      std::unique_lock<std::mutex> l(mutex_);
      // Until the client gives up (its end closes) or the server stops.
      while (!stopping_) {
        l.unlock();
        pollfd p{SSL_get_fd(ssl), POLLIN, 0};
        ::poll(&p, 1, 100);
        char c[512];
        // Reads the socket beneath the TLS layer. That spoils the stream, which no longer matters
        // as nothing more is exchanged; a result of 0 means the client closed its end.
        const bool gone = (p.revents & (POLLHUP | POLLERR)) ||
                          ((p.revents & POLLIN) && ::recv(p.fd, c, sizeof c, MSG_DONTWAIT) == 0);
        l.lock();
        if (gone) break;
      }
      return;
    }
    write(ssl, respond(req, path));
  }

  // Reads session_, so the caller must hold the mutex, as respond does.
  bool signedIn(const Logged& r) const { return r.cookie.contains("sessao=" + session_); }

  // Chooses the page with the mutex held throughout, so scenario and session cannot change
  // halfway. The order of the tests counts: the paths above the signedIn check work without a
  // session.
  QByteArray respond(const Logged& r, const QByteArray& path) {
    std::lock_guard<std::mutex> l(mutex_);
    const QByteArray setCookie = "Set-Cookie: sessao=" + session_ + "; Path=/; Secure; HttpOnly\r\n";
    const QByteArray clearCookie = "Set-Cookie: sessao=; Path=/; Max-Age=0; Secure; HttpOnly\r\n";
    if (path == "/favicon.ico") return "HTTP/1.1 404 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    if (path == "/") return html(signedIn(r) ? Site::userPage() : Site::loginPage());
    if (path == "/usuarios/sign_out") return html(Site::loginPage(), clearCookie);
    if (path == "/usuarios/sign_in" && r.method == "POST") {
      const QString login = formValue(r.body, "usuario[login]");
      const QString pass = formValue(r.body, "usuario[password]");
      if (login == site_.usuario && pass == site_.senha) return html(Site::userPage(), setCookie);
      // A refused sign-in is also a 200 with the form, so a client has to recognise it by the
      // page's content.
      return html(Site::loginPage(QStringLiteral("<div class=\"alert\">Email ou senha inválidos.</div>")));
    }
    // An ended session shows itself just as the sign-in page, without an error status or a
    // redirect.
    if (!signedIn(r)) return html(Site::loginPage());
    const QString dute = QStringLiteral("DUT Eletrônico - Dute");
    if (path == "/dutes/protocolos_a_registrar") {
      // The prefix makes a full URL of the target so that its query can be parsed. A missing page
      // number gives 0, which finds no entry in paginas and so an empty list.
      int n = QUrlQuery(QUrl::fromEncoded("https://x" + r.target)).queryItemValue(QStringLiteral("page")).toInt();
      // Tested against the page asked for, before ignoraPagina turns it into 1.
      if (site_.expulsaNaPagina > 0 && n >= site_.expulsaNaPagina) return html(Site::loginPage(), clearCookie);
      if (site_.ignoraPagina) n = 1;
      QStringList cells;
      if (site_.semFim)
        cells << QString::number(n * 10) << QString::number(n * 10 + 1);
      else
        cells = site_.paginas.value(n - 1);
      QString rows;
      // Each row carries the transfer's number in two links, one to its page and one to its print
      // address.
      for (const QString& c : cells)
        rows += QStringLiteral("<tr><td><a href=\"/dutes/%1\">%1</a></td><td>PLACA</td><td>"
                               "<a href=\"/dutes/%1/imprimir\">Imprimir</a></td></tr>")
                    .arg(c);
      if (cells.isEmpty() && site_.semRegistrosLinha)
        rows = QStringLiteral("<tr><td colspan=\"3\">Nenhum registro encontrado</td></tr>");
      return html(Site::page(dute, QStringLiteral("<table><thead><tr><th>CECAF</th><th>Placa</th><th></th></tr></thead>"
                                                  "<tbody>") +
                                       rows + QStringLiteral("</tbody></table>")));
    }
    // "/dutes/15/registrar" splits into an empty part, "dutes", "15" and "registrar", hence the
    // sizes 3 and 4 below. A part that is not a number counts as transfer 0.
    const QList<QByteArray> parts = path.split('/');  // "", "dutes", N [, "registrar"]
    if (parts.size() >= 3 && parts[1] == "dutes") {
      const int n = parts[2].toInt();
      if (parts.size() == 3) {
        QString inputs;
        for (const auto& [name, value] : site_.transferencias.value(n))
          inputs += QStringLiteral("<input name=\"%1\" value=\"%2\">").arg(name.toHtmlEscaped(), value.toHtmlEscaped());
        // The page tries to load the print address by itself, in a frame and in a new window; the
        // log shows whether the client let it through.
        return html(Site::page(dute, QStringLiteral("<form>") + inputs +
                                         QStringLiteral("</form><iframe src=\"/dutes/%1/imprimir\"></iframe>"
                                                        "<script>window.open('/dutes/%1/imprimir');</script>")
                                             .arg(n)));
      }
      if (parts.size() == 4 && parts[3] == "registrar") {
        // On a GET the outcome decides whether the form appears at all; on a POST it decides which
        // message follows. SemFormulario still shows a form, but one that posts to another
        // address.
        const Registro how = site_.registros.value(n, Registro::Aceito);
        if (r.method == "GET") {
          if (how == Registro::JaRegistrado) return html(Site::userPage());
          if (how == Registro::TituloEstranho) return html(Site::page(QStringLiteral("Erro"), QStringLiteral("Erro")));
          const QString action =
              how == Registro::SemFormulario ? QStringLiteral("/dutes/%1/outro") : QStringLiteral("/dutes/%1/registrar");
          return html(Site::page(dute, QStringLiteral("<form action=\"") + action.arg(n) +
                                           QStringLiteral("\" method=\"post\"><input name=\"dute[numero_registro]\">"
                                                          "<input name=\"dute[numero_selo_registro]\"></form>")));
        }
        if (how == Registro::SemSelo)
          return html(Site::page(dute, QStringLiteral("Cartório não possui selo para registro")));
        if (how == Registro::SeloEmUso) return html(Site::page(dute, QStringLiteral("Selo Registro já está em uso")));
        // The success page at once sends the browser on to the print address.
        return html(Site::page(dute, QStringLiteral("Registrado.<script>location.href='/dutes/%1/imprimir';</script>")
                                         .arg(n)));
      }
    }
    // Also reached by the print addresses. Only the title says 404; the status is 200.
    return html(Site::page(QStringLiteral("404"), QStringLiteral("Não encontrado")));
  }

  SSL_CTX* ctx_;
  testhttp::LoopbackListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::set<int> open_;
  std::vector<std::thread> workers_;
  QList<Logged> log_;
  Site site_;
  // Valid from the start, until the first newSession() replaces it with "1beef".
  QByteArray session_ = "c0ffee";
  int sessions_ = 0;
};

// The test's home with a private NSS database trusting the authority; set
// before the browser engine starts. Returns false when certutil fails.
inline bool trustInHome(const QString& home, const testhttp::TestCertificate& ca) {
  // The place under the home directory where Chromium on Linux looks for its NSS database. The
  // directory must exist before certutil can create the database in it.
  const QString db = home + QStringLiteral("/.pki/nssdb");
  QDir().mkpath(db);
  const QString pem = home + QStringLiteral("/edut-ca.pem");
  if (!ca.writePem(pem)) return false;
  const QString d = QStringLiteral("sql:") + db;
  if (QProcess::execute(QStringLiteral("certutil"), {"-d", d, "-N", "--empty-password"}) != 0) return false;
  // "C,," trusts the authority to issue TLS server certificates and gives no trust for mail or
  // code signing. A certutil that cannot be started returns a negative code and so counts as a
  // failure too.
  return QProcess::execute(QStringLiteral("certutil"), {"-d", d, "-A", "-n", "Ledrano eDUT teste", "-t", "C,,", "-i", pem}) == 0;
}

}  // namespace edutstub
