// The client tables: one client per valid CPF/CNPJ, while typed text and
// placeholder numbers may repeat; versions belong to an existing client.
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Exceptions.h"

// Checks rules that the database itself enforces, by running statements against a fresh schema and
// watching which ones fail. The schema and the connection are shared by all the tests and nothing
// is deleted between them, so rows inserted by one remain for the next. They are dropped together
// at the end.
class TestSistClienteTabelas : public QObject {
  Q_OBJECT
  DbConnection db_;
  // Numbers the inserts as {K1}, {K2} and so on, so no two share a chave and a refusal can be put
  // down to the document.
  int n_ = 0;

  bool insertClient(const QString& doc) {
    try {
      db_.exec(QStringLiteral("insert into db_sist_cliente set chave = %1, cpfCnpj = %2")
                   .arg(db_.quote(QStringLiteral("{K%1}").arg(++n_)), db_.quote(doc)));
      return true;
    } catch (const EDatabaseError&) {
      return false;
    }
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
    // As the program's connection runs.
    db_.exec(QStringLiteral("set sql_mode=\"\""));
  }
  void cleanupTestCase() {
    // The connection is closed before its schema is dropped.
    db_.close();
    TestDatabase::dropSchema();
  }

  // Only a masked number with correct check digits is unique. For 529.982.247 the weights 10 to 2
  // sum to 295, remainder 9 by 11, giving 2; the second sum is 347, remainder 6, giving 5. The
  // zeros and ones pass this arithmetic too, so they need excluding separately.
  void aDocumentIsStoredOnceOnlyWhenItIsAValidNumber_data() {
    QTest::addColumn<QString>("doc");
    QTest::addColumn<bool>("unique");
    QTest::newRow("valid CPF") << "529.982.247-25" << true;
    QTest::newRow("valid CNPJ") << "11.222.333/0001-81" << true;
    QTest::newRow("CPF, wrong first digit") << "529.982.247-35" << false;
    QTest::newRow("CPF, wrong second digit") << "529.982.247-26" << false;
    QTest::newRow("CNPJ, wrong first digit") << "11.222.333/0001-91" << false;
    QTest::newRow("CNPJ, wrong second digit") << "11.222.333/0001-82" << false;
    QTest::newRow("CPF digits unmasked") << "52998224725" << false;
    QTest::newRow("placeholder CPF") << "000.000.000-00" << false;
    QTest::newRow("placeholder CPF of ones") << "111.111.111-11" << false;
    QTest::newRow("placeholder CNPJ") << "00.000.000/0000-00" << false;
    QTest::newRow("exempt") << "ISENTO" << false;
    QTest::newRow("empty") << "" << false;
  }
  void aDocumentIsStoredOnceOnlyWhenItIsAValidNumber() {
    QFETCH(QString, doc);
    QFETCH(bool, unique);
    // The first insert must succeed for every row, valid or not; only the repeat tells them apart.
    QVERIFY(insertClient(doc));
    QCOMPARE(insertClient(doc), !unique);
  }

  void aVersionNeedsItsClient() {
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             db_.exec(QStringLiteral("insert into db_sist_cliente_historico set db_sist_cliente_id = 999999")));
    // Null is tried separately because a foreign key alone would let it through.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             db_.exec(QStringLiteral("insert into db_sist_cliente_historico set db_sist_cliente_id = null")));
  }

  void theNameSearchReadsTheNameIndex() {
    // A pattern without a leading wildcard can use an ordered index; explain names the chosen one
    // in its key column.
    const DbResult r = db_.query(QStringLiteral(
        "explain select db_sist_cliente_id from db_sist_cliente_historico where nomeCompleto like 'MARIA%'"));
    QCOMPARE(r.text(0, r.columnIndex(u"key")), QStringLiteral("ix_db_sist_cliente_historico_nome"));
  }
};

QTEST_GUILESS_MAIN(TestSistClienteTabelas)
#include "tst_SistClienteTabelas.moc"
