// Logging in, the salted password form and its upgrade, and user rights.
#include <QtTest>

#include "TestDatabase.h"
#include "core/kernel/PasswordHash.h"
#include "core/login/UserAuth.h"

// Runs logins, password changes and right checks against a fresh database schema and compares both
// the returned answers and the stored rows. One connection serves the whole run, and the three
// user tables are emptied before each test and each data row, so a test starts by adding its own
// users with addUser(). Stored passwords are then read back with storedSenha() to see whether a
// login rewrote them. Rights are written through GrantRights() and judged through
// CheckUserRight(), which takes nick and password each time.
class TestUserAuth : public QObject {
  Q_OBJECT
  std::unique_ptr<DbConnection> db_;

  // The senha argument is the stored form, not the typed password, so a test chooses which format
  // the row starts in. The four-value arg() fills the placeholders in one pass, so a value holding
  // a percent sign is not filled again.
  int addUser(const QString& nick, const QString& senha, const QString& nivel = QStringLiteral("NIVEL1")) {
    db_->exec(QStringLiteral("insert into sistema_usuarios (nome, nick, senha, nivel) values (%1, %2, %3, %4)")
                  .arg(db_->quote(nick), db_->quote(nick), db_->quote(senha), db_->quote(nivel)));
    return int(db_->lastInsertId());
  }
  QString storedSenha(int id) {
    return db_->query(QStringLiteral("select senha from sistema_usuarios where id = %1").arg(id)).text(0, 0);
  }

 private slots:
  void initTestCase() {
    db_ = std::make_unique<DbConnection>();
    db_->setParams(TestDatabase::freshSchema());
    db_->exec(QStringLiteral("set sql_mode=''"));
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  // Deleting rows does not restart the id counter, so tests use the id that addUser() returns and
  // never a fixed one.
  void init() { db_->exec(QStringLiteral("delete from sistema_usuarios; delete from sistema_usuarios_permissoes;"
                                  " delete from sistema_usuarios_prova")); }

  void historicTransformIsKept() {
    // Pins the exact old output: rows stored in that form match only while the transform gives the
    // same characters. Upper and lower case give one key, and an empty password is keyed as the
    // word "jzx".
    QCOMPARE(HashPassword(QStringLiteral("abc")), QStringLiteral("aÃÄ"));
    QCOMPARE(HashPassword(QStringLiteral("ABC")), HashPassword(QStringLiteral("abc")));
    QCOMPARE(PasswordHash::legacyKey(QString()), HashPassword(QStringLiteral("jzx")));
  }

  void login_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::newRow("right") << "MARIA" << "s3nh@" << true;
    QTest::newRow("other case nick") << "maria" << "s3nh@" << true;
    QTest::newRow("wrong password") << "MARIA" << "s3nha" << false;
    QTest::newRow("unknown nick") << "JOAO" << "s3nh@" << false;
    // If the nick were joined into the statement unquoted, its quote would end the string and the
    // "or" would match the row; quoted, it is just a nick nobody has.
    QTest::newRow("quote in nick") << "MARIA' or '1'='1" << "s3nh@" << false;
    QTest::newRow("backslash password") << "MARIA" << "s3nh@\\" << false;
  }
  void login() {
    QFETCH(QString, nick);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    const int id = addUser(QStringLiteral("MARIA"), PasswordHash::make(QStringLiteral("s3nh@"), 1000));
    const auto u = UserAuth::Login(*db_, nick, password);
    QCOMPARE(bool(u), ok);
    // The result can be empty, so its fields are read only on success. For "maria" the nick comes
    // back as stored, "MARIA".
    if (ok) {
      QCOMPARE(u->id, id);
      QCOMPARE(u->nick, QStringLiteral("MARIA"));
    }
  }

  void legacyRowLogsInAndIsStoredSaltedAfterwards() {
    const int id = addUser(QStringLiteral("ANTIGO"), PasswordHash::legacyKey(QStringLiteral("3847")));
    // The failed login comes first on purpose: only a password that matched may be rewritten,
    // otherwise a mistyped one would replace the user's own.
    QVERIFY(!UserAuth::Login(*db_, QStringLiteral("ANTIGO"), QStringLiteral("errada")));
    QVERIFY(PasswordHash::isLegacy(storedSenha(id)));
    QVERIFY(UserAuth::Login(*db_, QStringLiteral("antigo"), QStringLiteral("3847")));
    const QString now = storedSenha(id);
    QVERIFY(now.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!now.contains(QStringLiteral("3847")));
    QVERIFY(UserAuth::Login(*db_, QStringLiteral("ANTIGO"), QStringLiteral("3847")));
    // A second login leaves the text as it is. A fresh hash would differ each time, so equality
    // shows that the upgrade happens once.
    QCOMPARE(storedSenha(id), now);
  }

