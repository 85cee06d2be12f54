/*
 * Checks the text helpers that lay out fixed-width records, wrapped titles, centred headings and
 * justified lines. Most tests are pairs: the slot ending in _data fills a table, and QtTest runs
 * its partner once per row, comparing the helper's result with the expected text. The record and
 * stamp tests go further, chaining calls into a whole record or checking properties that must hold
 * for a longer text at several widths. Widths count QString characters, so an accented letter here
 * takes one column.
 */
#include <QRegularExpression>
#include <QtTest>

#include "core/kernel/TextLayout.h"

class tst_TextLayout : public QObject {
  Q_OBJECT
 private slots:
  void digitsAndRepeats();
  void columnIsFittedToItsWidth_data();
  void columnIsFittedToItsWidth();
  void recordIsBuiltFieldAfterField();
  void titleIsWrappedAtBlanks_data();
  void titleIsWrappedAtBlanks();
  void textIsCentred_data();
  void textIsCentred();
  void lineIsWidenedGapByGap_data();
  void lineIsWidenedGapByGap();
  void textIsJustifiedIntoLines_data();
  void textIsJustifiedIntoLines();
  void stampLinesKeepWidthAndWords_data();
  void stampLinesKeepWidthAndWords();
};

void tst_TextLayout::digitsAndRepeats() {
  QCOMPARE(DigitsOnly("529.982.247-25"), QString("52998224725"));
  QCOMPARE(DigitsOnly(""), QString());
  // Only ASCII digits count: other scripts' digits are not document digits.
  QCOMPARE(DigitsOnly(QString::fromUtf16(u"a\u0661b2")), QString("2"));
  QCOMPARE(RepeatText("ab", 3), QString("ababab"));
  QCOMPARE(RepeatText("x", 0), QString());
  // A count of zero or below gives an empty string.
  QCOMPARE(RepeatText("x", -2), QString());
  QCOMPARE(RepeatText("", 5), QString());
}

// Columns are counted from 1 and both ends belong to the field, so first 3 and last 6 make a field
// four wide.
void tst_TextLayout::columnIsFittedToItsWidth_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("first");
  QTest::addColumn<int>("last");
  QTest::addColumn<QString>("value");
  QTest::addColumn<bool>("numeric");
  QTest::addColumn<QString>("expected");
  // Numeric fields drop everything but digits before fitting: "12-3" becomes 123 and is filled
  // with zeros on the left to five.
  QTest::newRow("numeric keeps digits, zero-filled") << "" << 1 << 5 << "12-3" << true << "00123";
  // The cut falls on the right even for numbers, so the leading digits survive: 987654 in three
  // columns gives 987, not 654.
  QTest::newRow("numeric too long is cut") << "" << 1 << 3 << "987654" << true << "987";
  QTest::newRow("numeric without digits") << "" << 1 << 4 << "abc" << true << "0000";
  QTest::newRow("text too long is cut") << "" << 1 << 3 << "ABCDEFG" << false << "ABC";
  QTest::newRow("text blank-filled") << "AB" << 3 << 6 << "xy" << false << "ABxy  ";
  // Columns 3 to 5 hold "234"; X and two blanks take their place, and the tail "56789" keeps its
  // position.
  QTest::newRow("replaces inside the line")
      << "0123456789" << 3 << 5 << "X" << false << "01X  56789";
  // A field that starts past the end of the line is simply appended: "12" meant for column 5 lands
  // in column 3. Callers therefore have to write the fields from left to right without gaps.
  QTest::newRow("short line is not padded") << "AB" << 5 << 6 << "12" << true << "AB12";
  QTest::newRow("empty range changes nothing") << "ABCD" << 3 << 2 << "Z" << false << "ABCD";
}

void tst_TextLayout::columnIsFittedToItsWidth() {
  QFETCH(QString, line);
  QFETCH(int, first);
  QFETCH(int, last);
  QFETCH(QString, value);
  QFETCH(bool, numeric);
  QFETCH(QString, expected);
  QCOMPARE(SetColumnValue(line, first, last, value, numeric), expected);
}

