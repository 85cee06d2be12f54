// The CRA site client and the distribution exchange against a loopback server
// that plays both: HTTPS with a test authority, HTTP for the exchange.
#include <signal.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "FailureOf.h"
#include "StubHttpServer.h"
#include "core/kernel/Cp1252.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "protest_exchange/CraSite.h"

using namespace testhttp;

namespace {

// Two servers on the loopback address play the CRA site and the exchange, and each slot checks
// both what the client returns and which requests reached them. The routes are set once in
// initTestCase(); init() clears the recorded requests and the answer modes, so request counts hold
// for one slot. The login route hands out this cookie and the site's pages look for it through
// loggedIn(), answering with the login page when it is missing. Slots about time limits,
// certificates or HTTPS start a server of their own and change a copy of addresses().
const QByteArray kSession = "PHPSESSID=s3ss4o";

QList<FormPart> formOf(const Request& r) { return parseMultipart(r.header("content-type"), r.body); }

// Gives the first part of that name. A missing part and an empty one both yield an empty array, so
// slots that care about presence compare namesOf() instead.
QByteArray field(const Request& r, const QByteArray& name) {
  for (const FormPart& p : formOf(r))
    if (p.name == name) return p.data;
  return QByteArray();
}

// Keeps the order of the parts and any repeats, so a comparison pins the exact form layout.
QList<QByteArray> namesOf(const Request& r) {
  QList<QByteArray> out;
  for (const FormPart& p : formOf(r)) out << p.name;
  return out;
}

bool loggedIn(const Request& r) { return r.header("cookie").contains(kSession); }

// The status is 200 whatever the body says, so refusals and login pages can be told from success
// only by their text. Header lines passed in extra must each end in CRLF.
Response html(const QByteArray& body, const QByteArray& extra = QByteArray()) {
  return reply(200, "<!DOCTYPE html><html><body>" + body + "</body></html>", "Content-Type: text/html\r\n" + extra);
}

// Served in place of any page asked for without the session cookie.
const QByteArray kLoginPage =
    "<form action='valida.php' method='post'><input name='username'>"
    "<input type='password' name='password'></form>";

// QVERIFY leaves only this helper when opening fails; the slot is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

}  // namespace

class tst_CraSite : public QObject {
  Q_OBJECT

  TestCertificate authority_, siteCert_, strangerAuthority_, strangerCert_;
  QTemporaryDir dir_;
  QString caFile_;
  // Raw OpenSSL contexts owned by this class. The servers use them, so they are freed only after
  // the servers are gone.
  SSL_CTX* tls_ = nullptr;
  SSL_CTX* strangerTls_ = nullptr;
  std::unique_ptr<StubServer> cra_;       // https
  std::unique_ptr<StubServer> exchange_;  // plain http
  // Read inside the route handlers while a slot is waiting for its request, hence atomic, as is
  // the mode below.
  std::atomic<bool> refuseUploads_{false};
  std::atomic<int> exchangeAnswer_{0};  // 0 "ok ", 1 "OK", 2 HTTP 500

  // The common starting point: both servers by base URL, the test authority as the only accepted
  // issuer and a 3 second read limit. exchangeAllowsPlainHttp keeps its default, and
  // exchangePasswordsNeedHttpsUnlessAllowed depends on that default being off.
  CraSiteAddresses addresses() const {
    CraSiteAddresses a;
    a.craSite = cra_->url(QString());
    a.exchange = exchange_->url(QString());
    a.downloadRoot = dir_.filePath("programa");
    a.http.caFile = caFile_;
    a.http.readTimeoutMs = 3000;
    return a;
  }
  // The default password is not the one the login route accepts, which ends in á. A slot that has
  // to get past the login must pass "s3nhá"; the default serves only where no request is expected.
  std::shared_ptr<TProtestoCRA> client(const QString& user = "cartorio", const QString& password = "s3nha") const {
    auto c = TProtestoCRA::New(addresses());
    c->SetUsuario(user).SetSenha(password);
    return c;
  }
  // Downloads are filed under today's date, not under the date of the requests, so the folder is
  // worked out when the slot runs.
  QString downloadFolder() const {
    return QDir(dir_.filePath("programa")).filePath("CRA/" + QDate::currentDate().toString("yyyy-MM-dd"));
  }
  QList<Request> requestsTo(const StubServer& s, const QByteArray& path) const {
    QList<Request> out;
    for (const Request& r : s.requests())
      if (r.path == path) out << r;
    return out;
  }

