/*
 * Answers HTTP on a thread the server starts itself. That thread takes one connection at a time,
 * reads one request, stores it, looks up the handler by path, sends the response and closes. The
 * test's thread sets routes and reads the stored requests meanwhile, so both go through one mutex.
 * Stopping takes a flag and a byte in a pipe, which ends the waits on poll. Certificates built
 * here supply the TLS context, and the multipart reader can take a stored request's header and
 * body apart.
 */
#pragma once
// A loopback HTTP/1.1 server for network tests, plain or TLS, serving the
// routes a test sets and keeping the requests it received; test certificates
// made with OpenSSL at test time; a reader of multipart bodies.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace testhttp {

struct Request {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QByteArray path;
  std::map<QByteArray, QByteArray> headers;  // names in lower case
  QByteArray body;
  // Names are stored in lower case and compared exactly, so ask for "content-type". A missing
  // header and an empty one both give an empty array.
  QByteArray header(const QByteArray& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? QByteArray() : it->second;
  }
};

// Sent in field order: raw, then the drip pieces, then the stall. Nothing is added on the way, so
// raw must hold a complete header section.
struct Response {
  QByteArray raw;               // status line, headers and the first bytes
  QList<QByteArray> drip;       // further pieces, each after dripGapMs
  int dripGapMs = 0;
  bool stall = false;           // then holds the connection until the client leaves
};

// Each line in extraHeaders must end with its own CRLF, as the blank line that ends the headers
// follows directly.
inline Response reply(int status, const QByteArray& body, const QByteArray& extraHeaders = QByteArray()) {
  Response r;
  r.raw = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
          QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
  return r;
}

// A listening socket on 127.0.0.1 at a free port, with a pipe that wakes
// the thread waiting on it when the server stops.
class LoopbackListener {
 public:
  explicit LoopbackListener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, backlog) != 0)
      qFatal("stub server cannot listen");
    // The address was bound with port 0, so the kernel chose one; it has to be read back.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe(wake_) != 0) qFatal("pipe");
  }
  ~LoopbackListener() {
    ::close(fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  quint16 port() const { return port_; }
  int wakeFd() const { return wake_[0]; }
  // The byte is never read back, so the pipe stays readable and later polls return at once too.
  // Set the stop flag first, or the woken thread finds nothing changed and waits again.
  void wake() { [[maybe_unused]] auto n = ::write(wake_[1], "x", 1); }
  // The next connection, or -1 once `stopping` is set (after wake()).
  int accept(const std::atomic<bool>& stopping) {
    for (;;) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      ::poll(fds, 2, -1);
      // Checked before the socket, so a connection still queued at the stop is not served.
      if (stopping) return -1;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept(fd_, nullptr, nullptr);
      if (fd >= 0) return fd;
    }
  }

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
  quint16 port_ = 0;
};

