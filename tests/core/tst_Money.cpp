/*
 * Checks a fixed-point amount counted in ten-thousandths, so 12 is 120000 units, held in a 64-bit
 * integer. Text, doubles and integers are turned into amounts, then the units, the written text or
 * the refusal are compared with table rows. Two tie rules meet here: parsing, conversion from
 * double and products send an exact half unit to the even neighbour, while rounding to fewer
 * decimals and display send it away from zero. Readers report bad input as an empty optional, and
 * arithmetic that leaves the range throws. The tests share no state, so their order is free.
 */
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"

class tst_Money : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test pairs slots by name: the one ending in _data fills a table first, then its partner
  // runs once per row. Renaming one of the two breaks the pair.
  void decimalTextIsRead_data();
  void decimalTextIsRead();
  void typedOrShownAmountIsRead_data();
  void typedOrShownAmountIsRead();
  void amountIsWrittenTheBrazilianWay_data();
  void amountIsWrittenTheBrazilianWay();
  void roundingToDecimalsIsHalfAwayFromZero_data();
  void roundingToDecimalsIsHalfAwayFromZero();
  void doublesBecomeUnitsTiesToEven();
  void doublesOutOfRangeAreRefused();
  void partsAndSign();
  void countsOfAnyIntegerType();
  void exactDoubleRoundedOnce_data();
  void exactDoubleRoundedOnce();
  void leavingTheRangeIsRefused_data();
  void leavingTheRangeIsRefused();
};

void tst_Money::decimalTextIsRead_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  // A row's values must match the column types exactly, because Qt Test checks the type as each
  // value is streamed in. That is why the units are wrapped in qint64 instead of left as int
  // literals.
  QTest::addColumn<qint64>("units");
  QTest::newRow("negative") << "-1234.5" << true << qint64(-12345000);
  QTest::newRow("smallest unit") << "0.0001" << true << qint64(1);
  QTest::newRow("whole") << "12" << true << qint64(120000);
  QTest::newRow("blanks around") << " 7.25 " << true << qint64(72500);
  QTest::newRow("fifth decimal rounds") << "1.23456" << true << qint64(12346);
  // 1.23455 is 12345.5 units, an exact tie, and 12346 is the even neighbour. In the next row
  // 12344.5 goes down to 12344 for the same reason.
  QTest::newRow("exact half to even, up") << "1.23455" << true << qint64(12346);
  QTest::newRow("exact half to even, down") << "1.23445" << true << qint64(12344);
  // 12344.51 units is past the tie, so it goes up although 12344 is even. Digits beyond the fifth
  // decimal must therefore still be looked at.
  QTest::newRow("just above half") << "1.234451" << true << qint64(12345);
  QTest::newRow("comma") << "1,5" << false << qint64(0);
  QTest::newRow("empty") << "" << false << qint64(0);
  QTest::newRow("point alone") << "." << false << qint64(0);
  // Scaled by 10000 this would be about 1e21 units, beyond the 64-bit maximum of about 9.22e18, so
  // the text is refused instead of wrapping.
  QTest::newRow("too large") << "99999999999999999" << false << qint64(0);
  QTest::newRow("largest whole") << "922337203685469" << true << qint64(9223372036854690000);
  // Digits of other scripts are not digits of an amount.
  QTest::newRow("full-width digit") << QString::fromUtf16(u"\uFF13") << false << qint64(0);
  // With an ASCII 9 at the end this would be the accepted amount of the "largest whole" row. The
  // refusal therefore comes from the last character and not from the size.
  QTest::newRow("full-width digit past the guard") << QString::fromUtf16(u"92233720368546\uFF19") << false << qint64(0);
  QTest::newRow("Arabic-Indic digit") << QString::fromUtf16(u"1.\u0665") << false << qint64(0);
}

void tst_Money::decimalTextIsRead() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(qint64, units);
  const std::optional<Money> m = Money::parseDecimal(text);
  // A failed QCOMPARE returns from the slot, so the optional is dereferenced below only once it is
  // known to hold a value.
  QCOMPARE(m.has_value(), ok);
  if (ok) QCOMPARE(m->units(), units);
}