  void routeCraSite() {
    cra_->route("/CRA/sistema/login/valida.php", [](const Request& r) {
      // The site redirects a refused login too, back to its login page.
      if (field(r, "username") == "cartorio" && field(r, "password") == "s3nh\xE1")
        return reply(302, "", "Location: /CRA/sistema/index.php\r\nSet-Cookie: " + kSession + "; Path=/\r\n");
      return reply(302, "", "Location: /CRA/sistema/login/index.php?erro=1\r\n");
    });
    // A hex escape swallows every hex digit after it, so text that follows \xE1 here must not
    // start with 0-9 or a-f.
    cra_->route("/CRA/sistema/login/index.php",
                [](const Request&) { return html("<p>Usu\xE1rio ou senha inv\xE1lidos</p>" + kLoginPage); });
    // The same address gives two pages: with the cookie one that offers "Sair", without it the
    // login form.
    cra_->route("/CRA/sistema/index.php", [](const Request& r) {
      if (!loggedIn(r)) return html(kLoginPage);
      return html("<h1>CRA - Central de Remessa de Arquivos</h1><a href='sair.php'>Sair</a>");
    });
    // One handler for both upload pages with three outcomes: no session, refused, accepted. All
    // three have status 200, so a client that trusted the status would take a refusal for success.
    // The accepted page repeats the file name of the first part.
    auto upload = [this](const Request& r) {
      if (!loggedIn(r)) return html(kLoginPage);
      if (refuseUploads_) return html("<p>Arquivo fora do layout. Envio n\xE3o realizado.</p>");
      return html("<p>Arquivo " + formOf(r).value(0).fileName + " enviado com sucesso!</p>");
    };
    cra_->route("/CRA/sistema/enviaretorno/enviaretorno.php", upload);
    cra_->route("/CRA/sistema/enviaconfirmacao/enviaconfirmacao.php", upload);
    cra_->route("/CRA/sistema/recebeCPDP/", [](const Request& r) {
      if (!loggedIn(r)) return html(kLoginPage);
      // Only 5 March 2026 has requests; any other day gets a page without links.
      if (field(r, "datalog") != "2026-03-05") return html("<p>Nenhum arquivo pendente.</p>");
      // Eight rows of which three may be fetched: the baixaarq link for 237, the upper-case one
      // for 341, and the one whose presenter code holds path parts. The baixaarqCP rows in three
      // spellings, the PDF and the text outside a link must be skipped. Matching by the start of
      // the function name, or with regard to case, would change the result.
      return html(
          "<table><tr><td><a href=\"javascript:baixaarq('DP','TXT','237','05/03/2026','1')\">DP2370503.261</a></td></tr>"
          "<tr><td><a href=\"javascript:baixaarqCP('CP','TXT','237','05/03/2026','1')\">CP</a></td></tr>"
          "<tr><td><a href=\"javascript:BAIXAARQCP('CP','TXT','341','05/03/2026','1')\">CP</a></td></tr>"
          "<tr><td><a href=\"javascript:BaixaArqCp('CP','TXT','001','05/03/2026','1')\">CP</a></td></tr>"
          "<tr><td><a href=\"javascript:baixaarq('DP','PDF','237','05/03/2026','1')\">PDF</a></td></tr>"
          "<tr><td>baixaarq('DP','TXT','999','05/03/2026','9') no link</td></tr>"
          "<tr><td><A HREF=\"javascript:BAIXAARQ('DP','TXT','341','05/03/2026','2')\">DP3410503.262</A></td></tr>"
          "<tr><td><a href=\"javascript:baixaarq('DP','TXT','../../../fora','05/03/2026','3')\">hostil</a></td></tr>"
          "</table>");
    });
    cra_->route("/CRA/sistema/arquivos/index.php", [](const Request& r) {
      if (!loggedIn(r)) return html(kLoginPage);
      // The control byte and \xFF at the end reveal a client that decodes or trims the content
      // instead of storing the bytes.
      return reply(200, "2" + field(r, "codapres") + " pedido \xE7\r\n\x01\xFF", "Content-Type: text/plain\r\n");
    });
    // Answers without a session and checks its three fields instead. The page mixes what counts
    // with what doesn't: the 600 wide table has ten-digit numbers that must not be taken, and the
    // 800 wide ones have headings in th and in td, blanks and a bold tag around numbers, and a
    // second tbody whose last cell is no protocol.
    cra_->route("/CRA/v43/InterCA35_TIT_CAN_SEM_VE.php", [](const Request& r) {
      if (field(r, "acao") != "CHAMADA" || field(r, "usua") != "cartorio" || field(r, "muni") != "3550308")
        return html("<p>Par\xE2metros inv\xE1lidos</p>");
      return html(
          "<table width='600'><tr><td>x</td><td>9999999999</td></tr><tr><td>x</td><td>8888888888</td></tr></table>"
          "<table width=\"800\"><tr><th>Apresentante</th><th>Protocolo</th></tr>"
          "<tr><td>237</td><td> 0000004321 </td></tr><tr><td>341</td><td><b>0000000077</b></td></tr></table>"
          "<table width=\"800\"><tbody><tr><td>t\xEDtulo</td><td>protocolo</td></tr>"
          "<tr><td>1</td><td>0000000500</td></tr></tbody><tbody><tr><td>2</td><td>outra se\xE7\xE3o</td></tr></tbody></table>");
    });
  }

