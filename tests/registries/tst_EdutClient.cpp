// The eDUT client against a loopback stand-in of the state system: sign-in
// (right, wrong, already signed in), the listing and its ends, a transfer's
// 41 fields and data text, each registration outcome, the print pages never
// requested, a stalled page given up, an unknown authority refused.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QtTest>

#include "common/SourceTree.h"
#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "registries/edut/EdutDut.h"
#include "registries/edut/RTD_eDUT_Unit.h"
#include "tests/registries/edut/EdutEnvironment.h"

using edutstub::Registro;

namespace {
// Each value carries the 1-based position of its field, so a value read from the wrong input shows
// up in a comparison: the field at index 16 gets "V17 Ção". The accented letters also travel
// through the page, the data text and the database.
QList<QPair<QString, QString>> fullTransfer() {
  QList<QPair<QString, QString>> in;
  const auto& campos = DutCampos();
  for (size_t i = 0; i < campos.size(); ++i) {
    const QString name = QString::fromLatin1(campos[i].input);
    if (name.isEmpty() || name == QLatin1String("selo")) continue;
    in << qMakePair(name, QStringLiteral("V%1 Ção").arg(i + 1));
  }
  // Upper-case names match too, a later input overwrites an earlier one, and
  // unknown ones are ignored.
  in << qMakePair(QStringLiteral("PLACA"), QStringLiteral("ABC1D23")) << qMakePair(QStringLiteral("outro"), QStringLiteral("x"));
  return in;
}
}  // namespace

// One server and one schema serve all the tests; init() gives each test a signed-out browser, an
// empty request log and default site settings. Tests change the site under the server's lock, then
// build a client and sign in, since the pages depend on the session.
class TestEdutClient : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();

  void signInRightSetsTheSessionAndSaysConectado();
  void aRejectedPasswordIsTriedOnce();
  void aBrowserStillSignedInSkipsTheForm();
  void listingReadsPagesUntilTheEmptyOne();
  void listingEnds_data();
  void listingEnds();
  void transferFieldsAndDataText();
  void aTransferPageThatFailsIsReportedNotRead();
  void registration_data();
  void registration();
  void printPagesAreNeverRequested();
  void aStalledPageIsGivenUpAfterTenSeconds();
  void noSecondOperationWhileAPageLoads();
  void anUnknownAuthorityIsRefused();
  void onlyHttpsOnTheConfiguredSite();

 private:
  // The status and the requests, for a failed check.
  QByteArray why(const TDutWB& c) {
    QByteArray out = c.Status().toUtf8();
    for (const auto& r : server_->log()) out += " | " + r.method + " " + r.target;
    return out;
  }
  std::unique_ptr<TDutWB> client() {
    auto c = std::make_unique<TDutWB>(EdutEnvironment::addresses(*server_));
    c->Usuario = server_->site().usuario;
    c->Senha = server_->site().senha;
    return c;
  }
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  std::unique_ptr<edutstub::Server> server_;
};

void TestEdutClient::initTestCase() {
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), TestDatabase::freshSchema()));
  InstallDialogKit();
  DialogScript::setModalLoop(true);
  server_ = std::make_unique<edutstub::Server>(EdutEnvironment::serverCertificate());
}

void TestEdutClient::cleanupTestCase() {
  server_.reset();
  dm_.reset();
  TestDatabase::dropSchema();
}

// Runs before each test and also before each data row, so the six rows of registration() cannot
// see one another's session, log or dialogs.
void TestEdutClient::init() {
  DialogScript::reset();
  EdutEnvironment::signOut();
  server_->newSession();
  server_->clearLog();
  std::lock_guard<std::mutex> l(server_->lock());
  server_->site() = edutstub::Site();
}

void TestEdutClient::signInRightSetsTheSessionAndSaysConectado() {
  auto c = client();
  QVERIFY(c->statusWindow()->isVisible());
  QCOMPARE(c->statusWindow()->size(), QSize(441, 115));
  QVERIFY2(c->Login(), why(*c).constData());
  QCOMPARE(c->Status(), QStringLiteral("Conectado"));
  QCOMPARE(server_->count("POST", "/usuarios/sign_in"), 1);
  // The credentials went into the sign-in form only.
  const auto log = server_->log();
  // The search uses only the start of the password: form encoding turns the "@" of a password like
  // s3nh@ into %40, so a search for the whole word would find nothing and the check would pass
  // without testing anything.
  for (const auto& r : log)
    if (r.body.contains("s3nh")) QCOMPARE(r.target, QByteArray("/usuarios/sign_in"));
  QCOMPARE(server_->count("POST", "/outro"), 0);
}

