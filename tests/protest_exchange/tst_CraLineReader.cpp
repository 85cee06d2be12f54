// Reading CRA lines back into line objects: round trips and clear errors.
#include "SourceTree.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include "core/kernel/Cp1252.h"
#include "protest_exchange/cra/CraLine.h"

namespace {

// Characters a CRA text may hold: printable Windows-1252 without the blank.
QString textAlphabet() {
  QByteArray bytes;
  for (int b = 0x21; b <= 0xFF; ++b) {
    // Skips the delete character, the five bytes that Windows-1252 leaves undefined, and the
    // no-break space. The counter is an int because an 8-bit one would wrap at 0xFF and never end
    // the loop.
    if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || b == 0xA0) continue;
    bytes += char(b);
  }
  return Cp1252::decode(bytes);
}

qint64 randomDigits(QRandomGenerator& rng, int width) {
  qint64 v = 0;
  // Zero digits is a possible draw, so the value 0 and short numbers occur beside full ones. The
  // widest numeric field has 18 digits, which still fits a qint64.
  const int digits = int(rng.bounded(width + 1));
  for (int i = 0; i < digits; ++i) v = v * 10 + rng.bounded(10);
  return v;
}

// A text that fits the width, without blanks at its ends (the fill's blanks
// cannot be told from the value's).
QString randomText(QRandomGenerator& rng, int width, const QString& alphabet) {
  const int n = int(rng.bounded(width + 1));
  QString s;
  for (int i = 0; i < n; ++i) {
    // A blank may fall just between the first and last characters. One at either end would be
    // taken for fill on reading and the round trip would fail.
    const bool blank = i > 0 && i < n - 1 && rng.bounded(5) == 0;
    s += blank ? QChar(u' ') : alphabet[rng.bounded(int(alphabet.size()))];
  }
  return s;
}

// Picks the setter by how the field's value is held and draws values that fit its width, so
// writing the line afterwards must succeed. It also overwrites counts and sums, which callers
// writing a whole file have to set again.
void randomize(iProtestoCraBaseLine& line, QRandomGenerator& rng, const QString& alphabet) {
  const std::span<const TParametros> fields = CraFields(line.record());
  for (int i = 1; i < int(fields.size()) - 1; ++i) {  // t01 and the sequence number are the record's own
    const TParametros& f = fields[i];
    switch (f.Valor) {
      case CraValor::Inteiro: line.setInteger(i, randomDigits(rng, f.Tamanho)); break;
      case CraValor::Valor: line.setAmount(i, Money::fromInteger(randomDigits(rng, f.Tamanho))); break;
      case CraValor::Texto: {
        if (f.Tipo == TTipo::Numerico) {
          // Digits in full width: a zero-filled text reads back with its zeros.
          QString s;
          for (int k = 0; k < f.Tamanho; ++k) s += QChar(u'0' + rng.bounded(10));
          line.setText(i, s);
        } else {
          line.setText(i, randomText(rng, f.Tamanho, alphabet));
        }
        break;
      }
    }
  }
}

// The checks return from this helper alone, so a caller that should stop after a mismatch has to
// ask QTest::currentTestFailed(). `number` just labels the failure message.
void compareLines(const iProtestoCraBaseLine& a, const iProtestoCraBaseLine& b, int number) {
  QCOMPARE(int(a.record()), int(b.record()));
  const std::span<const TParametros> fields = CraFields(a.record());
  for (int i = 0; i < int(fields.size()); ++i) {
    const QByteArray where = QByteArray::number(number) + " " + fields[i].Nome;
    switch (fields[i].Valor) {
      case CraValor::Inteiro: QVERIFY2(a.integer(i) == b.integer(i), where); break;
      case CraValor::Valor: QVERIFY2(a.amount(i) == b.amount(i), where); break;
      case CraValor::Texto: QVERIFY2(a.text(i) == b.text(i), where + " [" + a.text(i).toUtf8() + "] [" + b.text(i).toUtf8() + "]"); break;
    }
  }
}

// A line of zeros is readable for text and numeric fields alike. Offset 596 is column 597, the
// sequence number.
QByteArray validLine(char type, int sequence = 0) {
  QByteArray line(600, '0');
  line[0] = type;
  line.replace(596, 4, QByteArray::number(sequence).rightJustified(4, '0'));
  return line;
}

// A whole file of all-zero lines around the details, its counts and sequence numbers right.
QByteArray fileAround(const QList<QByteArray>& details) {
  QByteArray h = validLine('0', 1);
  h.replace(67, 4, QByteArray::number(details.size()).rightJustified(4, '0'));
  QByteArray t = validLine('9', int(details.size()) + 2);
  // The details are counted twice, at column 68 of the header and column 53 of the trailler. The
  // trailler's balance sum stays zero, which is right as long as the details keep zeros in t18.
  // The details go in unchanged, so a broken one is the file's sole fault.
  t.replace(52, 5, QByteArray::number(details.size()).rightJustified(5, '0'));
  QByteArray out = h + "\r\n";
  for (const QByteArray& d : details) out += d + "\r\n";
  return out + t + "\r\n";
}

}  // namespace

