/*
 * Pins down how numbers, amounts of money, dates and ordinals are spelled in upper-case Portuguese
 * words, and which inputs are refused with an Exception. Qt Test runs a `_data` slot to fill a
 * table, then calls the slot of the same name without that suffix once per row; the out-of-range
 * ordinal check has no table and loops over its values. The expected strings are compared exactly,
 * so a changed comma, accent or joining "E" fails a row. The rows hold no shared state and can be
 * run alone or in any order.
 */
#include <QtTest>
#include <limits>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Words.h"

class tst_Words : public QObject {
  Q_OBJECT
 private slots:
  // Column names and types given to addColumn must match the QFETCH lines of the paired slot; a
  // mismatch shows up only when the test runs, not when it compiles.
  void groupOfThreeDigitsInWords_data();
  void groupOfThreeDigitsInWords();
  void malformedGroupIsRefused_data();
  void malformedGroupIsRefused();
  void amountInReaisAndCentavos_data();
  void amountInReaisAndCentavos();
  void bareNumberInWords_data();
  void bareNumberInWords();
  void fixedPointAmountIsRoundedToCents_data();
  void fixedPointAmountIsRoundedToCents();
  void amountOfAMillionMillionsIsRefused_data();
  void amountOfAMillionMillionsIsRefused();
  void dateInWords_data();
  void dateInWords();
  void ordinalInWords_data();
  void ordinalInWords();
  void ordinalOutOfRangeIsRefused();
};

void tst_Words::groupOfThreeDigitsInWords_data() {
  QTest::addColumn<QString>("group");
  QTest::addColumn<QString>("words");
  // An all-zero group gives no word at all. ZERO belongs to the whole amount, as the amount tables
  // below expect, not to a group.
  QTest::newRow("000") << "000"
                       << "";
  QTest::newRow("001") << "001"
                       << "UM";
  QTest::newRow("003") << "003"
                       << "TRES";
  QTest::newRow("010") << "010"
                       << "DEZ";
  QTest::newRow("014") << "014"
                       << "QUATORZE";
  QTest::newRow("019") << "019"
                       << "DEZENOVE";
  QTest::newRow("020") << "020"
                       << "VINTE";
  QTest::newRow("021") << "021"
                       << "VINTE E UM";
  QTest::newRow("055") << "055"
                       << "CINQUENTA E CINCO";
  // CEM stands only for exactly 100; from 101 on the hundred is CENTO, joined by "E" to what
  // follows.
  QTest::newRow("100") << "100"
                       << "CEM";
  QTest::newRow("101") << "101"
                       << "CENTO E UM";
  QTest::newRow("110") << "110"
                       << "CENTO E DEZ";
  QTest::newRow("115") << "115"
                       << "CENTO E QUINZE";
  QTest::newRow("200") << "200"
                       << "DUZENTOS";
  QTest::newRow("305") << "305"
                       << "TREZENTOS E CINCO";
  QTest::newRow("640") << "640"
                       << "SEISCENTOS E QUARENTA";
  QTest::newRow("999") << "999"
                       << "NOVECENTOS E NOVENTA E NOVE";
}

void tst_Words::groupOfThreeDigitsInWords() {
  QFETCH(QString, group);
  QFETCH(QString, words);
  QCOMPARE(ThreeDigitsInWords(group), words);
}

void tst_Words::malformedGroupIsRefused_data() {
  QTest::addColumn<QString>("group");
  QTest::newRow("two digits") << "12";
  QTest::newRow("four digits") << "1234";
  QTest::newRow("letter") << "12a";
  QTest::newRow("sign") << "-12";
  // An empty string is contained in any message, so for this row the throw itself is what gets
  // checked.
  QTest::newRow("empty") << "";
}

void tst_Words::malformedGroupIsRefused() {
  QFETCH(QString, group);
  try {
    ThreeDigitsInWords(group);
    // QFAIL records the failure and returns from the slot; it is reached only if the call accepted
    // the malformed group.
    QFAIL("no exception");
  } catch (const Exception& e) {
    QVERIFY(e.message().contains(group));
  }
}

