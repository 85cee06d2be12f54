// The distribution protocol and the office rotation of the setting.
#include <QRandomGenerator>
#include <QtTest>
#include <string>

#include "FailureOf.h"
#include "protest_exchange/distribution/DistributionNumbering.h"
#include "protest_exchange/distribution/DistributionProtocol.h"

namespace {
// A second reading of the rule, kept apart from the program's: the weights
// written out per sum, over plain bytes.
std::string referenceProtocol(long days, int office, long long number) {
  // Five digits of days, two of office and ten of number make 17 characters, which with the
  // closing zero fit the buffer as long as the values keep to those widths.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%05ld%02d%010lld", days, office, number);
  const std::string s(buf);
  // Read from the right, the weights run from 2 to 12 and start again at 2. The second table has
  // one more place because the first check value joins the digits.
  static const int w1[17] = {7, 6, 5, 4, 3, 2, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[18] = {8, 7, 6, 5, 4, 3, 2, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  long a = 0;
  // For 07305020000000123 the sum is 112, and 1120 % 11 gives 9. With that 9 appended the second
  // sum is 131, and 1310 % 11 gives 1, hence the ending "91".
  for (int i = 0; i < 17; ++i) a += (s[i] - '0') * w1[i];
  const long d1 = (a * 10) % 11;
  const std::string ext = s + std::to_string(d1);
  long b = 0;
  // Stops at 18 characters even when d1 is 10 and ext has 19, so just the "1" of the ten is
  // weighted.
  for (int i = 0; i < 18; ++i) b += (ext[i] - '0') * w2[i];
  const long d2 = (b * 10) % 11;
  // The first check value is cut to one character but the second is written in full, so the result
  // has 22 characters, or 23 when d2 is 10.
  return s.substr(0, 5) + "." + s.substr(5, 2) + "." + s.substr(7, 10) + "." + ext.substr(17, 1) +
         std::to_string(d2);
}
}  // namespace

class TestDistributionProtocol : public QObject {
  Q_OBJECT
 private slots:
  void workedExample() {
    // From 1 January 2000 to 1 January 2020 there are 20 * 365 + 5 leap days = 7305 days, the
    // first group of the protocol.
    QCOMPARE(DistributionProtocol::compose(QDate(2020, 1, 1), 2, 123), QStringLiteral("07305.02.0000000123.91"));
    const auto v = DistributionProtocol::checkValues(QStringLiteral("07305020000000123"));
    QCOMPARE(v.first, 9);
    QCOMPARE(v.second, 1);
  }

  // A first value of 10 gives only its "1"; a second value of 10 makes the
  // check part three characters and the protocol 23.
  void tenAsCheckValue() {
    bool sawFirstTen = false, sawSecondTen = false;
    // Tries numbers until both cases have turned up. Number 2 already gives a first ten: its
    // weighted sum is 100, and 1000 % 11 is 10.
    for (qint64 n = 1; n < 2000 && !(sawFirstTen && sawSecondTen); ++n) {
      // The fixed prefix is day 7305 and office 02, the same values that compose gets below, so
      // both calls work on the same 17 digits.
      const QString digits = QStringLiteral("0730502%1").arg(n, 10, 10, QLatin1Char('0'));
      const auto v = DistributionProtocol::checkValues(digits);
      const QString part = DistributionProtocol::checkPart(digits);
      if (v.first == 10) {
        sawFirstTen = true;
        QVERIFY(part.startsWith(QLatin1Char('1')));
      }
      if (v.second == 10) {
        sawSecondTen = true;
        QCOMPARE(part.size(), 3);
        QVERIFY(part.endsWith(QStringLiteral("10")));
        const QString p = DistributionProtocol::compose(QDate(2020, 1, 1), 2, n);
        QCOMPARE(p.size(), DistributionProtocol::kMaxLength);
      }
    }
    // Without these two checks the test would also pass if neither ten had ever occurred.
    QVERIFY(sawFirstTen);
    QVERIFY(sawSecondTen);
  }

  void agreesWithAnIndependentReadingOnRandomProtocols() {
    // The fixed seed repeats the same values in every run, so a mismatch can be reproduced.
    QRandomGenerator rng(20260101);
    const QDate base(2000, 1, 1);
    for (int i = 0; i < 100000; ++i) {
      // The upper bound of bounded is exclusive, hence the + 1: days reach 99999, offices 99 and
      // numbers 9999999999, the largest values their digit groups can hold.
      const int days = int(rng.bounded(99999 + 1));
      const int office = int(rng.bounded(100));
      const qint64 number = qint64(rng.bounded(quint64(9999999999ULL) + 1));
      const QString got = DistributionProtocol::compose(base.addDays(days), office, number);
      const QString want = QString::fromStdString(referenceProtocol(days, office, number));
      if (got != want) QFAIL(qPrintable(QStringLiteral("%1 != %2").arg(got, want)));
    }
  }

  void outOfRangeValuesAreRefused_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("office");
    QTest::addColumn<qint64>("number");
    // Each row spoils one argument and keeps the others valid. This date lies one day before the
    // base; the last row is one above the largest ten-digit number.
    QTest::newRow("before 2000") << QDate(1999, 12, 31) << 1 << qint64(1);
    QTest::newRow("invalid date") << QDate() << 1 << qint64(1);
    QTest::newRow("office 100") << QDate(2020, 1, 1) << 100 << qint64(1);
    QTest::newRow("eleven digits") << QDate(2020, 1, 1) << 1 << qint64(10000000000LL);
  }
  void outOfRangeValuesAreRefused() {
    QFETCH(QDate, date);
    QFETCH(int, office);
    QFETCH(qint64, number);
    QVERIFY(!failureOf([&] { DistributionProtocol::compose(date, office, number); }).isEmpty());
  }

  void officeListOfTheSetting_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("offices");
    QTest::newRow("plain") << "1,2,3" << QStringList{"01", "02", "03"};
    // Items are trimmed, empty ones dropped and the rest padded to two digits. The order of the
    // setting is kept, not sorted, because the rotation follows it.
    QTest::newRow("blanks and empty items") << " 3, ,1,, 12 " << QStringList{"03", "01", "12"};
    // An empty setting still yields one office, "00", so the list is not left empty.
    QTest::newRow("empty") << "" << QStringList{"00"};
  }
  void officeListOfTheSetting() {
    QFETCH(QString, setting);
    QFETCH(QStringList, offices);
    QCOMPARE(DistributionOffices::parse(setting), offices);
  }
  void aNonNumericOfficeIsAnError() {
    // The message has to contain the offending item, so that the user can find it in the setting.
    QVERIFY(failureOf([] { DistributionOffices::parse(QStringLiteral("1,x,3")); }).contains(QLatin1Char('x')));
  }

  void rotation_data() {
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("next");
    QTest::newRow("after 01") << 1 << "02";
    QTest::newRow("after 02") << 2 << "03";
    QTest::newRow("after the last") << 3 << "01";
    // An office that is not in the list, here 0 and 7, starts the rotation again at the first
    // item.
    QTest::newRow("not in the list") << 0 << "01";
    QTest::newRow("unknown office") << 7 << "01";
  }
  void rotation() {
    QFETCH(int, last);
    QFETCH(QString, next);
    QCOMPARE(DistributionOffices::next({"01", "02", "03"}, last), next);
  }
};

QTEST_GUILESS_MAIN(TestDistributionProtocol)
#include "tst_DistributionProtocol.moc"
