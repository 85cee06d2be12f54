// The recognition history: its searches and the same-day reversal of a
// whole recognition key.
#include <QTemporaryDir>
#include <QtTest>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "notes/autografo/Estorno.h"

namespace {
// First column of the first row as text, enough for the single-value checks below.
QString one(DbConnection& db, const QString& sql) { return db.query(sql).text(0, 0); }
}  // namespace

// The tests share one schema and one data module, created once. Their rows are put back before
// each test, so a reversal in one does not affect the next.
class TestAutografoEstorno : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void search_data();
  void search();
  void searchIsServedByAnIndex();
  void reversalDeletesTheWholeKey();
  void reversalRefusals_data();
  void reversalRefusals();

 private:
  // Holds the configuration file that dm_ is opened from. Declared first, so it is destroyed last.
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  DbConnection& db() { return dm_->DATABASE; }
};

void TestAutografoEstorno::initTestCase() {
  dm_ = std::make_unique<Tsist_DModule>(TestDatabase::writeConfigIni(dir_.path(), TestDatabase::freshSchema()));
}

void TestAutografoEstorno::cleanupTestCase() {
  // The module, and with it the connection, goes before the schema is dropped.
  dm_.reset();
  TestDatabase::dropSchema();
}

// Runs before each test and each data row. Key K1 has three recognitions of today, inserted with
// the seals out of order (B3, B1, V1) so that sorting shows. K2 has one from three days ago,
// outside a search limited to today.
void TestAutografoEstorno::init() {
  db().exec(QStringLiteral(
      "DELETE FROM tb_notas_autografo_recs; DELETE FROM tb_notas_autografo;"
      "INSERT INTO tb_notas_autografo (id, numero, nome) VALUES (1, 501, 'MARIA SILVA'), (2, 502, 'JOSE MARIA'), "
      "(3, 503, 'ANA'); "
      "INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo, usuario) VALUES "
      "('K1', 1, 'SEMELHANÇA', now(), 'B3', 'CLARA'), ('K1', 2, 'SEMELHANÇA', now(), 'B1', 'CLARA'), "
      "('K1', 3, 'DUT', now(), 'V1', 'CLARA'), "
      "('K2', 1, 'AUTENTICIDADE', now() - interval 3 day, 'B9', 'RUI')"));
}

// A name is matched from its beginning unless the value brings its own '%': "MARIA" finds card 1
// alone, "%MARIA%" also finds JOSE MARIA. Results run from the oldest, and equal times are ordered
// by seal: B9, then B1, B3, V1. A reversed range gives an empty list, not an error.
void TestAutografoEstorno::search_data() {
  QTest::addColumn<QString>("local");
  QTest::addColumn<QString>("valor");
  QTest::addColumn<int>("desdeDias");  // Data Inicial, days before today
  QTest::addColumn<int>("ateDias");    // Data Final, days before today
  QTest::addColumn<QString>("selos");  // in list order
  QTest::newRow("name begins with") << "Nome" << "MARIA" << 0 << 0 << "B3";
  QTest::newRow("name anywhere") << "Nome" << "%MARIA%" << 0 << 0 << "B1,B3";
  QTest::newRow("number of a card") << "Número" << "503" << 0 << 0 << "V1";
  QTest::newRow("number no card has") << "Número" << "999" << 0 << 0 << "";
  QTest::newRow("seal") << "Selo" << "B9" << 5 << 0 << "B9";
  QTest::newRow("key") << "Chave" << "K1" << 0 << 0 << "B1,B3,V1";
  QTest::newRow("all of the range") << "Todos" << "" << 5 << 0 << "B9,B1,B3,V1";
  QTest::newRow("start after end") << "Todos" << "" << 0 << 3 << "";
  // The quote must be escaped; otherwise the statement would break instead of finding nothing.
  QTest::newRow("quote in the value") << "Nome" << "O'NEIL" << 0 << 0 << "";
}

