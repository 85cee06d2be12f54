#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Http.h"

namespace {

struct Request {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QByteArray path;
  std::map<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  QByteArray header(const QByteArray& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? QByteArray() : it->second;
  }
};

struct Response {
  QByteArray raw;               // status line, headers and the first bytes
  QList<QByteArray> drip;       // further pieces, each after dripGapMs
  int dripGapMs = 0;
  bool stall = false;           // then holds the connection until the client leaves
};

Response reply(int status, const QByteArray& body, const QByteArray& extraHeaders = QByteArray()) {
  Response r;
  r.raw = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  return r;
}

// A one-connection-at-a-time HTTP/1.1 server on 127.0.0.1, plain or TLS.
class StubServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  explicit StubServer(SSL_CTX* tls = nullptr) : tls_(tls) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0)
      qFatal("stub server cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(wake_) != 0) qFatal("pipe");
    thread_ = std::thread([this] { run(); });
  }
  ~StubServer() {
    stopping_ = true;
    [[maybe_unused]] auto n = ::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }

  quint16 port() const { return port_; }
  QString url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(port_).arg(path);
  }
  void route(const QByteArray& path, Handler h) {
    std::lock_guard<std::mutex> l(mutex_);
    routes_[path] = std::move(h);
  }
  QList<Request> requests() const {
    std::lock_guard<std::mutex> l(mutex_);
    return requests_;
  }
  void clearRequests() {
    std::lock_guard<std::mutex> l(mutex_);
    requests_.clear();
  }

 private:
  struct Conn {
    int fd;
    SSL* ssl;
    int read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : int(::recv(fd, buf, size_t(n), 0)); }
    bool write(const QByteArray& b) {
      qsizetype done = 0;
      while (done < b.size()) {
        const int w = ssl ? SSL_write(ssl, b.constData() + done, int(b.size() - done))
                          : int(::send(fd, b.constData() + done, size_t(b.size() - done), MSG_NOSIGNAL));
        if (w <= 0) return false;
        done += w;
      }
      return true;
    }
  };

  // Waits for the client to leave, or for the server to stop.
  bool waitReadable(int fd, int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    ::poll(fds, 2, timeoutMs);
    return !stopping_;
  }

  void run() {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (stopping_) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      timeval tv{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      Conn c{fd, nullptr};
      if (tls_) {
        c.ssl = SSL_new(tls_);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) <= 0) {
          ERR_clear_error();
          SSL_free(c.ssl);
          ::close(fd);
          continue;
        }
      }
      serve(c);
      if (c.ssl) {
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
      }
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  void serve(Conn& c) {
    QByteArray in;
    char buf[4096];
    qsizetype headerEnd = -1;
    while ((headerEnd = in.indexOf("\r\n\r\n")) < 0) {
      const int n = c.read(buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, n);
    }
    Request req;
    const QList<QByteArray> lines = in.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    req.path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      if (colon > 0) req.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    const qsizetype length = req.header("content-length").toLongLong();
    req.body = in.mid(headerEnd + 4);
    while (req.body.size() < length) {
      const int n = c.read(buf, sizeof buf);
      if (n <= 0) return;
      req.body.append(buf, n);
    }
    Handler handler;
    {
      std::lock_guard<std::mutex> l(mutex_);
      requests_ << req;
      auto it = routes_.find(req.path);
      if (it != routes_.end()) handler = it->second;
    }
    const Response r = handler ? handler(req) : reply(404, "nada");
    if (!c.write(r.raw)) return;
    for (const QByteArray& piece : r.drip) {
      if (!waitReadable(-1, r.dripGapMs) || !c.write(piece)) return;
    }
    if (r.stall) {
      // Until the client gives up and closes its end.
      while (!stopping_) {
        if (!waitReadable(c.fd, 10000)) return;
        if (::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT) == 0) return;
      }
    }
  }

  SSL_CTX* tls_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  quint16 port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<QByteArray, Handler> routes_;
  QList<Request> requests_;
};

