// The SASE remittance file and the lote stamp: the file byte for byte, a
// failure in the stamp, two desks at once, and the reversal.
#include "SourceTree.h"
#include <QtTest>
#include <thread>

#include "cashier/sase/SaseRemessa.h"
#include "common/ClusterDesks.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

namespace {
// The date goes into each proposed name as day-month-year, so lote 42 with this date gives
// 000042_08-07-2024.xml.
const QDate kLimite(2024, 7, 8);
// A file that cannot be opened comes back as an empty array, so the comparison with the built file
// fails instead of the test stopping here.
QByteArray golden(const QString& name) {
  QFile f(SourceTree::testData("/sase/") + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Hidden files are counted too, so a leftover under a dotted name would also break the checks on
// the directory's contents.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }
}  // namespace

// All tests share one schema and one connection. Each starts with an empty caixa_mov_itens, so the
// lotes of one test do not shift the numbers proposed in the next. Ids are read back after each
// insert and not assumed.
class TestSaseRemessa : public QObject {
  Q_OBJECT
  DbParams params_;
  DbConnection db_{QStringLiteral("remessa")};

  // Takes the first column of the first row, so the statement must return at least one row.
  QString scalar(const QString& sql) { return db_.query(sql).text(0, 0); }
  // Inserts n unreported acts and returns them with the same text their rows hold. With n = 3 and
  // tag A the talao values are A-0, A-1 and A-2, which keeps the acts of two desks apart.
  QList<SaseRemessa::Item> items(int n, const QString& tag) {
    QList<SaseRemessa::Item> out;
    for (int i = 0; i < n; ++i) {
      const QString x = QStringLiteral("<item><talao>%1-%2</talao></item>").arg(tag).arg(i);
      db_.exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo, sd_dados) values (1, '1001', %1)").arg(db_.quote(x)));
      // The id belongs to the connection that did the insert, so it has to be read through db_
      // before another insert.
      out << SaseRemessa::Item{scalar(QStringLiteral("select last_insert_id()")).toInt(), x};
    }
    return out;
  }
  // Gives the lotes in id order as one string, such as "42,42,42". Nulls are turned into the word
  // null because group_concat would skip them and hide an unstamped act. The list must not be
  // empty, since "in ()" is not valid SQL.
  QString lotesOf(const QList<SaseRemessa::Item>& its) {
    QStringList ids;
    for (const auto& i : its) ids << QString::number(i.chaveZadodovu);
    return db_.query(QStringLiteral("select group_concat(ifnull(sd_lote, 'null') order by id) from caixa_mov_itens where id in (%1)")
                         .arg(ids.join(QLatin1Char(','))))
        .text(0, 0);
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_.setParams(params_);
    db_.open();
  }
  void cleanupTestCase() {
    db_.close();
    TestDatabase::dropSchema();
  }
  void init() { db_.exec(QStringLiteral("delete from caixa_mov_itens")); }

  void fileIsByteExact() {
    // Ç, Ã and € each take one byte in windows-1252, while ≠ has no code there, so the golden file
    // fixes what is written in its place.
    const QStringList lines = {
        QStringLiteral("<item><chaveZadodovu>1</chaveZadodovu><justificativa>DEDUÇÃO</justificativa></item>"),
        QStringLiteral("<item><chaveZadodovu>2</chaveZadodovu><talao>€ e ≠</talao></item>"),
        QStringLiteral("<item><chaveZadodovu>3</chaveZadodovu><cpfCnpj/></item>")};
    QCOMPARE(SaseRemessa::BuildFile(QStringLiteral("070123"), lines), golden(QStringLiteral("remessa_000042.xml")));
    // With no acts the file still has its header and root element. The ampersand in the office
    // code must be escaped, and every line ends in CRLF.
    QCOMPARE(SaseRemessa::BuildFile(QStringLiteral("A&B"), {}),
             QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<movimentacao>\r\n"
                        "<codigoServentia>A&amp;B</codigoServentia>\r\n</movimentacao>\r\n"));
    QCOMPARE(SaseRemessa::ProposedFileName(42, kLimite), QStringLiteral("000042_08-07-2024.xml"));
  }

