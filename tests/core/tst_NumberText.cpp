/*
 * Checks free functions that turn typed or labelled text into SQL decimals, doubles and integers,
 * and one that writes an amount with its currency symbol. Each function has its own table of rows,
 * and no state passes between tests. The readers differ on purpose in the rows: a lone point is
 * ignored for SQL text but separates decimals for a typed amount, and a minus is kept by one and
 * dropped by the other. Unusable text gives zero and not an error, so a caller who must tell the
 * two apart has to validate first.
 */
#include <QtTest>

#include "core/kernel/NumberText.h"

class tst_NumberText : public QObject {
  Q_OBJECT
 private slots:
  void typedNumberBecomesSqlDecimal_data();
  void typedNumberBecomesSqlDecimal();
  void typedAmountIsReadWithTwoDecimals_data();
  void typedAmountIsReadWithTwoDecimals();
  void integerIsPulledFromLabelledText_data();
  void integerIsPulledFromLabelledText();
  void integerTextIsValidated_data();
  void integerTextIsValidated();
  void moneyIsShownWithSymbolAndSeparators_data();
  void moneyIsShownWithSymbolAndSeparators();
};

void tst_NumberText::typedNumberBecomesSqlDecimal_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("sql");
  // Points are dropped and the first comma becomes the decimal point. Both sides are always
  // filled, so a missing whole or decimal part is written as 0.
  QTest::newRow("thousands and comma") << "2.500,75"
                                       << "2500.75";
  QTest::newRow("currency and sign") << "R$ -5,5"
                                     << "-5.5";
  QTest::newRow("shown amount") << "R$ 1.234.567,89"
                                << "1234567.89";
  QTest::newRow("only decimals") << ",5"
                                 << "0.5";
  // The digits after a later comma are still kept: "2" and "3" join into the decimals, giving 1.23
  // and not 1.2.
  QTest::newRow("later commas change nothing") << "1,2,3"
                                               << "1.23";
  // A minus counts wherever it stands and is moved to the front of the result.
  QTest::newRow("sign after the number") << "5-"
                                         << "-5.0";
  QTest::newRow("empty") << ""
                         << "0.0";
  QTest::newRow("no digits") << "abc"
                             << "0.0";
  QTest::newRow("leading zeros stay") << "007"
                                      << "007.0";
  // The point vanishes and the digits close up, so 12.5 turns into 125. Text that uses a decimal
  // point must not be passed here, since the value grows tenfold.
  QTest::newRow("point is not a separator") << "12.5"
                                            << "125.0";
}

void tst_NumberText::typedNumberBecomesSqlDecimal() {
  QFETCH(QString, text);
  QFETCH(QString, sql);
  QCOMPARE(ToSQLDecimal(text), sql);
}

void tst_NumberText::typedAmountIsReadWithTwoDecimals_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("value");
  QTest::newRow("whole amount") << "125" << 125.00;
  // Without a comma the point separates decimals, and the third decimal is lost. With a comma, as
  // in "7.891,56", the same point is a thousands mark.
  QTest::newRow("point as decimal separator") << "7.891" << 7.89;
  QTest::newRow("one decimal after point") << "12.5" << 12.50;
  QTest::newRow("comma with thousands") << "7.891,56" << 7891.56;
  QTest::newRow("shown amount") << "R$ 1.234,56" << 1234.56;
  // Rounding would give 2.00. The extra decimals are cut, so the result is never above the typed
  // amount.
  QTest::newRow("decimals beyond two are cut") << "1,999" << 1.99;
  QTest::newRow("comma without decimals") << "12," << 12.00;
  QTest::newRow("cents") << "R$ 0,07" << 0.07;
  // The minus is ignored, so a caller who needs negative amounts cannot learn the sign from this
  // result.
  QTest::newRow("sign is dropped") << "-5,00" << 5.00;
  QTest::newRow("empty") << "" << 0.0;
  QTest::newRow("no digits") << "R$" << 0.0;
}

void tst_NumberText::typedAmountIsReadWithTwoDecimals() {
  QFETCH(QString, text);
  QFETCH(double, value);
  const double got = ParseCurrency(text);
  // Comparing whole cents first absorbs binary error: 0.07 * 100 is slightly more than 7 as a
  // double and still rounds to 7. The second check then compares the doubles themselves.
  QCOMPARE(qRound64(got * 100), qRound64(value * 100));
  QCOMPARE(got, value);
}

