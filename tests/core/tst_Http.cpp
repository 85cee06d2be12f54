/*
 * Runs the HTTP client against stub servers on the loopback address, checking both what it sends
 * and what it makes of the answers. One plain server is started for the whole run, and its request
 * log is emptied before each test, so a test can count and inspect its own requests. HttpGetOrPost
 * is used in two forms: one returns status, raw body and decoded text, the other fills the
 * caller's string with the text. Expected failures are caught as text by failureOf. The TLS tests
 * start a second server with a certificate made on the spot.
 */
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
#include "FailureOf.h"
#include "StubHttpServer.h"

using namespace testhttp;

namespace {

// Failures raised by the client begin with this text. Several tests also require something after
// it, because the prefix alone would not say what went wrong.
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
    // The caller picks the answer through the query: cs is the charset to declare, with - for
    // none, and hex holds the body bytes. For example cs=ISO-8859-1&hex=61e7e36f sends the four
    // bytes of "ação" in that charset. Hex lets the body carry NUL and bytes that are not valid
    // text.
    server_->route("/texto", [](const Request& r) {
      const QUrlQuery query(QString::fromLatin1(r.target.mid(r.target.indexOf('?') + 1)));
      const QByteArray charset = query.queryItemValue("cs", QUrl::FullyDecoded).toLatin1();
      const QByteArray body = QByteArray::fromHex(query.queryItemValue("hex").toLatin1());
      const QByteArray type = charset == "-" ? "text/html" : "text/html; charset=" + charset;
      return reply(200, body, "Content-Type: " + type + "\r\n");
    });
    // The body mixes a two-byte UTF-8 ç (C3 A7) with a one-byte ã (E3), so it is not valid UTF-8
    // although that is declared. Read one byte at a time it gives "aÃ§ão", which tells the two
    // readings apart.
    server_->route("/envio", [](const Request&) {
      return reply(200, "a\xC3\xA7\xE3o", "Content-Type: text/plain; charset=utf-8\r\n");
    });
    // Start of a chain of two redirects. The middle step sets a cookie and the last one echoes the
    // cookies it receives, so the final text shows whether the cookie was carried along.
    server_->route("/antigo", [](const Request&) { return reply(302, "mudou", "Location: /meio\r\n"); });
    server_->route("/meio", [](const Request&) {
      return reply(301, "", "Location: /novo\r\nSet-Cookie: etapa=meio; Path=/\r\n");
    });
    server_->route("/novo", [](const Request& r) { return reply(200, "novo " + r.header("cookie")); });
    // Redirects to itself, so only a limit in the client can end the request.
    server_->route("/laco", [](const Request&) { return reply(302, "", "Location: /laco\r\n"); });
    server_->route("/entrar", [](const Request&) {
      return reply(200, "ok", "Set-Cookie: sessao=abc123; Path=/\r\n");
    });
    server_->route("/eco-cookie", [](const Request& r) { return reply(200, r.header("cookie")); });
    // Has a body on purpose of the error test, which expects the bytes to be kept while the text
    // stays empty.
    server_->route("/falha", [](const Request&) { return reply(500, "Internal error"); });
    server_->route("/vazio", [](const Request&) { return reply(200, ""); });
    // Promises 100 bytes, sends 10 and then goes silent with the connection open, so the client
    // sees neither an end nor an error.
    server_->route("/parado", [](const Request&) {
      Response r;
      r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n0123456789";
      r.stall = true;
      return r;
    });
    server_->route("/grande", [](const Request& r) {
      // Declared or not, the answer is longer than the cap of the test.
      const QByteArray body(4096, 'x');
      // Without a Content-Length the end of the body is the closing of the connection, so the
      // client cannot refuse it from the headers and has to count the bytes as they arrive.
      if (r.target.contains("semtamanho")) {
        Response a;
        a.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body;
        return a;
      }
      return reply(200, body);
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
    // An existing scheme is recognised in upper or lower case and the address is then left exactly
    // as typed.
    QTest::newRow("upper case") << "HTTP://a.example/x" << "HTTP://a.example/x";
    QTest::newRow("mixed case https") << "hTtPs://a.example/x" << "hTtPs://a.example/x";
    // Shorter than any full scheme, so a comparison with the beginning of the address must cope
    // with too few characters.
    QTest::newRow("short") << "htt" << "http://htt";
  }
  void addressWithoutSchemeGetsHttp() {
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(HttpAddress(url), expected);
  }

  void getReachesServerWithOrWithoutScheme_data() {
    QTest::addColumn<QString>("url");
    // The port is known here because Qt Test runs initTestCase before the data functions.
    const QString hostPort = QStringLiteral("127.0.0.1:%1/ola").arg(server_->port());
    QTest::newRow("no scheme") << hostPort;
    QTest::newRow("upper-case scheme") << "HTTP://" + hostPort;
  }
  void getReachesServerWithOrWithoutScheme() {
    QFETCH(QString, url);
    QString response;
    // The second argument is the cookie manager and the third the form; a null form makes the
    // request a GET.
    HttpGetOrPost(url, nullptr, nullptr, response);
    QCOMPARE(response, QStringLiteral("olá"));
    const QList<Request> reqs = server_->requests();
    QCOMPARE(reqs.size(), 1);
    QCOMPARE(reqs[0].method, QByteArray("GET"));
    QCOMPARE(reqs[0].header("user-agent"), QByteArray("Mozilla/3.0 (compatible; \"\")"));
    // Sent on a GET as well, without a boundary, since there is no body to divide.
    QCOMPARE(reqs[0].header("content-type"), QByteArray("multipart/form-data"));
  }

  void blanksAndAccentsInAddressAreEncoded() {
    const HttpAnswer a = HttpGetOrPost(server_->url("/ola?nome=José da Silva"), nullptr, nullptr);
    QCOMPARE(a.status, 200);
    const QList<Request> reqs = server_->requests();
    QCOMPARE(reqs.size(), 1);
    // Blanks become %20 and é becomes its two UTF-8 bytes, C3 A9, while the question mark and the
    // equals sign keep their meaning.
    QCOMPARE(reqs[0].target, QByteArray("/ola?nome=Jos%C3%A9%20da%20Silva"));
  }

  void getAnswerIsReadInDeclaredCharset_data() {
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("utf-8") << QByteArray("utf-8") << QByteArray("a\xC3\xA7\xC3\xA3o") << QStringLiteral("ação");
    // The quotes are percent-encoded to pass through the query; the stub decodes them and declares
    // charset="UTF-8", quotes included.
    QTest::newRow("quoted UTF-8") << QByteArray("%22UTF-8%22") << QByteArray("\xE2\x82\xAC") << QStringLiteral("€");
    QTest::newRow("iso-8859-1") << QByteArray("ISO-8859-1") << QByteArray("a\xE7\xE3o") << QStringLiteral("ação");
    // 93 and 94 are curly quotes in windows-1252 but control characters in ISO-8859-1, so the two
    // charsets must not be treated as one here.
    QTest::newRow("windows-1252") << QByteArray("windows-1252") << QByteArray("\x93x\x94") << QStringLiteral("“x”");
    // The length is given because the text holds NUL bytes, at the first of which QByteArray would
    // otherwise stop.
    QTest::newRow("utf-16le") << QByteArray("utf-16le") << QByteArray("\xE7\x00\xE3\x00", 4) << QStringLiteral("çã");
    // With no charset declared the bytes are read as windows-1252, where 80 is the euro sign.
    QTest::newRow("none declared") << QByteArray("-") << QByteArray("R\x80 1,00") << QStringLiteral("R€ 1,00");
  }
  void getAnswerIsReadInDeclaredCharset() {
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString url = server_->url("/texto?cs=" + QString::fromLatin1(charset) + "&hex=" + QString::fromLatin1(bytes.toHex()));
    const HttpAnswer a = HttpGetOrPost(url, nullptr, nullptr);
    QCOMPARE(a.status, 200);
    // The body keeps the bytes as received; only the text is converted.
    QCOMPARE(a.body, bytes);
    QCOMPARE(a.text, expected);
  }

  void postSendsMultipartFieldsAsGiven() {
    HttpFormData form;
    form.addFormField("post_cliente", "12345678000199");
    form.addFormField("post_versao", "000123");
    form.addFormField("post_produto", "DOD4_E");
    form.addFormField("observacao", "ação");
    // The length is explicit because of the NUL byte. A line break followed by two dashes is how a
    // boundary line begins, so the content also shows that such a line does not split the part.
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
    // Only the beginning is compared, as the boundary is chosen by the client; parseMultipart
    // takes it from this same header.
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
    // Field text goes out in the one-byte ANSI code page, ç as E7 and ã as E3, not as UTF-8.
    QCOMPARE(parts[3].data, QByteArray("a\xE7\xE3o"));
    QVERIFY(parts[3].fileName.isEmpty());
    QCOMPARE(parts[4].name, QByteArray("arquivo"));
    QCOMPARE(parts[4].fileName, QByteArray("remessa.txt"));
    QCOMPARE(parts[4].contentType, QByteArray("text/plain"));
    // File content is sent untouched, with no conversion of charset or line ends.
    QCOMPARE(parts[4].data, file);
  }

  void redirectsAreFollowedWithTheirCookies() {
    // No cookie manager: cookies set along the redirects still reach the final page.
    const HttpAnswer a = HttpGetOrPost(server_->url("/antigo"), nullptr, nullptr);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.text, QStringLiteral("novo etapa=meio"));
    QStringList paths;
    for (const Request& r : server_->requests()) paths << QString::fromLatin1(r.path);
    // Each address is asked for once and in this order.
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
    // A stored cookie is a line of fields separated by tabs, with the value right after the name.
    QVERIFY(session.cookies().first().contains("sessao\tabc123"));

    HttpGetOrPost(server_->url("/eco-cookie"), &session, nullptr, response);
    QCOMPARE(response, QStringLiteral("sessao=abc123"));
    HttpFormData form;
    form.addFormField("x", "1");
    // A post must send the session's cookies just as a get does.
    HttpGetOrPost(server_->url("/eco-cookie"), &session, &form, response);
    QCOMPARE(response, QStringLiteral("sessao=abc123"));

    // Neither another manager nor a call without one may see the cookies of session; otherwise two
    // logins in one program would mix.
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
    // Old text is put in first to show that an error status overwrites it with an empty string.
    // When the request itself fails, the string is left alone, as unreachablePortRaises checks.
    QString response = QStringLiteral("resposta anterior");
    HttpGetOrPost(server_->url(path), nullptr, withForm ? &form : nullptr, response);
    QCOMPARE(response, QString());
    const HttpAnswer a = HttpGetOrPost(server_->url(path), nullptr, withForm ? &form : nullptr);
    QCOMPARE(a.status, status);
    QVERIFY(a.isError());
    QVERIFY(a.text.isEmpty());
    // The server's error page stays available in the body, although the text is empty.
    QVERIFY(!a.body.isEmpty());
  }