void tst_Words::amountInReaisAndCentavos_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("words");
  QTest::newRow("0") << 0.0 << "ZERO";
  QTest::newRow("0.01") << 0.01 << "UM CENTAVO";
  QTest::newRow("0.21") << 0.21 << "VINTE E UM CENTAVOS";
  QTest::newRow("0.50") << 0.50 << "CINQUENTA CENTAVOS";
  QTest::newRow("1") << 1.0 << "UM REAL";
  QTest::newRow("1.50") << 1.50 << "UM REAL E CINQUENTA CENTAVOS";
  QTest::newRow("2") << 2.0 << "DOIS REAIS";
  QTest::newRow("21.01") << 21.01 << "VINTE E UM REAIS E UM CENTAVO";
  QTest::newRow("100") << 100.0 << "CEM REAIS";
  QTest::newRow("101") << 101.0 << "CENTO E UM REAIS";
  QTest::newRow("1000") << 1000.0 << "UM MIL REAIS";
  QTest::newRow("1100") << 1100.0 << "UM MIL E CEM REAIS";
  // Without cents, "E" joins the last group of three digits to the thousands. With cents, as in
  // the next row, a comma takes that place and "E" is kept for the cents.
  QTest::newRow("1235") << 1235.0 << "UM MIL E DUZENTOS E TRINTA E CINCO REAIS";
  QTest::newRow("1235.50") << 1235.50
                           << "UM MIL, DUZENTOS E TRINTA E CINCO REAIS E CINQUENTA CENTAVOS";
  // "DE" comes before the currency only when the millions or billions are followed by zero groups:
  // 1000000 takes it, 1001000 and 1000001 do not.
  QTest::newRow("1000000") << 1000000.0 << "UM MILHAO DE REAIS";
  QTest::newRow("1000000.50") << 1000000.50 << "UM MILHAO DE REAIS E CINQUENTA CENTAVOS";
  QTest::newRow("1001000") << 1001000.0 << "UM MILHAO, UM MIL REAIS";
  QTest::newRow("1000001") << 1000001.0 << "UM MILHAO E UM REAIS";
  QTest::newRow("2500000.75") << 2500000.75
                              << "DOIS MILHOES, QUINHENTOS MIL REAIS E SETENTA E CINCO CENTAVOS";
  QTest::newRow("1000000000") << 1000000000.0 << "UM BILHAO DE REAIS";
  QTest::newRow("2000000000") << 2000000000.0 << "DOIS BILHOES DE REAIS";
  QTest::newRow("largest") << 999999999999.99
                           << "NOVECENTOS E NOVENTA E NOVE BILHOES, NOVECENTOS E NOVENTA E NOVE "
                              "MILHOES, NOVECENTOS E NOVENTA E NOVE MIL, NOVECENTOS E NOVENTA E "
                              "NOVE REAIS E NOVENTA E NOVE CENTAVOS";
  QTest::newRow("sign not spelled") << -1.0 << "UM REAL";
  QTest::newRow("negative with cents") << -1235.50
                                       << "UM MIL, DUZENTOS E TRINTA E CINCO REAIS E CINQUENTA "
                                          "CENTAVOS";
  // Cents that round to a whole real are spelled as that real.
  QTest::newRow("0.999 rounds to one") << 0.999 << "UM REAL";
  QTest::newRow("1.999 rounds to two") << 1.999 << "DOIS REAIS";
  QTest::newRow("below half a cent") << 0.004 << "ZERO";
  // Rounded once, from the value as given: no second rounding of a rounded value.
  QTest::newRow("2.00496 has no cent") << 2.00496 << "DOIS REAIS";
  // Rounding first to four decimals would give 0.1250 and then 0.13; one rounding of 12.499999
  // cents gives 12.
  QTest::newRow("0.12499999 is twelve cents") << 0.12499999 << "DOZE CENTAVOS";
  // 0.125 has an exact binary form, so this is a true tie at 12.5 cents and goes up to 13.
  QTest::newRow("exact half a cent rounds up") << 0.125 << "TREZE CENTAVOS";
}

