/*
 * Checks how TTiposUtils::GetAs turns a word into a TTipos value, and which integer stands behind
 * each value. The words come from a table, run row by row, that covers letter case, accented
 * spellings and words that fall back to tpTexto. The integers are checked apart, against a list in
 * the required order.
 */
#include <QtTest>

#include "core/kernel/Tipos.h"

// Lets QtTest carry the enum as a column type and fetch it back; it has to stand outside any
// namespace and before the first such use.
Q_DECLARE_METATYPE(TTipos)

class tst_Tipos : public QObject {
  Q_OBJECT
 private slots:
  void kindIsReadFromItsWordInAnyCase_data();
  void kindIsReadFromItsWordInAnyCase();
  void ordinalsKeepTheirStoredOrder();
};

void tst_Tipos::kindIsReadFromItsWordInAnyCase_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<TTipos>("kind");
  QTest::newRow("lista") << "lista" << TTipos::tpLista;
  QTest::newRow("LISTA") << "LISTA" << TTipos::tpLista;
  QTest::newRow("Lista") << "Lista" << TTipos::tpLista;
  QTest::newRow("opcoes") << "opcoes" << TTipos::tpOpcoes;
  // Partly accented spellings count as the same word, but accents are not ignored in general:
  // "lógico" below falls back to tpTexto.
  QTest::newRow("opçoes") << "opçoes" << TTipos::tpOpcoes;
  QTest::newRow("opõoes") << "opõoes" << TTipos::tpOpcoes;
  QTest::newRow("opções") << "opções" << TTipos::tpOpcoes;
  QTest::newRow("Opções") << "Opções" << TTipos::tpOpcoes;
  // Ignoring case has to work for accented capitals too, not just for ASCII letters.
  QTest::newRow("OPÇÕES") << "OPÇÕES" << TTipos::tpOpcoes;
  QTest::newRow("data") << "Data" << TTipos::tpData;
  QTest::newRow("hora") << "HORA" << TTipos::tpHora;
  QTest::newRow("selo") << "selo" << TTipos::tpSelo;
  QTest::newRow("check") << "Check" << TTipos::tpCheck;
  QTest::newRow("moeda") << "MOEDA" << TTipos::tpMoeda;
  QTest::newRow("inteiro") << "inteiro" << TTipos::tpInteiro;
  QTest::newRow("logico") << "Logico" << TTipos::tpLogico;
  QTest::newRow("assinatura") << "ASSINATURA" << TTipos::tpAssinatura;
  QTest::newRow("senha") << "senha" << TTipos::tpSenha;
  QTest::newRow("PASSWORD") << "PASSWORD" << TTipos::tpSenha;
  QTest::newRow("texto") << "texto" << TTipos::tpTexto;
  QTest::newRow("empty") << "" << TTipos::tpTexto;
  QTest::newRow("unknown word") << "numero" << TTipos::tpTexto;
  QTest::newRow("accented logico is not listed") << "lógico" << TTipos::tpTexto;
  // The word is compared whole and untrimmed, so one blank at either end is enough to miss it.
  QTest::newRow("blank before") << " lista" << TTipos::tpTexto;
  QTest::newRow("blank after") << "lista " << TTipos::tpTexto;
  QTest::newRow("word inside text") << "listagem" << TTipos::tpTexto;
}

void tst_Tipos::kindIsReadFromItsWordInAnyCase() {
  QFETCH(QString, word);
  QFETCH(TTipos, kind);
  QCOMPARE(TTiposUtils::GetAs(word), kind);
}

void tst_Tipos::ordinalsKeepTheirStoredOrder() {
  // Each value's position in this list is the integer it must have; inserting or moving an
  // enumerator shifts the ones after it and fails here.
  const TTipos order[] = {TTipos::tpTexto,  TTipos::tpLista,      TTipos::tpOpcoes,
                          TTipos::tpData,   TTipos::tpHora,       TTipos::tpSelo,
                          TTipos::tpCheck,  TTipos::tpMoeda,      TTipos::tpInteiro,
                          TTipos::tpLogico, TTipos::tpAssinatura, TTipos::tpSenha};
  for (int i = 0; i < 12; ++i) QCOMPARE(static_cast<int>(order[i]), i);
}

QTEST_GUILESS_MAIN(tst_Tipos)
#include "tst_Tipos.moc"
