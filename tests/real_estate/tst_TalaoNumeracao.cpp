// The receipt-book tables against the real database: numbers and dates the
// database hands out, gapless and distinct when eight desks open books at
// once, nothing written when the script's last statement fails, one book per
// attendance, and the dependants that go with their book.
#include <QThread>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <set>

#include "common/ClusterDesks.h"
#include "FailureOf.h"
#include "RealEstateFixture.h"
#include "real_estate/talao/TalaoNovo.h"

// The tests write through book() or TalaoNovo::Gravar, with no dialog between, and then read the
// tables with plain SQL. What they check is therefore the stored rows, not what the code reports
// about them.
class tst_TalaoNumeracao : public QObject, RealEstateDesk {
  Q_OBJECT
 private slots:
  void initTestCase() { openDesk(); }
  void cleanupTestCase() { dropDesk(); }
  void init() {
    // Dropped first because a trigger left by an interrupted test would make the next book fail.
    db().exec(QStringLiteral("drop trigger if exists falha_no_fim"));
    // The tests expect their first book to be number 1, so clearing has to restart the numbering
    // as well as empty the tables.
    clearAll();
  }

  void theDatabaseFillsNumbersAndDates() {
    const int a = attendance(QStringLiteral("ANA SILVA"), {QStringLiteral("7025")});
    const int b = attendance(QStringLiteral("BRUNO"), {QStringLiteral("7019")});
    // The order of these two calls decides the numbers: ta gets 1 and tb gets 2.
    const int ta = book(a);
    const int tb = book(b);
    // MySQL gives 1 for a true comparison, so "1|1" reads as number 1, dated today. A null in
    // either part would make the whole concat null.
    QCOMPARE(scalar(QStringLiteral("select concat(numero, '|', data = curdate()) from db_ri_00_talao where id = %1").arg(ta)),
             QStringLiteral("1|1"));
    QCOMPARE(scalar(QStringLiteral("select numero from db_ri_00_talao where id = %1").arg(tb)), QStringLiteral("2"));
    // No where clause is needed: only the book with 7025 has a protocol, and protocols are
    // numbered in a series of their own.
    QCOMPARE(scalar(QStringLiteral("select concat(numero, '|', data = curdate()) from db_ri_01_protocolo")),
             QStringLiteral("1|1"));
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_00_talao_ocorrencias where data_hora is null")),
             QStringLiteral("0"));
    // Two books with one opening occurrence each make 2. The one-minute window shows that the time
    // is that of the insert.
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_00_talao_ocorrencias "
                                   "where data_hora between now() - interval 1 minute and now()")),
             QStringLiteral("2"));
  }

  // Eight desks write 1000 books each, every desk on its own attendances, so what they compete for
  // is the next number. Half the attendances carry 7025, which puts the protocol series under the
  // same load.
  void eightDesksGetDistinctGaplessNumbers() {
    constexpr int kDesks = 8;
    constexpr int kBooks = 1000;
    // The attendances first, in a few large statements.
    for (int d = 0; d < kDesks; ++d) {
      QStringList rows;
      for (int i = 0; i < kBooks; ++i)
        rows << QStringLiteral("(%1, now(), 'CLIENTE', 3)").arg(1 + d * kBooks + i);
      db().exec(QStringLiteral("insert into caixa_mov_atendimento (id, data, cliente, status_pgto) values ") +
                rows.join(QLatin1Char(',')));
    }
    // Even ids get 7025 and odd ids 7019, 4000 of each. The loop below builds its act line by the
    // same parity, and the two must stay in step.
    db().exec(QStringLiteral("insert into caixa_mov_itens (indice, ato_codigo) select id, if(id % 2 = 0, '7025', '7019') "
                             "from caixa_mov_atendimento"));
    const QString firstError = ClusterDesks::runAtOnce(kDesks, [&](int d) {
      // Each desk opens its own connection, so the transactions really overlap in the database.
      auto c = desk();
      for (int i = 0; i < kBooks; ++i) {
        // Desk 0 takes ids 1 to 1000 and desk 7 takes 7001 to 8000. The ranges never meet, so no
        // write can be refused because the attendance already has a book.
        const int id = 1 + d * kBooks + i;
        AtoLinha l;
        l.ato_codigo = id % 2 == 0 ? QStringLiteral("7025") : QStringLiteral("7019");
        NovoTalao n;
        n.atendimentoId = id;
        TalaoNovo::Gravar(*c, n, {l});
      }
    });
    QVERIFY2(firstError.isEmpty(), qPrintable(firstError));
    // 8000 different whole numbers with lowest 1 and highest 8000 leave no room for a gap, so
    // these four values prove the numbers both distinct and gapless.
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(distinct numero), '|', min(numero), '|', max(numero)) "
                                   "from db_ri_00_talao")),
             QStringLiteral("8000|8000|1|8000"));
    QCOMPARE(scalar(QStringLiteral("select concat(count(*), '|', count(distinct numero), '|', min(numero), '|', max(numero)) "
                                   "from db_ri_01_protocolo")),
             QStringLiteral("4000|4000|1|4000"));
    // Every protocol belongs to a book of an attendance with 7025.
    QCOMPARE(scalar(QStringLiteral("select count(*) from db_ri_01_protocolo p join db_ri_00_talao t on t.id = "
                                   "p.db_ri_00_talao_id where t.db_atendimento_id % 2 = 1")),
             QStringLiteral("0"));
  }

  void aFailureInTheLastStatementWritesNothing_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("table");  // whose insert is the script's last write
    // The last write depends on the code: with 7025 it is the protocol, and without one it is the
    // book's first occurrence. The trigger has to sit on that table for the failure to come at the
    // end.
    QTest::newRow("protocol") << "7025" << "db_ri_01_protocolo";
    QTest::newRow("certificate's occurrence") << "7019" << "db_ri_00_talao_ocorrencias";
  }
  void aFailureInTheLastStatementWritesNothing() {
    QFETCH(QString, code);
    QFETCH(QString, table);
    const int a = attendance(QStringLiteral("ANA"), {code});
    db().exec(QStringLiteral("create trigger falha_no_fim before insert on %1 for each row "
                             "signal sqlstate '45000' set message_text = 'falha no fim'")
                  .arg(table));
    // The trigger's own message must reach the caller unchanged, which also shows that this error
    // stopped the script and not an earlier one.
    QCOMPARE(failureOf([&] { book(a); }), QStringLiteral("falha no fim"));
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), 0);
    QCOMPARE(count(QStringLiteral("db_ri_00_talao_ocorrencias")), 0);
    QCOMPARE(count(QStringLiteral("db_ri_01_protocolo")), 0);
    // The trigger has to go before the second attempt, which inserts into the same table.
    db().exec(QStringLiteral("drop trigger falha_no_fim"));
    // The number rolled back with it.
    book(a);
    // The second attempt gets 1, not 2. An auto-increment column would have kept the number used
    // up after the rollback, so this would fail if numbers were taken from one.
    QCOMPARE(scalar(QStringLiteral("select numero from db_ri_00_talao")), QStringLiteral("1"));
  }

  void theSchemaRefusesASecondBookOfOneAttendance() {
    const int a = attendance(QStringLiteral("ANA"), {QStringLiteral("7019")});
    book(a);
    // The insert bypasses TalaoNovo::Gravar and its checks, so the refusal can come only from the
    // table's own rules.
    QVERIFY(!failureOf([&] {
               db().exec(QStringLiteral("insert into db_ri_00_talao (db_atendimento_id) values (%1)").arg(a));
             }).isEmpty());
    QCOMPARE(count(QStringLiteral("db_ri_00_talao")), 1);
  }

  // One row goes into each table below the book, down three levels: book, protocol, act, and the
  // act's two detail tables. Deleting the book alone must then empty them all.
  void dependantsGoWithTheirBook() {
    const int a = attendance(QStringLiteral("ANA"), {QStringLiteral("7025")});
    const int t = book(a);
    const QString p = scalar(QStringLiteral("select id from db_ri_01_protocolo"));
    db().exec(QStringLiteral("insert into db_ri_00_talao_real (db_ri_00_talao_id, db_ri_04_real_id) values (%1, 5)").arg(t));
    db().exec(
        QStringLiteral("insert into db_ri_00_talao_pessoal (db_ri_00_talao_id, db_sist_cliente_historico_id) values (%1, 6)")
            .arg(t));
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos (chave, db_ri_01_protocolo_id, livro, numero, ato) "
                             "values ('{k}', %1, 0, 10, 1)")
                  .arg(p));
    // The id must be read before the next insert on this connection replaces it; both detail rows
    // below need it.
    const QString ato = QString::number(db().lastInsertId());
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos_pessoal (db_ri_01_protocolo_atos_id) values (%1)").arg(ato));
    db().exec(QStringLiteral("insert into db_ri_01_protocolo_atos_real (db_ri_01_protocolo_atos_id) values (%1)").arg(ato));
    // The only delete in the test. The rows below the book have to be removed by the database
    // itself.
    db().exec(QStringLiteral("delete from db_ri_00_talao where id = %1").arg(t));
    for (const char* table : {"db_ri_00_talao_ocorrencias", "db_ri_00_talao_real", "db_ri_00_talao_pessoal",
                              "db_ri_01_protocolo", "db_ri_01_protocolo_atos", "db_ri_01_protocolo_atos_pessoal",
                              "db_ri_01_protocolo_atos_real"})
      QVERIFY2(count(QString::fromLatin1(table)) == 0, table);
  }
};

QTEST_GUILESS_MAIN(tst_TalaoNumeracao)
#include "tst_TalaoNumeracao.moc"