class tst_CraLineReader : public QObject {
  Q_OBJECT

 private slots:
  void randomFilesRoundTrip() {
    // 10,000 records in five files: the four-digit sequence numbers give a
    // file at most 9,998 details.
    QRandomGenerator rng(20261214);
    const QString alphabet = textAlphabet();
    for (int file = 0; file < 5; ++file) {
      auto model = TProtestoCraBase::New();
      randomize(*model->GetHeader(), rng, alphabet);
      qint64 saldos = 0;
      for (int i = 0; i < 2000; ++i) {
        const CraLinePtr d = model->Add();
        randomize(*d, rng, alphabet);
        // Index 17 is t18, whose sum the trailler must carry. 2000 amounts of at most 14 digits
        // stay below 2 × 10^17 and fit its 18 columns.
        saldos += d->amount(17).wholePart();
      }
      randomize(*model->GetTrailler(), rng, alphabet);
      // A file is read only when its counts, sums and sequence numbers stand.
      model->GetHeader()->setInteger(8, 2000);
      model->GetHeader()->setInteger(16, 1);
      // Set after randomize(), which had filled the trailler's count and sum with random numbers.
      // The last field is 2002: the header, 2000 details and the trailler itself.
      model->GetTrailler()->setInteger(4, 2000);
      model->GetTrailler()->setInteger(5, saldos);
      model->GetTrailler()->setInteger(7, 2002);
      const QByteArray bytes = model->FileBytes();
      // 600 characters at one byte each plus CR LF make 602 bytes a line.
      QCOMPARE(bytes.size(), 2002 * 602);

      const auto read = ReadCraFile(bytes);
      QCOMPARE(read->GetRegistros().size(), size_t(2000));
      compareLines(*model->GetHeader(), *read->GetHeader(), 1);
      for (size_t i = 0; i < 2000; ++i) {
        compareLines(*model->GetRegistros()[i], *read->GetRegistros()[i], int(i) + 2);
        // Without this, one fault could be reported again for up to 2000 lines.
        if (QTest::currentTestFailed()) return;
      }
      compareLines(*model->GetTrailler(), *read->GetTrailler(), 2002);
      QCOMPARE(read->FileBytes(), bytes);
    }
  }

  void detailsBeyondTheSequenceNumbersWidthAreRefused() {
    auto model = TProtestoCraBase::New();
    for (int i = 0; i < 9998; ++i) model->Add();
    QCOMPARE(model->FileBytes().size(), 10000 * 602);
    model->Add();
    try {
      model->FileBytes();
      QFAIL("written");
    } catch (const ECraLineError& e) {
      QCOMPARE(e.line(), 10000);
      QCOMPARE(e.column(), 597);
    }
  }

  void singleLinesRoundTripWithoutAModel_data() {
    QTest::addColumn<int>("record");
    QTest::newRow("header") << int(CraRecord::Header);
    QTest::newRow("detail") << int(CraRecord::Registro);
    QTest::newRow("trailler") << int(CraRecord::Trailler);
  }
  void singleLinesRoundTripWithoutAModel() {
    QFETCH(int, record);
    QRandomGenerator rng(uint(record) + 7);
    const QString alphabet = textAlphabet();
    auto m = TProtestoCraBase::New();
    CraLinePtr line = record == int(CraRecord::Header)     ? m->GetHeader()
                      : record == int(CraRecord::Registro) ? m->Add()
                                                           : m->GetTrailler();
    for (int round = 0; round < 200; ++round) {
      randomize(*line, rng, alphabet);
      const QString text = line->GetLine();
      const CraLinePtr back = ReadCraLine(text, 5);
      // The line read back has no model to number it, so it must keep the sequence number found in
      // the text; otherwise the comparisons below would fail.
      QVERIFY(!back->Parent());
      compareLines(*line, *back, round);
      QCOMPARE(back->GetLine(), text);
    }
  }