// rejected() tells a password the site refused from a sign-in that failed for another reason;
// anUnknownAuthorityIsRefused() expects it false. A single POST shows that the client does not
// repeat a refused password by itself.
void TestEdutClient::aRejectedPasswordIsTriedOnce() {
  auto c = client();
  c->Senha = QStringLiteral("errada");
  QVERIFY(!c->Login());
  QVERIFY(c->rejected());
  QCOMPARE(c->Status(), QStringLiteral("Email ou senha inválidos."));
  QCOMPARE(server_->count("POST", "/usuarios/sign_in"), 1);
  QCOMPARE(server_->count("GET", "/usuarios/sign_out"), 0);
  QCOMPARE(c->statusPanel()->font().pointSize(), 20);
}

// The first client is a temporary and is gone by the next statement, so what signs the second one
// in is the browser session that clients share. That shared session is why init() signs out before
// each test.
void TestEdutClient::aBrowserStillSignedInSkipsTheForm() {
  QVERIFY(client()->Login());
  server_->clearLog();
  auto again = client();  // a later run
  QVERIFY(again->Login());
  QCOMPARE(again->Status(), QStringLiteral("Conectado"));
  QCOMPARE(server_->count("POST", "/usuarios/sign_in"), 0);
}

void TestEdutClient::listingReadsPagesUntilTheEmptyOne() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().paginas = {{"101", "102", "103"}, {"201", "202", "203"}, {"301", "302", "303"}};
  }
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  QVERIFY(c->Listar());
  QVERIFY(c->listingComplete());
  QStringList got;
  for (const TDut& d : c->Duts()) got << QString::number(d.Cecaf);
  QCOMPARE(got, QStringList({"101", "102", "103", "201", "202", "203", "301", "302", "303"}));
  // count() matches a part of the request target, so this covers pages 1, 2, 3 and the empty page
  // 4. Only the empty page tells the client that page 3 was the last.
  QCOMPARE(server_->count("GET", "protocolos_a_registrar?page="), 4);
  QCOMPARE(server_->count("GET", "protocolos_a_registrar?page=4"), 1);
  QCOMPARE(c->Status(), QStringLiteral("Listagem Finalizada"));
}

void TestEdutClient::listingEnds_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<int>("transfers");
  QTest::addColumn<bool>("complete");
  QTest::addColumn<int>("pagesRead");
  // Page 2 brings 11 and 12 again; the client keeps them once and stops after two requests without
  // calling the listing complete.
  QTest::newRow("a site that ignores the page number") << "ignora" << 2 << false << 2;
  // listingEnds() lowers the cap to 5 pages, and 5 pages of 2 transfers give 10.
  QTest::newRow("a site that never ends stops at the cap") << "semfim" << 10 << false << 5;
  QTest::newRow("a no-records row") << "semregistros" << 0 << true << 1;
  // The two entries of page 1 stay, but the loss of the session on page 2 leaves the listing
  // incomplete.
  QTest::newRow("signed out half-way") << "expulsa" << 2 << false << 2;
}

void TestEdutClient::listingEnds() {
  QFETCH(QString, mode);
  {
    std::lock_guard<std::mutex> l(server_->lock());
    edutstub::Site& s = server_->site();
    s.paginas = {{"11", "12"}, {"21", "22"}};
    s.ignoraPagina = mode == QLatin1String("ignora");
    s.semFim = mode == QLatin1String("semfim");
    s.expulsaNaPagina = mode == QLatin1String("expulsa") ? 2 : 0;
    if (mode == QLatin1String("semregistros")) {
      s.paginas.clear();
      s.semRegistrosLinha = true;
    }
  }
  // The cap is static and shared by every client, so it goes back to kMaxListPages before the
  // QTEST lines: a failed check returns from the function at once and would skip a later reset.
  TDutWB::setMaxListPages(5);
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  // Listar() returns true in every row of the table, also when the listing is cut short; only
  // listingComplete() tells the two apart.
  QVERIFY(c->Listar());
  TDutWB::setMaxListPages(TDutWB::kMaxListPages);
  QTEST(int(c->Duts().size()), "transfers");
  QTEST(c->listingComplete(), "complete");
  QTEST(server_->count("GET", "protocolos_a_registrar?page="), "pagesRead");
}