void TestAutografoEstorno::search() {
  QFETCH(QString, local);
  QFETCH(QString, valor);
  QFETCH(int, desdeDias);
  QFETCH(int, ateDias);
  QFETCH(QString, selos);
  // Taken once, so both ends of the range are counted from the same day.
  const QDate hoje = QDate::currentDate();
  QStringList got;
  for (const Estorno::Linha& l : Estorno::Buscar(db(), Estorno::LocalDe(local), valor, hoje.addDays(-desdeDias), hoje.addDays(-ateDias)))
    got << l.selo;
  QCOMPARE(got.join(u','), selos);
}

// With four rows a full scan can be the cheapest plan, so an index would prove nothing. The added
// rows are 5 to 904 days old and spread over the three cards; ANALYZE then refreshes the figures
// the optimizer works from.
void TestAutografoEstorno::searchIsServedByAnIndex() {
  // A few thousand older recognitions, so that the plan is the one of a busy office.
  db().exec(QStringLiteral(
      "INSERT INTO tb_notas_autografo_recs (reconhecimento, firma_id, forma, data, selo) "
      "WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
      "SELECT concat('H', i), 1 + i % 3, 'SEMELHANÇA', now() - interval (5 + i % 900) day, concat('S', i) FROM n; "
      "ANALYZE TABLE tb_notas_autografo_recs"));
  for (Estorno::Local l : {Estorno::Local::Todos, Estorno::Local::Chave, Estorno::Local::Selo}) {
    const DbResult plan = db().query(QStringLiteral("EXPLAIN ") +
                                     Estorno::BuscaSql(db(), l, QStringLiteral("K1"), QDate::currentDate(), QDate::currentDate()));
    // EXPLAIN gives one row per table, and type "ALL" means a full scan, so each row is checked,
    // joined tables included.
    for (int i = 0; i < plan.rowCount(); ++i)
      QVERIFY2(plan.text(i, plan.columnIndex(u"type")) != QLatin1String("ALL"), qPrintable(plan.text(i, plan.columnIndex(u"table"))));
  }
}

// The same count, 3, must come from Contar, appear in the question and be returned by Estornar, so
// the user confirms exactly what gets deleted. The row of K2 stays.
void TestAutografoEstorno::reversalDeletesTheWholeKey() {
  QCOMPARE(Estorno::Contar(db(), QStringLiteral("K1")), 3);
  QCOMPARE(Estorno::Pergunta(QStringLiteral("K1"), 3),
           QStringLiteral("    ATENÇÃO\r    Confirmar o cancelamento do reconhecimento nº. K1, contendo 3 firmas?"));
  QCOMPARE(Estorno::Estornar(db(), QStringLiteral("K1")), 3);
  QCOMPARE(one(db(), QStringLiteral("SELECT group_concat(reconhecimento) FROM tb_notas_autografo_recs")), QStringLiteral("K2"));
}

// Only the V1 row of K1 is marked in the last two cases, through cx or cx_ab, yet the whole key is
// refused. K2 is refused for its date, three days back.
void TestAutografoEstorno::reversalRefusals_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<QString>("chave");
  QTest::addColumn<QString>("message");
  QTest::newRow("earlier day") << "" << "K2" << Estorno::MensagemOutroDia();
  QTest::newRow("charged by the cashier") << "UPDATE tb_notas_autografo_recs SET cx = 41 WHERE selo = 'V1'" << "K1"
                                          << Estorno::MensagemCobrado();
  QTest::newRow("DUT search charged") << "UPDATE tb_notas_autografo_recs SET cx_ab = 42 WHERE selo = 'V1'" << "K1"
                                      << Estorno::MensagemCobrado();
}

void TestAutografoEstorno::reversalRefusals() {
  QFETCH(QString, setup);
  QFETCH(QString, chave);
  QFETCH(QString, message);
  if (!setup.isEmpty()) db().exec(setup);
  try {
    Estorno::Estornar(db(), chave);
    QFAIL("the reversal went through");
  } catch (const Exception& e) {
    QCOMPARE(e.message(), message);
  }
  // All four rows are still there: a refusal must not delete even the uncharged signatures of the
  // key.
  QCOMPARE(one(db(), QStringLiteral("SELECT count(*) FROM tb_notas_autografo_recs")), QStringLiteral("4"));
}

QTEST_MAIN(TestAutografoEstorno)
#include "tst_AutografoEstorno.moc"
