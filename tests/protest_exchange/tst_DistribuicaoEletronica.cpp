// The electronic distribution window against the real database and a
// loopback server playing the CRA site (HTTPS, test authority) and the
// distribution exchange (HTTP): the day folder and which files it lists,
// the download of the day's remittances, distributing a waiting file with
// its upload, and the CRA and FTP cells.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "StubHttpServer.h"
#include "core/LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/data/ProtectedSettings.h"
#include "core/kernel/Cp1252.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "protest_exchange/distribution/DistribuicaoEletronica.h"
#include "protest_exchange/distribution/Distribuicao_Eletronica_Unit.h"

using namespace testhttp;

namespace {
// The login route sets this cookie and loggedIn looks for it, so both ends of the session check
// use the same text.
const QByteArray kSession = "PHPSESSID=d1str1b";

// Parses the multipart body with the request's own content-type and returns the first part of that
// name. A missing part and an empty one both give an empty array, so a route that compares the
// result simply takes its refusing branch.
QByteArray field(const Request& r, const QByteArray& name) {
  for (const FormPart& p : parseMultipart(r.header("content-type"), r.body))
    if (p.name == name) return p.data;
  return QByteArray();
}
// A substring test, so the session is still found when the client sends other cookies in the same
// header.
bool loggedIn(const Request& r) { return r.header("cookie").contains(kSession); }
Response html(const QByteArray& body) {
  return reply(200, "<!DOCTYPE html><html><body>" + body + "</body></html>", "Content-Type: text/html\r\n");
}
// The CRA routes answer this form with status 200 when the session cookie is missing. A client has
// to recognise the form itself, because the status looks like success.
const QByteArray kLoginPage = "<form><input name='username'><input type='password' name='password'></form>";

// Columns count from 1, as in the record layout: put(h, 62, "000042") overwrites bytes 61 to 66.
// The replaced length equals the value's length, so a 600-byte record keeps its size as long as
// the value ends inside it.
void put(QByteArray& line, int col, const QByteArray& value) { line.replace(col - 1, value.size(), value); }
// A remittance of the presenter dated `data` with `count` titles (the header is what the list reads).
QByteArray remessa(const QByteArray& apres, const QDate& data, int count, const QByteArray& seq = "000042") {
  // Just a header and a trailer are written, with no detail lines. A count of 12 is therefore a
  // claim of the header, and the list is expected to show it without counting titles.
  QByteArray h(600, ' ');
  put(h, 1, "0");
  put(h, 2, apres);
  // Padding first and cutting to 40 afterwards fills columns 5 to 44 exactly, whatever the length
  // of the presenter's code, and stops right before the date at column 45.
  put(h, 5, ("BANCO " + apres + QByteArray(40, ' ')).left(40));
  put(h, 45, data.toString("ddMMyyyy").toLatin1());
  put(h, 53, "BFOSDTTPR");
  put(h, 62, seq);
  put(h, 72, QByteArray::number(count).rightJustified(4, '0'));
  QByteArray t(600, ' ');
  put(t, 1, "9");
  return h + "\r\n" + t + "\r\n";
}
// Replaces the content of an existing file but does not create its folder, so a test calls mkpath
// first. A file that cannot be opened aborts the whole run, since the checks after it would mean
// nothing. The bytes are flushed when f is destroyed on return.
void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(bytes);
}
}  // namespace

