/*
 * Checks three text functions against tables of input and expected output: one strips accents, one
 * capitalises a single word and one cases a whole name. Each _data slot supplies the rows, and the
 * slot it belongs to passes them to one function and compares the result exactly.
 */
#include <QtTest>

#include "core/kernel/Letters.h"

class tst_Letters : public QObject {
  Q_OBJECT
 private slots:
  void accentsAreRemoved_data();
  void accentsAreRemoved();
  void wordIsCapitalised_data();
  void wordIsCapitalised();
  void nameIsProperCased_data();
  void nameIsProperCased();
};

void tst_Letters::accentsAreRemoved_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("lower case table") << "àâêôûãõáéíóúçü"
                                    << "aaeouaoaeioucu";
  QTest::newRow("upper case table") << "ÀÂÊÔÛÃÕÁÉÍÓÚÇÜ"
                                    << "AAEOUAOAEIOUCU";
  QTest::newRow("names") << "São João da Conceição"
                         << "Sao Joao da Conceicao";
  // Only the letters in the two rows above are mapped; other accented letters pass through
  // unchanged.
  QTest::newRow("letters outside the table stay") << "èìòùîñÈÑ"
                                                  << "èìòùîñÈÑ";
  QTest::newRow("plain text") << "Rua 7, nº 10"
                              << "Rua 7, nº 10";
  QTest::newRow("empty") << ""
                         << "";
}

void tst_Letters::accentsAreRemoved() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(RemoveAccents(text), expected);
}

void tst_Letters::wordIsCapitalised_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("upper") << "JOÃO"
                         << "João";
  QTest::newRow("mixed") << "jOÃO"
                         << "João";
  QTest::newRow("accented first letter") << "élio"
                                         << "Élio";
  QTest::newRow("accented upper") << "ÉDSON"
                                  << "Édson";
  QTest::newRow("one letter") << "a"
                              << "A";
  // The digit takes the first place, so no letter is raised and the rest is lowered.
  QTest::newRow("digit first") << "1ABC"
                               << "1abc";
  QTest::newRow("empty") << ""
                         << "";
}

void tst_Letters::wordIsCapitalised() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(CapitalizeWord(text), expected);
}

void tst_Letters::nameIsProperCased_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  QTest::newRow("company") << "CASA DAS PEDRAS E DO MAR"
                           << "Casa das Pedras e do Mar";
  QTest::newRow("person") << "maria de fátima dos santos"
                          << "Maria de Fátima dos Santos";
  // A particle is lowered when another word follows, even at the start of the name. In the next
  // row nothing follows DA, so it is capitalised like any word.
  QTest::newRow("particle at the start") << "De Souza"
                                         << "de Souza";
  QTest::newRow("particle at the end") << "JOSE DA"
                                       << "Jose Da";
  // Outer blanks vanish and each inner run, whatever its characters, becomes one space.
  QTest::newRow("runs of blanks, tabs and breaks") << "  joão   da\tsilva\r\nfilho  "
                                                   << "João da Silva Filho";
  // The quotes are dropped, but the text between them gets a single capital, hence "Abc ltda".
  QTest::newRow("quoted part is one word") << "EMPRESA \"ABC LTDA\" ME"
                                           << "Empresa Abc ltda Me";
  // Both words begin with or contain a particle's letters; only whole words count.
  QTest::newRow("particle inside a word stays") << "ANDRADE DEODATO"
                                                << "Andrade Deodato";
  QTest::newRow("empty") << ""
                         << "";
  // Blanks alone leave no words, so the result is empty.
  QTest::newRow("blanks") << "   "
                          << "";
}

void tst_Letters::nameIsProperCased() {
  QFETCH(QString, text);
  QFETCH(QString, expected);
  QCOMPARE(ProperCaseName(text), expected);
}

QTEST_GUILESS_MAIN(tst_Letters)
#include "tst_Letters.moc"