// A one-connection-at-a-time HTTP/1.1 server on 127.0.0.1, plain or TLS.
class StubServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  // The thread starts in the body, once every member exists; run() uses the mutex and the routes,
  // which are declared after thread_.
  explicit StubServer(SSL_CTX* tls = nullptr) : tls_(tls), listener_(16) {
    thread_ = std::thread([this] { run(); });
  }
  ~StubServer() {
    // Flag, wake, join, in that order. The members are destroyed only after the join, when the
    // thread no longer uses them.
    stopping_ = true;
    listener_.wake();
    thread_.join();
  }

  quint16 port() const { return listener_.port(); }
  QString url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls_ ? "https" : "http").arg(listener_.port()).arg(path);
  }
  // The path is matched whole and without its query. Setting it again replaces the handler for
  // requests looked up from then on.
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
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a send to a
        // departed client into an error instead of a SIGPIPE that would end the test program.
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
    // poll ignores a negative descriptor, so with fd -1 this is a pause of timeoutMs that a stop
    // cuts short. A timeout also returns true; only stopping gives false.
    pollfd fds[2] = {{fd, POLLIN, 0}, {listener_.wakeFd(), POLLIN, 0}};
    ::poll(fds, 2, timeoutMs);
    return !stopping_;
  }

  void run() {
    for (;;) {
      const int fd = listener_.accept(stopping_);
      if (fd < 0) return;
      // Five seconds for a blocked receive or send: a silent client would otherwise hold the only
      // thread, and with it the next connection and the destructor's join.
      timeval tv{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      Conn c{fd, nullptr};
      if (tls_) {
        c.ssl = SSL_new(tls_);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) <= 0) {
          // OpenSSL queues errors per thread, and this thread goes on to serve other connections.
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
    // The whole buffer is searched after each read because the blank line may be split between two
    // reads.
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
    // "/a?b=1" gives "/a"; a target without a query is taken whole.
    req.path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      const qsizetype colon = line.indexOf(':');
      // Splits at the first colon, so "Host: a:80" keeps "a:80". A repeated name keeps its last
      // value.
      if (colon > 0) req.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    const qsizetype length = req.header("content-length").toLongLong();
    // The reads above may have taken part of the body already. With headerEnd 100, 150 bytes read
    // and a length of 80, 46 bytes are here and 34 are still to come.
    req.body = in.mid(headerEnd + 4);
    while (req.body.size() < length) {
      const int n = c.read(buf, sizeof buf);
      if (n <= 0) return;
      req.body.append(buf, n);
    }
    Handler handler;
    {
      // The handler is copied under the lock and called outside it, so it may itself call route()
      // or requests(). The request is stored before its handler runs.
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
        // Zero means the client closed its end. Bytes that arrive are dropped, and with none
        // waiting the call returns at once and the loop goes on.
        if (::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT) == 0) return;
      }
    }
  }

  // Borrowed, null for plain HTTP. It must outlive the server, since each connection makes its SSL
  // from it.
  SSL_CTX* tls_;
  LoopbackListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<QByteArray, Handler> routes_;
  QList<Request> requests_;
};

// A test certificate with its key: self-signed (an authority of its own) or
// issued by a test authority, for the subject-alternative name given. Its PEM
// file is the CA file a client trusts.
struct TestCertificate {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  TestCertificate() = default;
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  // Self-signed, usable as an authority.
  bool make(const char* altName, const char* commonName = "Cartorio Teste") {
    return build(altName, commonName, nullptr);
  }
  // Issued by the authority ca.
  bool makeSignedBy(const char* altName, const TestCertificate& ca) { return build(altName, "127.0.0.1", &ca); }
  // Writes the certificate alone, without its key.
  bool writePem(const QString& path) const {
    BIO* bio = BIO_new_file(path.toLocal8Bit().constData(), "w");
    if (!bio) return false;
    const bool ok = PEM_write_bio_X509(bio, cert) == 1;
    BIO_free(bio);
    return ok;
  }
  // The caller frees the context. It holds its own references to the certificate and key, so it
  // may outlive this object.
  SSL_CTX* serverContext() const {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    return ctx;
  }

 private:
  bool build(const char* altName, const char* commonName, const TestCertificate* ca) {
    static std::atomic<long> serial{4711};
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) return false;
    // Versions count from zero: 2 is X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Valid from an hour ago, which allows for a clock slightly behind, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert, ca ? X509_get_subject_name(ca->cert) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, ca ? ca->cert : cert, cert, nullptr, nullptr, 0);
    const char* constraints = ca ? "critical,CA:FALSE" : "critical,CA:TRUE";
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, altName}, std::pair{NID_basic_constraints, constraints}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      if (!ext) return false;
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signed last, because the signature covers the names, dates and extensions set above.
    return X509_sign(cert, ca ? ca->key : key, EVP_sha256()) > 0;
  }
};

struct FormPart {
  QByteArray name, fileName, contentType, data;
};

// Splits a multipart/form-data body by the boundary of its content type.
inline QList<FormPart> parseMultipart(const QByteArray& contentType, const QByteArray& body) {
  QList<FormPart> parts;
  const qsizetype b = contentType.indexOf("boundary=");
  if (b < 0) return parts;
  QByteArray boundary = contentType.mid(b + 9);
  // For "ab" in quotes the closing quote is at 3, so two characters are taken from position 1.
  if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") break;
    pos += 2;  // CRLF after the delimiter
    const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
    // The CRLF before a delimiter belongs to the delimiter, so it is searched for with it and
    // stays out of the data. A part without its end is dropped; those before it are kept.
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
    // Skips that CRLF to stand on the delimiter again, where the loop expects to start.
    pos = next + 2;
  }
  return parts;
}

}  // namespace testhttp