  void generateStampsTheLote() {
    // Compared as text, 9 would rank above 41 and the proposal would be 10. The expected 42 shows
    // that the lotes are compared as numbers.
    db_.exec(QStringLiteral("insert into caixa_mov_itens (indice, sd_lote) values (1, 41), (1, 9)"));
    QCOMPARE(SaseRemessa::ProposedLote(db_), 42);
    const auto its = items(3, QStringLiteral("A"));
    QTemporaryDir dir;
    const QString path = dir.filePath(SaseRemessa::ProposedFileName(42, kLimite));
    const auto res = SaseRemessa::Generate(db_, path, 42, kLimite, QStringLiteral("070123"), its);
    QCOMPARE(res.lote, 42);
    QCOMPARE(res.path, path);
    QCOMPARE(lotesOf(its), QStringLiteral("42,42,42"));
    // The rows keep the bare file name, without the directory that was passed in the path.
    QCOMPARE(scalar(QStringLiteral("select count(*) from caixa_mov_itens where sd_referencia = '000042_08-07-2024.xml'")),
             QStringLiteral("3"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The acts stand in the file in the order of the list handed to Generate.
    QCOMPARE(f.readAll(), SaseRemessa::BuildFile(QStringLiteral("070123"),
                                                 {its[0].sd_dados, its[1].sd_dados, its[2].sd_dados}));
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("000042_08-07-2024.xml")});
    // The same acts again: already reported, nothing written.
    QVERIFY_THROWS_EXCEPTION(Exception, SaseRemessa::Generate(db_, dir.filePath("x.xml"), 43, kLimite, "1", its));
    QCOMPARE(filesIn(dir.path()).size(), 1);
  }

  // The stamp is all or nothing: an error on one act, or one raised between the stamp and the
  // commit, must leave every row unstamped and the directory empty.
  void failureInTheLastStatementLeavesNothing() {
    const auto its = items(3, QStringLiteral("F"));
    // Only the last act is refused, so stamps already given to the first two have to be rolled
    // back with it.
    db_.exec(QStringLiteral("create trigger tg_sase_falha before update on caixa_mov_itens for each row begin "
                            "if new.id = %1 then signal sqlstate '45000' set message_text = 'falha no selo'; end if; end")
                 .arg(its.last().chaveZadodovu));
    QTemporaryDir dir;
    bool failed = false;
    try {
      SaseRemessa::Generate(db_, dir.filePath("000001_08-07-2024.xml"), 1, kLimite, QStringLiteral("1"), its);
    } catch (const std::exception& e) {
      // The trigger's own message is looked for, so that an unrelated error does not pass as the
      // expected one.
      failed = QString::fromUtf8(e.what()).contains(QLatin1String("falha no selo"));
    }
    // The trigger is dropped before the first check, because a failing QVERIFY leaves the method
    // and the trigger would then hit the later tests.
    db_.exec(QStringLiteral("drop trigger tg_sase_falha"));
    QVERIFY(failed);
    QCOMPARE(lotesOf(its), QStringLiteral("null,null,null"));
    QVERIFY(filesIn(dir.path()).isEmpty());
    // A failure after the stamp, before the commit, leaves nothing either.
    QVERIFY_THROWS_EXCEPTION(Exception, SaseRemessa::Generate(db_, dir.filePath("000001_08-07-2024.xml"), 1, kLimite,
                                                              QStringLiteral("1"), its,
                                                              [] { throw Exception(QStringLiteral("queda")); }));
    QCOMPARE(lotesOf(its), QStringLiteral("null,null,null"));
    QVERIFY(filesIn(dir.path()).isEmpty());
  }