// A self-signed certificate for the given subject-alternative name, with its
// key, for the TLS stub server; the certificate file doubles as the CA file.
struct SelfSigned {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  ~SelfSigned() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  bool make(const char* altName) {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) return false;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 4711);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Cartorio Teste"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, altName},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      if (!ext) return false;
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    return X509_sign(cert, key, EVP_sha256()) > 0;
  }
  bool writePem(const QString& path) const {
    BIO* bio = BIO_new_file(path.toLocal8Bit().constData(), "w");
    if (!bio) return false;
    const bool ok = PEM_write_bio_X509(bio, cert) == 1;
    BIO_free(bio);
    return ok;
  }
  SSL_CTX* serverContext() const {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    return ctx;
  }
};

struct FormPart {
  QByteArray name, fileName, contentType, data;
};

// Splits a multipart/form-data body by the boundary of its content type.
QList<FormPart> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  QList<FormPart> parts;
  const qsizetype b = contentType.indexOf("boundary=");
  if (b < 0) return parts;
  QByteArray boundary = contentType.mid(b + 9);
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") break;
    pos += 2;  // CRLF after the delimiter
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd);
    if (headEnd < 0 || next < 0) break;
    FormPart part;
    for (const QByteArray& line : body.mid(pos, headEnd - pos).split('\n')) {
      const QByteArray l = line.trimmed();
      if (l.toLower().startsWith("content-type:")) part.contentType = l.mid(13).trimmed();
      if (l.toLower().startsWith("content-disposition:")) {
        const qsizetype n = l.indexOf("name=\"");
        if (n >= 0) part.name = l.mid(n + 6, l.indexOf('"', n + 6) - n - 6);
        const qsizetype f = l.indexOf("filename=\"");
        if (f >= 0) part.fileName = l.mid(f + 10, l.indexOf('"', f + 10) - f - 10);
      }
    }
    part.data = body.mid(headEnd + 4, next - headEnd - 4);
    parts << part;
    pos = next + 2;
  }
  return parts;
}

QString failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message();
  }
  return QString();
}

const QString kFailurePrefix = QStringLiteral("Ocorreu o seguinte erro: ");

}  // namespace

