/*
 * Checks how passwords are turned into stored values and verified. HashPassword is the historic
 * transform, and PasswordHash::verify recognises three stored forms: argon2id, which make produces
 * by default, salted PBKDF2, which it produces when given an iteration count, and the historic
 * one. The tests create a value in one form and then try the right password, near misses and
 * damaged copies against it.
 */
#include <QtTest>

#include "core/kernel/PasswordHash.h"

namespace {
// Builds text from character codes, so expected results that are unprintable or lie beyond Latin-1
// can be written as sums. The cast keeps the low 16 bits.
QString chars(std::initializer_list<int> codes) {
  QString out;
  for (int c : codes) out.append(QChar(char16_t(c)));
  return out;
}
}  // namespace

class tst_PasswordHash : public QObject {
  Q_OBJECT

 private slots:
  void transformShiftsEveryLaterCharacterByTheFirst_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // "a" (0x61) stays as it is, "b" becomes 0x62 + 0x61 = 0xC3 and "c" becomes 0x63 + 0x61 =
    // 0xC4.
    QTest::newRow("abc") << "abc" << QStringLiteral("aÃÄ");
    QTest::newRow("upper case is lowered first") << "ABC" << QStringLiteral("aÃÄ");
    QTest::newRow("one character") << "X" << "x";
    // Lower case comes before the shift for accented letters too: Á and É are taken as 0xE1 and
    // 0xE9.
    QTest::newRow("accented capitals") << QStringLiteral("ÁÉ") << chars({0xE1, 0xE1 + 0xE9});
    // 0x20 + 0xFFF0 is 0x10010, of which 16 bits keep 0x10.
    QTest::newRow("wraps at 16 bits") << chars({0xFFF0, 0x20}) << chars({0xFFF0, 0x10});
    QTest::newRow("mixed") << "Senha1" << chars({'s', 0x73 + 'e', 0x73 + 'n', 0x73 + 'h', 0x73 + 'a', 0x73 + '1'});
  }
  void transformShiftsEveryLaterCharacterByTheFirst() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HashPassword(text), expected);
  }

  void argon2idFormVerifiesOnlyItsPassword() {
    const QString stored = PasswordHash::make(QStringLiteral("Cartório#2024"));
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!PasswordHash::isLegacy(stored));
    QVERIFY(!PasswordHash::needsUpgrade(stored));
    QVERIFY(!stored.contains(QStringLiteral("Cartório")));
    QVERIFY(PasswordHash::verify(QStringLiteral("Cartório#2024"), stored));
    // make and verify both ignore letter case, as the historic transform does, so a user whose
    // value is upgraded can go on typing the password as before.
    QVERIFY(PasswordHash::verify(QStringLiteral("CARTÓRIO#2024"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("Cartório#202"), stored));
    QVERIFY(!PasswordHash::verify(QString(), stored));
    QVERIFY(PasswordHash::make(QStringLiteral("Cartório#2024")) != stored);
    // Weaker limits than today's are upgraded too.
    QVERIFY(PasswordHash::needsUpgrade(QStringLiteral("$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo")));
    // A value with the right prefix and an unreadable rest must answer false.
    QVERIFY(!PasswordHash::verify(QStringLiteral("x"), QStringLiteral("$argon2id$lixo")));
  }

  void saltedFormVerifiesOnlyItsPassword() {
    // Passing an iteration count selects the PBKDF2 form, and the count is written into the value.
    // 1000 keeps the test quick.
    const QString stored = PasswordHash::make(QStringLiteral("Cartório#2024"), 1000);
    QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    QVERIFY(!PasswordHash::isLegacy(stored));
    QVERIFY(!stored.contains(QStringLiteral("Cartório")));
    QVERIFY(PasswordHash::verify(QStringLiteral("Cartório#2024"), stored));
    // Only case is ignored; an accent still makes a different password.
    QVERIFY(!PasswordHash::verify(QStringLiteral("Cartorio#2024"), stored));
    // As with the historic transform, letter case does not count.
    QVERIFY(PasswordHash::verify(QStringLiteral("CARTÓRIO#2024"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("Cartório#202"), stored));
    QVERIFY(!PasswordHash::verify(QString(), stored));
    // Salted: the same password never gives the same stored value twice.
    QVERIFY(PasswordHash::make(QStringLiteral("Cartório#2024"), 1000) != stored);
  }

  void defaultIterationsRoundTrip() {
    const QString stored = PasswordHash::make(QStringLiteral("abc"));
    QVERIFY(PasswordHash::verify(QStringLiteral("abc"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("abd"), stored));
  }

  void damagedSaltedValueVerifiesNothing_data() {
    QTest::addColumn<QString>("stored");
    const QString good = PasswordHash::make(QStringLiteral("segredo"), 1000);
    // The value has four parts between dollar signs: the form, the iteration count, a third part
    // and the hash. Each row below damages or drops one and leaves the others as they were.
    const QStringList parts = good.split('$');
    QTest::newRow("hash changed") << QStringList({parts[0], parts[1], parts[2], QString(parts[3]).replace(0, 2, "AA")}).join('$');
    // The number is valid but belongs to another derivation, so the computed hash no longer
    // matches.
    QTest::newRow("iterations changed") << QStringList({parts[0], "1001", parts[2], parts[3]}).join('$');
    QTest::newRow("iterations not a number") << QStringList({parts[0], "mil", parts[2], parts[3]}).join('$');
    QTest::newRow("iterations zero") << QStringList({parts[0], "0", parts[2], parts[3]}).join('$');
    QTest::newRow("hash missing") << QStringList({parts[0], parts[1], parts[2]}).join('$');
    // An empty hash must not pass as equal to a derived hash of length zero.
    QTest::newRow("hash empty") << QStringList({parts[0], parts[1], parts[2], QString()}).join('$');
  }
  void damagedSaltedValueVerifiesNothing() {
    QFETCH(QString, stored);
    QVERIFY(!PasswordHash::verify(QStringLiteral("segredo"), stored));
  }

  void historicValueStillVerifies() {
    // As the users table holds it from before: the transform of typed + suffix.
    const QString stored = HashPassword(QStringLiteral("Tabeliao") + PasswordHash::kSuffix);
    QVERIFY(PasswordHash::isLegacy(stored));
    QCOMPARE(PasswordHash::legacyKey(QStringLiteral("Tabeliao")), stored);
    QVERIFY(PasswordHash::verify(QStringLiteral("Tabeliao"), stored));
    // The transform ignores case, so the historic form does as well.
    QVERIFY(PasswordHash::verify(QStringLiteral("TABELIAO"), stored));
    QVERIFY(!PasswordHash::verify(QStringLiteral("Tabeliã"), stored));
    // Spaces are not trimmed, so a trailing one makes a different password.
    QVERIFY(!PasswordHash::verify(QStringLiteral("Tabeliao "), stored));
    // A user row without a stored value accepts no password.
    QVERIFY(!PasswordHash::verify(QStringLiteral("Tabeliao"), QString()));
  }
};

QTEST_GUILESS_MAIN(tst_PasswordHash)
#include "tst_PasswordHash.moc"
