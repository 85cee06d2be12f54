// Protection of credentials: a fresh nonce per value, the code bound in, and
// clear failures for a missing, open, wrong or damaged key.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/kernel/OfficeKey.h"

// Each test makes its own key files in one temporary folder that lives as long as the object, so a
// file name used by one test must not be reused by another.
class TestOfficeKey : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString path(const char* n) { return dir_.filePath(QString::fromLatin1(n)); }

  // Runs f and hands back the message of an EProtectedSetting, or an empty string when nothing was
  // thrown. Any other exception passes through and fails the test.
  QString failure(const std::function<void()>& f) {
    try {
      f();
    } catch (const EProtectedSetting& e) {
      return e.message();
    }
    return QString();
  }

 private slots:
  void keyFileIsPrivateAndNotReplaced() {
    QVERIFY(OfficeKey::create(path("a.key")));
    // Qt may report the current user's rights besides the owner's, so the user bits are masked out
    // before the comparison with owner-only access.
    QCOMPARE(QFile(path("a.key")).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray k = OfficeKey::load(path("a.key"));
    QCOMPARE(k.size(), OfficeKey::kKeySize);
    QVERIFY(!OfficeKey::create(path("a.key")));
    // The refused second create must leave the first key in place; a new key would make values
    // protected with the old one unreadable.
    QCOMPARE(OfficeKey::load(path("a.key")), k);
  }

  void valuesRoundTripWithAFreshNonce() {
    OfficeKey::create(path("b.key"));
    const QByteArray k = OfficeKey::load(path("b.key"));
    const QString plain = QStringLiteral("s3nh@ \"ç\" \\");
    const QString a = OfficeKey::protect(plain, QStringLiteral("PRTCRASNH"), k);
    const QString b = OfficeKey::protect(plain, QStringLiteral("PRTCRASNH"), k);
    QVERIFY(OfficeKey::isProtected(a));
    QVERIFY(a != b);
    QVERIFY(!a.contains(QStringLiteral("s3nh")));
    QCOMPARE(OfficeKey::unprotect(a, QStringLiteral("PRTCRASNH"), k), plain);
    QCOMPARE(OfficeKey::unprotect(QString(), QStringLiteral("PRTCRASNH"), k), QString());
    // Text without the protected form is returned as it is, so settings still stored in the open
    // can be read through the same call.
    QCOMPARE(OfficeKey::unprotect(QStringLiteral("em claro"), QStringLiteral("PRTCRASNH"), k), QStringLiteral("em claro"));
  }

  void unreadableValuesFailClearly_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("wrong key") << 0;
    QTest::newRow("other code") << 1;
    QTest::newRow("one byte changed") << 2;
    QTest::newRow("truncated") << 3;
  }
  void unreadableValuesFailClearly() {
    QFETCH(int, kind);
    // This runs once per data row in the same folder. From the second row on create finds the file
    // and returns false, and the key of the first row is used again.
    OfficeKey::create(path("c.key"));
    OfficeKey::create(path("d.key"));
    const QByteArray k = OfficeKey::load(path("c.key"));
    QString v = OfficeKey::protect(QStringLiteral("segredo"), QStringLiteral("DSPCRASNH"), k);
    QByteArray key = k;
    QString code = QStringLiteral("DSPCRASNH");
    if (kind == 0) key = OfficeKey::load(path("d.key"));
    if (kind == 1) code = QStringLiteral("PRTCRASNH");
    if (kind == 2) {
      // The five characters of "ENC1:" are cut off before decoding and put back afterwards, so the
      // value still looks protected and only the flipped bit can make it fail.
      QByteArray raw = QByteArray::fromBase64(v.mid(5).toLatin1());
      raw[14] = char(raw[14] ^ 1);
      v = QStringLiteral("ENC1:") + QString::fromLatin1(raw.toBase64());
    }
    // Eight base64 characters are two whole groups, so what remains still decodes and is merely
    // too short.
    if (kind == 3) v.chop(8);
    const QString m = failure([&] { OfficeKey::unprotect(v, code, key); });
    QVERIFY(m.contains(QStringLiteral("chave do cartório")));
    QVERIFY(!m.contains(QStringLiteral("segredo")));
  }

  void keyFileProblemsAreNamed() {
    QVERIFY(failure([&] { OfficeKey::load(path("nada.key")); }).contains(QStringLiteral("não encontrado")));
    OfficeKey::create(path("e.key"));
    QFile::setPermissions(path("e.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QVERIFY(failure([&] { OfficeKey::load(path("e.key")); }).contains(QStringLiteral("outros usuários")));
    QFile f(path("f.key"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("curta\n");
    f.close();
    // Owner-only rights are set here so that load gets past the permission check and complains
    // about the content.
    QFile::setPermissions(path("f.key"), QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(failure([&] { OfficeKey::load(path("f.key")); }).contains(QStringLiteral("não contém uma chave")));
  }
};

QTEST_GUILESS_MAIN(TestOfficeKey)
#include "tst_OfficeKey.moc"
