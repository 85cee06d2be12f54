// The RTD registration stamp as the bytes the matrix printer receives, pinned
// by golden files, and the checks that refuse a registration before printing.
#include <QFile>
#include <QtTest>

#include "common/SourceTree.h"
#include "registries/rtd/RtdStamp.h"

namespace {
// The small numbers show the zero fill: 1234 prints as 001234, book 7 as 00007 and page 12 with
// its side as 012V. The accents in the office and city names exercise both the printed bytes and
// the unaccented body.
RtdStampData sample() {
  RtdStampData d;
  d.numero = 1234;
  d.livro = 7;
  d.folhai = 12;
  d.folhaiLado = QStringLiteral("V");
  d.folhaf = 13;
  d.data = QDate(2026, 3, 5);
  d.razao = QStringLiteral("Cartório do 2º Ofício de Notas");
  d.cnpj = QStringLiteral("12.345.678/0001-95");
  d.fone = QStringLiteral("(86) 3222-1100");
  d.cidade = QStringLiteral("SÃO JOÃO DO PIAUÍ");
  d.subscrevente = QStringLiteral("MARIA DAS DORES SILVA - Escrevente");
  return d;
}

// A file that can't be opened stops the whole run through qFatal, so it is never mistaken for an
// empty golden.
QByteArray golden(const QString& name) {
  QFile f(SourceTree::testData("/") + name);
  if (!f.open(QIODevice::ReadOnly)) qFatal("missing golden file %s", qPrintable(name));
  return f.readAll();
}

// Splits at LF alone, so the CR stays at the end of each piece where a test can check it, and the
// last piece is what follows the final LF.
QList<QByteArray> linesOf(const QByteArray& b) { return b.split('\n'); }
}  // namespace

class TestRtdStamp : public QObject {
  Q_OBJECT
 private slots:
  void bytesMatchTheGoldenFile_data();
  void bytesMatchTheGoldenFile();
  void frameAndModes();
  void aBodyLineOfExactlyFortyCharactersGetsNoFill();
  void refusals_data();
  void refusals();
};

void TestRtdStamp::bytesMatchTheGoldenFile_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<bool>("verso");
  QTest::newRow("verso on the first page") << "rtd_carimbo.prn" << true;
  QTest::newRow("no versos, empty signer") << "rtd_carimbo_sem_verso.prn" << false;
}

void TestRtdStamp::bytesMatchTheGoldenFile() {
  QFETCH(QString, file);
  QFETCH(bool, verso);
  RtdStampData d = sample();
  if (!verso) {
    d.folhaiLado.clear();
    d.subscrevente.clear();
    d.data = QDate(2026, 12, 31);
  }
  const QByteArray b = RtdStamp::bytes(d);
  // With this variable set the run stores the current output, and the compare below reads the same
  // bytes back. The file is closed when the block ends, before golden() opens it.
  if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
    QFile out(SourceTree::testData("/") + file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(b);
  }
  QCOMPARE(b, golden(file));
}

// The 30 characters of the office name leave 3 of the 33 columns: one blank goes before it and two
// after. In that literal the string is split after \xCD, because a hex escape would swallow the C
// of CIO as another digit.
void TestRtdStamp::frameAndModes() {
  const QByteArray b = RtdStamp::bytes(sample());
  const QList<QByteArray> lines = linesOf(b);
  // Every line but the last ends CR LF and starts with a print mode.
  QCOMPARE(lines.last(), QByteArray("\x1bq"));
  for (int i = 0; i + 1 < lines.size(); ++i) {
    QVERIFY2(lines[i].endsWith('\r'), qPrintable(QString::number(i)));
    QCOMPARE(lines[i].left(2), QByteArray("\x1b!"));
    QCOMPARE(lines[i].at(2), i == 1 ? '\x10' : '\x01');
  }
  QCOMPARE(lines[0], QByteArray("\x1b!\x01") + '\xC9' + QByteArray(40, '\xCD') + '\xBB' + '\r');
  // The office name, upper case in the code page, centred in 33 columns between two mode commands.
  QCOMPARE(lines[1], QByteArray("\x1b!\x10\xBA\x1b!\x10") + QByteArray(" CART\xD3RIO DO 2\xBA OF\xCD" "CIO DE NOTAS  ") +
                         QByteArray("\x1b!\x10\xBA\r"));
  // The text takes 28 columns and seven blanks on each side make 42, the width of the top frame
  // with its corners.
  QCOMPARE(lines[2], QByteArray("\x1b!\x01       CNPJ/MF.: 12.345.678/0001-95       \r"));
  QCOMPARE(lines[4], QByteArray("\x1b!\x01") + QByteArray(40, '-') + '\r');
  // One corner and 41 strokes also give 42 columns; the expected bytes have no closing corner.
  const QByteArray bottom = lines[lines.size() - 2];
  QCOMPARE(bottom, QByteArray("\x1b!\x01") + '\xC8' + QByteArray(41, '\xCD') + '\r');
  // The verso mark follows the first page; the body has no accents left.
  const QString body = RtdStamp::bodyLines(sample()).join(u' ').simplified();
  // simplified() removes the fill blanks and line joints, so the sentence can be compared wherever
  // it was wrapped.
  QVERIFY2(body.contains(QStringLiteral("no.001234 as fls 012V/013 do Livro 00007. Dou fe. Sao Joao do Piaui, 05 de marco "
                                        "de 2026.")),
           qPrintable(body));
  for (const QString& l : RtdStamp::bodyLines(sample())) QCOMPARE(l.size(), 40);
}

void TestRtdStamp::aBodyLineOfExactlyFortyCharactersGetsNoFill() {
  // The second line's words fill the 40 columns with single blanks: no fill
  // is added, while the lines around it are widened gap by gap.
  const QStringList lines = RtdStamp::bodyLines(sample());
  // Guards the index below, since a shorter list would end in an out-of-range access.
  QVERIFY(lines.size() > 3);
  QCOMPARE(lines[1], QStringLiteral("Titulos de Documentos e registrado sob o"));
  const QList<QByteArray> printed = linesOf(RtdStamp::bytes(sample()));
  QCOMPARE(printed[6], QByteArray("\x1b!\x01\xBATitulos de Documentos e registrado sob o\xBA\r"));
}

void TestRtdStamp::refusals_data() {
  QTest::addColumn<QString>("data");
  QTest::addColumn<QString>("livro");
  QTest::addColumn<QString>("folhai");
  QTest::addColumn<QString>("folhaf");
  QTest::addColumn<QString>("message");
  QTest::newRow("fit") << "05/03/2026" << "00007" << "012" << "013" << "";
  // With all four fields empty the message is the one for the date, so the date is checked first.
  QTest::newRow("no date") << "" << "" << "" << "" << "Data do registro inválida!";
  QTest::newRow("book 0") << "05/03/2026" << "00000" << "012" << "013" << "Número de livro inválido!";
  QTest::newRow("no book") << "05/03/2026" << "" << "012" << "013" << "Número de livro inválido!";
  QTest::newRow("no first page") << "05/03/2026" << "1" << "" << "013" << "Número de folha inicial inválido!";
  QTest::newRow("last page 0") << "05/03/2026" << "1" << "1" << "000" << "Número de folha final inválido!";
}

void TestRtdStamp::refusals() {
  QFETCH(QString, data);
  QFETCH(QString, livro);
  QFETCH(QString, folhai);
  QFETCH(QString, folhaf);
  QFETCH(QString, message);
  QCOMPARE(RtdStamp::refusal(data, livro, folhai, folhaf), message);
}

QTEST_MAIN(TestRtdStamp)
#include "tst_RtdStamp.moc"