void tst_Money::typedOrShownAmountIsRead_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<qint64>("units");
  QTest::newRow("shown amount") << "R$ 1.234,56" << true << qint64(12345600);
  QTest::newRow("without symbol") << "1234,56" << true << qint64(12345600);
  QTest::newRow("millions") << "R$ 1.234.567,8" << true << qint64(12345678000);
  QTest::newRow("negative") << "-5,5" << true << qint64(-55000);
  QTest::newRow("sign after symbol") << "R$ -123,45" << true << qint64(-1234500);
  QTest::newRow("sign before symbol") << "-R$ 0,10" << true << qint64(-1000);
  QTest::newRow("symbol without blank") << "R$7" << true << qint64(70000);
  QTest::newRow("only decimals") << ",5" << true << qint64(5000);
  // With no comma in the text, a point separates decimals, giving 9.876 and not 9876. Once a comma
  // is present, as in "R$ 1.234,56", points are thousands marks.
  QTest::newRow("point as decimal separator") << "9.876" << true << qint64(98760);
  QTest::newRow("four decimals") << "0,0001" << true << qint64(1);
  QTest::newRow("fifth decimal rounds") << "1,23456" << true << qint64(12346);
  QTest::newRow("empty") << "" << false << qint64(0);
  QTest::newRow("symbol alone") << "R$" << false << qint64(0);
  QTest::newRow("letters") << "abc" << false << qint64(0);
  // Points before a comma must mark groups of three digits. "23" is a group of two, so the text is
  // refused and the point is not simply dropped.
  QTest::newRow("bad thousands groups") << "1.23,4" << false << qint64(0);
  QTest::newRow("two commas") << "12,3,4" << false << qint64(0);
  QTest::newRow("two signs") << "--5" << false << qint64(0);
  // The sign may stand before or after the symbol, as two rows above show, but not in both places
  // at once.
  QTest::newRow("sign on both sides") << "-R$ -5" << false << qint64(0);
  QTest::newRow("blank inside the number") << "1 234,00" << false << qint64(0);
  QTest::newRow("trailing text") << "R$ 12x" << false << qint64(0);
  QTest::newRow("point alone") << "." << false << qint64(0);
  QTest::newRow("comma alone") << "," << false << qint64(0);
  QTest::newRow("symbol and point") << "R$ ." << false << qint64(0);
  QTest::newRow("full-width digits") << QString::fromUtf16(u"R$ \uFF13,00") << false << qint64(0);
  QTest::newRow("full-width decimal") << QString::fromUtf16(u"3,\uFF10") << false << qint64(0);
}

void tst_Money::typedOrShownAmountIsRead() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(qint64, units);
  const std::optional<Money> m = Money::parseBrazilian(text);
  QCOMPARE(m.has_value(), ok);
  if (ok) QCOMPARE(m->units(), units);
}

void tst_Money::amountIsWrittenTheBrazilianWay_data() {
  QTest::addColumn<qint64>("units");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<bool>("thousands");
  QTest::addColumn<QString>("text");
  QTest::newRow("thousands") << qint64(12345600) << 2 << true << "1.234,56";
  QTest::newRow("zero") << qint64(0) << 2 << true << "0,00";
  QTest::newRow("negative millions") << qint64(-12345678910) << 2 << true << "-1.234.567,89";
  // 999999.9950 is a tie at two decimals and goes up to 1000000.00. Rounding has to come before
  // grouping, or the new leading digit would miss its separator.
  QTest::newRow("rounds up into next thousand")
      << qint64(9999999950) << 2 << true << "1.000.000,00";
  // -0.0040 rounds to zero, so the sign must be taken from the rounded amount and not from the
  // stored units.
  QTest::newRow("negative rounding to zero has no sign") << qint64(-40) << 2 << true << "0,00";
  QTest::newRow("four decimals") << qint64(1230000) << 4 << true << "123,0000";
  QTest::newRow("area") << qint64(12345678) << 4 << true << "1.234,5678";
  QTest::newRow("without thousands") << qint64(12345000) << 2 << false << "1234,50";
  // 1234.5 goes away from zero to 1235. The result has no comma, so parseBrazilian would take its
  // point as a decimal separator and read 1.235. For this reason the read-back check skips rows
  // with zero decimals.
  QTest::newRow("no decimals") << qint64(12345000) << 0 << true << "1.235";
  QTest::newRow("exactly three digits") << qint64(1000000) << 2 << true << "100,00";
}

