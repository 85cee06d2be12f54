/*
 * Checks date parsing, pulling a date out of labelled text, and the holiday lookup, the last
 * against a real database. One schema and one connection are made before the first test and shared
 * by the holiday tests, which therefore put the calendar table back as they found it. Table-driven
 * slots feed single calls, while separate slots cover the shared connection and the failures.
 * Answers that depend on today's date are computed from the clock at run time.
 */
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "common/TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Dates.h"

class tst_Dates : public QObject {
  Q_OBJECT

 private:
  // Kept after the first connection is open, because later tests build a configuration file and a
  // second, unreachable connection from the same settings.
  DbParams params_;
  std::unique_ptr<DbConnection> db_;

 private slots:
  void initTestCase() {
    params_ = TestDatabase::freshSchema();
    db_ = std::make_unique<DbConnection>(QStringLiteral("test"));
    db_->setParams(params_);
    db_->open();
    // A dated holiday, a fixed municipal one, and a row that carries both.
    db_->exec(QStringLiteral(
        "INSERT INTO sistema_calendario_feriados (data, dia, mes) VALUES "
        "('2021-06-03', NULL, NULL), (NULL, 20, 1), ('2019-08-15', 15, 8)"));
  }
  void cleanupTestCase() {
    // The connection goes before the schema it works in is dropped.
    db_.reset();
    TestDatabase::dropSchema();
  }

  // ---------------------------------------------------------------- IsValidDate