// Field widths of 1, 14, 30, 13 and 2 add up to 60. Each field starts right after the one before,
// because a gap would not be filled and later fields would shift.
void tst_TextLayout::recordIsBuiltFieldAfterField() {
  QString line;
  line = SetColumnValue(line, 1, 1, "1", true);
  line = SetColumnValue(line, 2, 15, "11.222.333/0001-81", true);
  line = SetColumnValue(line, 16, 45, "CARTÓRIO DO 1º OFÍCIO DE NOTAS E PROTESTO", false);
  // The currency sign, point and comma go away, leaving 123456, which seven zeros fill to 13
  // columns.
  line = SetColumnValue(line, 46, 58, "R$ 1.234,56", true);
  // An empty value still writes its two blanks; without them the record would end at 58.
  line = SetColumnValue(line, 59, 60, "", false);
  QCOMPARE(line.size(), 60);
  QCOMPARE(line, QString("1"
                         "11222333000181"
                         "CARTÓRIO DO 1º OFÍCIO DE NOTAS"
                         "0000000123456"
                         "  "));
}

void tst_TextLayout::titleIsWrappedAtBlanks_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("expected");
  QTest::newRow("short text unchanged") << "RECIBO" << 18 << "RECIBO";
  QTest::newRow("exactly the width") << "RECIBO DE ATO NOTA" << 18 << "RECIBO DE ATO NOTA";
  // A carriage return replaces the blank at each break. "RELATORIO DE ATOS" takes 17 of the 18
  // columns, so the next word moves down whole.
  QTest::newRow("report title") << "RELATORIO DE ATOS PRATICADOS POR PERIODO" << 18
                                << "RELATORIO DE ATOS\rPRATICADOS POR\rPERIODO";
  QTest::newRow("every word a line") << "AB CD EF" << 3 << "AB\rCD\rEF";
  // The blank is the fourth character, one past the width, and still serves as the break: a line
  // may fill its width exactly.
  QTest::newRow("blank just after the window") << "ABC DEF" << 3 << "ABC\rDEF";
  // A word longer than the width is not cut; the line overflows to the next blank. "H I" then fits
  // in four and stays together.
  QTest::newRow("long word stays whole") << "ABCDEFG H I" << 4 << "ABCDEFG\rH I";
  QTest::newRow("no blank is never broken")
      << "CERTIDAONEGATIVADEPROTESTO" << 5 << "CERTIDAONEGATIVADEPROTESTO";
  QTest::newRow("zero width changes nothing") << "A B C" << 0 << "A B C";
}

void tst_TextLayout::titleIsWrappedAtBlanks() {
  QFETCH(QString, text);
  QFETCH(int, width);
  QFETCH(QString, expected);
  QCOMPARE(WrapAtBlanks(text, width), expected);
}

void tst_TextLayout::textIsCentred_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("fill");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("expected");
  // Of the three columns to fill, one goes left and two go right.
  QTest::newRow("odd rest goes right") << "ab"
                                       << "*" << 5 << "*ab**";
  QTest::newRow("even rest") << "ab"
                             << "*" << 4 << "*ab*";
  QTest::newRow("one short") << "abc"
                             << " " << 4 << "abc ";
  QTest::newRow("exact width") << "abcd"
                               << "*" << 4 << "abcd";
  QTest::newRow("too long is cut") << "abcdef"
                                   << "*" << 4 << "abcd";
  QTest::newRow("empty text") << ""
                              << "-" << 3 << "---";
  // The result equals "xyabxy" cut to five characters: the left side gets the whole two-character
  // fill and the right side loses its end. The text is thus not as evenly placed as with a fill of
  // one character.
  QTest::newRow("longer fill is cut") << "ab"
                                      << "xy" << 5 << "xyabx";
  QTest::newRow("stamp heading") << "RECONHECIMENTO"
                                 << " " << 33
                                 << QString(9, ' ') + "RECONHECIMENTO" + QString(10, ' ');
  // With nothing to fill with, the text stays two characters long, so the result can be shorter
  // than the width asked for.
  QTest::newRow("empty fill does not grow") << "ab"
                                            << "" << 5 << "ab";
  QTest::newRow("zero width") << "ab"
                              << "*" << 0 << "";
}

void tst_TextLayout::textIsCentred() {
  QFETCH(QString, text);
  QFETCH(QString, fill);
  QFETCH(int, width);
  QFETCH(QString, expected);
  QCOMPARE(CenterText(text, fill, width), expected);
}