void tst_Words::amountInReaisAndCentavos() {
  QFETCH(double, value);
  QFETCH(QString, words);
  QCOMPARE(AmountInWords(true, value), words);
}

// Without the currency the cents are spelled as a plain number after "E", and alone when the whole
// part is zero, so 0.5 reads CINQUENTA. "DE" disappears along with REAIS.
void tst_Words::bareNumberInWords_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("words");
  QTest::newRow("1.50") << 1.50 << "UM E CINQUENTA";
  QTest::newRow("1000000") << 1000000.0 << "UM MILHAO";
  QTest::newRow("1000000000") << 1000000000.0 << "UM BILHAO";
  QTest::newRow("2020") << 2020.0 << "DOIS MIL E VINTE";
  QTest::newRow("2001") << 2001.0 << "DOIS MIL E UM";
  QTest::newRow("15") << 15.0 << "QUINZE";
  QTest::newRow("0.5") << 0.5 << "CINQUENTA";
  QTest::newRow("0") << 0.0 << "ZERO";
}

void tst_Words::bareNumberInWords() {
  QFETCH(double, value);
  QFETCH(QString, words);
  QCOMPARE(AmountInWords(false, value), words);
}

// Units are ten-thousandths, so 12345 is 1.2345, or 123.45 cents, spelled as 1.23. Being integers,
// they hold ties exactly: 10050 is 100.5 cents and goes up to 101, whereas a double can't
// represent 1.005 exactly.
void tst_Words::fixedPointAmountIsRoundedToCents_data() {
  QTest::addColumn<qint64>("units");
  QTest::addColumn<QString>("words");
  QTest::newRow("1.2345") << qint64(12345) << "UM REAL E VINTE E TRES CENTAVOS";
  QTest::newRow("half a cent rounds up") << qint64(50) << "UM CENTAVO";
  QTest::newRow("below half a cent") << qint64(49) << "ZERO";
  QTest::newRow("1.005") << qint64(10050) << "UM REAL E UM CENTAVO";
  QTest::newRow("negative") << qint64(-25000) << "DOIS REAIS E CINQUENTA CENTAVOS";
}

void tst_Words::fixedPointAmountIsRoundedToCents() {
  QFETCH(qint64, units);
  QFETCH(QString, words);
  QCOMPARE(AmountInWords(true, Money::fromUnits(units)), words);
}

void tst_Words::amountOfAMillionMillionsIsRefused_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("message");
  const QString tooLarge =
      "Valor grande demais para ser escrito por extenso: o limite é 999.999.999.999,99.";
  QTest::newRow("a million millions") << 1e12 << tooLarge;
  // Below the limit as given, but rounding to cents makes it 1000000000000.00, so the limit has to
  // hold for the rounded value.
  QTest::newRow("rounds up to it") << 999999999999.996 << tooLarge;
  QTest::newRow("negative") << -1e12 << tooLarge;
  // In ten-thousandths this would be 1e24, far above the qint64 maximum of about 9.2e18, yet it
  // must end in the same message as the other large values.
  QTest::newRow("beyond the money type") << 1e20 << tooLarge;
  // Comparisons with NaN are false, so a test for "too large" alone would not catch it. Infinity
  // would pass such a test as too large, but its own message is expected here.
  QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                << "Valor inválido para ser escrito por extenso.";
  QTest::newRow("infinite") << std::numeric_limits<double>::infinity()
                            << "Valor inválido para ser escrito por extenso.";
}