void tst_Money::amountIsWrittenTheBrazilianWay() {
  QFETCH(qint64, units);
  QFETCH(int, decimals);
  QFETCH(bool, thousands);
  QFETCH(QString, text);
  const Money m = Money::fromUnits(units);
  QCOMPARE(m.toBrazilianText(decimals, thousands), text);
  // What is shown with decimals reads back as the shown amount.
  if (decimals > 0) QCOMPARE(Money::parseBrazilian(text)->units(), m.rounded(decimals).units());
}

void tst_Money::roundingToDecimalsIsHalfAwayFromZero_data() {
  QTest::addColumn<qint64>("units");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<qint64>("rounded");
  // At two decimals the step is 100 units, so 10050 lies halfway between 10000 and 10100. Ties to
  // even would pick 10000, which makes this row tell the two rules apart.
  QTest::newRow("half up") << qint64(10050) << 2 << qint64(10100);
  QTest::newRow("below half") << qint64(10049) << 2 << qint64(10000);
  // Away from zero means further down for a negative amount: -10050 becomes -10100, the mirror
  // image of the positive row.
  QTest::newRow("negative half") << qint64(-10050) << 2 << qint64(-10100);
  QTest::newRow("whole") << qint64(25000) << 0 << qint64(30000);
  QTest::newRow("four decimals unchanged") << qint64(12345) << 4 << qint64(12345);
}

void tst_Money::roundingToDecimalsIsHalfAwayFromZero() {
  QFETCH(qint64, units);
  QFETCH(int, decimals);
  QFETCH(qint64, rounded);
  QCOMPARE(Money::fromUnits(units).rounded(decimals).units(), rounded);
}

void tst_Money::doublesBecomeUnitsTiesToEven() {
  QCOMPARE(Money::fromDouble(1.23456).units(), qint64(12346));
  QCOMPARE(Money::fromDouble(-0.5).units(), qint64(-5000));
  QCOMPARE(Money::tryFromDouble(8765.4)->units(), qint64(87654000));
  // Products keep the currency type's rounding: 5000.5 units go to the even 5000.
  QCOMPARE((Money::fromUnits(10001) * 0.5).units(), qint64(5000));
  // 5001.5 units go up to the even 5002, while the line above goes down. The pair rules out both
  // plain truncation and always rounding up.
  QCOMPARE((Money::fromUnits(10003) * 0.5).units(), qint64(5002));
  QCOMPARE((Money::fromInteger(3) * int64_t(4)).units(), qint64(120000));
}

void tst_Money::doublesOutOfRangeAreRefused() {
  QVERIFY(!Money::tryFromDouble(std::numeric_limits<double>::quiet_NaN()));
  QVERIFY(!Money::tryFromDouble(std::numeric_limits<double>::infinity()));
  QVERIFY(!Money::tryFromDouble(-std::numeric_limits<double>::infinity()));
  QVERIFY(!Money::tryFromDouble(1e300));
  // 1e15 is 1e19 units, just past the 64-bit maximum, while 9e14 below is 9e18 units and fits. The
  // limit applies to the scaled units, not to the double itself.
  QVERIFY(!Money::tryFromDouble(1e15));
  QVERIFY(Money::tryFromDouble(9e14).has_value());
}

void tst_Money::partsAndSign() {
  const Money m = Money::fromUnits(-12345678);
  QCOMPARE(m.abs().units(), qint64(12345678));
  // The whole part is cut toward zero: -1234.5678 gives -1234, where rounding down would give
  // -1235. The fraction comes back without a sign, so a caller must take the sign from isNegative.
  QCOMPARE(m.wholePart(), qint64(-1234));
  QCOMPARE(m.fractionUnits(), qint64(5678));
  QVERIFY(m.isNegative());
  QVERIFY(!m.abs().isNegative());
  QCOMPARE(m.toDecimalText(2), QString("-1234.57"));
  // -12345678 plus 20000000 units is 7654322, which crosses zero and is written without a sign.
  QCOMPARE((m + Money::fromInteger(2000)).toDecimalText(4), QString("765.4322"));
}

// Each count type must pick a multiplication without ambiguity. With overloads for int64_t and
// double alone, a plain int would convert equally well to either and the call would not compile.
void tst_Money::countsOfAnyIntegerType() {
  const Money m = Money::fromUnits(12345);
  QCOMPARE((m * 3).units(), qint64(37035));
  QCOMPARE((m * 3L).units(), qint64(37035));
  QCOMPARE((m * 3u).units(), qint64(37035));
  QCOMPARE((m * short(-2)).units(), qint64(-24690));
  // A double factor takes the rounding path: 6172.5 units go to the even 6172.
  QCOMPARE((m * 0.5).units(), qint64(6172));
}