  void routeExchange() {
    exchange_->route("/app/distribuicao/upload.php", [this](const Request&) {
      // Read once, so that both decisions below see the same mode.
      const int mode = exchangeAnswer_;
      // The body says "ok" on purpose: the error status must win over the text.
      if (mode == 2) return reply(500, "ok");
      return reply(200, mode == 0 ? "ok \r\n" : "OK");
    });
    exchange_->route("/app/distribuicao/lista_dir.php", [](const Request& r) {
      // A wrong password is answered with status 200 and an empty list, not with an HTTP error.
      if (field(r, "senha") != "s3nha") return reply(200, "{\"response\":\"negado\",\"value\":[]}");
      // Between two good entries stand a blank name and an object without "file"; both must be
      // dropped without losing the entry after them.
      return reply(200, "{\"response\":\"ok\",\"value\":[{\"file\":\"2026-03-05/01\"},{\"file\":\"  \"},{\"x\":1},"
                        "{\"file\":\"2026-03-05/02\"}]}");
    });
    exchange_->route("/app/distribuicao/lista_files.php", [](const Request& r) {
      // Repeats the requested path in the file name and leaves "response" empty, which must not
      // keep the client from reading the list.
      return reply(200, "{\"response\":\"\",\"value\":[{\"file\":\"" + field(r, "path") + "/B2370503.261\"}]}");
    });
    exchange_->route("/app/distribuicao/2026-03-05/01/B2370503.261",
                     [](const Request&) { return reply(200, "0237BANCO\r\n", "Content-Type: text/plain\r\n"); });
  }

 private slots:
  // SIGPIPE is ignored because a stub may still be writing when the client has given up, as in the
  // time limit slot; the signal would end the whole test program.
  void initTestCase() {
    ::signal(SIGPIPE, SIG_IGN);
    QVERIFY(authority_.make("DNS:ledrano-test-ca", "Ledrano Test CA"));
    QVERIFY(siteCert_.makeSignedBy("IP:127.0.0.1", authority_));
    QVERIFY(strangerAuthority_.make("DNS:stranger-ca", "Stranger CA"));
    // Same address as the good certificate, so the issuer is the only thing that differs between
    // the two.
    QVERIFY(strangerCert_.makeSignedBy("IP:127.0.0.1", strangerAuthority_));
    caFile_ = dir_.filePath("ca.pem");
    QVERIFY(authority_.writePem(caFile_));
    tls_ = siteCert_.serverContext();
    strangerTls_ = strangerCert_.serverContext();
    cra_ = std::make_unique<StubServer>(tls_);
    exchange_ = std::make_unique<StubServer>();
    routeCraSite();
    routeExchange();
  }
  // The servers go first because they use the contexts. SSL_CTX_free accepts null, so a context
  // that was never made does no harm.
  void cleanupTestCase() {
    cra_.reset();
    exchange_.reset();
    SSL_CTX_free(tls_);
    SSL_CTX_free(strangerTls_);
  }
  // Routes and files in dir_ stay from slot to slot; only the recorded requests and the answer
  // modes start afresh.
  void init() {
    cra_->clearRequests();
    exchange_->clearRequests();
    refuseUploads_ = false;
    exchangeAnswer_ = 0;
  }

  void loginWithTheRightPasswordKeepsTheSession() {
    auto c = client("cartorio", "s3nhá");
    QVERIFY(c->Login());
    const QList<Request> posts = requestsTo(*cra_, "/CRA/sistema/login/valida.php");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(namesOf(posts[0]), QList<QByteArray>({"ip", "username", "password"}));
    QCOMPARE(field(posts[0], "ip"), QByteArray("0.0.0.0"));
    QCOMPARE(field(posts[0], "password"), QByteArray("s3nh\xE1"));  // Windows-1252
    QCOMPARE(posts[0].header("user-agent"), QByteArray("Mozilla/3.0 (compatible; \"\")"));
    QVERIFY(c->Login());
    QCOMPARE(requestsTo(*cra_, "/CRA/sistema/login/valida.php").size(), 1);
  }

