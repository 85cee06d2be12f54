// The update service against a stub service on 127.0.0.1 over HTTPS with a
// test authority: the two posts, the item list, signed items applied whole,
// tampered, unsigned and truncated ones refused, and a service that does not
// answer.
#include <openssl/evp.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "LoginFixture.h"
#include "StubHttpServer.h"
#include "core/data/CadastroCache.h"
#include "core/frame/FrameSeams.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/kernel/Compression.h"
#include "core/kernel/Http.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/update/sist_Update_Unit.h"

namespace {
struct SigningKey {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ~SigningKey() { EVP_PKEY_free(key); }
  QString publicBase64() const {
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &n);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), int(n)).toBase64());
  }
  QByteArray sign(const QByteArray& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<char*>(sig), int(n)).toBase64();
  }
};

QByteArray itemXml(int versao, const char* produto, const char* tipo, const QString& origem, int reinicio = 0) {
  return QStringLiteral("<item versao=\"%1\" produto=\"%2\"><descricao>d</descricao><tipo>%3</tipo>"
                        "<compacto>1</compacto><forca_backup>0</forca_backup><forca_reinicio>%4</forca_reinicio>"
                        "<link_origem>%5</link_origem><link_destino>$APP$x.txt</link_destino></item>")
      .arg(versao).arg(QLatin1String(produto), QLatin1String(tipo)).arg(reinicio).arg(origem)
      .toUtf8();
}
}  // namespace