void tst_Words::amountOfAMillionMillionsIsRefused() {
  QFETCH(double, value);
  QFETCH(QString, message);
  // Both forms, with and without currency, must refuse the value with the same message.
  for (bool asCurrency : {true, false}) {
    try {
      AmountInWords(asCurrency, value);
      QFAIL("no exception");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), message);
    }
  }
}

void tst_Words::dateInWords_data() {
  QTest::addColumn<QDate>("date");
  QTest::addColumn<QString>("words");
  QTest::newRow("15 March 2020") << QDate(2020, 3, 15)
                                 << "QUINZE DIAS DO MES DE MARÇO DO ANO DE DOIS MIL E VINTE";
  QTest::newRow("1 January 2001") << QDate(2001, 1, 1)
                                  << "UM DIAS DO MES DE JANEIRO DO ANO DE DOIS MIL E UM";
  QTest::newRow("31 December 1999")
      << QDate(1999, 12, 31)
      << "TRINTA E UM DIAS DO MES DE DEZEMBRO DO ANO DE UM MIL E NOVECENTOS E NOVENTA E NOVE";
  const char* months[] = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                          "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
  // Day and year stay fixed so that only the month name varies; the array counts from zero, hence
  // `m - 1`. fromUtf8 keeps the Ç of MARÇO intact.
  for (int m = 1; m <= 12; ++m)
    QTest::addRow("month %d", m) << QDate(2024, m, 20)
                                 << QString(
                                        "VINTE DIAS DO MES DE %1 DO ANO DE DOIS MIL E VINTE E "
                                        "QUATRO")
                                        .arg(QString::fromUtf8(months[m - 1]));
  // An invalid date yields an empty string rather than an exception, unlike a refused amount.
  QTest::newRow("invalid date") << QDate() << "";
}

void tst_Words::dateInWords() {
  QFETCH(QDate, date);
  QFETCH(QString, words);
  QCOMPARE(DateInWords(date), words);
}

// Hundreds, tens and units are set side by side without "E", and zero digits are skipped: 407
// gives the words for 400 and 7. Zero itself gives an empty string.
void tst_Words::ordinalInWords_data() {
  QTest::addColumn<int>("n");
  QTest::addColumn<QString>("words");
  QTest::newRow("0") << 0 << "";
  QTest::newRow("1") << 1 << "PRIMEIRO";
  QTest::newRow("5") << 5 << "QUINTO";
  QTest::newRow("7") << 7 << "SÉTIMO";
  QTest::newRow("10") << 10 << "DÉCIMO";
  QTest::newRow("11") << 11 << "DÉCIMO PRIMEIRO";
  QTest::newRow("21") << 21 << "VIGÉSIMO PRIMEIRO";
  QTest::newRow("50") << 50 << "QÜINQUAGÉSIMO";
  QTest::newRow("100") << 100 << "CENTÉSIMO";
  QTest::newRow("101") << 101 << "CENTÉSIMO PRIMEIRO";
  QTest::newRow("110") << 110 << "CENTÉSIMO DÉCIMO";
  QTest::newRow("407") << 407 << "QUADRINGENTÉSIMO SÉTIMO";
  QTest::newRow("999") << 999 << "NONINGENTÉSIMO NONAGÉSIMO NONO";
}

void tst_Words::ordinalInWords() {
  QFETCH(int, n);
  QFETCH(QString, words);
  QCOMPARE(OrdinalInWords(n), words);
}

void tst_Words::ordinalOutOfRangeIsRefused() {
  // These are the neighbours of the accepted range 0 to 999, plus the smallest int, whose negation
  // does not fit in an int. The message must quote the number as passed, sign included.
  for (int n : {-1, 1000, std::numeric_limits<int>::min()}) {
    try {
      OrdinalInWords(n);
      QFAIL("no exception");
    } catch (const Exception& e) {
      QVERIFY(e.message().contains(QString::number(n)));
    }
  }
}

// Runs the slots under a QCoreApplication, with no display needed. The moc include below is there
// because a Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Words)
#include "tst_Words.moc"