void TestEdutClient::transferFieldsAndDataText() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().transferencias[4711] = fullTransfer();
  }
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  TDut d;
  d.Cecaf = 4711;
  c->Duts() << d << d;
  QVERIFY(c->Get(0));
  QCOMPARE(c->Status(), QStringLiteral("Completado leituta de ADut n. 4711"));
  const TDut& got = c->Duts().at(0);
  QCOMPARE(got.value(QStringLiteral("VEIC_PLACA")), QStringLiteral("ABC1D23"));
  QCOMPARE(got.value(QStringLiteral("REG_SELO_DA_FIRMA")), QString());
  QFile golden(SourceTree::path("/tests/registries/data/edut_dadosfull.txt"));
  QVERIFY(golden.open(QIODevice::ReadOnly));
  const QString expected = QString::fromUtf8(golden.readAll());
  QCOMPARE(got.DADOSFULL, expected);
  // A field without a value keeps its line, with the name and the separator and nothing after it.
  // Lines are divided by a carriage return and the last one has none, so a parser must not count
  // on a closing one.
  QVERIFY(got.DADOSFULL.contains(QStringLiteral("\rREG_SELO_DA_FIRMA§§§\r")));
  QVERIFY(!got.DADOSFULL.endsWith(QChar(13)));

  // Stored on the latin1 connection and read back whole.
  DbConnection& db = DefaultConnection();
  db.exec(QStringLiteral("INSERT INTO tb_rtd_b_registro (tipo, cecaf, cecaf_dados) VALUES ('eDUT', 4711, %1)")
              .arg(db.quote(got.DADOSFULL)));
  const QString back = db.query(QStringLiteral("SELECT cecaf_dados FROM tb_rtd_b_registro WHERE cecaf = 4711")).text(0, 0);
  QCOMPARE(back, expected);
  const TDut parsed = EdutDados::parse(back);
  QCOMPARE(parsed.valores, got.valores);
  // The 35 characters end inside the label Renavam, which leaves the rest of the summary out of
  // the check. The chassis shows V17 because it is the field at index 16.
  QCOMPARE(EdutDados::resumoVeiculo(parsed).left(35), QStringLiteral("Placa: ABC1D23 Chassi: V17 Ção Rena"));
}

void TestEdutClient::aTransferPageThatFailsIsReportedNotRead() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().derrubados.insert("/dutes/77");
  }
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  TDut d;
  d.Cecaf = 77;
  c->Duts() << d;
  QVERIFY(!c->Get(0));
  QCOMPARE(c->Status(), QStringLiteral("Erro ao ler eDut n. 77"));
  QVERIFY(c->Duts().at(0).DADOSFULL.isEmpty());
}

// An empty message means that no dialog may appear, and posted tells whether the form was sent.
// The status alone does not give the outcome: "Enviando dados (900)" goes with success in the
// first row and with failure in three others; the return value decides.
void TestEdutClient::registration_data() {
  QTest::addColumn<int>("how");
  QTest::addColumn<bool>("result");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("posted");
  QTest::newRow("accepted") << int(Registro::Aceito) << true << "Enviando dados (900)" << "" << true;
  // Counts as success without a POST, so a repeated attempt on a registered transfer can be
  // concluded.
  QTest::newRow("already registered") << int(Registro::JaRegistrado) << true << "Dados enviandos (900)" << "" << false;
  QTest::newRow("another page") << int(Registro::TituloEstranho) << false << "Erro (900)" << "" << false;
  QTest::newRow("no matching form") << int(Registro::SemFormulario) << false << "Enviando dados (900)" << "" << false;
  // The refusal comes after the form was sent, so posted is true although the result is false, and
  // the dialog names the seal concerned.
  QTest::newRow("office without seals")
      << int(Registro::SemSelo) << false << "Enviando dados (900)"
      << "Cartório não possui selo para registro.\r\rSelo: AB123456C" << true;
  QTest::newRow("seal in use") << int(Registro::SeloEmUso) << false << "Enviando dados (900)"
                               << "Selo Registro já está em uso.\r\rSelo: AB123456C" << true;
}

void TestEdutClient::registration() {
  QFETCH(int, how);
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().registros[900] = Registro(how);
  }
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  const bool done = c->Registrar(900, 1234, QStringLiteral("AB123456C"));
  QFETCH(bool, result);
  QVERIFY2(done == result, why(*c) + " " + c->currentUrl().toString().toUtf8());
  QTEST(c->Status(), "status");
  QFETCH(QString, message);
  QCOMPARE(DialogScript::texts(), message.isEmpty() ? QStringList() : QStringList{message});
  QVERIFY(c->statusWindow()->isVisible());
  QFETCH(bool, posted);
  QCOMPARE(server_->count("POST", "/dutes/900/registrar"), posted ? 1 : 0);
  if (posted) {
    const auto log = server_->log();
    for (const auto& r : log)
      if (r.method == "POST" && r.target.endsWith("/registrar"))
        QCOMPARE(r.body, QByteArray("dute%5Bnumero_registro%5D=1234&dute%5Bnumero_selo_registro%5D=AB123456C"));
  }
}