  // An empty text can mean an error status or an empty page, so callers that care must look at the
  // status or at isError().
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
    // The lower bound leaves 10 ms for clock rounding. The upper one is half the default of 10000
    // ms, so a client that ignored the option would fail.
    QVERIFY2(elapsed >= 290 && elapsed < 5000, qPrintable(QString::number(elapsed)));
  }

  void steadyAnswerLongerThanTheTimeOutCompletes() {
    // Six pieces 150 ms apart: the whole answer takes longer than the time-out,
    // no single wait does.
    HttpOptions options;
    // The limit applies to each silence, not to the whole answer: the five gaps between the pieces
    // already take 750 ms, more than 600, while each wait is about 150.
    options.readTimeoutMs = 600;
    const HttpAnswer a = HttpGetOrPost(server_->url("/gotas"), nullptr, nullptr, options);
    QCOMPARE(a.text, QStringLiteral("gotas!"));
  }

  void unreachablePortRaises() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is zero in addr, so the system picks a free one, and getsockname then tells which.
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

  void answerLongerThanTheCapIsRefused_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("length declared") << QStringLiteral("/grande");
    QTest::newRow("length not declared") << QStringLiteral("/grande?semtamanho");
  }
  void answerLongerThanTheCapIsRefused() {
    QFETCH(QString, path);
    // The default must be a real limit, so that callers who pass no options are covered too.
    QVERIFY(HttpOptions().maxAnswerBytes > 0);
    HttpOptions options;
    options.maxAnswerBytes = 1000;
    const QString failure = failureOf([&] { HttpGetOrPost(server_->url(path), nullptr, nullptr, options); });
    QVERIFY2(failure.startsWith(kFailurePrefix) && failure.contains(QStringLiteral("tamanho máximo")),
             qPrintable(failure));
    // The same address answers in full once the cap is above its 4096 bytes, which shows that the
    // cap was the reason for the refusal.
    options.maxAnswerBytes = 8192;
    QCOMPARE(HttpGetOrPost(server_->url(path), nullptr, nullptr, options).body.size(), 4096);
  }

  // A form sent over https is never re-sent in clear on a redirect (307 keeps the method and the body).
  void httpsIsNeverRedirectedToHttp() {
    TestCertificate cert;
    QVERIFY(cert.make("IP:127.0.0.1"));
    QTemporaryDir dir;
    const QString caFile = dir.filePath("ca.pem");
    // The self-signed certificate is its own CA, so trusting it lets the connection succeed and
    // the request get as far as the redirect.
    QVERIFY(cert.writePem(caFile));
    SSL_CTX* ctx = cert.serverContext();
    QString failure;
    {
      StubServer tls(ctx);
      const QByteArray plain = server_->url("/eco-cookie").toLatin1();
      tls.route("/senha", [plain](const Request&) { return reply(307, "", "Location: " + plain + "\r\n"); });
      HttpOptions options;
      options.caFile = caFile;
      HttpFormData form;
      form.addFormField(QStringLiteral("senha"), QStringLiteral("segredo"));
      failure = failureOf([&] { HttpGetOrPost(tls.url("/senha"), nullptr, &form, options); });
    }
    // The context was made by the test and is freed here, after the inner block has ended the
    // server that uses it.
    SSL_CTX_free(ctx);
    QVERIFY2(failure.startsWith(kFailurePrefix), qPrintable(failure));
    // The plain server must not have been contacted at all, not even with an empty request.
    QVERIFY(server_->requests().isEmpty());
  }

  void httpsCertificateIsVerified_data() {
    QTest::addColumn<QByteArray>("altName");
    QTest::addColumn<bool>("withCaFile");
    QTest::addColumn<bool>("accepted");
    // Together the rows show that two conditions must hold: the certificate is trusted and it
    // names the host of the address. The first row breaks the trust, the last one the name, and
    // only the middle one meets both.
    QTest::newRow("self-signed, default trust") << QByteArray("IP:127.0.0.1") << false << false;
    QTest::newRow("self-signed, test's CA file") << QByteArray("IP:127.0.0.1") << true << true;
    QTest::newRow("other host name, test's CA file") << QByteArray("DNS:outro.example") << true << false;
  }
  void httpsCertificateIsVerified() {
    QFETCH(QByteArray, altName);
    QFETCH(bool, withCaFile);
    QFETCH(bool, accepted);
    TestCertificate cert;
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
      // Keeps the answer as well as the failure, because the accepted case also checks that the
      // page came through.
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

// Needs no window system, since the client and the stubs use no widgets.
QTEST_GUILESS_MAIN(tst_Http)
#include "tst_Http.moc"