void tst_NumberText::integerIsPulledFromLabelledText_data() {
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("value");
  QTest::newRow("after label") << "Livro: "
                               << "Livro: 123" << 123;
  // The label's text is not matched, just its length. Six characters are skipped, which removes
  // "Livro " and leaves "42".
  QTest::newRow("label is only counted") << "XXXXXX"
                                         << "Livro 42" << 42;
  // Letters between digits do not end the number: 12 and 3 join into 123.
  QTest::newRow("digits are joined") << ""
                                     << "A12B3" << 123;
  QTest::newRow("sign is not read") << "Nº "
                                    << "Nº -15" << 15;
  // The seven skipped characters include the 9, so the digits are taken from ": 7" alone.
  QTest::newRow("digits inside the label are skipped") << "Folha 9"
                                                       << "Folha 9: 7" << 7;
  QTest::newRow("no digit") << "Folha"
                            << "FolhaXYZ" << 0;
  // The label is longer than the whole text, so nothing is left to read and the 5 is not found.
  QTest::newRow("label longer than text") << "Protocolo: "
                                          << "Prot 5" << 0;
  QTest::newRow("largest") << "L"
                           << "L2147483647" << 2147483647;
  // One above the largest int gives 0 and does not wrap to a negative number. A result of 0 can
  // thus mean a real zero, no digits or a number too large.
  QTest::newRow("beyond 32 bits") << "L"
                                  << "L2147483648" << 0;
  // The limit applies to the value, not to the number of digits, so a long run of zeros must not
  // count as overflow.
  QTest::newRow("leading zeros") << ""
                                 << "000000000000000000000012" << 12;
}

void tst_NumberText::integerIsPulledFromLabelledText() {
  QFETCH(QString, prefix);
  QFETCH(QString, text);
  QFETCH(int, value);
  QCOMPARE(ExtractInteger(prefix, text), value);
}

void tst_NumberText::integerTextIsValidated_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("valid");
  QTest::newRow("plain") << "123" << true;
  // Blanks are accepted before the sign but nowhere else: the rows below refuse them after the
  // sign and after the number.
  QTest::newRow("blanks and minus before") << "   -45" << true;
  QTest::newRow("plus") << "+7" << true;
  QTest::newRow("largest") << "2147483647" << true;
  // The negative side reaches one further than the positive, so checking the digits against
  // 2147483647 before applying the sign would wrongly refuse this value.
  QTest::newRow("smallest") << "-2147483648" << true;
  QTest::newRow("above largest") << "2147483648" << false;
  QTest::newRow("below smallest") << "-2147483649" << false;
  QTest::newRow("far too long") << "99999999999999999999999" << false;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("blanks") << "   " << false;
  QTest::newRow("sign alone") << "-" << false;
  QTest::newRow("blank after sign") << "- 5" << false;
  QTest::newRow("blank after number") << "12 " << false;
  QTest::newRow("letters") << "12a" << false;
  QTest::newRow("decimal") << "1,5" << false;
}

void tst_NumberText::integerTextIsValidated() {
  QFETCH(QString, text);
  QFETCH(bool, valid);
  QCOMPARE(IsValidInteger(text), valid);
}

void tst_NumberText::moneyIsShownWithSymbolAndSeparators_data() {
  QTest::addColumn<qint64>("units");
  QTest::addColumn<QString>("shown");
  QTest::newRow("zero") << qint64(0) << "R$ 0,00";
  QTest::newRow("thousands") << qint64(12345600) << "R$ 1.234,56";
  QTest::newRow("one decimal") << qint64(87654000) << "R$ 8.765,40";
  QTest::newRow("millions") << qint64(12345678912300) << "R$ 1.234.567.891,23";
  QTest::newRow("hundreds without point") << qint64(9990000) << "R$ 999,00";
  // 10050 units are 1.0050, an exact half cent, which goes away from zero to 1,01. One unit less
  // stays at 1,00.
  QTest::newRow("half cent rounds up") << qint64(10050) << "R$ 1,01";
  QTest::newRow("below half cent") << qint64(10049) << "R$ 1,00";
  // The sign goes before the symbol, not between the symbol and the digits.
  QTest::newRow("negative") << qint64(-50000) << "-R$ 5,00";
  QTest::newRow("negative half cent away from zero") << qint64(-10050) << "-R$ 1,01";
  // -0.0040 shows as zero, and the minus must disappear with it.
  QTest::newRow("negative that rounds to zero") << qint64(-40) << "R$ 0,00";
}

void tst_NumberText::moneyIsShownWithSymbolAndSeparators() {
  QFETCH(qint64, units);
  QFETCH(QString, shown);
  QCOMPARE(FormatMoney(Money::fromUnits(units)), shown);
}

// The functions work on text and numbers alone, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_NumberText)
#include "tst_NumberText.moc"