void TestEdutClient::printPagesAreNeverRequested() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().paginas = {{"5"}};
    server_->site().transferencias[5] = fullTransfer();
  }
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  QVERIFY(c->Listar());
  QVERIFY(c->Get(0));
  QVERIFY(c->Registrar(5, 1, QStringLiteral("S1")));
  // The page tried an iframe, a pop-up and a redirect to its print page.
  QVERIFY(server_->count("GET", "/dutes/5") >= 2);
  // The requests are checked as well as the final address, because an iframe or a pop-up would
  // load the print page without changing the client's own address.
  QCOMPARE(server_->countAny("imprimir"), 0);
  QVERIFY(!c->currentUrl().toString().contains(QLatin1String("imprimir")));
}

void TestEdutClient::aStalledPageIsGivenUpAfterTenSeconds() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    // The server leaves a request for this path unanswered, so only the client's own time limit
    // can end the wait.
    server_->site().travados.insert("/lento");
  }
  auto c = client();
  QElapsedTimer t;
  t.start();
  QVERIFY(!c->Navegar(QUrl(server_->base() + QStringLiteral("lento"))));
  const qint64 ms = t.elapsed();
  QVERIFY2(ms >= TDutWB::kPageWaitMs - 100 && ms < TDutWB::kPageWaitMs + 5000, qPrintable(QString::number(ms)));
  QCOMPARE(server_->count("GET", "/lento"), 1);
  // The page given up does not end the wait of the next one.
  QVERIFY2(c->Login(), why(*c).constData());
  QCOMPARE(c->Status(), QStringLiteral("Conectado"));
}

// The transfer's page never finishes, so Get() stays in its wait for the whole page limit and the
// timer fires inside it.
void TestEdutClient::noSecondOperationWhileAPageLoads() {
  {
    std::lock_guard<std::mutex> l(server_->lock());
    server_->site().travados.insert("/dutes/31");
  }
  auto c = client();
  QVERIFY2(c->Login(), why(*c).constData());
  TDut d;
  d.Cecaf = 31;
  c->Duts() << d;
  // Both flags start at their failing values, so the test also fails if the timer never fires.
  bool busySeen = false;
  bool inner = true;
  // A click on the caller's window while the transfer's page loads.
  QTimer::singleShot(300, c.get(), [&] {
    busySeen = c->busy();
    // With ||, the next call is made only if the one before returned false, so a false inner means
    // that all three were refused.
    inner = c->Listar() || c->Registrar(31, 1, QStringLiteral("S")) || c->Login();
  });
  QVERIFY(!c->Get(0));
  QVERIFY(busySeen);
  QVERIFY(!inner);
  QCOMPARE(server_->count("GET", "protocolos_a_registrar"), 0);
  QCOMPARE(server_->count("GET", "/dutes/31/registrar"), 0);
}

void TestEdutClient::anUnknownAuthorityIsRefused() {
  testhttp::TestCertificate stranger;
  QVERIFY(stranger.make("IP:127.0.0.1", "Autoridade Estranha"));
  edutstub::Server other(stranger);
  EdutAddresses::Addresses a;
  a.base = EdutAddresses::baseOf(other.base());
  TDutWB c(a);
  c.Usuario = QStringLiteral("cartorio@teste");
  c.Senha = QStringLiteral("s3nh@");
  QVERIFY(!c.Login());
  QVERIFY(!c.rejected());
  QCOMPARE(other.count("POST", "/usuarios/sign_in"), 0);
  QCOMPARE(other.log().size(), 0);
  QVERIFY2(c.Status().startsWith(QStringLiteral("Certificado do eDUT recusado: ")), qPrintable(c.Status()));
  QVERIFY(c.certificateRefusedSeen());
}

// baseOf() gives an invalid address for plain http, and page() supplies the slash when the base
// has none. Navegar() refuses another host and another scheme even on the right port.
void TestEdutClient::onlyHttpsOnTheConfiguredSite() {
  QVERIFY(!EdutAddresses::baseOf(QStringLiteral("http://127.0.0.1:8080/")).isValid());
  QCOMPARE(EdutAddresses::baseOf(QStringLiteral("https://edut.example/")).toString(), QStringLiteral("https://edut.example/"));
  QCOMPARE(EdutAddresses::page(EdutAddresses::baseOf(QStringLiteral("https://edut.example")), QStringLiteral("dutes/7")).toString(),
           QStringLiteral("https://edut.example/dutes/7"));
  auto c = client();
  QVERIFY(!c->Navegar(QUrl(QStringLiteral("https://127.0.0.2:%1/").arg(server_->port()))));
  QVERIFY(!c->Navegar(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_->port()))));
  EdutAddresses::Addresses none;
  TDutWB unset(none);
  QVERIFY(!unset.Login());
  QCOMPARE(unset.Status(), QStringLiteral("Endereço do eDUT não configurado."));
}

EDUT_TEST_MAIN(TestEdutClient)
#include "tst_EdutClient.moc"
