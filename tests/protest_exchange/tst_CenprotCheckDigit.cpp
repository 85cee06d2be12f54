// The check digit of the CENPROT title identifier, against the worked example
// and against a separate re-computation over 100,000 identifiers.
#include <QRandomGenerator>
#include <QtTest>
#include <array>

#include "protest_exchange/cenprot/CenprotModel.h"

namespace {
// The rule written again from its statement, on plain integers.
char independentDigit(const std::array<int, 23>& digits) {
  static constexpr std::array<int, 23> kW = {5, 6, 7, 3, 8, 4, 5, 7, 6, 6, 7, 6, 7, 7, 4, 1, 9, 5, 1, 1, 0, 2, 0};
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) sum += (digits[i] * kW[i]) % 10;
  const int r = 10 - sum % 10;
  return r == 10 ? '1' : char('0' + r);
}
}  // namespace

class TestCenprotCheckDigit : public QObject {
  Q_OBJECT

 private slots:
  void knownIdentifiers_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("check");
    QTest::newRow("worked example") << "35503080000001001100104" << "5";
    QTest::newRow("all zeros") << QString(23, u'0') << "1";
    QTest::newRow("sum a multiple of ten") << "10000000000000000000000" << "5";
  }
  void knownIdentifiers() {
    QFETCH(QString, digits);
    QFETCH(QString, check);
    QCOMPARE(QString(CenprotCheckDigit(digits)), check);
  }

  void agreesWithAnIndependentComputation() {
    QRandomGenerator rng(20240315);
    QString text(23, u'0');
    std::array<int, 23> digits{};
    QHash<QChar, int> spread;
    for (int n = 0; n < 100000; ++n) {
      for (int i = 0; i < 23; ++i) {
        digits[size_t(i)] = int(rng.bounded(10));
        text[i] = QChar(u'0' + digits[size_t(i)]);
      }
      const QChar got = CenprotCheckDigit(text);
      if (got != QLatin1Char(independentDigit(digits)))
        QFAIL(qPrintable(QStringLiteral("%1: %2").arg(text, got)));
      ++spread[got];
    }
    // 10 folds into 1, so "1" to "9" all occur and nothing else.
    QCOMPARE(spread.size(), 9);
    QVERIFY(!spread.contains(u'0'));
  }
};

QTEST_GUILESS_MAIN(TestCenprotCheckDigit)
#include "tst_CenprotCheckDigit.moc"