// One database, one certificate chain and two servers serve the whole class, while init puts the
// rows, the day folder and the request logs back before each test. A test normally prepares files
// or settings, calls window(), clicks through the window's public methods and then checks the
// list, the dialogs and the requests that the servers received.
class TestDistribuicaoEletronica : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Owns the database connection that db() hands out by reference. The windows get a pointer to
  // that connection, so a window must not outlive this object.
  std::unique_ptr<Tsist_DModule> dm_;
  TestCertificate authority_, siteCert_;
  QString caFile_;
  // A raw pointer owned by this class: initTestCase obtains it and cleanupTestCase frees it, after
  // the server that was given it.
  SSL_CTX* tls_ = nullptr;
  std::unique_ptr<StubServer> cra_;
  std::unique_ptr<StubServer> exchange_;
  // Read inside the route at each request, so a test can turn success into failure between two
  // clicks without registering the route again. Being atomic, it may be read from another thread
  // than the one that sets it.
  std::atomic<bool> exchangeFails_{false};
  std::atomic<bool> secondFileFails_{false};
  // Read from the clock once, when the object is built. The folder name, the remittances and the
  // window all take their date from here, so they agree even if midnight passes during the run.
  const QDate hoje_ = QDate::currentDate();
  DbConnection& db() { return dm_->DATABASE; }
  QString scalar(const QString& sql) { return LoginFixture::scalar(db(), sql); }
  QString root() const { return dir_.filePath(QStringLiteral("programa")); }
  // The day's folder is named by ISO date, for example programa/CRA/2026-12-16 under the temporary
  // directory.
  QString pasta() const { return QDir(root()).filePath(QStringLiteral("CRA/") + hoje_.toString(QStringLiteral("yyyy-MM-dd"))); }
  // Writes one setting by the path its code requires: protected codes go through the statement
  // ProtectedSettings builds, the others through a plain replace. init does not restore settings,
  // so a test that changes one has to put it back itself.
  void setting(const char* code, const QString& value) {
    const QString c = QString::fromLatin1(code);
    if (ProtectedSettings::isProtectedCode(c))
      db().exec(ProtectedSettings::storeStatement(db(), c, value));
    else
      db().exec(QStringLiteral("replace into sistema_cadastro (codigo, valor) values ('%1', %2)").arg(c, db().quote(value)));
    // Drops the cached settings, so that a value read earlier does not hide the new one from the
    // next window.
    ClearCadastroCache();
  }
  // Builds the window first and redirects its addresses afterwards, so this works as long as the
  // constructor sends no request. The list is already filled when this returns, so files and rows
  // that a test expects in it must exist before the call.
  std::unique_ptr<TDistribuicao_Eletronica> window() {
    auto w = std::make_unique<TDistribuicao_Eletronica>(&db(), root(), hoje_);
    w->Enderecos.craSite = cra_->url(QString());
    w->Enderecos.exchange = exchange_->url(QString());
    // exchange_ is created without a TLS context and so speaks plain HTTP, which the window has to
    // be told to accept.
    w->Enderecos.exchangeAllowsPlainHttp = true;
    // The site's certificate is signed by the test authority, which no system store knows. Giving
    // its PEM file here lets the client verify the chain.
    w->Enderecos.http.caFile = caFile_;
    w->Enderecos.http.readTimeoutMs = 3000;
    return w;
  }
  // Keeps the order of the server's log, so first() is the earliest request to that path. The path
  // must match exactly.
  QList<Request> requestsTo(const StubServer& s, const QByteArray& path) const {
    QList<Request> out;
    for (const Request& r : s.requests())
      if (r.path == path) out << r;
    return out;
  }
  // Flattens each entry into number, file, status and title count, such as "2 B2371612.261
  // AGUARDANDO 12", so that one comparison checks content, order and length of the list.
  QStringList rows(const TDistribuicao_Eletronica& w) {
    QStringList out;
    for (const ArquivoRemessa& a : w.ClientDS)
      out << QStringLiteral("%1 %2 %3 %4").arg(a.n).arg(a.arquivo, a.status).arg(a.informacoes);
    return out;
  }

 private slots:
  void initTestCase() {
    ::signal(SIGPIPE, SIG_IGN);
    QVERIFY(authority_.make("DNS:ledrano-test-ca", "Ledrano Test CA"));
    QVERIFY(siteCert_.makeSignedBy("IP:127.0.0.1", authority_));
    caFile_ = dir_.filePath("ca.pem");
    QVERIFY(authority_.writePem(caFile_));
    tls_ = siteCert_.serverContext();
    cra_ = std::make_unique<StubServer>(tls_);
    exchange_ = std::make_unique<StubServer>();
    // Success and refusal are both a 302. They differ in the target and in the session cookie, so
    // a client cannot judge the login by the status code.
    cra_->route("/CRA/sistema/login/valida.php", [](const Request& r) {
      if (field(r, "username") == "distrib" && field(r, "password") == "s3nha")
        return reply(302, "", "Location: /CRA/sistema/index.php\r\nSet-Cookie: " + kSession + "; Path=/\r\n");
      return reply(302, "", "Location: /CRA/sistema/login/index.php?erro=1\r\n");
    });
    cra_->route("/CRA/sistema/login/index.php", [](const Request&) { return html(kLoginPage); });
    cra_->route("/CRA/sistema/index.php", [](const Request& r) {
      return loggedIn(r) ? html("<h1>CRA</h1><a href='sair.php'>Sair</a>") : html(kLoginPage);
    });
    // Captured by value below, because the route keeps running long after this local variable is
    // gone.
    const QByteArray dia = hoje_.toString("dd/MM/yyyy").toLatin1();
    cra_->route("/CRA/sistema/receberemessa/index.php", [dia](const Request& r) {
      if (!loggedIn(r)) return html(kLoginPage);
      // The five arguments are tipo, modo, codapres, data and sarq, as the download test confirms
      // on the posted form. The second link is in capitals and the third is no remittance: a
      // correct reader takes two files from this page, ignoring case and skipping the help link.
      return html("<table><tr><td><a href=\"javascript:baixaarq('B','TXT','237','" + dia + "','1')\">B237</a></td></tr>"
                  "<tr><td><A HREF=\"javascript:BAIXAARQ('B','TXT','341','" + dia + "','2')\">B341</A></td></tr>"
                  "<tr><td><a href='ajuda.php'>Ajuda</a></td></tr></table>");
    });
    cra_->route("/CRA/sistema/arquivos/index.php", [this](const Request& r) {
      if (!loggedIn(r)) return html(kLoginPage);
      // The 341 file is the second on the list page, so the switch breaks a download that has
      // already stored one file.
      if (field(r, "codapres") == "341" && secondFileFails_) return reply(500, "erro");
      // Builds the file from the posted fields: for codapres 237 and sarq 1 the header carries
      // presenter 237, sequence 000001 and three titles.
      return reply(200, remessa(field(r, "codapres"), hoje_, 3, "00000" + field(r, "sarq")), "Content-Type: text/plain\r\n");
    });
    cra_->route("/CRA/sistema/enviaconfirmacao/enviaconfirmacao.php", [](const Request& r) {
      return loggedIn(r) ? html("<p>Arquivo enviado com sucesso!</p>") : html(kLoginPage);
    });
    exchange_->route("/app/distribuicao/upload.php",
                     [this](const Request&) { return exchangeFails_ ? reply(500, "erro") : reply(200, "ok"); });
    dm_ = LoginFixture::makeDModule(dir_);
    // This user and the password below are the pair that the login route accepts. Both are stored
    // through dm_, which therefore has to exist by now.
    setting("DSPCRAUSR", QStringLiteral("distrib"));
    setting("DSPCRASNH", QStringLiteral("s3nha"));
    setting("CADGRLCNP", QStringLiteral("12.345.678/0001-95"));
    InstallDialogKit();
  }
  // The order follows ownership: the HTTPS server goes before the context it was given, and the
  // connection inside dm_ goes before its schema is dropped.
  void cleanupTestCase() {
    cra_.reset();
    exchange_.reset();
    SSL_CTX_free(tls_);
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    DialogScript::setModalLoop(true);
    cra_->clearRequests();
    exchange_->clearRequests();
    exchangeFails_ = false;
    secondFileFails_ = false;
    // Leaves no day folder at all. Tests that need files create it again, and the download test
    // relies on the window's own code to do so.
    QDir(pasta()).removeRecursively();
    db().exec(QStringLiteral("delete from tb_pt_distribuicao"));
    // Distribuir belongs to the window's class and not to one window, so a replacement made by a
    // test would stay for the next one. Setting it here each time undoes that.
    TDistribuicao_Eletronica::Distribuir = [this](const QString& file, DbConnection& c, const QDate&) {
      // Stands for the distribution: its rows and its confirmation file.
      const QString h = Cp1252::decode([&] {
        // The first line is the header. From it h.mid(61, 6) takes the sequence in columns 62 to
        // 67 and h.mid(1, 3) the presenter in columns 2 to 4. The scope closes the file before
        // anything else touches it.
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readLine();
      }());
      c.exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_remessa, apres_cpf_cnpj) values "
                            "((select ifnull(max(d.id), 0) + 1 from tb_pt_distribuicao d), %1, %2)")
                 .arg(c.quote(h.mid(61, 6)), c.quote(h.mid(1, 3))));
      // The steps after a distribution work on this file: its name appears in the upload's error
      // message and in the CRA cell's message.
      write(DistribuicaoEletronica::confirmacaoDe(file), "confirmacao\r\n");
      return true;
    };
  }

  // Seven files are written and two are expected. The others fail one condition each: a lower-case
  // prefix, another date, no content, the prefix C, or no write permission.
  void theDayFolderListsOnlyTodaysRemittances() {
    QDir().mkpath(pasta());
    write(QDir(pasta()).filePath("B2371612.261"), remessa("237", hoje_, 12));
    write(QDir(pasta()).filePath("B0011612.261"), remessa("001", hoje_, 2, "000007"));
    write(QDir(pasta()).filePath("b3411612.261"), remessa("341", hoje_, 1));              // lower-case b
    write(QDir(pasta()).filePath("B1041612.261"), remessa("104", hoje_.addDays(-1), 1));  // yesterday's
    write(QDir(pasta()).filePath("B7771612.261"), QByteArray());                          // empty
    write(QDir(pasta()).filePath("C2371612.261"), "confirmacao\r\n");
    write(QDir(pasta()).filePath("B3991612.261"), remessa("399", hoje_, 1));
    QFile::setPermissions(QDir(pasta()).filePath("B3991612.261"), QFile::ReadOwner);  // read-only
    // Matches the sequence 000007 and the presenter 001 of the B001 file above, which is why that
    // file is expected as PROCESSADA while B237 still waits.
    db().exec(QStringLiteral("insert into tb_pt_distribuicao (id, proc_remessa, apres_cpf_cnpj) values (1, '000007', '001')"));
    auto w = window();
    QCOMPARE(w->lbPasta->text(), QDir::toNativeSeparators(pasta()) + QDir::separator());
    // The numbers follow the name order of the files that remain, so the rejected ones leave no
    // gaps.
    QCOMPARE(rows(*w), (QStringList{"1 B0011612.261 PROCESSADA 2", "2 B2371612.261 AGUARDANDO 12"}));
    QCOMPARE(w->DBGrid1->item(1, TDistribuicao_Eletronica::cNumero)->text(), QStringLiteral("0002"));
    QCOMPARE(w->DBGrid1->item(1, TDistribuicao_Eletronica::cApresentante)->text(), QStringLiteral("BANCO 237"));
    QCOMPARE(w->DBGrid1->item(1, TDistribuicao_Eletronica::cData)->text(), hoje_.toString("dd/MM/yyyy"));
    QCOMPARE(w->DBGrid1->verticalHeader()->defaultSectionSize(), 18);
    // Chosen by hand: yesterday's is refused, another of today is added.
    const QString outro = dir_.filePath("B5551612.261");
    write(outro, remessa("555", hoje_, 4));
    QStringList escolhas{QDir(pasta()).filePath("B1041612.261"), outro};
    // Each click takes the next prepared path. The list must hold as many paths as there are
    // clicks, because takeFirst on an empty list is not allowed.
    TDistribuicao_Eletronica::EscolherArquivo = [&](QWidget*, const QString&) { return escolhas.takeFirst(); };
    w->btArquivoClick();
    QCOMPARE(DialogScript::texts(), QStringList{QString::fromUtf8("Arquivo inváido.")});
    w->btArquivoClick();
    // The chosen file lies outside the day folder and is still appended, with the next number, 3.
    // The refused one before it used no number.
    QCOMPARE(rows(*w).last(), QStringLiteral("3 B5551612.261 AGUARDANDO 4"));
    // The folder opens in the file manager.
    QUrl opened;
    TDistribuicao_Eletronica::AbrirUrl = [&](const QUrl& u) { opened = u; };
    w->btPastaClick();
    QCOMPARE(opened, QUrl::fromLocalFile(w->Pasta));
  }

  void theDownloadWritesTheDaysRemittances() {
    auto w = window();
    QVERIFY(w->ClientDS.isEmpty());
    w->btDownloadClick();
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join('|')));
    // Gives for example "1612.26". With the sarq of the link appended, presenter 237 and sarq 1
    // become B2371612.261.
    const QString n = hoje_.toString("ddMM.yy");
    QCOMPARE(rows(*w), (QStringList{QStringLiteral("1 B237%1 AGUARDANDO 3").arg(n + "1"),
                                    QStringLiteral("2 B341%1 AGUARDANDO 3").arg(n + "2")}));
    const QList<Request> list = requestsTo(*cra_, "/CRA/sistema/receberemessa/index.php");
    QCOMPARE(list.size(), 1);
    QCOMPARE(field(list.first(), "datalog"), hoje_.toString("yyyy-MM-dd").toLatin1());
    QCOMPARE(list.first().header("user-agent"), QByteArray("Mozilla/3.0 (compatible; \"\")"));
    const QList<Request> files = requestsTo(*cra_, "/CRA/sistema/arquivos/index.php");
    QCOMPARE(files.size(), 2);
    // Shows that each argument of the link reaches its own form field. Joining them with bars
    // checks all five at once.
    QCOMPARE(field(files.first(), "data") + "|" + field(files.first(), "tipo") + "|" + field(files.first(), "modo") +
                 "|" + field(files.first(), "codapres") + "|" + field(files.first(), "sarq"),
             hoje_.toString("dd/MM/yyyy").toLatin1() + "|B|TXT|237|1");
  }

  // The 500 for the second file ends the download with a single message, but the first file stays
  // on disk and in the list.
  void aFailedDownloadKeepsWhatWasWritten() {
    secondFileFails_ = true;
    auto w = window();
    w->btDownloadClick();
    QCOMPARE(DialogScript::texts(), QStringList{QString::fromUtf8("Não foi possivel baixar os arquivos de remessa.")});
    QCOMPARE(w->ClientDS.size(), 1);
    QVERIFY(w->ClientDS.first().arquivo.startsWith("B237"));
  }

  void aRefusedLoginEndsTheDownload() {
    setting("DSPCRASNH", QStringLiteral("errada"));
    auto w = window();
    w->btDownloadClick();
    // Restored before the checks, because a failing QCOMPARE returns from the function at once and
    // would leave the wrong password for the tests that follow.
    setting("DSPCRASNH", QStringLiteral("s3nha"));
    QCOMPARE(DialogScript::shown().size(), 1);
    QVERIFY(DialogScript::shown().first().text.contains(QStringLiteral("Erro001")));
    // After the refusal the list page is not requested, so the download stopped at the login.
    QVERIFY(requestsTo(*cra_, "/CRA/sistema/receberemessa/index.php").isEmpty());
  }

  // An empty user means there is nothing to log in with: the site's page goes to the browser hook
  // and the server must see no request at all.
  void withoutAUserTheDownloadOpensTheSite() {
    setting("DSPCRAUSR", QString());
    QUrl opened;
    TDistribuicao_Eletronica::AbrirUrl = [&](const QUrl& u) { opened = u; };
    auto w = window();
    w->btDownloadClick();
    setting("DSPCRAUSR", QStringLiteral("distrib"));
    QCOMPARE(opened.toString(), cra_->url(QStringLiteral("/CRA/sistema/index.php?id=0")));
    QVERIFY(cra_->requests().isEmpty());
  }

  void distributingAWaitingFileSendsItsConfirmation() {
    QDir().mkpath(pasta());
    const QString b = QDir(pasta()).filePath("B2371612.261");
    write(b, remessa("237", hoje_, 5));
    auto w = window();
    // The CRA cell of a waiting remittance does nothing.
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cCRA);
    QVERIFY(cra_->requests().isEmpty());
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cStatus);
    QVERIFY2(DialogScript::texts().isEmpty(), qPrintable(DialogScript::texts().join('|')));
    QCOMPARE(w->ClientDS.first().status, QStringLiteral("PROCESSADA"));
    QCOMPARE(w->DBGrid1->item(0, TDistribuicao_Eletronica::cStatus)->text(), QStringLiteral("PROCESSADA"));
    const QList<Request> up = requestsTo(*exchange_, "/app/distribuicao/upload.php");
    QCOMPARE(up.size(), 1);
    // A processed one is not distributed again.
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cStatus);
    QCOMPARE(scalar(QStringLiteral("select count(*) from tb_pt_distribuicao")), QStringLiteral("1"));
    // The CRA cell posts the confirmation file.
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cCRA);
    QCOMPARE(requestsTo(*cra_, "/CRA/sistema/enviaconfirmacao/enviaconfirmacao.php").size(), 1);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("Arquivo confirmação: ") + DistribuicaoEletronica::confirmacaoDe(b));
    // The FTP cell retries the exchange: success, then failure.
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cFTP);
    QCOMPARE(DialogScript::texts().last(), QStringLiteral("    Arquivo enviado com sucesso!"));
    exchangeFails_ = true;
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cFTP);
    QCOMPARE(DialogScript::texts().last(),
             QString::fromUtf8("    Ocorreu um erro ao enviar o arquivo para o FTP. O arquivo deverá ser encaminhado "
                               "manualmente para o cartório de protesto!"));
    // Refreshing reads the state from the database again.
    w->btAtualizarClick();
    QCOMPARE(w->ClientDS.first().status, QStringLiteral("PROCESSADA"));
  }

  // The failed upload does not undo the distribution: the entry stays PROCESSADA. The single
  // message ends with the confirmation's name, which the FTP cell's message leaves out, so the
  // user knows which file to send by hand.
  void aFailedUploadAfterDistributingNamesTheFile() {
    QDir().mkpath(pasta());
    write(QDir(pasta()).filePath("B2371612.261"), remessa("237", hoje_, 5));
    exchangeFails_ = true;
    auto w = window();
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cStatus);
    QCOMPARE(w->ClientDS.first().status, QStringLiteral("PROCESSADA"));
    QCOMPARE(DialogScript::texts(),
             QStringList{QString::fromUtf8("    Ocorreu um erro ao enviar o arquivo para o FTP. O arquivo deverá ser "
                                           "encaminhado manualmente para o cartório de protesto!\r\rArquivo: C2371612.261")});
  }

  void aRemittanceWithNoRowShowsWaitingAfterARefresh() {
    QDir().mkpath(pasta());
    write(QDir(pasta()).filePath("B2371612.261"), remessa("237", hoje_, 5));
    // Every title refused: the distribution inserts no row.
    TDistribuicao_Eletronica::Distribuir = [](const QString&, DbConnection&, const QDate&) { return true; };
    auto w = window();
    w->DBGrid1CellClick(0, TDistribuicao_Eletronica::cStatus);
    // Right after the click the state follows the return value of Distribuir. The refresh then
    // looks for a row, finds none and shows the file as waiting again.
    QCOMPARE(w->ClientDS.first().status, QStringLiteral("PROCESSADA"));
    w->btAtualizarClick();
    QCOMPARE(w->ClientDS.first().status, QStringLiteral("AGUARDANDO"));
  }
};

QTEST_MAIN(TestDistribuicaoEletronica)
#include "tst_DistribuicaoEletronica.moc"
