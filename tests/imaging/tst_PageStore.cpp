// The page tables against the real server: what a load finds (and that it
// never writes), saves that keep every byte, the insert scripts of one
// transaction, a connection killed in the middle, and the leaves past a range.
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"
#include "imaging/store/PageStore.h"

using namespace PageRules;

namespace {
// The store treats pages as plain bytes, so these need not be images. The same seed gives the same
// bytes, and the values 0 to 255 include zeros and quotes, which a literal must carry unharmed.
QByteArray bytesOf(int size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  QRandomGenerator g(seed);
  for (int i = 0; i < size; ++i) b[i] = char(g.bounded(256));
  return b;
}
}  // namespace

// Talks to the store directly, without any widget. Most saves run on db_ itself; those that are
// killed, logged or expected to send nothing get a connection of their own from connection(),
// while db_ looks on from outside.
class tst_PageStore : public QObject {
  Q_OBJECT
  DbParams params_;
  std::unique_ptr<DbConnection> db_;
  QTemporaryDir dir_;
  // Never reset between tests, so every page file of the run has its own name.
  int files_ = 0;

  DbConnection& db() { return *db_; }
  std::unique_ptr<DbConnection> connection() {
    auto c = std::make_unique<DbConnection>(QStringLiteral("gravacao"));
    c->setParams(params_);
    // Answers false to a lost connection. The test that kills its connection counts on the error
    // arriving in its own catch block.
    c->onConnectionLost = [](const EDatabaseError&) { return false; };
    return c;
  }
  QString scalar(const QString& sql) {
    const DbResult r = db().query(sql);
    return r.rowCount() ? r.text(0, 0) : QString();
  }
  // A page file holding the bytes; returns its base name.
  QString file(const QByteArray& bytes) {
    // The base name goes to the store without the extension. The file is closed when f leaves
    // scope, before the caller can use the name.
    const QString base = dir_.filePath(QString::number(++files_));
    QFile f(base + QStringLiteral(".JPG"));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return base;
  }
  // The stored pages of a query's rows as hashes, in order.
  QStringList hashes(const QString& sql) {
    // The page must be the first column of the query, and the query must give its own ORDER BY if
    // the order matters.
    const DbResult r = db().query(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
      out << QString::fromLatin1(QCryptographicHash::hash(r.bytes(i, 0), QCryptographicHash::Sha256).toHex());
    return out;
  }
  static QString hash(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
  }
  // The book defaults to the one livro() asks for. Verso is 0 for the front of a leaf and 1 for
  // its back.
  void storeLeaf(int folha, int verso, const QByteArray& bytes, const QString& livro = QStringLiteral("000012")) {
    db().exec(QStringLiteral("INSERT INTO tb_notas_escritura_livro (LIVRO, FOLHA, FOLHA_VERSO, STREAM) VALUES (%1, %2, %3, %4)")
                  .arg(db().quote(livro))
                  .arg(folha)
                  .arg(verso)
                  .arg(db().literal(bytes)));
  }
  // A book range, with both fi and ff included.
  TArquivo livro(int fi, int ff) {
    TArquivo a;
    a.Tipo = TArquivoTipo::LF;
    a.LV = QStringLiteral("000012");
    a.FI = fi;
    a.FF = ff;
    a.Tabela = PageTable::NotasEscrituraLivro;
    return a;
  }
  TArquivo escritura(int ptn) {
    TArquivo a;
    a.Tipo = TArquivoTipo::PT;
    a.PTN = ptn;
    a.Tabela = PageTable::NotasEscrituraDocs;
    a.Matriz = HeaderTable::NotasEscritura;
    return a;
  }
  // Loads the target, writes every page's stored bytes to a file and saves them back.
  void loadAndSave(DbConnection& c, const TArquivo& a) {
    const std::vector<LoadedPage> pages = PageStore::LoadPages(c, a);
    std::vector<PageStore::SavePage> save;
    std::vector<bool> repeated;
    // The numbering needs to know which pages repeat the leaf before them: without the flags,
    // leaves 1, 1, 2 would be saved as 1, 2, 3.
    for (const LoadedPage& p : pages) repeated.push_back(p.repeated);
    const std::vector<PageNumber> n = NumberPages(a, repeated);
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::optional<QByteArray> bytes = PageStore::ReadStream(c, a.Tabela, pages[i].id);
      save.push_back({file(bytes.value_or(QByteArray("blank"))), n[i].folha, n[i].verso});
    }
    // False replaces the pages of the target; true would add these behind them.
    PageStore::SavePages(c, a, save, false);
  }

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>();
    db_->setParams(params_);
    db_->open();
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    db().exec(QStringLiteral("DELETE FROM tb_notas_escritura_livro; DELETE FROM tb_notas_escritura_docs; "
                             "DELETE FROM tb_notas_escritura; DELETE FROM tb_notas_autografo_ficha; "
                             "DELETE FROM tb_notas_autografo; DELETE FROM tb_rtd_b_registro_livro; DELETE FROM tb_rtd_b_registro"));
  }

  void everyKindLoadsAndSavesItsBytesUnchanged() {
    // LF: leaves 1, 1 again, 2 and 4 of book 12; 3 missing; another book beside it.
    storeLeaf(1, 0, bytesOf(3000, 1));
    storeLeaf(1, 0, bytesOf(3100, 2));
    storeLeaf(2, 0, bytesOf(3200, 3));
    storeLeaf(4, 0, bytesOf(3300, 4));
    // The same leaf number in another book, which the save of book 12 must not touch.
    storeLeaf(2, 0, bytesOf(3400, 5), QStringLiteral("000013"));
    // PT: two pages of card 77 (the card row with the smallest id is its header).
    db().exec(QStringLiteral("INSERT INTO tb_notas_autografo (numero) VALUES (77), (77)"));
    const int card = scalar(QStringLiteral("SELECT MIN(id) FROM tb_notas_autografo")).toInt();
    for (int i = 0; i < 2; ++i)
      db().exec(QStringLiteral("INSERT INTO tb_notas_autografo_ficha (INDICE, STREAM) VALUES (%1, %2)")
                    .arg(card)
                    .arg(db().literal(bytesOf(2000 + i, 10 + quint32(i)))));
    // Leaf 3 is left out, because the save fills its slot with a new row that was not there
    // before.
    const QString lfSql = QStringLiteral("SELECT STREAM FROM tb_notas_escritura_livro WHERE LIVRO = '000012' AND FOLHA <> 3 ORDER BY FOLHA, ID");
    const QString ptSql = QStringLiteral("SELECT STREAM FROM tb_notas_autografo_ficha ORDER BY ID");
    const QStringList lfBefore = hashes(lfSql), ptBefore = hashes(ptSql);
    const QString otherBook = hashes(QStringLiteral("SELECT STREAM FROM tb_notas_escritura_livro WHERE LIVRO = '000013'")).join(',');

    TArquivo a = livro(1, 4);
    QCOMPARE(PageStore::LoadPages(db(), a).size(), size_t(5));  // 1, 1 repeated, 2, slot 3, 4
    loadAndSave(db(), a);
    QCOMPARE(hashes(lfSql), lfBefore);
    // The repeated leaf keeps its number and the gap at 3 is filled.
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(FOLHA ORDER BY FOLHA, ID) FROM tb_notas_escritura_livro WHERE LIVRO = '000012'")),
             QStringLiteral("1,1,2,3,4"));
    QCOMPARE(hashes(QStringLiteral("SELECT STREAM FROM tb_notas_escritura_livro WHERE LIVRO = '000013'")).join(','), otherBook);

    TArquivo pt;
    pt.Tipo = TArquivoTipo::PT;
    pt.PTN = 77;
    pt.Tabela = PageTable::NotasAutografoFicha;
    pt.Matriz = HeaderTable::NotasAutografo;
    loadAndSave(db(), pt);
    QCOMPARE(hashes(ptSql), ptBefore);
    // Both pages still hang from one header, although two cards have the number 77.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(DISTINCT INDICE) FROM tb_notas_autografo_ficha")), QStringLiteral("1"));

    TArquivo ptid = pt;
    ptid.Tipo = TArquivoTipo::PTID;
    // For this kind PTN holds the ID of the header row and not the card's number, so the same two
    // pages must be found.
    ptid.PTN = card;
    QCOMPARE(PageStore::LoadPages(db(), ptid).size(), size_t(2));
    loadAndSave(db(), ptid);
    QCOMPARE(hashes(ptSql), ptBefore);
  }

  void noLoadCreatesAHeaderRow_data() {
    // The enums travel as plain numbers and are cast back in the test.
    QTest::addColumn<int>("matriz");
    QTest::addColumn<int>("tabela");
    QTest::addColumn<QString>("refusal");
    // A deed without a header is an ordinary empty document, while the other two kinds refuse. An
    // empty refusal text stands for "no error".
    QTest::newRow("deed without header: no pages") << int(HeaderTable::NotasEscritura) << int(PageTable::NotasEscrituraDocs) << QString();
    QTest::newRow("card number without its card") << int(HeaderTable::NotasAutografo) << int(PageTable::NotasAutografoDocs)
                                                  << QStringLiteral("Não existe ficha de autógrafo de número 55.");
    QTest::newRow("registration number without its row") << int(HeaderTable::RtdRegistro) << int(PageTable::RtdRegistroLivro)
                                                         << QStringLiteral("Não existe registro de número 55.");
  }
  void noLoadCreatesAHeaderRow() {
    QFETCH(int, matriz);
    QFETCH(int, tabela);
    QFETCH(QString, refusal);
    TArquivo a;
    a.Tipo = TArquivoTipo::PT;
    a.PTN = 55;
    a.Matriz = HeaderTable(matriz);
    a.Tabela = PageTable(tabela);
    QString message;
    try {
      // Without an exception the message stays empty, so the one comparison below covers both
      // outcomes.
      QVERIFY(PageStore::LoadPages(db(), a).empty());
    } catch (const Exception& e) {
      message = e.message();
    }
    QCOMPARE(message, refusal);
    // Holds for the refused loads as well as for the empty one: reading never leaves a header
    // behind.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(HeaderTableName(a.Matriz))), QStringLiteral("0"));
  }

  void deedHeaderIsMadeInsideTheSave() {
    TArquivo a = escritura(900);
    // A page file that cannot be read fails the save: no header row either.
    QVERIFY_THROWS_EXCEPTION(Exception, PageStore::SavePages(db(), a, {{dir_.filePath("missing"), 1, false}}, false));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura")), QStringLiteral("0"));
    PageStore::SavePages(db(), a, {{file("a"), 1, false}}, false);
    // The second save finds the header of the first and must not make another for number 900.
    PageStore::SavePages(db(), a, {{file("b"), 1, false}}, true);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura WHERE NUMERO = 900")), QStringLiteral("1"));
    // Grouping added after the stored page; a plain save replaces both.
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(STREAM ORDER BY ID) FROM tb_notas_escritura_docs")), QStringLiteral("a,b"));
    PageStore::SavePages(db(), a, {{file("c"), 1, false}}, false);
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(STREAM ORDER BY ID) FROM tb_notas_escritura_docs")), QStringLiteral("c"));
  }

  void hundredTwentyPagesGoInThreeScriptsOfOneTransaction() {
    std::vector<PageStore::SavePage> pages;
    for (int i = 0; i < 120; ++i) pages.push_back({file(bytesOf(100000, quint32(1000 + i))), i + 1, false});
    // Opened by hand, because the thread ID is needed to pick this connection's statements out of
    // the server's log.
    auto c = connection();
    c->open();
    const QString thread = QString::number(c->threadId());
    // The general log goes to a table so that it can be queried. It is emptied first and switched
    // off straight after the save, which keeps it small.
    db().exec(QStringLiteral("SET GLOBAL log_output = 'TABLE'; TRUNCATE mysql.general_log; SET GLOBAL general_log = 1"));
    std::vector<int> scripts;
    PageStore::SavePages(*c, livro(1, 120), pages, false, [&](int n) { scripts.push_back(n); });
    db().exec(QStringLiteral("SET GLOBAL general_log = 0"));
    QCOMPARE(scripts, (std::vector<int>{0, 1, 2}));
    // The inserts of a script are counted by how much shorter it gets without their opening words,
    // which are 36 characters long: 53 inserts take away 1908, and 1908 / 36 = 53. Only the ends
    // of the statement are fetched, not its megabytes of page data.
    const DbResult log = db().query(
        QStringLiteral("SELECT LEFT(argument, 40), RIGHT(argument, 6), "
                       "(LENGTH(argument) - LENGTH(REPLACE(argument, 'INSERT INTO tb_notas_escritura_livro', ''))) DIV 36 "
                       "FROM mysql.general_log WHERE thread_id = %1 AND command_type = 'Query' ORDER BY event_time")
            .arg(thread));
    QStringList kinds;
    QList<int> inserts;
    for (int i = 0; i < log.rowCount(); ++i) {
      const QString head = log.text(i, 0).trimmed().toLower();
      // Tested first, so that anything containing page inserts counts as an insert, whatever its
      // first or last words are.
      if (log.text(i, 2).toInt() > 0) {
        kinds << QStringLiteral("insert");
        inserts << log.text(i, 2).toInt();
      } else if (log.text(i, 1).toLower().endsWith(QLatin1String("commit"))) {
        kinds << QStringLiteral("commit");  // the layer's unit token goes with it
      } else {
        // Any other statement is known by its first word, such as start or delete.
        kinds << head.section(QLatin1Char(' '), 0, 0);
      }
    }
    kinds.removeAll(QStringLiteral("select"));  // the layer's own look-ups
    kinds.removeAll(QStringLiteral("set"));
    if (c->isCluster()) {
      // A cluster node gets a transaction's statements one by one (the
      // layer's token insert among them), each script's still in one go.
      QStringList oneByOne{"start", "delete"};
      // 120 page rows and the layer's token row make 121.
      for (int i = 0; i < 121; ++i) oneByOne << QStringLiteral("insert");
      QCOMPARE(kinds, oneByOne << QStringLiteral("commit"));
      QCOMPARE(inserts, QList<int>(120, 1));
    } else {
      // The old pages are deleted in the same transaction that inserts the new ones, with a single
      // commit at the end. That is what lets a broken save leave the old pages in place.
      QCOMPARE(kinds, (QStringList{"start", "delete", "insert", "insert", "insert", "commit"}));
      // 53 + 53 + 14 = 120. The split follows from the size of the pages, so another size in this
      // test changes these numbers.
      QCOMPARE(inserts, (QList<int>{53, 53, 14}));
    }
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura_livro")), QStringLiteral("120"));
  }

  void anEmptySetSendsNothing() {
    auto c = connection();
    PageStore::SavePages(*c, livro(1, 3), {}, false);
    PageStore::SavePages(*c, escritura(5), {}, false);
    // The connection was never opened by hand, so its still being closed proves that neither save
    // sent a statement. An empty set therefore cannot wipe the stored pages of its target.
    QVERIFY(!c->isConnected());
  }

  void aConnectionKilledMidScriptLeavesTheStoredPages() {
    // These three leaves lie inside the range saved below, so the save deletes them before it
    // inserts.
    for (int f = 1; f <= 3; ++f) storeLeaf(f, 0, bytesOf(1000, quint32(f)));
    const QString sql = QStringLiteral("SELECT STREAM FROM tb_notas_escritura_livro ORDER BY FOLHA, ID");
    const QStringList before = hashes(sql);
    std::vector<PageStore::SavePage> pages;
    // Sixty pages of this size do not fit in one script: the test above gets 53 into its first. So
    // there is a script number 1 for the kill to hit.
    for (int i = 0; i < 60; ++i) pages.push_back({file(bytesOf(100000, quint32(5000 + i))), i + 1, false});
    auto c = connection();
    c->open();
    const unsigned long victim = c->threadId();
    bool threw = false;
    try {
      PageStore::SavePages(*c, livro(1, 60), pages, false, [&](int n) {
        if (n == 1) db().exec(QStringLiteral("KILL %1").arg(victim));
      });
    } catch (const EDatabaseError& e) {
      // The error may come as a lost connection or as an error code from the server, depending on
      // when the client notices the kill.
      threw = e.isConnectionLoss() || e.code() != 0;
    }
    QVERIFY(threw);
    // The deletion had already been sent, and only the rollback brings the three leaves back.
    QCOMPARE(hashes(sql), before);
    // The same pages save on the next try.
    auto again = connection();
    // Saved over a fresh connection, since the other one is dead.
    PageStore::SavePages(*again, livro(1, 60), pages, false);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_notas_escritura_livro")), QStringLiteral("60"));
  }

  void pagesPastTheRangeNeedFreeLeaves() {
    storeLeaf(1, 0, "um");
    // The range ends at leaf 2, but three pages are saved, so the third needs leaf 3, which this
    // row occupies.
    storeLeaf(3, 0, "tres antiga");
    const TArquivo a = livro(1, 2);
    const std::vector<PageStore::SavePage> pages{{file("1"), 1, false}, {file("2"), 2, false}, {file("3"), 3, false}};
    QString message;
    try {
      PageStore::SavePages(db(), a, pages, false);
    } catch (const Exception& e) {
      message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("já possuem páginas gravadas")), qPrintable(message));
    // The refusal leaves leaf 1 alone too: it still holds its old text.
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(STREAM ORDER BY FOLHA) FROM tb_notas_escritura_livro")),
             QStringLiteral("um,tres antiga"));
    // With leaf 3 free, the same three pages go in, one of them past the range.
    db().exec(QStringLiteral("DELETE FROM tb_notas_escritura_livro WHERE FOLHA = 3"));
    PageStore::SavePages(db(), a, pages, false);
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(STREAM ORDER BY FOLHA) FROM tb_notas_escritura_livro")),
             QStringLiteral("1,2,3"));
  }

  void bookRangeReplacesBothSidesAndTheOpeningAndClosing() {
    storeLeaf(0, 0, "abertura");
    // The back of leaf 1. The new set has only a front for this leaf, so the old back must
    // disappear and not be left beside it.
    storeLeaf(1, 1, "verso antigo");
    storeLeaf(999999, 0, "encerramento");
    storeLeaf(5, 0, "fora");
    TArquivo a = livro(1, 1);
    // With this flag the target also covers the opening, kept as leaf 0, and the closing, kept as
    // leaf 999999.
    a.AB = true;
    PageStore::SavePages(db(), a, {{file("A"), 0, false}, {file("F1"), 1, false}, {file("E"), 999999, false}}, false);
    // In order of leaf: 0, 1, 5 and 999999. Leaf 5 is outside the range and survives.
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(STREAM ORDER BY FOLHA) FROM tb_notas_escritura_livro")),
             QStringLiteral("A,F1,fora,E"));
  }

  void loadListsAreServedByIndexes_data() {
    // These statements are written out here, so a change to the store's own queries has to be
    // copied by hand.
    QTest::addColumn<QString>("sql");
    QTest::newRow("book range") << "SELECT ID, LIVRO, FOLHA, FOLHA_VERSO FROM tb_notas_escritura_livro WHERE (LIVRO = '1' "
                                   "AND FOLHA BETWEEN 1 AND 9) ORDER BY LIVRO, FOLHA, FOLHA_VERSO, ID";
    QTest::newRow("protocol pages") << "SELECT ID, INDICE, FOLHA FROM tb_notas_autografo_docs WHERE INDICE = 3 ORDER BY ID, FOLHA";
    QTest::newRow("card header") << "SELECT MIN(ID) FROM tb_notas_autografo WHERE NUMERO = 3";
  }
  void loadListsAreServedByIndexes() {
    QFETCH(QString, sql);
    // EXPLAIN returns the server's plan and not the rows. Each statement reads one table, so row 0
    // is all there is to check.
    const DbResult plan = db().query(QStringLiteral("EXPLAIN ") + sql);
    const int type = plan.columnIndex(u"type"), extra = plan.columnIndex(u"Extra");
    // ALL means that the whole table is read to find the rows.
    QVERIFY2(plan.text(0, type) != QLatin1String("ALL"), qPrintable(plan.text(0, type)));
    // A filesort means that the index does not deliver the rows in the order asked for and the
    // server sorts them itself.
    QVERIFY2(!plan.text(0, extra).contains(QLatin1String("filesort")), qPrintable(plan.text(0, extra)));
  }
};

// Runs without a display, as nothing here needs more than the core application object.
QTEST_GUILESS_MAIN(tst_PageStore)
#include "tst_PageStore.moc"
