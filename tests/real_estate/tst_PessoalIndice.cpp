// The personal index against the real database: the search by number,
// CPF/CNPJ and name with one row per client showing its latest version, and
// the record made on demand, numbered under lock, one per client version,
// also when eight desks make records at once.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "common/ClusterDesks.h"
#include "FailureOf.h"
#include "real_estate/pessoal/Pessoal.h"
#include "tst_RealFixture.h"

// Drives Pessoal::GerarFicha() and Pessoal::Localizar() over a desk connection and checks what
// they store or return. One connection serves the whole run and the records are cleared before
// each slot, so a slot builds its own clients and expects numbering to begin at 1. client() hands
// back the id of a client version, GerarFicha() turns that into a record id, and Localizar() then
// shows the record beside the version. The slot with eight desks opens one connection per desk
// instead of sharing db().
class tst_PessoalIndice : public QObject, RealRecordsDesk {
  Q_OBJECT
 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() { clearRecords(); }

  // Expected names stand in name order, while the clients are inserted as ANA, ABCD, ABC, so the
  // list comparison checks the sorting as well as the matches.
  void theSearchFindsByDocumentNameAndNumber_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("nomes");
    QTest::newRow("CPF without mask") << "11144477735" << QStringList{"ANA ABCDE"};
    QTest::newRow("CPF with mask") << "111.444.777-35" << QStringList{"ANA ABCDE"};
    QTest::newRow("name prefix") << "ABC" << QStringList{"ABC LTDA", "ABCD SILVA"};
    // Plain ABC matches only at the start of a name; the leading % typed in the text is what
    // brings in ANA ABCDE.
    QTest::newRow("name anywhere") << "%ABC%" << QStringList{"ABC LTDA", "ABCD SILVA", "ANA ABCDE"};
    QTest::newRow("personal-index number") << "1" << QStringList{"ABCD SILVA"};
    // The check digits are wrong (123456789 would end in 09), so this is no CPF. If it were
    // reduced to an empty document, SEM DOCUMENTO could turn up.
    QTest::newRow("invalid document matches no client without one") << "12345678900" << QStringList{};
  }
  void theSearchFindsByDocumentNameAndNumber() {
    QFETCH(QString, texto);
    QFETCH(QStringList, nomes);
    client(QStringLiteral("111.444.777-35"), QStringLiteral("ANA ABCDE"));
    const int v = client(QStringLiteral("529.982.247-25"), QStringLiteral("ABCD SILVA"));
    client(QStringLiteral("11.222.333/0001-81"), QStringLiteral("ABC LTDA"));
    client(QString(), QStringLiteral("SEM DOCUMENTO"));
    // Only ABCD SILVA gets a record, which takes number 1; that is why searching for 1 yields this
    // client alone.
    QCOMPARE(Pessoal::GerarFicha(db(), v) > 0, true);
    QStringList found;
    for (const PessoalLinha& l : Pessoal::Localizar(db(), texto)) found << l.nomeCompleto;
    QCOMPARE(found, nomes);
  }

  void aClientWithTwoVersionsIsListedOnceWithItsLatest() {
    const int antiga = client(QStringLiteral("111.444.777-35"), QStringLiteral("MARIA SOUZA"));
    const int cliente = scalar(QStringLiteral("select db_sist_cliente_id from db_sist_cliente_historico where id = %1")
                                   .arg(antiga))
                            .toInt();
    const int fichaAntiga = Pessoal::GerarFicha(db(), antiga);
    // The new version goes straight into the table with no document named, yet the listing below
    // must still show 111.444.777-35.
    db().exec(QStringLiteral("insert into db_sist_cliente_historico (db_sist_cliente_id, nomeCompleto) "
                             "values (%1, 'MARIA SOUZA LIMA')")
                  .arg(cliente));
    const int nova = int(db().lastInsertId());
    // Found by the old name, by the document and by the old version's number.
    for (const QString& t : {QStringLiteral("MARIA SOUZA"), QStringLiteral("11144477735"), QStringLiteral("1")}) {
      // Text 1 is the number of the old version's record, but the row returned must be the new
      // version's, with id 0 instead of fichaAntiga.
      const QList<PessoalLinha> l = Pessoal::Localizar(db(), t);
      QCOMPARE(l.size(), 1);
      QCOMPARE(l[0].db_sist_cliente_historico_id, nova);
      QCOMPARE(l[0].nomeCompleto, QStringLiteral("MARIA SOUZA LIMA"));
      QCOMPARE(l[0].cpfCnpj, QStringLiteral("111.444.777-35"));
      QCOMPARE(l[0].id, 0);  // the latest version has no record yet
    }
    // A record belongs to one version, so the new version takes number 2 rather than taking over
    // the old record.
    const int ficha = Pessoal::GerarFicha(db(), nova);
    QVERIFY(ficha != fichaAntiga);
    const QList<PessoalLinha> l = Pessoal::Localizar(db(), QStringLiteral("MARIA"));
    QCOMPARE(l[0].id, ficha);
    QCOMPARE(l[0].numero, 2);
  }

  // Puts explain before the text from BuscaSql() and rejects a step that scans a whole stored
  // table. It needs thousands of rows because on a handful the optimizer may prefer a full scan
  // even where an index fits.
  void theSearchReadsThroughIndexes() {
    // The recursive select below needs 3000 rounds; a lower server limit would cut the series
    // short.
    db().exec(QStringLiteral("set max_recursive_iterations = 100000"));
    db().exec(QStringLiteral("insert into db_sist_cliente (id, nomeCompleto) with recursive n(i) as (select 1 union all "
                             "select i + 1 from n where i < 3000) select i, concat('CLIENTE ', i) from n"));
    db().exec(QStringLiteral("insert into db_sist_cliente_historico (db_sist_cliente_id, nomeCompleto) "
                             "select id, nomeCompleto from db_sist_cliente"));
    db().exec(QStringLiteral("insert into db_ri_05_pessoal (numero, db_sist_cliente_historico_id) "
                             "select id, id from db_sist_cliente_historico"));
    // Fresh statistics let the optimizer plan for the rows just inserted.
    db().exec(QStringLiteral("analyze table db_sist_cliente, db_sist_cliente_historico, db_ri_05_pessoal"));
    for (const QString& t : {QStringLiteral("CLIENTE 12"), QStringLiteral("11144477735"), QStringLiteral("12")}) {
      const DbResult plan = db().query(QStringLiteral("explain ") + Pessoal::BuscaSql(db(), t));
      for (int i = 0; i < plan.rowCount(); ++i) {
        const QString table = plan.text(i, plan.columnIndex(u"table"));
        if (table.startsWith(QLatin1String("<")) || table == QLatin1String("m")) continue;  // derived and union results
        QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(t + QLatin1Char(' ') + table));
      }
    }
  }

  // The second GerarFicha() must return the first record's id and leave the counter at 1, so
  // choosing a version again uses up no number.
  void aVersionChosenTwiceHasOneRecord() {
    const int v = client(QStringLiteral("111.444.777-35"), QStringLiteral("ANA"));
    const int a = Pessoal::GerarFicha(db(), v);
    QCOMPARE(Pessoal::GerarFicha(db(), v), a);
    QCOMPARE(count(QStringLiteral("db_ri_05_pessoal")), 1);
    QCOMPARE(scalar(QStringLiteral("select ultimo from db_ri_numeracao where serie = 'PESSOAL'")), QStringLiteral("1"));
    // The table holds one record per version whoever writes it.
    QVERIFY(!failureOf([&] {
               try {
                 // Number 99 is free, so the repeated version is what the table has to refuse
                 // here.
                 db().exec(QStringLiteral("insert into db_ri_05_pessoal (numero, db_sist_cliente_historico_id) "
                                          "values (99, %1)")
                               .arg(v));
               } catch (const EDatabaseError& e) {
                 throw Exception(e.message());
               }
             }).isEmpty());
  }

  void eightDesksGetDistinctNumbersAndOneRecordPerVersion() {
    constexpr int kDesks = 8;
    constexpr int kRecords = 500;
    QStringList rows;
    for (int i = 0; i < kDesks * kRecords; ++i) rows << QStringLiteral("(%1, 'C')").arg(i + 1);
    db().exec(QStringLiteral("insert into db_sist_cliente (id, nomeCompleto) values ") + rows.join(QLatin1Char(',')));
    db().exec(QStringLiteral("insert into db_sist_cliente_historico (id, db_sist_cliente_id, nomeCompleto) "
                             "select id, id, 'C' from db_sist_cliente"));
    // Version 1 is also the first one desk 0 takes in its own block. Each desk asks for it at i =
    // 0, 50, up to 450, which makes 80 extra calls competing for one record.
    const int shared = 1;
    const QString firstError = ClusterDesks::runAtOnce(kDesks, [&](int d) {
      auto c = desk();
      for (int i = 0; i < kRecords; ++i) {
        // Desks take separate blocks of 500: desk 0 has versions 1 to 500, desk 7 has 3501 to
        // 4000.
        Pessoal::GerarFicha(*c, d * kRecords + i + 1);
        // Every desk also chooses the same version now and then.
        if (i % 50 == 0) Pessoal::GerarFicha(*c, shared);
      }
    });
    QVERIFY2(firstError.isEmpty(), qPrintable(firstError));
    // Eight times 500 versions give 4000 records. With 4000 distinct numbers from 1 to 4000 there
    // is no gap, so the repeated calls must not have used up a number.
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(distinct numero), '|', min(numero), '|', max(numero), "
                                   "'|', count(distinct db_sist_cliente_historico_id)) from db_ri_05_pessoal")),
             QStringLiteral("4000|4000|1|4000|4000"));
  }
};

QTEST_MAIN(tst_PessoalIndice)
#include "tst_PessoalIndice.moc"
