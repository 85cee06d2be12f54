// The date plus n business days, read from the business-day calendar (and the
// third business day each calendar day carries), is the day a clerk counting
// on the holiday table would give, before and after holidays are added, moved
// and removed by plain statements, and outside the calendar's years.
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

  // The business day n above the date's number, in its year or past the
  // year's count in the next, as the lists read it per row.
  static QString lookup(int n, const QString& date) {
    return QStringLiteral(
               "(SELECT b.data FROM sistema_calendario_dias a JOIN sistema_calendario_anos y ON y.ano = a.ano"
               " JOIN sistema_calendario_dias b ON b.util = 1 AND b.ano = IF(a.ordem + %1 <= y.uteis, a.ano, a.ano + 1)"
               " AND b.ordem = IF(a.ordem + %1 <= y.uteis, a.ordem + %1, a.ordem + %1 - y.uteis) WHERE a.data = %2)")
        .arg(n)
        .arg(date);
  }

  // Every day from `from` for `days` days, plus 1, 3, 4 and 12 business days,
  // by the function and by the business-day numbers the lists read per row
  // (these give no date outside the calendar; the lists fall back on the
  // function there).
  void compareDays(const QDate& from, int days) {
    const Reference ref(db_);
    const int n[] = {1, 3, 4, 12};
    QString columns;
    for (int k : n)
      columns += QStringLiteral(", sistema_funcoes_IncDiaUtil(d, %1)").arg(k);
    for (int k : n)
      columns += QStringLiteral(", ") + lookup(k, QStringLiteral("x.d"));
    columns += QStringLiteral(", sistema_funcoes_IncDiaUtil(d, 300)");
    // The day's own date plus three business days, which the protest register reads.
    columns += QStringLiteral(", (SELECT c.util_mais3 FROM sistema_calendario_dias c WHERE c.data = x.d)");
    const DbResult r = db_.query(
        QStringLiteral("SELECT d%1 FROM (SELECT DATE_ADD('%2', INTERVAL seq DAY) AS d FROM seq_0_to_%3) x ORDER BY d")
            .arg(columns, from.toString(Qt::ISODate))
            .arg(days - 1));
    QCOMPARE(r.rowCount(), days);
    for (int i = 0; i < r.rowCount(); ++i) {
      const QDate d = QDate::fromString(r.text(i, 0).left(10), QStringLiteral("yyyy-MM-dd"));
      const bool inCalendar = d >= QDate(1950, 1, 1) && d < QDate(2150, 12, 1);
      for (int k = 0; k < 4; ++k) {
        const QString expected = ref.plus(d, n[k]).toString(Qt::ISODate);
        QVERIFY2(r.text(i, k + 1) == expected, qPrintable(QStringLiteral("%1 + %2: %3, expected %4")
                                                              .arg(d.toString(Qt::ISODate))
                                                              .arg(n[k])
                                                              .arg(r.text(i, k + 1), expected)));
        const bool none = r.isNull(i, k + 5);
        QVERIFY2(none ? !inCalendar : r.text(i, k + 5) == expected,
                 qPrintable(QStringLiteral("%1 + %2 by the numbers: %3, expected %4")
                                .arg(d.toString(Qt::ISODate))
                                .arg(n[k])
                                .arg(none ? QStringLiteral("none") : r.text(i, k + 5), expected)));
      }
      const QString three = ref.plus(d, 3).toString(Qt::ISODate);
      const bool noThird = r.isNull(i, 10);
      QVERIFY2(noThird ? !inCalendar : r.text(i, 10) == three,
               qPrintable(QStringLiteral("%1's third business day: %2, expected %3")
                              .arg(d.toString(Qt::ISODate), noThird ? QStringLiteral("none") : r.text(i, 10), three)));
      const QString far = ref.plus(d, 300).toString(Qt::ISODate);
      QVERIFY2(r.text(i, 9) == far, qPrintable(QStringLiteral("%1 + 300: %2, expected %3")
                                                   .arg(d.toString(Qt::ISODate), r.text(i, 9), far)));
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
    QTest::newRow("a dated holiday a year before") << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2025-03-04')";
    QTest::newRow("a dated holiday on a Saturday") << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2026-05-09')";
    QTest::newRow("a dated holiday on 31 December") << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2026-12-31')";
    QTest::newRow("a dated holiday on 1 January") << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2027-01-01')";
    // Late December's third business days fall on it.
    QTest::newRow("a dated holiday on 4 January") << "INSERT INTO sistema_calendario_feriados (data) VALUES ('2027-01-04')";
    QTest::newRow("a yearly holiday on 31 December") << "INSERT INTO sistema_calendario_feriados (dia, mes) VALUES (31, 12)";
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

  // Three key reads, whatever the number of days.
  void theLookupReadsTheCalendarsKeys() {
    const DbResult r = db_.query(QStringLiteral("EXPLAIN SELECT ") + lookup(3, QStringLiteral("'2026-12-19'")));
    QCOMPARE(r.rowCount(), 4);
    const int table = r.columnIndex(QStringLiteral("table"));
    const int key = r.columnIndex(QStringLiteral("key"));
    QHash<QString, QString> keys;
    for (int i = 1; i < r.rowCount(); ++i)
      keys.insert(r.text(i, table), r.text(i, key));
    QCOMPARE(keys.value(QStringLiteral("a")), QStringLiteral("PRIMARY"));
    QCOMPARE(keys.value(QStringLiteral("y")), QStringLiteral("PRIMARY"));
    QCOMPARE(keys.value(QStringLiteral("b")), QStringLiteral("ix_sistema_calendario_dias_ordem"));
  }
};

QTEST_GUILESS_MAIN(TestBusinessDayCalendar)
#include "tst_BusinessDayCalendar.moc"