  void earlierSaltedFormIsUpgradedToArgon2idAtLogin() {
    // make() with a second argument gives the pbkdf2-sha256 form, which needsUpgrade() reports as
    // due for replacement.
    const int id = addUser(QStringLiteral("PBKDF"), PasswordHash::make(QStringLiteral("velha"), 1000));
    QVERIFY(PasswordHash::needsUpgrade(storedSenha(id)));
    QVERIFY(!UserAuth::Login(*db_, QStringLiteral("PBKDF"), QStringLiteral("errada")));
    QVERIFY(storedSenha(id).startsWith(QStringLiteral("pbkdf2-sha256$")));
    QVERIFY(UserAuth::Login(*db_, QStringLiteral("PBKDF"), QStringLiteral("velha")));
    const QString now = storedSenha(id);
    QVERIFY(now.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!PasswordHash::needsUpgrade(now));
    // Letter case is ignored in the new form too: "VELHA" opens what was upgraded from "velha".
    QVERIFY(UserAuth::Login(*db_, QStringLiteral("pbkdf"), QStringLiteral("VELHA")));
    QCOMPARE(storedSenha(id), now);
  }

  void saltedFormsDifferForTheSamePassword() {
    const QString a = PasswordHash::make(QStringLiteral("x"), 1000);
    const QString b = PasswordHash::make(QStringLiteral("x"), 1000);
    // Two results for one password differ, so stored forms cannot be compared as text; verify()
    // has to do it.
    QVERIFY(a != b);
    QVERIFY(PasswordHash::verify(QStringLiteral("x"), a));
    QVERIFY(!PasswordHash::verify(QStringLiteral("y"), a));
    // Letter case never mattered to passwords, and still does not.
    QVERIFY(PasswordHash::verify(QStringLiteral("X"), a));
    QVERIFY(!PasswordHash::verify(QStringLiteral("x"), QStringLiteral("pbkdf2-sha256$0$AA==$AA==")));
    // An empty stored form matches nothing, not even an empty password.
    QVERIFY(!PasswordHash::verify(QString(), QString()));
  }

  void emptyNewPasswordLogsInWithAnEmptyPassword() {
    addUser(QStringLiteral("ZE"), PasswordHash::make(QStringLiteral("velha"), 1000));
    QVERIFY(UserAuth::SetPassword(*db_, QStringLiteral("ZE"), QStringLiteral("velha"), QString()));
    QVERIFY(UserAuth::Login(*db_, QStringLiteral("ZE"), QString()));
    // An unknown nick gives false and not an exception.
    QVERIFY(!UserAuth::SetPassword(*db_, QStringLiteral("NINGUEM"), QString(), QStringLiteral("x")));
  }

  void rightsComeFromTheStore() {
    const int maria = addUser(QStringLiteral("MARIA"), PasswordHash::make(QStringLiteral("m"), 1000));
    const int joao = addUser(QStringLiteral("JOAO"), PasswordHash::make(QStringLiteral("j"), 1000));
    addUser(QStringLiteral("CHEFE"), PasswordHash::make(QStringLiteral("c"), 1000), QStringLiteral("MASTER"));
    UserAuth::Rights r;
    r.consultar = true;
    r.excluir = true;
    UserAuth::GrantRights(*db_, maria, QStringLiteral("PRTCT20031"), r);
    // Only the id is unneeded; the row itself must exist for the check below that JOAO, with a
    // right password but no grant, is refused.
    Q_UNUSED(joao);

    QVERIFY(CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 0, QStringLiteral("m"), db_.get()));
    QVERIFY(CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 3, QStringLiteral("m"), db_.get()));
    // The number picks the right: 0 reads consultar and 3 reads excluir, both granted above. 2 was
    // not granted, and 4 is past the last one and is refused.
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 2, QStringLiteral("m"), db_.get()));
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 0, QStringLiteral("x"), db_.get()));
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20032"), QStringLiteral("MARIA"), 0, QStringLiteral("m"), db_.get()));
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("JOAO"), 0, QStringLiteral("j"), db_.get()));
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 4, QStringLiteral("m"), db_.get()));
    // A MASTER passes with no row for the code.
    QVERIFY(CheckUserRight(QStringLiteral("JEWFV59806"), QStringLiteral("chefe"), 3, QStringLiteral("c"), db_.get()));

    r.consultar = false;
    // Granting the same user and code again replaces the earlier flags, so consultar is lost while
    // excluir stays.
    UserAuth::GrantRights(*db_, maria, QStringLiteral("PRTCT20031"), r);
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 0, QStringLiteral("m"), db_.get()));
    UserAuth::RevokeRights(*db_, maria, QStringLiteral("PRTCT20031"));
    // Asks for 3, which still stood before the revoke; 0 was already refused and would show
    // nothing.
    QVERIFY(!CheckUserRight(QStringLiteral("PRTCT20031"), QStringLiteral("MARIA"), 3, QStringLiteral("m"), db_.get()));
  }
};

QTEST_GUILESS_MAIN(TestUserAuth)
#include "tst_UserAuth.moc"
