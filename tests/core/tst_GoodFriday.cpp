// Good Friday in the holiday calendar the schema seeds: one dated row for each
// year from 2000 to 2100, on the Friday before Easter, counted out of every
// deadline; seeding again adds nothing.
#include <QFile>
#include <QtTest>
#include <memory>

#include "SourceTree.h"
#include "common/TestDatabase.h"
#include "core/db/DbConnection.h"
#include "core/kernel/Dates.h"

// Checks the seeded Good Fridays three ways: exact dates for chosen years, totals over the whole
// range, and the working-day function that has to skip them. The tests share one schema and
// connection, and running the seed script again must leave the rows unchanged for the test that
// follows it.
class tst_GoodFriday : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

  QString scalar(const QString& sql) { return db_->query(sql).text(0, 0); }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>(QStringLiteral("test"));
    db_->setParams(TestDatabase::freshSchema());
    db_->open();
  }
  void cleanupTestCase() {
    db_.reset();
    TestDatabase::dropSchema();
  }

  // Published Easter dates, two days on.
  void knownYears_data() {
    QTest::addColumn<QDate>("sexta");
    QTest::newRow("2000") << QDate(2000, 4, 21);
    QTest::newRow("2008, the earliest in a century") << QDate(2008, 3, 21);
    QTest::newRow("2011") << QDate(2011, 4, 22);
    QTest::newRow("2019") << QDate(2019, 4, 19);
    QTest::newRow("2024") << QDate(2024, 3, 29);
    QTest::newRow("2025") << QDate(2025, 4, 18);
    QTest::newRow("2027") << QDate(2027, 3, 26);
    QTest::newRow("2038, the latest") << QDate(2038, 4, 23);
    QTest::newRow("2049") << QDate(2049, 4, 16);
    QTest::newRow("2100") << QDate(2100, 3, 26);
  }
  void knownYears() {
    QFETCH(QDate, sexta);
    // GROUP_CONCAT joins all dates found, so the comparison also fails when the year has a second
    // dated holiday in March or April, or none.
    QCOMPARE(scalar(QStringLiteral("SELECT GROUP_CONCAT(data) FROM sistema_calendario_feriados "
                                   "WHERE YEAR(data) = %1 AND MONTH(data) IN (3, 4)").arg(sexta.year())),
             sexta.toString(Qt::ISODate));
    QVERIFY(IsHoliday(sexta, db_.get()));
    // The week before is a Friday too, so a rule that went by weekday alone would fail here.
    QVERIFY(!IsHoliday(sexta.addDays(-7), db_.get()));
  }

  void oneFridayEveryYearAndSeedingAgainAddsNone() {
    // The first four parts are totals and the last two count offenders, so they must be 0.
    // DAYOFWEEK starts with Sunday as 1, which makes Friday 6. Easter falls between 22 March and
    // 25 April, and two days earlier gives 0320 to 0423. 2000 to 2100 is 101 years, so 101 rows
    // over 101 distinct years means one in each.
    const QString check = QStringLiteral(
        "SELECT CONCAT_WS('|', COUNT(*), COUNT(DISTINCT YEAR(data)), MIN(YEAR(data)), MAX(YEAR(data)), "
        "SUM(DAYOFWEEK(data) <> 6), SUM(DATE_FORMAT(data, '%m%d') NOT BETWEEN '0320' AND '0423')) "
        "FROM sistema_calendario_feriados WHERE MONTH(data) IN (3, 4)");
    QCOMPARE(scalar(check), QStringLiteral("101|101|2000|2100|0|0"));
    QFile f(SourceTree::path("/core/schema/066_feriados_sexta_feira_santa.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    db_->exec(QString::fromUtf8(f.readAll()));
    QCOMPARE(scalar(check), QStringLiteral("101|101|2000|2100|0|0"));
  }

  // Notified on Wednesday 24 March 2027: Thursday, then Monday and Tuesday.
  void aDeadlineOverGoodFridaySkipsIt() {
    QCOMPARE(scalar(QStringLiteral("SELECT sistema_funcoes_IncDiaUtil('2027-03-24', 3)")), QStringLiteral("2027-03-30"));
    // From Thursday the next day is Good Friday, 26 March, then comes the weekend, so one working
    // day ends on Monday the 29th.
    QCOMPARE(scalar(QStringLiteral("SELECT sistema_funcoes_IncDiaUtil('2027-03-25', 1)")), QStringLiteral("2027-03-29"));
  }
};

QTEST_MAIN(tst_GoodFriday)
#include "tst_GoodFriday.moc"
