// The download of the office's distributed remittances from the exchange (a
// loopback server): the folders of the register's latest distribution date,
// their files saved under the remittance's name and read, another layout
// ignored, a file already entered skipped with its message.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include "StubHttpServer.h"
#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "protest_exchange/CraSite.h"
#include "protest_exchange/electronic/CraRemessaEletronica.h"
#include "support/RemessaFixture.h"

using namespace testhttp;

namespace {

// Gives the first part of that name in the posted form. A missing part and an empty one both come
// back as an empty array, so the listing route's password check turns away either.
QByteArray field(const Request& r, const QByteArray& name) {
  for (const FormPart& p : parseMultipart(r.header("content-type"), r.body))
    if (p.name == name) return p.data;
  return QByteArray();
}

// Builds a file with a single title. With "RTP" as its tipo the same title sits in a layout that
// the reader passes over without an error.
QByteArray remessa(qint64 protocolo, const QString& tipo = QStringLiteral("CRT")) {
  fixture::Remessa r;
  r.tipo = tipo;
  fixture::Titulo t;
  t.protocolo = protocolo;
  r.titulos = {t};
  return fixture::bytes(r);
}

}  // namespace

class TestCraRemessaDownload : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;
  std::unique_ptr<StubServer> exchange_;
  QTemporaryDir dir_;

  // Reads exchange_, so it can be called only after initTestCase. The stub is reached over plain
  // HTTP, which has to be allowed explicitly.
  CraSiteAddresses addresses() const {
    CraSiteAddresses a;
    a.exchange = exchange_->url(QString());
    a.exchangeAllowsPlainHttp = true;
    a.http.readTimeoutMs = 3000;
    return a;
  }

 private slots:
  void initTestCase() {
    ::signal(SIGPIPE, SIG_IGN);
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    exchange_ = std::make_unique<StubServer>();
    // The folder is built from the posted date: asking for 2026-12-10 answers "2026-12-10/01". A
    // wrong password also gets status 200, so only the body tells the two apart.
    exchange_->route("/app/distribuicao/lista_dir.php", [](const Request& r) {
      if (field(r, "senha") != "s3nha") return reply(200, "{\"response\":\"negado\",\"value\":[]}");
      return reply(200, "{\"response\":\"ok\",\"value\":[{\"file\":\"" + field(r, "data") + "/01\"}]}");
    });
    // The list is the same whatever is asked, so the second download meets the same names. The
    // entry with a blank name has no route behind it and must be passed over.
    exchange_->route("/app/distribuicao/lista_files.php", [](const Request&) {
      const QByteArray p = "2026-12-10/01";
      return reply(200, "{\"response\":\"\",\"value\":[{\"file\":\"" + p + "/B2371412.261.txt\"},{\"file\":\" \"},"
                        "{\"file\":\"" + p + "/B3411412.261\"}]}");
    });
    exchange_->route("/app/distribuicao/2026-12-10/01/B2371412.261.txt",
                     [](const Request&) { return reply(200, remessa(501)); });
    exchange_->route("/app/distribuicao/2026-12-10/01/B3411412.261",
                     [](const Request&) { return reply(200, remessa(502, QStringLiteral("RTP"))); });
  }
  void cleanupTestCase() {
    exchange_.reset();
    TestDatabase::dropSchema();
  }

  void theLatestDaysRemittancesAreSavedAndRead() {
    // Two dates, so that the first request shows which was chosen: 2026-12-10, not 2026-11-30.
    // Protocols 400 and 399 stay clear of 501, which would get the file refused.
    db_->exec(QStringLiteral("DELETE FROM tb_protesto; INSERT INTO tb_protesto (numero, proc_ds_data, proc_ds_protocolo)"
                             " VALUES (1, '2026-12-10', 400), (2, '2026-11-30', 399)"));
    exchange_->clearRequests();
    std::vector<TituloRemessa> rows;
    const QString pasta = dir_.filePath(QStringLiteral("CRA/2026-12-14"));
    const ExchangeLogin login{QStringLiteral("11.222.333/0001-81"), QStringLiteral("cartorio"), QStringLiteral("s3nha")};
    const DownloadRemessas d = DownloadDistributedFiles(*db_, rows, 1, login, addresses(), pasta, QDate(2026, 12, 14));
    // Both files are saved and listed, although the second gives no title; the first loses its
    // ".txt" ending.
    QCOMPARE(d.arquivos, (QStringList{QDir(pasta).filePath(QStringLiteral("B2371412.261")),
                                      QDir(pasta).filePath(QStringLiteral("B3411412.261"))}));
    QVERIFY(d.recusas.isEmpty());
    // The other layout is ignored.
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].proc_ds_protocolo(), QStringLiteral("0000000501"));
    const QList<Request> req = exchange_->requests();
    QVERIFY(!req.isEmpty());
    QCOMPARE(field(req[0], "data"), QByteArray("2026-12-10"));
    QCOMPARE(field(req[0], "cnpj"), QByteArray("11.222.333/0001-81"));

    // Entered: the next download skips it with its message.
    EntrarCraRemessa(*db_, rows, {});
    std::vector<TituloRemessa> again;
    const DownloadRemessas d2 = DownloadDistributedFiles(*db_, again, 1, login, addresses(), pasta, QDate(2026, 12, 14));
    QVERIFY(again.empty());
    // Exactly one refusal, naming the saved path. The "RTP" file gives none the second time
    // either, since none of its titles was entered.
    QCOMPARE(d2.recusas, QStringList{CraRemessaEletronica::MensagemJaProcessada(d.arquivos[0])});
  }
};

QTEST_GUILESS_MAIN(TestCraRemessaDownload)
#include "tst_CraRemessaDownload.moc"