class TestUpdate : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  testhttp::TestCertificate ca_, leaf_;
  std::unique_ptr<testhttp::StubServer> server_;
  SigningKey signer_;
  QByteArray listProgram_, listDatabase_;

  DbConnection& db() { return dm_->DATABASE; }
  QString value(const QString& code) {
    return LoginFixture::scalar(db(), QStringLiteral("select valor from sistema_cadastro where codigo = ") + db().quote(code));
  }
  void set(const QString& code, const QString& v) {
    db().exec(QStringLiteral("replace into sistema_cadastro (codigo, valor) values (%1, %2)").arg(db().quote(code), db().quote(v)));
  }
  // Serves an item's compressed bytes and, when given, its signature.
  QString serveItem(const QByteArray& path, const QByteArray& served, const QByteArray& signature) {
    server_->route(path, [served](const testhttp::Request&) { return testhttp::reply(200, served); });
    server_->route(path + ".sig", [signature](const testhttp::Request&) {
      return signature.isEmpty() ? testhttp::reply(404, "no") : testhttp::reply(200, signature);
    });
    return server_->url(QString::fromLatin1(path));
  }
  QString signedSql(const QByteArray& path, const QByteArray& sql) {
    const QByteArray z = CompressData(sql);
    return serveItem(path, z, signer_.sign(z));
  }

 private slots:
  void initTestCase() {
    DialogScript::reset();
    dm_ = LoginFixture::makeDModule(dir_, true);
    QVERIFY(ca_.make("DNS:ca.test") && leaf_.makeSignedBy("IP:127.0.0.1", ca_));
    const QString caFile = dir_.filePath(QStringLiteral("ca.pem"));
    QVERIFY(ca_.writePem(caFile));
    server_ = std::make_unique<testhttp::StubServer>(leaf_.serverContext());
    server_->route("/app/update/get_update.php", [this](const testhttp::Request& r) {
      return testhttp::reply(200, r.target.endsWith('?') ? listDatabase_ : listProgram_);
    });
    UpdateSettings().caFile = caFile;
    UpdateSettings().appDir = dir_.filePath(QStringLiteral("app"));
    QDir().mkpath(UpdateSettings().appDir);
    UpdateSettings().stepWaitMs = 0;
    UpdateSettings().readTimeoutMs = 3000;
    set(QStringLiteral("UPDSRVEND"), server_->url(QString()));
    set(QStringLiteral("UPDCHVPUB"), signer_.publicBase64());
    set(QStringLiteral("CADGRLCNP"), QStringLiteral("12.345.678/0001-90"));
    set(QStringLiteral("UPDVERSAO"), QStringLiteral("7"));
  }
  void cleanupTestCase() {
    server_.reset();
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    server_->clearRequests();
  }

  void checkPostsProgramThenDatabase() {
    listProgram_ = "<lista>" + itemXml(100781, "DOD4_E", "PGM", "http://x/p") + "</lista>";
    listDatabase_ = "<?xml version=\"1.0\"?><r>" + itemXml(8, "DOD4_S", "sql", "http://x/s") + "<qualquer versao=\"9\"/></r>";
    QVERIFY(sist_UPDATE_VERIFICAR());
    const auto reqs = server_->requests();
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].target, QByteArray("/app/update/get_update.php"));
    QCOMPARE(reqs[1].target, QByteArray("/app/update/get_update.php?"));
    QCOMPARE(reqs[0].header("user-agent"), UpdateItems::kUserAgent);
    QCOMPARE(reqs[0].header("connection").toLower(), QByteArray("keep-alive"));
    const QList<QByteArray> expected[2] = {{"12.345.678/0001-90", "100780", "DOD4_E"}, {"12.345.678/0001-90", "7", "DOD4_S"}};
    for (int i = 0; i < 2; ++i) {
      const auto parts = testhttp::parseMultipart(reqs[i].header("content-type"), reqs[i].body);
      QCOMPARE(parts.size(), 3);
      QCOMPARE(parts[0].name, QByteArray("post_cliente"));
      QCOMPARE(parts[1].name, QByteArray("post_versao"));
      QCOMPARE(parts[2].name, QByteArray("post_produto"));
      for (int f = 0; f < 3; ++f) QCOMPARE(parts[f].data, expected[i][f]);
    }
    QCOMPARE(int(CDSUpdate().size()), 3);
    QCOMPARE(CDSUpdate()[0].id, 100781);
    QCOMPARE(CDSUpdate()[1].tipo, QStringLiteral("sql"));
    QCOMPARE(CDSUpdate()[1].link_destino, QStringLiteral("$APP$x.txt"));
    QCOMPARE(CDSUpdate()[2].id, 9);
  }

  void answers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("items");
    QTest::newRow("blank") << "  \r\n " << 0;
    QTest::newRow("any element name, other children ignored")
        << "<a><b versao=\"3\" produto=\"DOD4_S\"><tipo>SQL</tipo><outro>x</outro></b><c/></a>" << 2;
  }
  void answers() {
    QFETCH(QString, answer);
    QFETCH(int, items);
    std::vector<TUpdateItem> list;
    UpdateItems::ListarUpdate(answer, list);
    QCOMPARE(int(list.size()), items);
    QVERIFY_THROWS_EXCEPTION(Exception, UpdateItems::ListarUpdate(QStringLiteral("<a><b></a>"), list));
  }

  void buildNumberHasSixDigits() { QCOMPARE(UpdateItems::BuildVersion(4711), QStringLiteral("004711")); }

  void plainHttpOnlyWhenTheSettingSaysSo() {
    QCOMPARE(UpdateItems::Endpoint(QStringLiteral("http://a.b"), false), QString());
    QCOMPARE(UpdateItems::Endpoint(QStringLiteral("http://a.b/"), true), QStringLiteral("http://a.b/app/update/get_update.php"));
    QCOMPARE(UpdateItems::Endpoint(QStringLiteral("ftp://a.b"), true), QString());
    QCOMPARE(UpdateItems::Destination(QStringLiteral("$APP$..\\..\\etc\\x"), QStringLiteral("/opt/led")), QString());
    QCOMPARE(UpdateItems::Destination(QStringLiteral("$APP$sub\\a.dll"), QStringLiteral("/opt/led")), QStringLiteral("/opt/led/sub/a.dll"));
  }

  void downloadsReportProgressAndCanBeCancelled() {
    QByteArray big(200000, 'x');
    server_->route("/big", [&](const testhttp::Request&) {
      testhttp::Response r = testhttp::reply(200, big.left(1000));
      r.raw.replace("Content-Length: 1000", "Content-Length: 200000");
      for (int i = 1000; i < big.size(); i += 20000) r.drip << big.mid(i, 20000);
      r.dripGapMs = 5;
      return r;
    });
    HttpOptions o;
    o.caFile = UpdateSettings().caFile;
    QList<qint64> seen;
    qint64 total = 0;
    o.progress = [&](qint64 now, qint64 t) {
      seen << now;
      total = t;
      return true;
    };
    QCOMPARE(HttpGetOrPost(server_->url(QStringLiteral("/big")), nullptr, nullptr, o).body.size(), big.size());
    QVERIFY(seen.size() > 2);
    QCOMPARE(seen.last(), qint64(big.size()));
    QCOMPARE(total, qint64(big.size()));
    o.progress = [](qint64 now, qint64) { return now < 50000; };
    QVERIFY_THROWS_EXCEPTION(Exception, HttpGetOrPost(server_->url(QStringLiteral("/big")), nullptr, nullptr, o));
  }

  void onlySignedWholeItemsAreApplied() {
    set(QStringLiteral("UPDVERSAO"), QStringLiteral("7"));
    const QByteArray good = "insert into sistema_cadastro (codigo, valor) values ('TSTUPDBOM', 'ok')";
    const QByteArray z = CompressData("insert into sistema_cadastro (codigo, valor) values ('TSTUPDMAU', 'x')");
    QByteArray tampered = z;
    tampered[tampered.size() - 3] = char(tampered[tampered.size() - 3] ^ 0x20);
    CDSUpdate().clear();
    CDSUpdate().push_back({11, "DOD4_S", "", "SQL", 1, 0, 0, serveItem("/tampered", tampered, signer_.sign(z)), ""});
    CDSUpdate().push_back({12, "DOD4_S", "", "SQL", 1, 0, 0, serveItem("/unsigned", z, QByteArray()), ""});
    CDSUpdate().push_back({13, "DOD4_S", "", "SQL", 1, 0, 0, serveItem("/truncated", z.left(z.size() / 2), signer_.sign(z)), ""});
    CDSUpdate().push_back({14, "DOD4_S", "", "EXE", 1, 0, 0, serveItem("/exe", z, signer_.sign(z)), "$APP$a.exe"});
    CDSUpdate().push_back({8, "DOD4_S", "", "sql", 1, 0, 0, signedSql("/good", good), ""});
    sist_UPDATE_APLICAR();
    QCOMPARE(value(QStringLiteral("TSTUPDBOM")), QStringLiteral("ok"));
    QCOMPARE(value(QStringLiteral("TSTUPDMAU")), QString());
    QCOMPARE(value(QStringLiteral("UPDVERSAO")), QStringLiteral("8"));
    const QString shown = DialogScript::texts().join(QLatin1Char('\n'));
    for (const char* n : {"#000011", "#000012", "#000013"})
      QVERIFY2(shown.contains(QString::fromLatin1(n) + QStringLiteral(" foi recusada")), n);
    QVERIFY(shown.contains(QStringLiteral("#000014 (EXE) não pode ser aplicada")));
    QVERIFY(!QFile::exists(UpdateSettings().appDir + QStringLiteral("/a.exe")));
  }

  void failingScriptLeavesDatabaseAndVersionUnchanged() {
    set(QStringLiteral("UPDVERSAO"), QStringLiteral("20"));
    CDSUpdate().clear();
    CDSUpdate().push_back({21, "DOD4_S", "", "SQL", 1, 0, 0,
                           signedSql("/half", "insert into sistema_cadastro (codigo, valor) values ('TSTUPDMEI', 'x');\n"
                                              "insert into tabela_que_nao_existe values (1)"),
                           ""});
    CDSUpdate().push_back({22, "DOD4_S", "", "SQL", 1, 0, 0,
                           signedSql("/after", "insert into sistema_cadastro (codigo, valor) values ('TSTUPDDEP', 'x')"), ""});
    sist_UPDATE_APLICAR();
    QCOMPARE(value(QStringLiteral("TSTUPDMEI")), QString());
    QCOMPARE(value(QStringLiteral("TSTUPDDEP")), QString());
    QCOMPARE(value(QStringLiteral("UPDVERSAO")), QStringLiteral("20"));
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
  }

  void silentServiceShowsTheOfflineIconAndTheWindowLivesOn() {
    testhttp::StubServer silent(leaf_.serverContext());
    silent.route("/app/update/get_update.php", [](const testhttp::Request&) {
      testhttp::Response r;
      r.stall = true;
      return r;
    });
    set(QStringLiteral("UPDSRVEND"), silent.url(QString()));
    UpdateSettings().readTimeoutMs = 400;
    InstallUpdateService();
    int ticks = 0;
    QTimer t;
    connect(&t, &QTimer::timeout, [&] { ++ticks; });
    t.start(10);
    {
      Tsist_Principal main;
      QVERIFY(main.btTopUpdateOff->isHidden());
      QElapsedTimer clock;
      clock.start();
      QTRY_VERIFY_WITH_TIMEOUT(!main.btTopUpdateOff->isHidden(), 10000);
      // The user-interface thread kept running while the thread waited.
      QVERIFY2(ticks >= int(clock.elapsed() / 10) / 4, qPrintable(QString::number(ticks)));
      QVERIFY(main.btTopUpdate->isHidden());
    }
    UpdateSeam() = UpdateSeams{};
    set(QStringLiteral("UPDSRVEND"), server_->url(QString()));
    UpdateSettings().readTimeoutMs = 3000;
  }
};

QTEST_MAIN(TestUpdate)
#include "tst_Update.moc"