  void validDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("dd/mm/yyyy") << "05/03/2021" << true;
    QTest::newRow("single digits") << "5/3/2021" << true;
    QTest::newRow("two-digit year") << "05/03/21" << true;
    QTest::newRow("day and month only") << "05/03" << true;
    QTest::newRow("blanks around") << "  05/03/2021 " << true;
    QTest::newRow("leap day") << "29/02/2020" << true;
    // Right in form but absent from the calendar; together with the leap day above and the common
    // year below it shows that the day is checked against month and year, not just against 31.
    QTest::newRow("31 February") << "31/02/2021" << false;
    QTest::newRow("29 February of a common year") << "29/02/2021" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("day 0") << "00/03/2021" << false;
    QTest::newRow("day 32") << "32/01/2021" << false;
    QTest::newRow("month 13") << "05/13/2021" << false;
    QTest::newRow("year 0") << "05/03/0000" << false;
    QTest::newRow("iso form") << "2021-03-05" << false;
    QTest::newRow("dotted") << "05.03.2021" << false;
    QTest::newRow("with a time") << "05/03/2021 10:00" << false;
    QTest::newRow("five-digit year") << "05/03/20210" << false;
    QTest::newRow("trailing separator") << "05/03/" << false;
    QTest::newRow("words") << "amanhã" << false;
    QTest::newRow("sign") << "-5/03/2021" << false;
  }
  void validDate() {
    QFETCH(QString, text);
    QTEST(IsValidDate(text), "valid");
  }

  // -------------------------------------------------------------- ExtractDate

  void extractDate_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("text");
    // An invalid QDate stands for "today", since the real day is unknown when the table is
    // written; extractDate() translates it.
    QTest::addColumn<QDate>("expected");  // invalid: today
    const QDate march5(2021, 3, 5);
    QTest::newRow("short form") << "Data: " << "Data: 05/03/2021" << march5;
    QTest::newRow("iso form") << "Data: " << "Data: 2021-03-05" << march5;
    QTest::newRow("words give today") << "Data: " << "Data: amanhã" << QDate();
    // The label counts by its length alone: "Data: " has six characters, so the six of "XXXXX:"
    // are dropped and the rest is read as the date.
    QTest::newRow("label not compared") << "Data: " << "XXXXX:05/03/2021" << march5;
    QTest::newRow("blanks trimmed") << "Vencimento:" << "Vencimento:   05/03/2021  " << march5;
    QTest::newRow("iso with a time") << "Emitido em " << "Emitido em 2021-03-05 14:30:00" << march5;
    QTest::newRow("two-digit year") << "Data: " << "Data: 5/3/21" << march5;
    QTest::newRow("no label") << "" << "05/03/2021" << march5;
    QTest::newRow("impossible short date") << "Data: " << "Data: 31/02/2021" << QDate();
    QTest::newRow("impossible iso date") << "Data: " << "Data: 2021-02-30" << QDate();
    QTest::newRow("iso without zeros") << "Data: " << "Data: 2021-3-5" << QDate();
    QTest::newRow("nothing after the label") << "Data: " << "Data: " << QDate();
    QTest::newRow("text shorter than the label") << "Data de vencimento: " << "Data" << QDate();
  }
  void extractDate() {
    QFETCH(QString, prefix);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    // The clock is read on both sides of the call, so a run that crosses midnight accepts either
    // day instead of failing.
    const QDate before = QDate::currentDate();
    const QDate got = ExtractDate(prefix, text);
    const QDate after = QDate::currentDate();
    if (expected.isValid())
      QCOMPARE(got, expected);
    else
      QVERIFY2(got == before || got == after, qPrintable(got.toString(Qt::ISODate)));
  }

  // Two-digit years: the 100 years that start 50 years ago.
  void twoDigitYears() {
    // The expected year is worked out from the clock. With the current year 2025 the base is 1975:
    // 75 gives 1975 and stays, while 49 gives 1949, lies before the base and becomes 2049.
    const int base = QDate::currentDate().year() - 50;
    for (int yy : {0, 21, 49, 50, 75, 99}) {
      int year = base / 100 * 100 + yy;
      if (year < base) year += 100;
      // The number is padded to two digits, so 0 becomes "x01/02/00"; the leading x is the label
      // to be cut off.
      const QString text = QStringLiteral("x01/02/%1").arg(yy, 2, 10, QLatin1Char('0'));
      QCOMPARE(ExtractDate(QStringLiteral("x"), text), QDate(year, 2, 1));
    }
    // Four digits are taken literally: "0021" is the year 21 and is not moved into the window as
    // "21" would be.
    QCOMPARE(ExtractDate(QString(), QStringLiteral("01/02/0021")), QDate(21, 2, 1));
  }

  // ---------------------------------------------------------------- IsHoliday

  void holiday_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("holiday");
    QTest::newRow("Confraternização Universal") << QDate(2021, 1, 1) << true;
    QTest::newRow("Tiradentes") << QDate(2022, 4, 21) << true;
    QTest::newRow("Dia do Trabalho") << QDate(2023, 5, 1) << true;
    QTest::newRow("Independência") << QDate(2021, 9, 7) << true;
    QTest::newRow("Nossa Senhora Aparecida") << QDate(2024, 10, 12) << true;
    QTest::newRow("Finados") << QDate(2025, 11, 2) << true;
    QTest::newRow("Proclamação da República") << QDate(2026, 11, 15) << true;
    QTest::newRow("Consciência Negra") << QDate(2024, 11, 20) << true;
    QTest::newRow("Consciência Negra, years on") << QDate(2037, 11, 20) << true;
    // A national holiday only from 2024 on.
    QTest::newRow("20 November 2023") << QDate(2023, 11, 20) << false;
    QTest::newRow("20 November 2010") << QDate(2010, 11, 20) << false;
    QTest::newRow("Natal, far ahead") << QDate(2030, 12, 25) << true;
    QTest::newRow("dated holiday") << QDate(2021, 6, 3) << true;
    QTest::newRow("dated holiday, other year") << QDate(2022, 6, 3) << false;
    QTest::newRow("dated holiday, next day") << QDate(2021, 6, 4) << false;
    QTest::newRow("fixed local holiday") << QDate(2021, 1, 20) << true;
    QTest::newRow("same day, other month") << QDate(2021, 2, 20) << false;
    QTest::newRow("same month, other day") << QDate(2021, 1, 21) << false;
    // The row dated 2019-08-15 also carries day 15 and month 8, and that pair makes it count in
    // 2023 too, whereas the row with a date alone counts in 2021 and not in 2022.
    QTest::newRow("day and month of a row dated in another year") << QDate(2023, 8, 15) << true;
    QTest::newRow("that row's own date") << QDate(2019, 8, 15) << true;
    QTest::newRow("working day") << QDate(2021, 3, 8) << false;
    QTest::newRow("weekend is not a holiday by itself") << QDate(2021, 3, 6) << false;
    QTest::newRow("no date") << QDate() << false;
  }
  void holiday() {
    QFETCH(QDate, date);
    QTEST(IsHoliday(date, db_.get()), "holiday");
  }

  // Without a connection given, the data module's shared connection is used.
  void holidayOnTheSharedConnection() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = TestDatabase::writeConfigIni(dir.path(), params_);
    // The module connects from the configuration file as it is built and lives to the end of this
    // slot. The calls below pass no connection, so they depend on it being alive.
    Tsist_DModule dm(path);
    QVERIFY(dm.DATABASE.isConnected());
    QVERIFY(IsHoliday(QDate(2021, 9, 7)));
    QVERIFY(IsHoliday(QDate(2021, 6, 3)));
    QVERIFY(!IsHoliday(QDate(2021, 3, 8)));

    // A holiday entered elsewhere counts at once.
    db_->exec(QStringLiteral("INSERT INTO sistema_calendario_feriados (data) VALUES ('2021-03-09')"));
    // The row went in through db_, a different connection from the module's, so a true answer
    // means the table was read again after the earlier calls. The row is deleted afterwards to
    // leave the calendar as the other tests expect it.
    QVERIFY(IsHoliday(QDate(2021, 3, 9)));
    db_->exec(QStringLiteral("DELETE FROM sistema_calendario_feriados WHERE data = '2021-03-09'"));
    QVERIFY(!IsHoliday(QDate(2021, 3, 9)));
  }

  void holidayWithoutConnectionFails() {
    // The data module of the previous test is gone with its scope, so no shared connection exists.
    // Even a fixed national holiday must then raise an error and not be answered from the date
    // alone.
    QVERIFY_THROWS_EXCEPTION(Exception, IsHoliday(QDate(2021, 9, 7)));
  }

  void holidayOnUnreachableServerFails() {
    DbConnection dead(QStringLiteral("dead"));
    DbParams p = params_;
    p.port = QStringLiteral("1");
    // Keeps the wait short should the attempt hang instead of being refused.
    p.connectTimeoutSeconds = 2;
    dead.setParams(p);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, IsHoliday(QDate(2021, 9, 7), &dead));
  }

  void holidayWithoutCalendarTableFails() {
    db_->exec(QStringLiteral("RENAME TABLE sistema_calendario_feriados TO feriados_fora"));
    // The exception is caught by hand and judged last, because a failing check returns at once and
    // would leave the table under its temporary name.
    bool threw = false;
    try {
      IsHoliday(QDate(2021, 9, 7), db_.get());
    } catch (const EDatabaseError&) {
      threw = true;
    }
    db_->exec(QStringLiteral("RENAME TABLE feriados_fora TO sistema_calendario_feriados"));
    QVERIFY(threw);
  }
};

QTEST_GUILESS_MAIN(tst_Dates)
#include "tst_Dates.moc"