class tst_Http : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The TLS stub writes its close notice to clients that already left.
    ::signal(SIGPIPE, SIG_IGN);
    server_ = std::make_unique<StubServer>();
    server_->route("/ola", [](const Request&) { return reply(200, "olá", "Content-Type: text/plain; charset=utf-8\r\n"); });
    server_->route("/texto", [](const Request& r) {
      const QUrlQuery query(QString::fromLatin1(r.target.mid(r.target.indexOf('?') + 1)));
      const QByteArray charset = query.queryItemValue("cs", QUrl::FullyDecoded).toLatin1();
      const QByteArray body = QByteArray::fromHex(query.queryItemValue("hex").toLatin1());
      const QByteArray type = charset == "-" ? "text/html" : "text/html; charset=" + charset;
      return reply(200, body, "Content-Type: " + type + "\r\n");
    });
    server_->route("/envio", [](const Request&) {
      return reply(200, "a\xC3\xA7\xE3o", "Content-Type: text/plain; charset=utf-8\r\n");
    });
    server_->route("/antigo", [](const Request&) { return reply(302, "mudou", "Location: /meio\r\n"); });
    server_->route("/meio", [](const Request&) {
      return reply(301, "", "Location: /novo\r\nSet-Cookie: etapa=meio; Path=/\r\n");
    });
    server_->route("/novo", [](const Request& r) { return reply(200, "novo " + r.header("cookie")); });
    server_->route("/laco", [](const Request&) { return reply(302, "", "Location: /laco\r\n"); });
    server_->route("/entrar", [](const Request&) {
      return reply(200, "ok", "Set-Cookie: sessao=abc123; Path=/\r\n");
    });
    server_->route("/eco-cookie", [](const Request& r) { return reply(200, r.header("cookie")); });
    server_->route("/falha", [](const Request&) { return reply(500, "Internal error"); });
    server_->route("/vazio", [](const Request&) { return reply(200, ""); });
    server_->route("/parado", [](const Request&) {
      Response r;
      r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789";
      r.stall = true;
      return r;
    });
    server_->route("/gotas", [](const Request&) {
      Response r;
      r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n";
      r.drip = {"g", "o", "t", "a", "s", "!"};
      r.dripGapMs = 150;
      return r;
    });
  }
  void cleanupTestCase() { server_.reset(); }
  void init() { server_->clearRequests(); }

  void addressWithoutSchemeGetsHttp_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no scheme") << "www.cra.example/login" << "http://www.cra.example/login";
    QTest::newRow("bare ip and port") << "10.0.0.5:8080/app" << "http://10.0.0.5:8080/app";
    QTest::newRow("http") << "http://a.example/x" << "http://a.example/x";
    QTest::newRow("upper case") << "HTTP://a.example/x" << "HTTP://a.example/x";
    QTest::newRow("mixed case https") << "hTtPs://a.example/x" << "hTtPs://a.example/x";
    QTest::newRow("short") << "htt" << "http://htt";
  }
  void addressWithoutSchemeGetsHttp() {
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(HttpAddress(url), expected);
  }

  void getReachesServerWithOrWithoutScheme_data() {
    QTest::addColumn<QString>("url");
    const QString hostPort = QStringLiteral("127.0.0.1:%1/ola").arg(server_->port());
    QTest::newRow("no scheme") << hostPort;
    QTest::newRow("upper-case scheme") << "HTTP://" + hostPort;
  }
  void getReachesServerWithOrWithoutScheme() {
    QFETCH(QString, url);
    QString response;
    HttpGetOrPost(url, nullptr, nullptr, response);
    QCOMPARE(response, QStringLiteral("olá"));
    const QList<Request> reqs = server_->requests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].method, QByteArray("GET"));
    QCOMPARE(reqs[0].header("user-agent"), QByteArray("Mozilla/3.0 (compatible; \"\")"));
    QCOMPARE(reqs[0].header("content-type"), QByteArray("multipart/form-data"));
  }

  void blanksAndAccentsInAddressAreEncoded() {
    const HttpAnswer a = HttpGetOrPost(server_->url("/ola?nome=José da Silva"), nullptr, nullptr);
    QCOMPARE(a.status, 200);
    const QList<Request> reqs = server_->requests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].target, QByteArray("/ola?nome=Jos%C3%A9%20da%20Silva"));
  }

  void getAnswerIsReadInDeclaredCharset_data() {
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf-8") << QByteArray("utf-8") << QByteArray("a\xC3\xA7\xC3\xA3o") << QStringLiteral("ação");
    QTest::newRow("quoted UTF-8") << QByteArray("%22UTF-8%22") << QByteArray("\xE2\x82\xAC") << QStringLiteral("€");
    QTest::newRow("iso-8859-1") << QByteArray("ISO-8859-1") << QByteArray("a\xE7\xE3o") << QStringLiteral("ação");
    QTest::newRow("windows-1252") << QByteArray("windows-1252") << QByteArray("\x93x\x94") << QStringLiteral("“x”");
    QTest::newRow("utf-16le") << QByteArray("utf-16le") << QByteArray("\xE7\x00\xE3\x00", 4) << QStringLiteral("çã");
    QTest::newRow("none declared") << QByteArray("-") << QByteArray("R\x80 1,00") << QStringLiteral("R€ 1,00");
  }
  void getAnswerIsReadInDeclaredCharset() {
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString url = server_->url("/texto?cs=" + QString::fromLatin1(charset) + "&hex=" + QString::fromLatin1(bytes.toHex()));
    const HttpAnswer a = HttpGetOrPost(url, nullptr, nullptr);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, bytes);
    QCOMPARE(a.text, expected);
  }

  void postSendsMultipartFieldsAsGiven() {
    HttpFormData form;
    form.addFormField("post_cliente", "12345678000199");
    form.addFormField("post_versao", "000123");
    form.addFormField("post_produto", "DOD4_E");
    form.addFormField("observacao", "ação");
    const QByteArray file("linha 1\r\n--não é fronteira\r\n\0\x01\xFF fim", 35);
    form.addFile("arquivo", "remessa.txt", file, "text/plain");
    QString response;
    HttpGetOrPost(server_->url("/envio"), nullptr, &form, response);
    // The answer of a post is read in the ANSI code page whatever the server declares.
    QCOMPARE(response, QStringLiteral("aÃ§ão"));

    const QList<Request> reqs = server_->requests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].method, QByteArray("POST"));
    QCOMPARE(reqs[0].header("user-agent"), QByteArray("Mozilla/3.0 (compatible; \"\")"));
    QVERIFY(reqs[0].header("content-type").startsWith("multipart/form-data; boundary="));
    const QList<FormPart> parts = parseMultipart(reqs[0].header("content-type"), reqs[0].body);
    QCOMPARE(parts.size(), 5);
    QCOMPARE(parts[0].name, QByteArray("post_cliente"));
    QCOMPARE(parts[0].data, QByteArray("12345678000199"));
    QCOMPARE(parts[1].name, QByteArray("post_versao"));
    QCOMPARE(parts[1].data, QByteArray("000123"));
    QCOMPARE(parts[2].name, QByteArray("post_produto"));
    QCOMPARE(parts[2].data, QByteArray("DOD4_E"));
    QCOMPARE(parts[3].name, QByteArray("observacao"));
    QCOMPARE(parts[3].data, QByteArray("a\xE7\xE3o"));
    QVERIFY(parts[3].fileName.isEmpty());
    QCOMPARE(parts[4].name, QByteArray("arquivo"));
    QCOMPARE(parts[4].fileName, QByteArray("remessa.txt"));
    QCOMPARE(parts[4].contentType, QByteArray("text/plain"));
    QCOMPARE(parts[4].data, file);
  }

  void redirectsAreFollowedWithTheirCookies() {
    // No cookie manager: cookies set along the redirects still reach the final page.
    const HttpAnswer a = HttpGetOrPost(server_->url("/antigo"), nullptr, nullptr);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.text, QStringLiteral("novo etapa=meio"));
    QStringList paths;
    for (const Request& r : server_->requests()) paths << QString::fromLatin1(r.path);
    QCOMPARE(paths, QStringList({"/antigo", "/meio", "/novo"}));
  }

  void endlessRedirectsRaise() {
    const QString failure = failureOf([&] { HttpGetOrPost(server_->url("/laco"), nullptr, nullptr); });
    QVERIFY2(failure.startsWith(kFailurePrefix) && failure.size() > kFailurePrefix.size(), qPrintable(failure));
  }

  void cookiesAreSharedThroughTheCallersManager() {
    HttpCookieManager session;
    QString response;
    HttpGetOrPost(server_->url("/entrar"), &session, nullptr, response);
    QCOMPARE(response, QStringLiteral("ok"));
    QCOMPARE(session.cookies().size(), 1);
    QVERIFY(session.cookies().first().contains("sessao\tabc123"));

    HttpGetOrPost(server_->url("/eco-cookie"), &session, nullptr, response);
    QCOMPARE(response, QStringLiteral("sessao=abc123"));
    HttpFormData form;
    form.addFormField("x", "1");
    HttpGetOrPost(server_->url("/eco-cookie"), &session, &form, response);
    QCOMPARE(response, QStringLiteral("sessao=abc123"));

    HttpCookieManager other;
    HttpGetOrPost(server_->url("/eco-cookie"), &other, nullptr, response);
    QCOMPARE(response, QString());
    HttpGetOrPost(server_->url("/eco-cookie"), nullptr, nullptr, response);
    QCOMPARE(response, QString());

    session.clear();
    QVERIFY(session.cookies().isEmpty());
    HttpGetOrPost(server_->url("/eco-cookie"), &session, nullptr, response);
    QCOMPARE(response, QString());
  }

  void errorStatusRaisesNothingAndGivesEmptyText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("withForm");
    QTest::addColumn<int>("status");
    QTest::newRow("500 get") << "/falha" << false << 500;
    QTest::newRow("500 post") << "/falha" << true << 500;
    QTest::newRow("404") << "/nao-existe" << false << 404;
  }
  void errorStatusRaisesNothingAndGivesEmptyText() {
    QFETCH(QString, path);
    QFETCH(bool, withForm);
    QFETCH(int, status);
    HttpFormData form;
    form.addFormField("a", "b");
    QString response = QStringLiteral("resposta anterior");
    HttpGetOrPost(server_->url(path), nullptr, withForm ? &form : nullptr, response);
    QCOMPARE(response, QString());
    const HttpAnswer a = HttpGetOrPost(server_->url(path), nullptr, withForm ? &form : nullptr);
    QCOMPARE(a.status, status);
    QVERIFY(a.isError());
    QVERIFY(a.text.isEmpty());
    QVERIFY(!a.body.isEmpty());
  }

  void emptyAnswerIsNotAnError() {
    const HttpAnswer a = HttpGetOrPost(server_->url("/vazio"), nullptr, nullptr);
    QCOMPARE(a.status, 200);
    QVERIFY(!a.isError());
    QVERIFY(a.text.isEmpty());
  }

  void stalledAnswerTimesOut() {
    QCOMPARE(HttpOptions().readTimeoutMs, 10000);
    HttpOptions options;
    options.readTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    const QString failure = failureOf([&] { HttpGetOrPost(server_->url("/parado"), nullptr, nullptr, options); });
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(failure.startsWith(kFailurePrefix), qPrintable(failure));
    QVERIFY2(elapsed >= 290 && elapsed < 5000, qPrintable(QString::number(elapsed)));
  }

  void steadyAnswerLongerThanTheTimeOutCompletes() {
    // Six pieces 150 ms apart: the whole answer takes longer than the time-out,
    // no single wait does.
    HttpOptions options;
    options.readTimeoutMs = 600;
    const HttpAnswer a = HttpGetOrPost(server_->url("/gotas"), nullptr, nullptr, options);
    QCOMPARE(a.text, QStringLiteral("gotas!"));
  }

  void unreachablePortRaises() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);  // nothing listens there now
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(addr.sin_port));
    QString response = QStringLiteral("inalterada");
    const QString failure = failureOf([&] { HttpGetOrPost(url, nullptr, nullptr, response); });
    QVERIFY2(failure.startsWith(kFailurePrefix) && failure.size() > kFailurePrefix.size(), qPrintable(failure));
    QCOMPARE(response, QStringLiteral("inalterada"));
  }

  void httpsCertificateIsVerified_data() {
    QTest::addColumn<QByteArray>("altName");
    QTest::addColumn<bool>("withCaFile");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("self-signed, default trust") << QByteArray("IP:127.0.0.1") << false << false;
    QTest::newRow("self-signed, test's CA file") << QByteArray("IP:127.0.0.1") << true << true;
    QTest::newRow("other host name, test's CA file") << QByteArray("DNS:outro.example") << true << false;
  }
  void httpsCertificateIsVerified() {
    QFETCH(QByteArray, altName);
    QFETCH(bool, withCaFile);
    QFETCH(bool, accepted);
    SelfSigned cert;
    QVERIFY(cert.make(altName.constData()));
    QTemporaryDir dir;
    const QString caFile = dir.filePath("ca.pem");
    QVERIFY(cert.writePem(caFile));
    SSL_CTX* ctx = cert.serverContext();
    QString failure;
    HttpAnswer answer;
    {
      StubServer tls(ctx);
      tls.route("/seguro", [](const Request&) { return reply(200, "seguro", "Content-Type: text/plain\r\n"); });
      HttpOptions options;
      if (withCaFile) options.caFile = caFile;
      failure = failureOf([&] { answer = HttpGetOrPost(tls.url("/seguro"), nullptr, nullptr, options); });
    }
    SSL_CTX_free(ctx);
    if (accepted) {
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      QCOMPARE(answer.text, QStringLiteral("seguro"));
    } else {
      QVERIFY2(failure.startsWith(kFailurePrefix) && failure.size() > kFailurePrefix.size(), qPrintable(failure));
    }
  }

 private:
  std::unique_ptr<StubServer> server_;
};

QTEST_GUILESS_MAIN(tst_Http)
#include "tst_Http.moc"