void tst_TextLayout::lineIsWidenedGapByGap_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("expected");
  QTest::newRow("one blank per gap") << "a b c" << 7 << "a  b  c";
  // Three blanks are to be added over two gaps: each gets one, and the third goes back to the
  // leftmost gap.
  QTest::newRow("leftmost gap first") << "a b c" << 8 << "a   b  c";
  QTest::newRow("second pass") << "a b c" << 9 << "a   b   c";
  QTest::newRow("already wide") << "ab cd" << 5 << "ab cd";
  QTest::newRow("too long is cut") << "abcdef" << 4 << "abcd";
  // A line without a gap cannot be widened inside, so its blanks go at the end.
  QTest::newRow("single word filled on the right") << "abc" << 6 << "abc   ";
  QTest::newRow("empty line") << "" << 3 << "   ";
}

void tst_TextLayout::lineIsWidenedGapByGap() {
  QFETCH(QString, line);
  QFETCH(int, width);
  QFETCH(QString, expected);
  QCOMPARE(JustifyLine(line, width), expected);
}

void tst_TextLayout::textIsJustifiedIntoLines_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("width");
  QTest::addColumn<QStringList>("expected");
  // "um dois tres" has 12 characters and gains one blank in each gap to reach 14. "quatro cinco"
  // has a single gap, which takes both extra blanks. The last line is only padded on the right.
  QTest::newRow("justified and last padded")
      << "um dois tres quatro cinco seis" << 14
      << QStringList{"um  dois  tres", "quatro   cinco", "seis          "};
  // The first 12 characters end exactly at a word; the blank that follows is consumed by the break
  // and does not open the next line.
  QTest::newRow("break falls on a blank")
      << "um dois tres quatro cinco seis" << 12
      << QStringList{"um dois tres", "quatro cinco", "seis        "};
  // Unlike WrapAtBlanks, justifying cuts a word that is longer than the width, here every four
  // characters.
  QTest::newRow("long word is cut")
      << "abcdefghij klm" << 4 << QStringList{"abcd", "efgh", "ij  ", "klm "};
  QTest::newRow("short text is one padded line") << "abc" << 10 << QStringList{"abc       "};
  // The padding stops at 42 blanks, so this line ends up 45 long although the width is 50. Only a
  // last line more than 42 short of its width is affected.
  QTest::newRow("last line gets at most 42 blanks")
      << "abc" << 50 << QStringList{"abc" + QString(42, ' ')};
  QTest::newRow("empty text") << "" << 10 << QStringList{};
  QTest::newRow("zero width") << "abc" << 0 << QStringList{};
}

void tst_TextLayout::textIsJustifiedIntoLines() {
  QFETCH(QString, text);
  QFETCH(int, width);
  QFETCH(QStringList, expected);
  QCOMPARE(JustifyText(text, width), expected);
}

// No width here exceeds 42, so the limit of 42 padding blanks cannot leave the last line short,
// and every line can be required to have the full width.
void tst_TextLayout::stampLinesKeepWidthAndWords_data() {
  QTest::addColumn<int>("width");
  QTest::newRow("33") << 33;
  QTest::newRow("40") << 40;
  QTest::newRow("42") << 42;
}

void tst_TextLayout::stampLinesKeepWidthAndWords() {
  QFETCH(int, width);
  const QString text =
      "Reconheço por SEMELHANÇA a(s) firma(s) de: MARIA DAS GRAÇAS DE OLIVEIRA "
      "SOUSA e JOÃO BATISTA DOS SANTOS, em testemunho da verdade. Fortaleza, 15 "
      "de março de 2020. Selo digital de fiscalização nº AB123456-X7Y8.";
  const QStringList lines = JustifyText(text, width);
  // Keeps the loops below from passing on an empty or very short list.
  QVERIFY(lines.size() > 3);
  for (const QString& line : lines) QCOMPARE(line.size(), width);
  // Justifying only moves blanks: the words come out whole and in order.
  const QRegularExpression blanks(" +");
  // Joining with a blank restores the one lost at each break, and splitting on runs of blanks
  // undoes the widening. This holds because the longest word has 14 characters, well under the
  // smallest width; a cut word would come back as two.
  QCOMPARE(lines.join(' ').split(blanks, Qt::SkipEmptyParts),
           text.split(blanks, Qt::SkipEmptyParts));
  // No line but the last keeps a blank at either end.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    QVERIFY(!lines[i].startsWith(' '));
    QVERIFY(!lines[i].endsWith(' '));
  }
}

QTEST_GUILESS_MAIN(tst_TextLayout)
#include "tst_TextLayout.moc"