  // Both a good and a bad login are answered with 302, so the client has to judge the page it ends
  // up on.
  void wrongPasswordIsRefusedThoughTheSiteRedirects() {
    auto c = client("cartorio", "errada");
    const QString failure = failureOf([&] { c->Login(); });
    QCOMPARE(failure, QStringLiteral("Não foi possível acessar ao sistema da CRA. Tente novamente mais tarde\r\rErro: "
                                     "usuário ou senha não aceitos pelo site da CRA."));
    // The file has to exist; otherwise PostRT could fail over the file, and the slot would say
    // nothing about the login. With it in place, the failure is the refused login and no upload is
    // sent.
    QFile probe(dir_.filePath("nada.txt"));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    QVERIFY(!failureOf([&] { c->PostRT(probe.fileName()); }).isEmpty());
    QVERIFY(requestsTo(*cra_, "/CRA/sistema/enviaretorno/enviaretorno.php").isEmpty());
  }

  // The caller passes an empty pointer and gets the cookie store back through it, ready for
  // requests of its own. A refusal here has a different opening, "Erro001", from the one of
  // TProtestoCRA::Login().
  void siteLoginLeavesItsCookieWithTheCaller() {
    std::shared_ptr<HttpCookieManager> cookies;
    QVERIFY(CraSiteLogin(cookies, "cartorio", "s3nhá", addresses()));
    QVERIFY(cookies);
    const HttpAnswer page = HttpGetOrPost(cra_->url("/CRA/sistema/index.php"), cookies.get(), nullptr, addresses().http);
    // The index page shows "Sair" only to a request with the session cookie, so this proves that
    // the cookie was stored and sent.
    QVERIFY2(page.text.contains("Sair"), qPrintable(page.text));

    std::shared_ptr<HttpCookieManager> other;
    const QString failure = failureOf([&] { CraSiteLogin(other, "cartorio", "x", addresses()); });
    QCOMPARE(failure, QStringLiteral("Erro001\r\rMensagem: usuário ou senha não aceitos pelo site da CRA."));
  }

  // No Login() is called here: the first PostRT logs in by itself and the second uses the same
  // session, hence two uploads and one login.
  void returnUploadIsConfirmedAndReusesTheLogin() {
    const QString file = dir_.filePath("R2371412.261");
    writeFile(file, "0237 retorno\r\n");
    auto c = client("cartorio", "s3nhá");
    QVERIFY(c->PostRT(file));
    QVERIFY(c->PostRT(file));
    QCOMPARE(requestsTo(*cra_, "/CRA/sistema/login/valida.php").size(), 1);
    const QList<Request> uploads = requestsTo(*cra_, "/CRA/sistema/enviaretorno/enviaretorno.php");
    QCOMPARE(uploads.size(), 2);
    for (const Request& r : uploads) {
      QVERIFY(loggedIn(r));
      const QList<FormPart> parts = formOf(r);
      QCOMPARE(parts.size(), 1);
      QCOMPARE(parts[0].name, QByteArray("fileToUpload"));
      // Only the base name is sent, never the local folder.
      QCOMPARE(parts[0].fileName, QByteArray("R2371412.261"));
      QCOMPARE(parts[0].contentType, QByteArray("text/xml"));
      QCOMPARE(parts[0].data, QByteArray("0237 retorno\r\n"));
    }
  }

  void refusedUploadIsReportedAndTheCallerStampsNothing_data() {
    QTest::addColumn<bool>("confirmation");
    QTest::newRow("return") << false;
    QTest::newRow("confirmation") << true;
  }
  // stamped stands for the work a caller does after a confirmed upload. The refusal arrives with
  // status 200 and must surface as an exception, so the increment is not reached. The message
  // carries the text of the page, decoded from Windows-1252, and ends with the file path.
  // Afterwards the same object uploads successfully, so a refusal doesn't spoil it.
  void refusedUploadIsReportedAndTheCallerStampsNothing() {
    QFETCH(bool, confirmation);
    const QString file = dir_.filePath("C2371412.261");
    writeFile(file, "0237\r\n");
    refuseUploads_ = true;
    auto c = client("cartorio", "s3nhá");
    int stamped = 0;
    const QString failure = failureOf([&] {
      if (confirmation ? c->PostCF(file) : c->PostRT(file)) ++stamped;
    });
    QCOMPARE(stamped, 0);
    QVERIFY2(failure.startsWith(QStringLiteral("Ocorreu um erro. Tente novamente mais tarde..\r\rErro: o site da CRA não "
                                               "confirmou o recebimento do arquivo.")),
             qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("Envio não realizado")), qPrintable(failure));
    QVERIFY(failure.endsWith(QStringLiteral("\r\rArquivo: ") + file));