void tst_Money::exactDoubleRoundedOnce_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("decimals");
  QTest::addColumn<qint64>("units");
  // 2.00496 is 20049.6 units. Rounding to units first would give 20050 and then 20100, so the
  // double must go to two decimals in one step, which gives 20000.
  QTest::newRow("below half after the fifth decimal") << 2.00496 << 2 << qint64(20000);
  QTest::newRow("just below an exact half") << 0.12499999 << 2 << qint64(1200);
  QTest::newRow("exact half away from zero") << 0.125 << 2 << qint64(1300);
  QTest::newRow("negative exact half") << -0.125 << 2 << qint64(-1300);
  // The nearest double to 1.005 is slightly smaller than 1.005, so the stored value is below the
  // half and goes down to 1.00.
  QTest::newRow("1.005 is stored below the half") << 1.005 << 2 << qint64(10000);
  QTest::newRow("whole") << 2.5 << 0 << qint64(30000);
  QTest::newRow("four decimals") << 0.00005 << 4 << qint64(1);
  QTest::newRow("zero") << 0.0 << 2 << qint64(0);
  QTest::newRow("tiny") << 1e-300 << 2 << qint64(0);
  // Doubles of this size are 2^-16 apart, and the one nearest to .345 is about .345001. That is
  // above the half cent, so the amount ends in .35.
  QTest::newRow("large") << 123456789012.345 << 2 << qint64(1234567890123500);
}

void tst_Money::exactDoubleRoundedOnce() {
  QFETCH(double, value);
  QFETCH(int, decimals);
  QFETCH(qint64, units);
  const std::optional<Money> m = Money::fromDoubleRounded(value, decimals);
  QVERIFY(m.has_value());
  QCOMPARE(m->units(), units);
}

void tst_Money::leavingTheRangeIsRefused_data() {
  // The number is an index into the ops array of the test, so rows and lambdas must stay in the
  // same order and be added together.
  QTest::addColumn<int>("operation");
  QTest::newRow("sum") << 0;
  QTest::newRow("difference") << 1;
  QTest::newRow("product by a count") << 2;
  QTest::newRow("product by a factor") << 3;
  // The lowest 64-bit value has no positive counterpart, so negation and absolute value cannot
  // hold their result.
  QTest::newRow("negation of the lowest") << 4;
  QTest::newRow("absolute value of the lowest") << 5;
  QTest::newRow("rounding the highest") << 6;
  QTest::newRow("display of the highest") << 7;
  QTest::newRow("display of the lowest") << 8;
  QTest::newRow("whole amount") << 9;
  QTest::newRow("double beyond the type") << 10;
  QTest::newRow("running sum") << 11;
}

void tst_Money::leavingTheRangeIsRefused() {
  QFETCH(int, operation);
  const Money high = Money::fromUnits(std::numeric_limits<int64_t>::max());
  const Money low = Money::fromUnits(std::numeric_limits<int64_t>::min());
  const Money one = Money::fromUnits(1);
  // The running sum needs an amount it can change. Each row runs the slot afresh, so it starts at
  // the highest value again.
  Money acc = high;
  const std::function<void()> ops[] = {
      [&] { (void)(high + one); },
      [&] { (void)(low - one); },
      [&] { (void)(high * 2); },
      [&] { (void)(high * 1.5); },
      [&] { (void)(-low); },
      [&] { (void)low.abs(); },
      [&] { (void)high.rounded(2); },
      [&] { (void)high.toBrazilianText(2); },
      [&] { (void)low.toDecimalText(4); },
      [&] { (void)Money::fromInteger(std::numeric_limits<int64_t>::max() / 1000); },
      [&] { (void)Money::fromDouble(1e19); },
      [&] { acc += one; },
  };
  QVERIFY_THROWS_EXCEPTION(Exception, ops[operation]());
  // Just inside the range the same operations work.
  QCOMPARE((high - one + one).units(), high.units());
  QCOMPARE((-high).units(), -high.units());
  // The highest amount is 922337203685477.5807: 15 digits, the point and 4 decimals make 20
  // characters.
  QCOMPARE(high.toDecimalText(4).size(), qsizetype(20));
}

QTEST_GUILESS_MAIN(tst_Money)
#include "tst_Money.moc"
