/*
 * Runs FormatCpfCnpj over a table of texts and compares each result with the exact text expected.
 * Qt Test calls the _data method first, then the test method once for each row, which fetches its
 * two columns by name. A valid number must come back with its mask, and a refused one as an empty
 * text, not as an error. The rows share no state, so their order does not matter.
 */
#include <QtTest>

#include "core/kernel/CpfCnpj.h"

class tst_CpfCnpj : public QObject {
  Q_OBJECT
 private slots:
  void formatsValidNumbersAndRefusesInvalidOnes_data();
  void formatsValidNumbersAndRefusesInvalidOnes();
};

void tst_CpfCnpj::formatsValidNumbersAndRefusesInvalidOnes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // CPF
  QTest::newRow("cpf digits") << "52998224725"
                              << "529.982.247-25";
  QTest::newRow("cpf masked") << "529.982.247-25"
                              << "529.982.247-25";
  QTest::newRow("cpf with label and blanks") << "CPF: 529 982 247 25 "
                                             << "529.982.247-25";
  // The first nine digits, weighted 10 down to 2, add up to 210, and 210 mod 11 is 1. The
  // subtraction 11 - 1 would give 10, which is no digit, so remainder 1 gives check digit 0.
  QTest::newRow("cpf first digit from remainder 1") << "12345678909"
                                                    << "123.456.789-09";
  QTest::newRow("cpf both digits zero") << "98765432100"
                                        << "987.654.321-00";
  // Every weighted sum is 0 and both check digits are 0, so eleven zeros pass as a valid number.
  QTest::newRow("cpf eleven zeros") << "00000000000"
                                    << "000.000.000-00";
  QTest::newRow("cpf wrong check digits") << "52998224700"
                                          << "";
  QTest::newRow("cpf wrong second digit") << "52998224726"
                                          << "";
  // Only the first check digit is wrong here: 5 is the right second digit after a first digit of
  // 2. Both digits must therefore be compared.
  QTest::newRow("cpf wrong first digit") << "52998224715"
                                         << "";
  QTest::newRow("ten digits") << "5299822472"
                              << "";
  // CNPJ
  QTest::newRow("cnpj digits") << "11222333000181"
                               << "11.222.333/0001-81";
  QTest::newRow("cnpj masked") << "11.222.333/0001-81"
                               << "11.222.333/0001-81";
  QTest::newRow("cnpj other") << "11444777000161"
                              << "11.444.777/0001-61";
  // With first check digit 8 the second sum is 14 + 3 + 16 = 33, and remainder 0 gives digit 0.
  QTest::newRow("cnpj second digit from remainder 0") << "00000002000180"
                                                      << "00.000.002/0001-80";
  QTest::newRow("cnpj second digit from remainder 1") << "00000004000170"
                                                      << "00.000.004/0001-70";
  QTest::newRow("cnpj wrong check digits") << "11222333000182"
                                           << "";
  QTest::newRow("cnpj wrong first digit") << "11222333000191"
                                          << "";
  // A CPF filled with zeros on the left, as typed into a CNPJ-sized field.
  QTest::newRow("cpf padded to 14") << "00052998224725"
                                    << "529.982.247-25";
  QTest::newRow("cpf padded to 12") << "052998224725"
                                    << "529.982.247-25";
  QTest::newRow("cpf padded to 18") << "000000052998224725"
                                    << "529.982.247-25";
  QTest::newRow("padded invalid cpf") << "00052998224700"
                                      << "";
  // Leading digits other than zeros belong to another number.
  QTest::newRow("other digits before a cpf") << "12352998224725"
                                             << "";
  QTest::newRow("one digit before a cpf") << "952998224725"
                                          << "";
  // Passthroughs and empties
  QTest::newRow("isento") << "isento"
                          << "isento";
  QTest::newRow("ISENTO") << "ISENTO"
                          << "ISENTO";
  // The first letter alone decides the passthrough, and the digits in the text are not looked at.
  QTest::newRow("any text starting with i") << "Inexistente 123"
                                            << "Inexistente 123";
  // The text is not trimmed before that first letter is tested.
  QTest::newRow("blank before isento") << " isento"
                                       << "";
  QTest::newRow("empty") << ""
                         << "";
  QTest::newRow("blanks") << "     "
                          << "";
  QTest::newRow("letters only") << "nao informado"
                                << "";
}

void tst_CpfCnpj::formatsValidNumbersAndRefusesInvalidOnes() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(FormatCpfCnpj(text), expected);
}

QTEST_GUILESS_MAIN(tst_CpfCnpj)
#include "tst_CpfCnpj.moc"
