/*
 * Checks ToOemText, which turns each character into its code page 850 byte and gives back the
 * Windows-1252 character with the same byte value. The first test reads input and expected text
 * from table rows; the second checks the length limit.
 */
#include <QtTest>

#include "core/kernel/OemText.h"

class tst_OemText : public QObject {
  Q_OBJECT

 private slots:
  void accentsBecomeTheAnsiCharacterOfTheirOemByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii unchanged") << "Protesto 123/2024 - R$ 10,00 (ok)!" << "Protesto 123/2024 - R$ 10,00 (ok)!";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("a tilde") << "Certidão" << "CertidÆo";        // 850 0xC6
    QTest::newRow("c cedilla") << "ÇÃO é ú" << "€ÇO ‚ £";        // 0x80 0xC7, 0x82, 0xA3
    QTest::newRow("ordinals") << "nº ª" << "n§ ¦";                // 0xA7, 0xA6
    QTest::newRow("a acute capital") << "Á" << "µ";               // 0xB5
    QTest::newRow("a acute to no-break space") << "á" << QString(QChar(0xA0));
    QTest::newRow("undefined ansi byte") << "É" << QString(QChar(0x90));  // 0x90 has no 1252 character
    QTest::newRow("box drawing") << "─│" << QString::fromLatin1("\xC4\xB3");
    QTest::newRow("outside code page") << "€ – ”" << "? ? ?";
    // The emoji is two UTF-16 units but gives a single "?". The literal is split before "b"
    // because b would otherwise be read as part of the hex escape.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b") << "a?b";
    QTest::newRow("stops at zero") << QString::fromUtf16(u"ab\0cd", 5) << "ab";
  }
  void accentsBecomeTheAnsiCharacterOfTheirOemByte() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ToOemText(text), expected);
  }

  void longTextIsCutAt255Characters() {
    // The limit falls right after the "ç", which is byte 0x87 and so comes back as "‡".
    const QString text = QString(254, QLatin1Char('a')) + QStringLiteral("ção") + QString(100, QLatin1Char('z'));
    const QString out = ToOemText(text);
    QCOMPARE(out.size(), 255);
    QCOMPARE(out, QString(254, QLatin1Char('a')) + QStringLiteral("‡"));
  }
};

QTEST_GUILESS_MAIN(tst_OemText)
#include "tst_OemText.moc"