  void blankNumericFieldReadsAsZeroAndTextLosesItsFill() {
    QString line = QString::fromLatin1(validLine('1'));
    line.replace(227, 8, QString(8, u' '));                     // t14 blank
    line.replace(19, 45, QString(40, u' ') + QStringLiteral("ABCDE"));  // t04 right-aligned
    line.replace(487, 20, QStringLiteral("CENTRO") + QString(14, u' '));  // t39 left-aligned
    line.replace(64, 45, QStringLiteral("LEFT") + QString(41, u' '));     // t05 as the public layout aligns it
    const auto d = std::static_pointer_cast<TProtestoCraBaseRegistro>(ReadCraLine(line));
    QCOMPARE(d->t14(), 0);
    QCOMPARE(d->t04(), QStringLiteral("ABCDE"));
    QCOMPARE(d->t39(), QStringLiteral("CENTRO"));
    QCOMPARE(d->t05(), QStringLiteral("LEFT"));
    // Zeros are stripped from neither end of a numeric text, unlike the blanks around t04, t39 and
    // t05.
    QCOMPARE(d->t32(), QStringLiteral("0000000000"));
    // The number 0 fits no place in a file, but a single line is read without that check.
    QCOMPARE(d->t52(), 0);
  }

  void badLinesNameLineAndColumn_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("part");
    auto one = [](const QByteArray& detail) { return fileAround({detail}); };
    const QByteArray d = validLine('1', 2);
    // The column is the first one missing, 600, or in the next row the first one too many, 601.
    QTest::newRow("short line") << one(d.left(599)) << 2 << 600 << "a linha tem 599 caracteres";
    QTest::newRow("long line") << one(d + "0") << 2 << 601 << "a linha tem 601 caracteres";
    QTest::newRow("unknown record") << one(validLine('5', 2)) << 2 << 1 << "tipo de registro desconhecido \"5\"";
    QByteArray undefined = d;
    undefined[29] = char(0x81);
    QTest::newRow("byte outside the code page") << one(undefined) << 2 << 30 << "o byte 0x81";
    QByteArray nul = d;
    nul[99] = '\0';
    QTest::newRow("control byte") << one(nul) << 2 << 100 << "o byte 0x00";
    QByteArray letters = d;
    // Offset 229 is column 230, the letter's own place inside t14, which starts at 228.
    letters.replace(229, 1, "X");
    QTest::newRow("letter in a date") << one(letters) << 2 << 230 << "o campo t14 (Data da Emissão do Título) deve ser numérico";
    QTest::newRow("lone CR inside") << one(QByteArray(d).replace(10, 1, "\r")) << 2 << 11 << "o byte 0x0D";
    const QByteArray whole = one(d);
    // Keeps the header and the detail. The error names the last line present, not the one that
    // should follow.
    QTest::newRow("trailler missing") << whole.left(2 * 602) << 2 << 1 << "termina sem o trailler";
    QTest::newRow("detail first") << whole.mid(602) << 1 << 1 << "fora de lugar";
    QTest::newRow("empty") << QByteArray() << 1 << 1 << "o arquivo está vazio";
    QTest::newRow("repeated sequence number") << fileAround({d, d}) << 3 << 597 << "esperado 3";
    QByteArray letterInBalance = d;
    // The letter is in column 271, but this error is expected at 261, where the field starts.
    letterInBalance[270] = 'A';
    QTest::newRow("letter in a summed balance") << one(letterInBalance) << 2 << 261 << "o campo t18 (Saldo do Título) deve ser numérico";
  }
  void badLinesNameLineAndColumn() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, part);
    try {
      ReadCraFile(bytes);
      QFAIL("read");
    } catch (const ECraLineError& e) {
      QVERIFY2(e.message().startsWith(QStringLiteral("Linha %1, coluna %2: ").arg(line).arg(column)), qPrintable(e.message()));
      QVERIFY2(e.message().contains(part), qPrintable(e.message()));
      QCOMPARE(e.line(), line);
      QCOMPARE(e.column(), column);
    }
  }

  void lineEndingsAreTolerated_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray h = validLine('0', 1), t = validLine('9', 2);
    QTest::newRow("CR LF") << h + "\r\n" + t + "\r\n";
    QTest::newRow("LF") << h + "\n" + t + "\n";
    QTest::newRow("last line without ending") << h + "\r\n" + t;
  }
  void lineEndingsAreTolerated() {
    QFETCH(QByteArray, bytes);
    // A final line ending must not count as a further, empty line.
    QCOMPARE(ReadCraLines(bytes).size(), 2);
    QCOMPARE(ReadCraFile(bytes)->GetRegistros().size(), size_t(0));
  }

  // Inputs kept from fuzzing: each is read or refused with a line error, nothing else.
  void keptFuzzInputsAreReadOrRefused() {
    const QDir dir(SourceTree::testData("/fuzz_cra_line"));
    const QStringList files = dir.entryList(QDir::Files);
    // An empty or missing folder would otherwise let the loop pass without reading anything.
    QVERIFY(!files.isEmpty());
    for (const QString& name : files) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QByteArray bytes = f.readAll();
      try {
        // Just ECraLineError is caught, so an exception of another type leaves the test function
        // and fails the run.
        ReadCraFile(bytes);
      } catch (const ECraLineError&) {
      }
    }
  }
};

QTEST_GUILESS_MAIN(tst_CraLineReader)
#include "tst_CraLineReader.moc"
