// The date plus n business days, read from the business-day calendar, is the
// day a clerk counting on the holiday table would give, before and after
// holidays are added, moved and removed by plain statements, and outside the
// calendar's years.
#include <QSet>
#include <QtTest>

#include "TestDatabase.h"
#include "core/db/DbConnection.h"

namespace {

// Counting on the holiday table, day by day.
class Reference {
 public:
  explicit Reference(DbConnection& db) {
    const DbResult r = db.query(QStringLiteral("SELECT data, dia, mes FROM sistema_calendario_feriados"));
    for (int i = 0; i < r.rowCount(); ++i) {
      if (!r.isNull(i, 0))
        dated_.insert(QDate::fromString(r.text(i, 0).left(10), QStringLiteral("yyyy-MM-dd")));
      else
        fixed_.insert(r.text(i, 2).toInt() * 100 + r.text(i, 1).toInt());
    }
  }
  QDate plus(QDate d, int n) const {
    while (n > 0) {
      d = d.addDays(1);
      if (d.dayOfWeek() < 6 && !dated_.contains(d) && !fixed_.contains(d.month() * 100 + d.day())) --n;
    }
    return d;
  }

 private:
  QSet<QDate> dated_;
  QSet<int> fixed_;
};

}  // namespace

class TestBusinessDayCalendar : public QObject {
  Q_OBJECT
  DbConnection db_;

  // Every day from `from` for `days` days, plus 1, 3, 4 and 12 business days.
  void compareDays(const QDate& from, int days) {
    const Reference ref(db_);
    const DbResult r = db_.query(
        QStringLiteral("SELECT d, sistema_funcoes_IncDiaUtil(d, 1), sistema_funcoes_IncDiaUtil(d, 3),"
                       " sistema_funcoes_IncDiaUtil(d, 4), sistema_funcoes_IncDiaUtil(d, 12)"
                       " FROM (SELECT DATE_ADD('%1', INTERVAL seq DAY) AS d FROM seq_0_to_%2) x ORDER BY d")
            .arg(from.toString(Qt::ISODate))
            .arg(days - 1));
    QCOMPARE(r.rowCount(), days);
    const int n[] = {1, 3, 4, 12};
    for (int i = 0; i < r.rowCount(); ++i) {
      const QDate d = QDate::fromString(r.text(i, 0).left(10), QStringLiteral("yyyy-MM-dd"));
      for (int k = 0; k < 4; ++k)
        QVERIFY2(r.text(i, k + 1) == ref.plus(d, n[k]).toString(Qt::ISODate),
                 qPrintable(QStringLiteral("%1 + %2: %3, expected %4")
                                .arg(d.toString(Qt::ISODate))
                                .arg(n[k])
                                .arg(r.text(i, k + 1), ref.plus(d, n[k]).toString(Qt::ISODate))));
    }
  }

 private slots:
  void initTestCase() {
    db_.setParams(TestDatabase::freshSchema());
    db_.open();
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }

  void theCalendarCountsAsTheHolidayTable() { compareDays(QDate(2025, 11, 1), 500); }

  void holidaysChangedByPlainStatementsAreFollowed_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("a dated holiday added") << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2026-04-03')";
    QTest::newRow("a yearly holiday added") << "INSERT INTO sistema_calendario_feriados (dia, mes) VALUES (19, 3)";
    QTest::newRow("several at once")
        << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2026-06-04'), ('2027-03-26'), ('2026-02-17')";
    QTest::newRow("a dated holiday moved")
        << "UPDATE sistema_calendario_feriados SET data = '2026-04-06' WHERE data = '2026-04-03'";
    QTest::newRow("a yearly holiday moved") << "UPDATE sistema_calendario_feriados SET dia = 20 WHERE dia = 19 AND mes = 3";
    QTest::newRow("a yearly holiday made a dated one")
        << "UPDATE sistema_calendario_feriados SET data = '2026-03-20', dia = NULL, mes = NULL WHERE dia = 20 AND mes = 3";
    QTest::newRow("a holiday removed") << "DELETE FROM sistema_calendario_feriados WHERE dia = 25 AND mes = 12";
    QTest::newRow("a day twice, one removed")
        << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2026-08-10'), ('2026-08-10');"
           "DELETE FROM sistema_calendario_feriados WHERE data = '2026-08-10' LIMIT 1";
  }
  void holidaysChangedByPlainStatementsAreFollowed() {
    QFETCH(QString, sql);
    db_.exec(sql);
    compareDays(QDate(2026, 1, 1), 500);
  }

  void datesOutsideTheCalendarStepDayByDay() {
    compareDays(QDate(1949, 12, 1), 45);
    compareDays(QDate(2150, 12, 1), 45);
  }

  void nullAndNoDays() {
    QVERIFY(db_.query(QStringLiteral("SELECT sistema_funcoes_IncDiaUtil(NULL, 3)")).isNull(0, 0));
    QCOMPARE(db_.query(QStringLiteral("SELECT sistema_funcoes_IncDiaUtil('2026-12-19', 0)")).text(0, 0),
             QStringLiteral("2026-12-19"));
  }

  // One indexed range read, whatever the number of days.
  void theLookupReadsTheCalendarsIndex() {
    const DbResult r = db_.query(QStringLiteral(
        "EXPLAIN SELECT data FROM sistema_calendario_dias WHERE util = 1 AND data > '2026-12-19' ORDER BY data LIMIT 2, 1"));
    QCOMPARE(r.text(0, r.columnIndex(QStringLiteral("key"))), QStringLiteral("ix_sistema_calendario_dias_util"));
    QVERIFY(!r.text(0, r.columnIndex(QStringLiteral("Extra"))).contains(QLatin1String("filesort")));
  }
};

QTEST_GUILESS_MAIN(TestBusinessDayCalendar)
#include "tst_BusinessDayCalendar.moc"