    refuseUploads_ = false;
    if (confirmation ? c->PostCF(file) : c->PostRT(file)) ++stamped;
    QCOMPARE(stamped, 1);
  }

  // The file is checked before anything goes out, even the login, which is why the default client
  // will do here.
  void missingConfirmationFileIsReported() {
    const QString file = dir_.filePath("C0000000.001");
    const QString failure = failureOf([&] { client()->PostCF(file); });
    QCOMPARE(failure, QStringLiteral("Arquivo não existe.\r\rArquivo: ") + file);
    QVERIFY(cra_->requests().isEmpty());
  }

  // Found files are appended and what the list held before stays in front. The names are put
  // together from the link: DP, presenter 237, day and month 0503, year 26 and sarq 1 give
  // DP2370503.261. The third code, "../../../fora", is cut at its last slash, which also takes the
  // DP away and leaves fora0503.263 inside the day's folder.
  void withdrawalRequestsAreDownloadedUnderSafeNames() {
    QStringList files = {"já estava"};
    auto c = client("cartorio", "s3nhá");
    QVERIFY(c->DownloadDP(QDate(2026, 3, 5), files));
    const QString folder = downloadFolder();
    QCOMPARE(files, QStringList({"já estava", folder + "/DP2370503.261", folder + "/DP3410503.262", folder + "/fora0503.263"}));
    // Starts at 1 because entry 0 is the text put in beforehand, not a file.
    for (qsizetype i = 1; i < files.size(); ++i) {
      QFile f(files[i]);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QVERIFY(f.readAll().endsWith(" pedido \xE7\r\n\x01\xFF"));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    // dir_ lies three levels above the day's folder (programa, CRA, date), just where "../../../"
    // would lead.
    QVERIFY(!QFile::exists(dir_.filePath("fora0503.263")));

    const QList<Request> fetches = requestsTo(*cra_, "/CRA/sistema/arquivos/index.php");
    QCOMPARE(fetches.size(), 3);
    QCOMPARE(namesOf(fetches[0]), QList<QByteArray>({"tipo", "modo", "data", "codapres", "sarq"}));
    QCOMPARE(field(fetches[0], "tipo"), QByteArray("DP"));
    QCOMPARE(field(fetches[0], "modo"), QByteArray("TXT"));
    QCOMPARE(field(fetches[0], "data"), QByteArray("05/03/2026"));
    QCOMPARE(field(fetches[1], "codapres"), QByteArray("341"));
    QCOMPARE(field(fetches[1], "sarq"), QByteArray("2"));
    for (const Request& r : fetches) QVERIFY(loggedIn(r));
    QCOMPARE(field(requestsTo(*cra_, "/CRA/sistema/recebeCPDP/").value(0), "datalog"), QByteArray("2026-03-05"));
  }

  // A day without links counts as success: the result is true and the list is left as it was, not
  // emptied.
  void dayWithoutRequestsLeavesTheListAlone() {
    QStringList files = {"a"};
    QVERIFY(client("cartorio", "s3nhá")->DownloadDP(QDate(2026, 3, 6), files));
    QCOMPARE(files, QStringList({"a"}));
  }

  // tipo takes the second argument of the link, "TXT", not the leading 'DP'. An unreadable date
  // leaves only the date invalid while the other fields are kept; too few arguments leave all the
  // fields empty.
  void downloadLinksAreParsed_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("codapres");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QString>("sarq");
    QTest::newRow("quoted") << "javascript:baixaarq('DP','TXT','237','05/03/2026','1')" << "TXT" << "237"
                            << QDate(2026, 3, 5) << "1";
    QTest::newRow("blanks separate") << "baixaarq('DP', 'TXT', '001', '31/12/2025', '9')" << "TXT" << "001"
                                     << QDate(2025, 12, 31) << "9";
    QTest::newRow("not a date") << "baixaarq('DP','TXT','237','ontem','1')" << "TXT" << "237" << QDate() << "1";
    QTest::newRow("too few items") << "baixaarq('DP')" << "" << "" << QDate() << "";
  }
  void downloadLinksAreParsed() {
    QFETCH(QString, href);
    QFETCH(QString, tipo);
    QFETCH(QString, codapres);
    QFETCH(QDate, data);
    QFETCH(QString, sarq);
    const TDados d = ParseCraDownloadLink(href);
    QCOMPARE(d.tipo, tipo);
    QCOMPARE(d.codapres, codapres);
    QCOMPARE(d.data, data);
    QCOMPARE(d.sarq, sarq);
  }

  // Everything up to the last slash or backslash goes, then colons and control characters, and
  // double dots shrink to one: "C:\x01x.txt" becomes "Cx.txt" and "DP..1" becomes "DP.1". A name
  // made of dots alone or ending in a slash comes out empty, so callers must expect an empty
  // result.
  void serverFileNamesAreReducedToSafeBaseNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "B2370503.261" << "B2370503.261";
    QTest::newRow("path") << "2026/01/B2370503.261" << "B2370503.261";
    QTest::newRow("parent") << "../../etc/passwd" << "passwd";
    QTest::newRow("backslashes") << "..\\..\\Windows\\x.txt" << "x.txt";
    QTest::newRow("dots inside") << "DP..1" << "DP.1";
    QTest::newRow("only dots") << ".." << "";
    QTest::newRow("drive and control") << "C:\x01x.txt" << "Cx.txt";
    QTest::newRow("trailing slash") << "pasta/" << "";
  }
  void serverFileNamesAreReducedToSafeBaseNames() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(SafeBaseName(name), safe);
  }

  void stalledSiteTimesOut() {
    StubServer slow(tls_);
    slow.route("/CRA/sistema/login/valida.php", [](const Request&) {
      Response r;
      // Promises 100 bytes, sends the 6 of "<html>" and then goes quiet, so the client is stuck in
      // the middle of a body instead of failing to connect.
      r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n<html>";
      r.stall = true;
      return r;
    });
    CraSiteAddresses a = addresses();
    a.craSite = slow.url(QString());
    a.http.readTimeoutMs = 300;
    auto c = TProtestoCRA::New(a);
    QElapsedTimer clock;
    clock.start();
    const QString failure = failureOf([&] { c->Login(); });
    QVERIFY2(failure.startsWith(QStringLiteral("Não foi possível acessar ao sistema da CRA. Tente novamente mais "
                                               "tarde\r\rErro: Ocorreu o seguinte erro: ")),
             qPrintable(failure));
    QVERIFY2(failure.contains("timed out"), qPrintable(failure));
    // A wide margin over the 300 ms limit for slow machines, yet short enough to notice a limit
    // that isn't applied.
    QVERIFY(clock.elapsed() < 5000);
  }

  // Both rows expect a refusal. With the CA file only the test authority is accepted, and without
  // it the system store, which doesn't know the stranger either.
  void certificateOfAnUnknownAuthorityIsRefused_data() {
    QTest::addColumn<bool>("withCaFile");
    QTest::newRow("test authority trusted") << true;
    QTest::newRow("system store") << false;
  }
  void certificateOfAnUnknownAuthorityIsRefused() {
    QFETCH(bool, withCaFile);
    StubServer stranger(strangerTls_);
    // This page would pass as a login, as the wait animation slot shows, so only the certificate
    // can make the call fail.
    stranger.route("/CRA/sistema/login/valida.php", [](const Request&) { return html("<a>Sair</a>"); });
    CraSiteAddresses a = addresses();
    a.craSite = stranger.url(QString());
    if (!withCaFile) a.http.caFile.clear();
    const QString failure = failureOf([&] {
      auto c = TProtestoCRA::New(a);
      c->SetUsuario("cartorio").SetSenha("s3nhá");
      c->Login();
    });
    QVERIFY2(failure.startsWith(QStringLiteral("Não foi possível acessar ao sistema da CRA.")), qPrintable(failure));
    // The connection must end during the handshake, before user and password are sent.
    QVERIFY(stranger.requests().isEmpty());
  }

  // The exchange server lends its http address. The scheme is checked before connecting, so the
  // server sees nothing.
  void craSiteOnlyOverHttps() {
    CraSiteAddresses a = addresses();
    a.craSite = exchange_->url(QString());  // http
    const QString failure = failureOf([&] { TProtestoCRA::New(a)->Login(); });
    QVERIFY2(failure.contains(QStringLiteral("precisa começar com https://")), qPrintable(failure));
    QVERIFY(exchange_->requests().isEmpty());
  }

  // The body comes in seven pieces, six single bytes and the rest, 100 ms apart. That keeps the
  // request busy for over half a second, far within the 3 second read limit, while the wait window
  // has to advance at least three steps. Content-Length must match the body, or the client would
  // wait for more or stop early.
  void waitAnimationMovesDuringARequest() {
    StubServer slow(tls_);
    slow.route("/CRA/sistema/login/valida.php", [](const Request&) {
      Response r;
      const QByteArray body = "<html><body><a href='sair.php'>Sair</a></body></html>";
      r.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
              "\r\nConnection: close\r\n\r\n";
      for (char c : body.left(6)) r.drip << QByteArray(1, c);
      r.drip << body.mid(6);
      r.dripGapMs = 100;
      return r;
    });
    CraSiteAddresses a = addresses();
    a.craSite = slow.url(QString());
    ThreadMSG_Aguarde wait;
    const int before = wait.steps();
    QVERIFY(TProtestoCRA::New(a)->Login());
    QVERIFY2(wait.steps() - before >= 3, qPrintable(QString::number(wait.steps() - before)));
  }

  // This page needs neither login nor cookie, and the slot checks that none is used. The three
  // numbers come from the second column of the wide tables, in page order and freed of blanks and
  // tags.
  void cancellationPageGivesProtocolsOfItsWideTables() {
    QCOMPARE(DownloadCraCancelamentos("cartorio", "3550308", addresses()),
             QStringList({"0000004321", "0000000077", "0000000500"}));
    const QList<Request> posts = requestsTo(*cra_, "/CRA/v43/InterCA35_TIT_CAN_SEM_VE.php");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(namesOf(posts[0]), QList<QByteArray>({"acao", "usua", "muni"}));
    QVERIFY(posts[0].header("cookie").isEmpty());
    QVERIFY(requestsTo(*cra_, "/CRA/sistema/login/valida.php").isEmpty());
  }

  // Only a body of "ok" with status 200 counts, with blanks around it allowed. Upper case and an
  // error status are both reported as false, not as an exception.
  void distributionFileUpload_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ok with blanks") << 0 << true;
    QTest::newRow("upper-case OK") << 1 << false;
    QTest::newRow("server error") << 2 << false;
  }
  void distributionFileUpload() {
    QFETCH(int, answer);
    QFETCH(bool, accepted);
    exchangeAnswer_ = answer;
    const QString remessa = dir_.filePath("B2370503.261");
    // The call is given the name of the B file but sends the C file of the same name beside it.
    // The B file itself is never written here, which shows that the call doesn't need it.
    writeFile(dir_.filePath("C2370503.261"), "0237 confirmacao\r\n");
    CraSiteAddresses a = addresses();
    a.exchangeAllowsPlainHttp = true;
    QCOMPARE(UploadDistributionFile(remessa, {"12.345.678/0001-95", "distrib", "s3nha"}, a), accepted);
    const QList<Request> posts = requestsTo(*exchange_, "/app/distribuicao/upload.php");
    QCOMPARE(posts.size(), 1);
    QCOMPARE(namesOf(posts[0]), QList<QByteArray>({"cnpj", "usuario", "senha", "data", "file"}));
    QCOMPARE(field(posts[0], "cnpj"), QByteArray("12.345.678/0001-95"));
    QCOMPARE(field(posts[0], "data"), QDate::currentDate().toString("yyyy-MM-dd").toLatin1());
    const FormPart file = formOf(posts[0]).last();
    QCOMPARE(file.fileName, QByteArray("C2370503.261"));
    QCOMPARE(file.data, QByteArray("0237 confirmacao\r\n"));
  }

  // There is no C9990101.011 next to the named file, so the call returns false before contacting
  // the exchange.
  void distributionUploadWithoutConfirmationFileSendsNothing() {
    CraSiteAddresses a = addresses();
    a.exchangeAllowsPlainHttp = true;
    QVERIFY(!UploadDistributionFile(dir_.filePath("B9990101.011"), {"1", "u", "s"}, a));
    QVERIFY(exchange_->requests().isEmpty());
  }

  // The C file is written first so that its absence can't be what stops the upload. Over plain
  // http both calls must throw before sending, since the password would travel unencrypted; the
  // message names the setting DSPTRCHTP.
  void exchangePasswordsNeedHttpsUnlessAllowed() {
    const QString remessa = dir_.filePath("B2370503.261");
    writeFile(dir_.filePath("C2370503.261"), "0237\r\n");
    const CraSiteAddresses a = addresses();  // http, not allowed
    QString failure = failureOf([&] { UploadDistributionFile(remessa, {"1", "u", "s3nha"}, a); });
    QVERIFY2(failure.contains(QStringLiteral("DSPTRCHTP")), qPrintable(failure));
    failure = failureOf([&] { ListExchangeFolders({"1", "u", "s3nha"}, QDate(2026, 3, 5), a); });
    QVERIFY2(failure.contains(QStringLiteral("não usa HTTPS")), qPrintable(failure));
    QVERIFY(exchange_->requests().isEmpty());

    // Over https the same request goes without the setting.
    StubServer secure(tls_);
    secure.route("/app/distribuicao/upload.php", [](const Request&) { return reply(200, "ok"); });
    CraSiteAddresses b = addresses();
    b.exchange = secure.url(QString());
    QVERIFY(UploadDistributionFile(remessa, {"1", "u", "s3nha"}, b));
    QCOMPARE(secure.requests().size(), 1);
  }

  void exchangeListingsAndFiles() {
    CraSiteAddresses a = addresses();
    a.exchangeAllowsPlainHttp = true;
    const QStringList folders = ListExchangeFolders({"12.345.678/0001-95", "cartorio", "s3nha"}, QDate(2026, 3, 5), a);
    QCOMPARE(folders, QStringList({"2026-03-05/01", "2026-03-05/02"}));
    const Request dirPost = requestsTo(*exchange_, "/app/distribuicao/lista_dir.php").value(0);
    QCOMPARE(namesOf(dirPost), QList<QByteArray>({"cnpj", "usuario", "senha", "data"}));
    QCOMPARE(field(dirPost, "data"), QByteArray("2026-03-05"));
    // A refused password can't be told from a day without folders: both give an empty list.
    QCOMPARE(ListExchangeFolders({"1", "cartorio", "errada"}, QDate(2026, 3, 5), a), QStringList());

    const QStringList files = ListExchangeFiles(folders[0], a);
    // The entries carry their folder, so files[0] can be handed to DownloadExchangeFile as it is.
    QCOMPARE(files, QStringList({"2026-03-05/01/B2370503.261"}));
    QCOMPARE(namesOf(requestsTo(*exchange_, "/app/distribuicao/lista_files.php").value(0)), QList<QByteArray>({"path"}));
    const QByteArray bytes = DownloadExchangeFile(files[0], a);
    QCOMPARE(bytes, QByteArray("0237BANCO\r\n"));
    QCOMPARE(requestsTo(*exchange_, "/app/distribuicao/2026-03-05/01/B2370503.261").value(0).method, QByteArray("GET"));
    // The first 12 characters are "2026-03-05/0", so the name passed in is "../2026-03-05/0". The
    // file must still land directly in dir_, neither above it nor in a subfolder.
    const QString saved = SaveDownloadedFile(dir_.path(), "../" + files[0].left(12), bytes);
    QCOMPARE(QFileInfo(saved).dir().absolutePath(), QDir(dir_.path()).absolutePath());
    // No route exists for this path; a failed download raises an exception instead of returning
    // empty bytes.
    QVERIFY(!failureOf([&] { DownloadExchangeFile("2026-03-05/01/nao-existe", a); }).isEmpty());
  }

  // The list starts with "x" to show that names are appended. Answers of the wrong shape, such as
  // a top-level array, HTML or a value that is text, add nothing and raise no error.
  void exchangeListAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("two") << QByteArray("{\"response\":\"\",\"value\":[{\"file\":\"a\"},{\"file\":\"b\"}]}")
                         << QStringList({"x", "a", "b"});
    QTest::newRow("blank and missing") << QByteArray("{\"value\":[{\"file\":\" \"},{},{\"file\":\"ção\"}]}")
                                       << QStringList({"x", "ção"});
    QTest::newRow("not an object") << QByteArray("[{\"file\":\"a\"}]") << QStringList({"x"});
    QTest::newRow("not json") << QByteArray("<html>erro</html>") << QStringList({"x"});
    QTest::newRow("value not an array") << QByteArray("{\"value\":\"a\"}") << QStringList({"x"});
  }
  void exchangeListAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, files);
    QStringList list = {"x"};
    ReadExchangeList(answer, list);
    QCOMPARE(list, files);
  }
};

// QTEST_MAIN rather than the variant without a GUI, because the wait window needs an application
// with a user interface.
QTEST_MAIN(tst_CraSite)
#include "tst_CraSite.moc"
