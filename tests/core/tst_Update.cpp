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
// A new Ed25519 key pair for this run. The struct owns the key and frees it in its destructor, so
// keep it a single object: a copy would free the same key a second time.
struct SigningKey {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ~SigningKey() { EVP_PKEY_free(key); }
  QString publicBase64() const {
    // A raw Ed25519 public key has 32 bytes. n goes in as the room available and comes back as the
    // length written.
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &n);
    return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), int(n)).toBase64());
  }
  QByteArray sign(const QByteArray& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t n = sizeof sig;
    // Ed25519 takes no separate digest, hence the null one, and OpenSSL signs with it in one call
    // instead of update and final steps. The 64 bytes of the signature are then turned into base64
    // text.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<char*>(sig), int(n)).toBase64();
  }
};

QByteArray itemXml(int versao, const char* produto, const char* tipo, const QString& origem, int reinicio = 0) {
  // The link goes in with the last arg call, so a percent sign followed by a digit in it could not
  // be taken for a placeholder. Nothing is escaped, so callers must pass values that are valid XML
  // as they stand.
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
  // What the stub answers to the program post and to the database post. The route reads them at
  // each request, so a test can set them just before it runs the check.
  QByteArray listProgram_, listDatabase_;

  DbConnection& db() { return dm_->DATABASE; }
  QString value(const QString& code) {
    return LoginFixture::scalar(db(), QStringLiteral("select valor from sistema_cadastro where codigo = ") + db().quote(code));
  }
  void set(const QString& code, const QString& v) {
    // A replace serves for a new code as well as for one already there, so tests can set the same
    // code repeatedly.
    db().exec(QStringLiteral("replace into sistema_cadastro (codigo, valor) values (%1, %2)").arg(db().quote(code), db().quote(v)));
  }
  // Serves an item's compressed bytes and, when given, its signature.
  QString serveItem(const QByteArray& path, const QByteArray& served, const QByteArray& signature) {
    // The lambdas copy the bytes, because the routes answer after the arguments are gone.
    server_->route(path, [served](const testhttp::Request&) { return testhttp::reply(200, served); });
    server_->route(path + ".sig", [signature](const testhttp::Request&) {
      // An empty signature stands for an item without one: its .sig path then answers 404.
      return signature.isEmpty() ? testhttp::reply(404, "no") : testhttp::reply(200, signature);
    });
    return server_->url(QString::fromLatin1(path));
  }
  // The maker's signature of the bytes for the item as listed.
  QByteArray signFor(const TUpdateItem& it, const QByteArray& bytes) {
    // The message covers fields of the item as well as the bytes, so version, kind, product and
    // destination must be filled in before signing.
    return signer_.sign(UpdateItems::SignedMessage(it, bytes));
  }
  // A database script item, signed and served compressed.
  TUpdateItem signedSql(int id, const QByteArray& path, const QByteArray& sql) {
    TUpdateItem it{id, "DOD4_S", "", "SQL", 1, 0, 0, "", ""};
    const QByteArray z = CompressData(sql);
    // The signature is over the compressed bytes, as they are served. The link is filled in only
    // after signing, so it cannot be part of the signed message.
    it.link_origem = serveItem(path, z, signFor(it, z));
    return it;
  }
  // A program file item whose bytes are served as they are.
  TUpdateItem signedFile(int id, const QByteArray& path, const QByteArray& bytes, const QString& destino) {
    TUpdateItem it{id, "DOD4_E", "", "ARQ", 0, 0, 0, "", destino};
    it.link_origem = serveItem(path, bytes, signFor(it, bytes));
    return it;
  }
  QString appFile(const QString& name) { return UpdateSettings().appDir + QLatin1Char('/') + name; }
  static QByteArray contents(const QString& path) {
    QFile f(path);
    // A missing file reads as empty, so a comparison with empty contents also holds when nothing
    // was written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private slots:
  void initTestCase() {
    DialogScript::reset();
    dm_ = LoginFixture::makeDModule(dir_, true);
    // The client connects by address, so the certificate has to name the IP itself.
    QVERIFY(ca_.make("DNS:ca.test") && leaf_.makeSignedBy("IP:127.0.0.1", ca_));
    const QString caFile = dir_.filePath(QStringLiteral("ca.pem"));
    QVERIFY(ca_.writePem(caFile));
    server_ = std::make_unique<testhttp::StubServer>(leaf_.serverContext());
    server_->route("/app/update/get_update.php", [this](const testhttp::Request& r) {
      // Both posts go to the same path. Only the bare ? at the end of the database post tells them
      // apart, and it picks the list to answer with.
      return testhttp::reply(200, r.target.endsWith('?') ? listDatabase_ : listProgram_);
    });
    // Without this the client would not know the issuer of the stub's certificate, so it has to be
    // set before the first request.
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
    // The server goes first, then the module with its database connection, and the schema is
    // dropped last, when nothing here uses it any more.
    server_.reset();
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // This runs before each test and each data row. It leaves the settings and the item list
    // alone, so a test has to set the version and the list it depends on.
    DialogScript::reset();
    server_->clearRequests();
  }

  void checkPostsProgramThenDatabase() {
    listProgram_ = "<lista>" + itemXml(100781, "DOD4_E", "PGM", "http://x/p") + "</lista>";
    // The last element is not called item and carries nothing but a version, yet it counts as an
    // item.
    listDatabase_ = "<?xml version=\"1.0\"?><r>" + itemXml(8, "DOD4_S", "sql", "http://x/s") + "<qualquer versao=\"9\"/></r>";
    QVERIFY(sist_UPDATE_VERIFICAR());
    const auto reqs = server_->requests();
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].target, QByteArray("/app/update/get_update.php"));
    QCOMPARE(reqs[1].target, QByteArray("/app/update/get_update.php?"));
    QCOMPARE(reqs[0].header("user-agent"), UpdateItems::kUserAgent);
    QCOMPARE(reqs[0].header("connection").toLower(), QByteArray("keep-alive"));
    // Client, version and product, in the order of the parts. The program post sends 100780, one
    // below the version offered, and the database post sends the 7 kept in UPDVERSAO.
    const QList<QByteArray> expected[2] = {{"12.345.678/0001-90", "100780", "DOD4_E"}, {"12.345.678/0001-90", "7", "DOD4_S"}};
    for (int i = 0; i < 2; ++i) {
      const auto parts = testhttp::parseMultipart(reqs[i].header("content-type"), reqs[i].body);
      QCOMPARE(parts.size(), 3);
      QCOMPARE(parts[0].name, QByteArray("post_cliente"));
      QCOMPARE(parts[1].name, QByteArray("post_versao"));
      QCOMPARE(parts[2].name, QByteArray("post_produto"));
      for (int f = 0; f < 3; ++f) QCOMPARE(parts[f].data, expected[i][f]);
    }
    // One item from the program answer, then two from the database answer, in the order of the
    // posts.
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
    // The children of the root are items whatever their name, so b and the empty c make 2.
    QTest::newRow("any element name, other children ignored")
        << "<a><b versao=\"3\" produto=\"DOD4_S\"><tipo>SQL</tipo><outro>x</outro></b><c/></a>" << 2;
  }
  void answers() {
    QFETCH(QString, answer);
    QFETCH(int, items);
    std::vector<TUpdateItem> list;
    UpdateItems::ListarUpdate(answer, list);
    QCOMPARE(int(list.size()), items);
    // Text that is not well-formed XML throws, unlike a blank answer, which just means that there
    // are no items.
    QVERIFY_THROWS_EXCEPTION(Exception, UpdateItems::ListarUpdate(QStringLiteral("<a><b></a>"), list));
  }

  void buildNumberHasSixDigits() { QCOMPARE(UpdateItems::BuildVersion(4711), QStringLiteral("004711")); }

  void plainHttpOnlyWhenTheSettingSaysSo() {
    // An empty result means that the address is refused. Plain http passes only with the flag, and
    // ftp not even then.
    QCOMPARE(UpdateItems::Endpoint(QStringLiteral("http://a.b"), false), QString());
    // The slash that ends the address must not be doubled in the result.
    QCOMPARE(UpdateItems::Endpoint(QStringLiteral("http://a.b/"), true), QStringLiteral("http://a.b/app/update/get_update.php"));
    QCOMPARE(UpdateItems::Endpoint(QStringLiteral("ftp://a.b"), true), QString());
    // $APP$ becomes the program folder and backslashes become slashes. A path that climbs out of
    // the folder with .. gives an empty result.
    QCOMPARE(UpdateItems::Destination(QStringLiteral("$APP$..\\..\\etc\\x"), QStringLiteral("/opt/led")), QString());
    QCOMPARE(UpdateItems::Destination(QStringLiteral("$APP$sub\\a.dll"), QStringLiteral("/opt/led")), QStringLiteral("/opt/led/sub/a.dll"));
  }

  void downloadsReportProgressAndCanBeCancelled() {
    QByteArray big(200000, 'x');
    // big is captured by reference and the route stays registered after the test, so no other test
    // may ask for /big.
    server_->route("/big", [&](const testhttp::Request&) {
      testhttp::Response r = testhttp::reply(200, big.left(1000));
      // The reply was built from 1000 bytes and says so; the header has to announce the full size,
      // because the rest follows in pieces.
      r.raw.replace("Content-Length: 1000", "Content-Length: 200000");
      // Ten pieces start at 1000, 21000 and so on up to 181000. The last one has 19000 bytes,
      // which completes the 200000.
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
    // The callback's result decides whether the download goes on. It turns false at 50000 bytes,
    // and the call must then throw instead of returning a short body.
    o.progress = [](qint64 now, qint64) { return now < 50000; };
    QVERIFY_THROWS_EXCEPTION(Exception, HttpGetOrPost(server_->url(QStringLiteral("/big")), nullptr, nullptr, o));
  }

  void onlySignedWholeItemsAreApplied() {
    set(QStringLiteral("UPDVERSAO"), QStringLiteral("7"));
    const QByteArray good = "insert into sistema_cadastro (codigo, valor) values ('TSTUPDBOM', 'ok')";
    const QByteArray z = CompressData("insert into sistema_cadastro (codigo, valor) values ('TSTUPDMAU', 'x')");
    QByteArray tampered = z;
    // Changes a single bit; the signature served with it is still that of the intact bytes.
    tampered[tampered.size() - 3] = char(tampered[tampered.size() - 3] ^ 0x20);
    // Highest first: a refused item holds back the versions above it, so
    // each of these is tried only when it is the lowest so far.
    CDSUpdate().clear();
    // This item is signed correctly, but its kind cannot be applied to the database product, so it
    // gets a message of its own instead of the refusal text.
    TUpdateItem exe{14, "DOD4_S", "", "EXE", 1, 0, 0, "", "$APP$a.exe"};
    exe.link_origem = serveItem("/exe", z, signFor(exe, z));
    CDSUpdate().push_back(exe);
    TUpdateItem item{13, "DOD4_S", "", "SQL", 1, 0, 0, "", ""};
    // Serves half of the bytes with the signature of the whole.
    item.link_origem = serveItem("/truncated", z.left(z.size() / 2), signFor(item, z));
    CDSUpdate().push_back(item);
    CDSUpdate().push_back({12, "DOD4_S", "", "SQL", 1, 0, 0, serveItem("/unsigned", z, QByteArray()), ""});
    // The version is set before signFor because the signature covers it, so the changed bytes are
    // the only thing wrong with this item.
    item.id = 11;
    item.link_origem = serveItem("/tampered", tampered, signFor(item, z));
    CDSUpdate().push_back(item);
    TUpdateItem goodItem = signedSql(8, "/good", good);
    // Signed as SQL but listed as sql. The item is still applied, so the letter case of the kind
    // matters neither to the signature nor to the choice of what to do.
    goodItem.tipo = QStringLiteral("sql");
    CDSUpdate().push_back(goodItem);
    sist_UPDATE_APLICAR();
    QCOMPARE(value(QStringLiteral("TSTUPDBOM")), QStringLiteral("ok"));
    QCOMPARE(value(QStringLiteral("TSTUPDMAU")), QString());
    // Only version 8 was applied; the refused ones above it did not move the setting.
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
    // The first statement is valid and the second names a table that does not exist, so the row
    // added by the first has to be undone.
    CDSUpdate().push_back(signedSql(21, "/half",
                                    "insert into sistema_cadastro (codigo, valor) values ('TSTUPDMEI', 'x');\n"
                                    "insert into tabela_que_nao_existe values (1)"));
    CDSUpdate().push_back(
        signedSql(22, "/after", "insert into sistema_cadastro (codigo, valor) values ('TSTUPDDEP', 'x')"));
    sist_UPDATE_APLICAR();
    QCOMPARE(value(QStringLiteral("TSTUPDMEI")), QString());
    // Script 22 has nothing wrong with it, but it must not run once 21 has failed.
    QCOMPARE(value(QStringLiteral("TSTUPDDEP")), QString());
    QCOMPARE(value(QStringLiteral("UPDVERSAO")), QStringLiteral("20"));
    QCOMPARE(DialogScript::shown().last().kind, QStringLiteral("exception"));
  }


  // The signature binds the bytes to the item as listed: the same signed
  // bytes offered as another version, kind, product or destination are refused.
  void aSignedItemCannotBeReplayedNorRepointed_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("destino");
    QTest::newRow("as listed") << 30 << "DOD4_E" << "ARQ" << "$APP$assinado.txt";
    QTest::newRow("another version") << 31 << "DOD4_E" << "ARQ" << "$APP$assinado.txt";
    QTest::newRow("another kind") << 30 << "DOD4_E" << "PGM" << "$APP$assinado.txt";
    QTest::newRow("another product") << 30 << "DOD4_S" << "ARQ" << "$APP$assinado.txt";
    QTest::newRow("another destination") << 30 << "DOD4_E" << "ARQ" << "$APP$outro.txt";
  }
  void aSignedItemCannotBeReplayedNorRepointed() {
    QFETCH(int, id);
    QFETCH(QString, produto);
    QFETCH(QString, tipo);
    QFETCH(QString, destino);
    // The row that is applied as listed writes this file, and the rows after it have to start
    // without it.
    QFile::remove(appFile(QStringLiteral("assinado.txt")));
    QFile::remove(appFile(QStringLiteral("outro.txt")));
    const TUpdateItem signedOne = signedFile(30, "/assinado", "conteudo assinado", QStringLiteral("$APP$assinado.txt"));
    // The copy keeps link_origem, so the offered item leads to the same bytes and the same .sig;
    // only the listed fields can differ.
    TUpdateItem offered = signedOne;
    offered.id = id;
    offered.produto = produto;
    offered.tipo = tipo;
    offered.link_destino = destino;
    CDSUpdate() = {offered};
    sist_UPDATE_APLICAR();
    const bool asListed = QByteArray(QTest::currentDataTag()) == "as listed";
    QCOMPARE(contents(appFile(QStringLiteral("assinado.txt"))), asListed ? QByteArray("conteudo assinado") : QByteArray());
    QVERIFY(!QFile::exists(appFile(QStringLiteral("outro.txt"))));
    QCOMPARE(DialogScript::texts().join(QLatin1Char('\n')).contains(QStringLiteral(" foi recusada")), !asListed);
  }

  // A refused item holds its product's version: the items above it wait,
  // and the next check asks from the version before it, so it is offered again.
  void aRefusedItemIsOfferedAgainByTheNextCheck() {
    set(QStringLiteral("UPDVERSAO"), QStringLiteral("40"));
    const QByteArray z = CompressData("insert into sistema_cadastro (codigo, valor) values ('TSTUPD41', 'x')");
    CDSUpdate() = {{41, "DOD4_S", "", "SQL", 1, 0, 0, serveItem("/sem-assinatura", z, QByteArray()), ""},
                   signedSql(42, "/depois", "insert into sistema_cadastro (codigo, valor) values ('TSTUPD42', 'x')")};
    sist_UPDATE_APLICAR();
    QCOMPARE(value(QStringLiteral("TSTUPD41")), QString());
    QCOMPARE(value(QStringLiteral("TSTUPD42")), QString());
    QCOMPARE(value(QStringLiteral("UPDVERSAO")), QStringLiteral("40"));
    // A blank answer means no program items, so what the check lists comes from the database post
    // alone.
    listProgram_.clear();
    listDatabase_ = "<r>" + itemXml(41, "DOD4_S", "SQL", "http://x/s") + itemXml(42, "DOD4_S", "SQL", "http://x/t") + "</r>";
    // Applying the items has already made requests to this stub; they must not be counted with the
    // two posts.
    server_->clearRequests();
    QVERIFY(sist_UPDATE_VERIFICAR());
    const auto reqs = server_->requests();
    QCOMPARE(reqs.size(), 2);
    const auto parts = testhttp::parseMultipart(reqs[1].header("content-type"), reqs[1].body);
    // The second part is post_versao. It has to be 40, since a higher number would pass over the
    // refused 41.
    QCOMPARE(parts.value(1).data, QByteArray("40"));
    QCOMPARE(int(CDSUpdate().size()), 2);
    QCOMPARE(CDSUpdate()[0].id, 41);
  }

  // The new file cannot be written (the work folder is taken by a file):
  // the program's file stays as it was, with no .TMP in its place.
  void aFailedWriteKeepsThePreviousFile() {
    const QString target = appFile(QStringLiteral("programa.dat"));
    {
      QFile f(target);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("versao anterior");
    }
    const QString work = appFile(QStringLiteral("UPDATE"));
    // An earlier test may have left the folder there, and a file can take its name only once the
    // folder is gone.
    QDir(work).removeRecursively();
    {
      QFile blocker(work);
      QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    CDSUpdate() = {signedFile(50, "/programa", "versao nova", QStringLiteral("$APP$programa.dat"))};
    sist_UPDATE_APLICAR();
    // Frees the name again, so that later tests can have their work folder.
    QFile::remove(work);
    QCOMPARE(contents(target), QByteArray("versao anterior"));
    QVERIFY(QDir(UpdateSettings().appDir).entryList({QStringLiteral("*.TMP")}, QDir::Files).isEmpty());
    QVERIFY(DialogScript::texts().join(QLatin1Char('\n')).contains(QStringLiteral("O arquivo anterior foi mantido")));
  }

  // The program's account may not change the schema: such a script is
  // refused with a message and nothing of it runs.
  void aScriptThatChangesTheSchemaIsRefused_data() {
    QTest::addColumn<QByteArray>("sql");
    // An ALTER commits what ran before it, so a rollback could not take the insert back. The whole
    // script has to be examined before its first statement runs.
    QTest::newRow("alter") << QByteArray("insert into sistema_cadastro (codigo, valor) values ('TSTUPDDDL', 'x');\n"
                                         "alter table sistema_cadastro add column tst_nova int");
    QTest::newRow("create after a comment") << QByteArray("/* nova tabela */ create table tst_upd_nova (id int)");
    QTest::newRow("drop") << QByteArray("-- fora\ndrop table if exists tst_upd_nova");
    // The server runs the text of such a comment, so it cannot be skipped like the plain comments
    // in the rows above.
    QTest::newRow("in an executable comment")
        << QByteArray("insert into sistema_cadastro (codigo, valor) values ('TSTUPDDDL', 'x');\n"
                      "/*!40000 ALTER TABLE sistema_cadastro ADD COLUMN tst_nova int */");
    // SET STATEMENT runs the statement after FOR, so looking at the first word is not enough.
    QTest::newRow("after set statement")
        << QByteArray("SET STATEMENT foreign_key_checks = 0 FOR ALTER TABLE sistema_cadastro ADD COLUMN tst_nova int");
    QTest::newRow("inside a block")
        << QByteArray("BEGIN NOT ATOMIC\n  insert into sistema_cadastro (codigo, valor) values ('TSTUPDDDL', 'x');\n"
                      "  CREATE TABLE tst_upd_nova (id int);\nEND");
    // The telling words are inside a text that is put together only when the statement runs, so
    // EXECUTE IMMEDIATE has to be refused for itself.
    QTest::newRow("built at run time") << QByteArray("EXECUTE IMMEDIATE concat('CREATE TABLE ', 'tst_upd_nova (id int)')");
  }
  void aScriptThatChangesTheSchemaIsRefused() {
    QFETCH(QByteArray, sql);
    set(QStringLiteral("UPDVERSAO"), QStringLiteral("60"));
    CDSUpdate() = {signedSql(61, "/ddl", sql)};
    sist_UPDATE_APLICAR();
    QCOMPARE(value(QStringLiteral("TSTUPDDDL")), QString());
    QCOMPARE(value(QStringLiteral("UPDVERSAO")), QStringLiteral("60"));
    const QString shown = DialogScript::texts().join(QLatin1Char('\n'));
    QVERIFY2(shown.contains(QStringLiteral("altera a estrutura do banco de dados")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("ledrano_schema")));
    // The rows share the names tst_nova and tst_upd_nova, so this one query finds a column or
    // table left behind by whichever script got through.
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from information_schema.columns where table_schema = database()"
                                                 " and (column_name = 'tst_nova' or table_name = 'tst_upd_nova')")),
             QStringLiteral("0"));
  }

  void schemaChangesAreToldApart_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("changes");
    QTest::newRow("create index") << "create index ix on t (a)" << true;
    QTest::newRow("create or replace view") << "CREATE OR REPLACE VIEW v AS SELECT 1" << true;
    QTest::newRow("rename") << "rename table a to b" << true;
    QTest::newRow("truncate table") << "truncate table t" << true;
    QTest::newRow("grant") << "grant all on *.* to x" << true;
    // What @sql holds cannot be told from the script, so the prepare itself counts as a change.
    QTest::newRow("prepare") << "prepare s from @sql; execute s" << true;
    QTest::newRow("versioned MariaDB comment") << "/*M!100100 drop table t */" << true;
    // Temporary tables belong to the session and leave the schema as it is, so both creating and
    // dropping them pass.
    QTest::newRow("temporary tables") << "create temporary table t (id int); insert into t values (1); drop temporary table t" << false;
    QTest::newRow("create or replace temporary") << "create or replace temporary table t (id int)" << false;
    // Here truncate is the numeric function, not the statement that empties a table.
    QTest::newRow("the truncate function") << "update caixa_atos set valor = truncate(valor, 2)" << false;
    // The escaped quote must not end the text 'a\' create', or the word create would be read as
    // part of the statement.
    QTest::newRow("words in texts, names and comments")
        << "insert into sistema_cadastro (codigo, valor) values ('X', 'drop table t; alter'), (\"Y\", 'a\\' create')"
           " /* alter table */ -- drop\n# grant\n"
        << false;
    QTest::newRow("a qualified name") << "update t set t.`drop` = 1 where t.rename = 2" << false;
    QTest::newRow("names that hold the words") << "update t set created = 1, dropped = 2, altered_at = now()" << false;
    // An executable comment is judged by what it holds, and SET NAMES changes no schema.
    QTest::newRow("a plain set") << "/*!40101 SET NAMES latin1 */; update t set a = 1" << false;
  }
  void schemaChangesAreToldApart() {
    QFETCH(QString, sql);
    QFETCH(bool, changes);
    QCOMPARE(UpdateItems::ChangesSchema(sql), changes);
  }

  // Forty thousand nested elements are refused, not walked level by level.
  void aDeeplyNestedAnswerIsRefused() {
    // The text is well formed, so its depth alone is the reason for the exception.
    QString answer;
    for (int i = 0; i < 40000; ++i) answer += QStringLiteral("<a>");
    for (int i = 0; i < 40000; ++i) answer += QStringLiteral("</a>");
    std::vector<TUpdateItem> list;
    QVERIFY_THROWS_EXCEPTION(Exception, UpdateItems::ListarUpdate(answer, list));
    QVERIFY(list.empty());
  }
  void silentServiceShowsTheOfflineIconAndTheWindowLivesOn() {
    // It uses the same certificate as the main stub, so the connection succeeds and the wait is
    // for the answer.
    testhttp::StubServer silent(leaf_.serverContext());
    silent.route("/app/update/get_update.php", [](const testhttp::Request&) {
      testhttp::Response r;
      r.stall = true;
      return r;
    });
    set(QStringLiteral("UPDSRVEND"), silent.url(QString()));
    // Short enough for the check to give up well within the 10 seconds allowed for the icon.
    UpdateSettings().readTimeoutMs = 400;
    InstallUpdateService();
    int ticks = 0;
    QTimer t;
    connect(&t, &QTimer::timeout, [&] { ++ticks; });
    t.start(10);
    {
      // The window ends with this block, before the seams are emptied below.
      Tsist_Principal main;
      QVERIFY(main.btTopUpdateOff->isHidden());
      QElapsedTimer clock;
      clock.start();
      // Runs the event loop until the icon shows, and the timer ticks in that same loop. At one
      // tick per 10 ms a wait of 400 ms would give 40, and the next check asks for a quarter of
      // that, 10.
      QTRY_VERIFY_WITH_TIMEOUT(!main.btTopUpdateOff->isHidden(), 10000);
      // The user-interface thread kept running while the thread waited.
      QVERIFY2(ticks >= int(clock.elapsed() / 10) / 4, qPrintable(QString::number(ticks)));
      QVERIFY(main.btTopUpdate->isHidden());
    }
    // The seams and the timeout outlive this test, so both are put back, the timeout to the 3000
    // of initTestCase.
    UpdateSeam() = UpdateSeams{};
    set(QStringLiteral("UPDSRVEND"), server_->url(QString()));
    UpdateSettings().readTimeoutMs = 3000;
  }
};

QTEST_MAIN(TestUpdate)
#include "tst_Update.moc"