  // On a cluster the two desks work on two nodes.
  void twoDesksGetDifferentLotes() {
    const auto a = items(20, QStringLiteral("A"));
    const auto b = items(20, QStringLiteral("B"));
    QTemporaryDir dir;
    // Read once, before the threads start, so both desks set out with the same number and the same
    // file name and really compete for them.
    const int proposed = SaseRemessa::ProposedLote(db_);
    const QString name = dir.filePath(SaseRemessa::ProposedFileName(proposed, kLimite));
    SaseRemessa::Result ra, rb;
    QString errA, errB;
    // Each desk opens its own connection inside its thread. Errors are carried out as text, since
    // an exception leaving a std::thread ends the whole program.
    auto desk = [&](int d, const QList<SaseRemessa::Item>& its, SaseRemessa::Result& out, QString& err) {
      try {
        DbConnection c(QStringLiteral("desk"));
        c.setParams(ClusterDesks::forDesk(params_, d));
        c.open();
        out = SaseRemessa::Generate(c, name, proposed, kLimite, QStringLiteral("1"), its);
      } catch (const std::exception& e) {
        err = QString::fromUtf8(e.what());
      }
    };
    std::thread ta(desk, 0, std::cref(a), std::ref(ra), std::ref(errA));
    std::thread tb(desk, 1, std::cref(b), std::ref(rb), std::ref(errB));
    // Both threads are joined before any check: a failing check returns, and destroying a thread
    // still joinable would end the program. The results are also not complete until then.
    ta.join();
    tb.join();
    QCOMPARE(errA, QString());
    QCOMPARE(errB, QString());
    // Either desk may come first, so the pair is compared as a set: one keeps the proposed lote
    // and the other gets the next.
    QCOMPARE(QSet<int>({ra.lote, rb.lote}), QSet<int>({proposed, proposed + 1}));
    QVERIFY(ra.path != rb.path);
    QCOMPARE(filesIn(dir.path()).size(), 2);
    QCOMPARE(scalar(QStringLiteral("select count(distinct sd_lote) from caixa_mov_itens")), QStringLiteral("2"));
    // All twenty acts of a desk must carry the lote that desk was told, so neither stamped any of
    // the other's.
    QCOMPARE(lotesOf(a), QStringList(20, QString::number(ra.lote)).join(QLatin1Char(',')));
    QCOMPARE(lotesOf(b), QStringList(20, QString::number(rb.lote)).join(QLatin1Char(',')));
  }

  // An empty path asks for the latest remittance and a given path for the one written to that
  // file. With nothing reported yet, the answer is not found, with lote 000000 and no file name.
  void reversal() {
    SaseRemessa::Found none = SaseRemessa::FindRemessa(db_, QString());
    QVERIFY(!none.found);
    QCOMPARE(none.lote, QStringLiteral("000000"));
    QCOMPARE(none.arquivo, QString());
    QTemporaryDir dir;
    const auto first = items(2, QStringLiteral("1"));
    const auto r1 = SaseRemessa::Generate(db_, dir.filePath("000001_08-07-2024.xml"), 1, kLimite, "1", first);
    const auto second = items(2, QStringLiteral("2"));
    const auto r2 = SaseRemessa::Generate(db_, dir.filePath("000002_08-07-2024.xml"), 2, kLimite, "1", second);
    QCOMPARE(r2.lote, 2);
    const SaseRemessa::Found latest = SaseRemessa::FindRemessa(db_, QString());
    QCOMPARE(latest.lote, QStringLiteral("000002"));
    QCOMPARE(latest.arquivo, QStringLiteral("000002_08-07-2024.xml"));
    // The search gets a full path although the rows hold only the name, so the directory must not
    // count in the match.
    const SaseRemessa::Found byFile = SaseRemessa::FindRemessa(db_, r1.path);
    QVERIFY(byFile.found);
    QCOMPARE(byFile.lote, QStringLiteral("000001"));
    QVERIFY(!SaseRemessa::FindRemessa(db_, dir.filePath("outro.xml")).found);
    // The lote is passed as the padded text 000002 and has to match the rows stamped 2, leaving
    // those of lote 1 alone.
    SaseRemessa::Estornar(db_, latest.lote);
    QCOMPARE(lotesOf(second), QStringLiteral("null,null"));
    QCOMPARE(lotesOf(first), QStringLiteral("1,1"));
    // The reversal clears the stamps in the database and leaves the file on disk.
    QVERIFY(QFile::exists(r2.path));
    // The lote is free again and the acts can be reported anew.
    QCOMPARE(SaseRemessa::ProposedLote(db_), 2);
  }
};

QTEST_MAIN(TestSaseRemessa)
#include "tst_SaseRemessa.moc"
