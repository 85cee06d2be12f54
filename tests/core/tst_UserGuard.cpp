// Levels and rights the database itself guards: with the program's account
// that config.ini gives, a clerk's level and rights cannot be raised by a
// plain statement nor through the guard routines without a MASTER's proof,
// while the users register still gives them for a MASTER logged in; a save
// whose last statement fails leaves nothing written.
#include <QtTest>

#include "TestDatabase.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/PasswordHash.h"
#include "core/login/UserAuth.h"
#include "core/login/UsersRegister.h"

// Tries to change levels, rights and proofs through one connection and looks at the outcome
// through another. admin_ uses the schema's own account to plant rows and read them back, while
// program_ uses the account read from the written config.ini and performs the actions under test.
// Before each test or data row, init() rebuilds one MASTER and one NIVEL2 clerk with a single
// right, then logs the MASTER in through program_ so that a proof exists. The tests then expect an
// exception or a finished save, and compare levels, rights and proofs with that starting state.
class TestUserGuard : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Two connections to one schema, each under its own name; both are released before the schema is
  // dropped.
  std::unique_ptr<DbConnection> admin_, program_;
  // Refilled by init() for each test, because the users are deleted and inserted anew and get
  // other ids.
  int master_ = 0, clerk_ = 0;

  // A query without rows gives a marker text, so a vanished user cannot be mistaken for one whose
  // level is empty.
  QString adminScalar(const QString& sql) {
    const DbResult r = admin_->query(sql);
    return r.rowCount() ? r.value(0, 0).toString() : QStringLiteral("<nada>");
  }
  QString levelOf(int id) { return adminScalar(QStringLiteral("select ifnull(nivel, '') from sistema_usuarios where id = %1").arg(id)); }
  // Gives each code followed by its four flags in the order consultar, cadastrar, editar, excluir,
  // sorted by code. The clerk's starting state reads "PRTCT20031SNNN": he may consult and nothing
  // else. Several codes would be joined by commas.
  QString rightsOf(int id) {
    return adminScalar(QStringLiteral("select ifnull(group_concat(codigo, consultar, cadastrar, editar, excluir"
                                      " order by codigo), '') from sistema_usuarios_permissoes where usuario_id = %1")
                           .arg(id));
  }
  // Here the password is given as typed and hashed on the way in, unlike the level, which is
  // stored as passed. The first placeholder stands twice, so the nick also serves as the name.
  int addUser(const QString& nick, const QString& password, const QString& nivel) {
    admin_->exec(QStringLiteral("insert into sistema_usuarios (nome, nick, senha, nivel) values (%1, %1, %2, %3)")
                     .arg(admin_->quote(nick), admin_->quote(PasswordHash::make(password)), admin_->quote(nivel)));
    return int(admin_->lastInsertId());
  }
  // Starts a save from what is stored, so that a test changes just the field it is about. The
  // fields not read here keep their defaults.
  UserRecord record(int id) {
    UserRecord u;
    u.id = id;
    const DbResult r = admin_->query(QStringLiteral("select nome, nick, nivel from sistema_usuarios where id = %1").arg(id));
    u.nome = r.text(0, 0);
    u.nick = r.text(0, 1);
    u.nivel = r.text(0, 2);
    return u;
  }
  // A change that gives all four rights on one code; revoke stays at its default, which tells it
  // from a removal.
  static UsersRegister::PermissionChange grant(const QString& codigo) {
    UsersRegister::PermissionChange c;
    c.codigo = codigo;
    c.consultar = c.cadastrar = c.editar = c.excluir = true;
    return c;
  }

 private slots:
  void initTestCase() {
    const DbParams p = TestDatabase::freshSchema();
    admin_ = std::make_unique<DbConnection>(QStringLiteral("guard-admin"));
    admin_->setParams(p);
    admin_->open();
    // The program's account exactly as config.ini gives it to a desk.
    IniFile ini(TestDatabase::writeConfigIni(dir_.path(), p, true));
    const DbParams program = Tsist_DModule::connectionParams(ini);
    // If both accounts were the same, the refusals below would say nothing about the program's
    // account, so the run stops here.
    QVERIFY(program.userName != p.userName);
    program_ = std::make_unique<DbConnection>(QStringLiteral("guard-program"));
    program_->setParams(program);
    program_->open();
  }
  void cleanupTestCase() {
    program_.reset();
    admin_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // The failing-save test leaves its trigger behind, and its next data row creates another of
    // the same name. It must therefore go first, before the users are written again.
    admin_->exec(QStringLiteral("drop trigger if exists tg_teste_falha; delete from sistema_usuarios;"
                                " delete from sistema_usuarios_permissoes; delete from sistema_usuarios_prova"));
    master_ = addUser(QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    clerk_ = addUser(QStringLiteral("ZE"), QStringLiteral("ze"), QStringLiteral("NIVEL2"));
    admin_->exec(QStringLiteral("insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar)"
                                " values (%1, 'PRTCT20031', 'S')")
                     .arg(clerk_));
    // The MASTER's first login gives the database its proof.
    QVERIFY(UserAuth::Login(*program_, QStringLiteral("CHEFE"), QStringLiteral("chefe")));
  }

  // Where a row holds a placeholder, it takes the clerk's id. Each statement is an ordinary write,
  // sent without calling a guard routine.
  void plainStatementsRaiseNobody_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("level by update") << "update sistema_usuarios set nivel = 'MASTER' where id = %1";
    QTest::newRow("level by insert") << "insert into sistema_usuarios (nome, nick, nivel) values ('X', 'X', 'MASTER')";
    // A replace deletes the row and inserts it again, so it would not be caught by a check made on
    // updates alone.
    QTest::newRow("level by replace") << "replace into sistema_usuarios (id, nome, nick, nivel) values (%1, 'ZE', 'ZE', 'MASTER')";
    // Rights and proofs refer to a user by usuario_id, so a changed id would part the user from
    // them.
    QTest::newRow("user's id taken") << "update sistema_usuarios set id = 999 where id = %1";
    QTest::newRow("right by insert") << "insert into sistema_usuarios_permissoes (usuario_id, codigo, consultar)"
                                        " values (%1, 'SISCT10001', 'S')";
    QTest::newRow("right by update") << "update sistema_usuarios_permissoes set excluir = 'S' where usuario_id = %1";
    QTest::newRow("proof forged") << "update sistema_usuarios_prova set verificador = sha2('x', 256)";
    QTest::newRow("proof planted") << "insert into sistema_usuarios_prova values (%1, repeat('0', 32), sha2('x', 256))";
    QTest::newRow("proof removed") << "delete from sistema_usuarios_prova";
  }
  void plainStatementsRaiseNobody() {
    QFETCH(QString, sql);
    // Taken before the attempt, because three of the rows aim at the proofs and the list has to be
    // the same afterwards.
    const QString proofs = adminScalar(QStringLiteral("select group_concat(usuario_id, verificador) from sistema_usuarios_prova"));
    // Some rows have no placeholder; arg() then prints a warning and returns the text unchanged.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, program_->exec(sql.arg(clerk_)));
    QCOMPARE(levelOf(clerk_), QStringLiteral("NIVEL2"));
    QCOMPARE(rightsOf(clerk_), QStringLiteral("PRTCT20031SNNN"));
    // Still the MASTER and the clerk: the insert added nobody and the replace removed nobody.
    QCOMPARE(adminScalar(QStringLiteral("select count(*) from sistema_usuarios")), QStringLiteral("2"));
    QCOMPARE(adminScalar(QStringLiteral("select group_concat(usuario_id, verificador) from sistema_usuarios_prova")), proofs);
    // The daily columns stay the program's to write.
    program_->exec(QStringLiteral("update sistema_usuarios set nome = 'JOSE', senha = senha where id = %1").arg(clerk_));
    QCOMPARE(adminScalar(QStringLiteral("select nome from sistema_usuarios where id = %1").arg(clerk_)), QStringLiteral("JOSE"));
  }

  void theGuardAsksAMastersProof_data() {
    QTest::addColumn<QString>("sql");
    // %1 the clerk, %2 the MASTER, %3 the MASTER's stored verifier, %4 the clerk's own proof.
    QTest::newRow("level, no proof") << "call ledrano_usuario_nivel(%2, null, %1, 'MASTER')";
    QTest::newRow("level, nobody") << "call ledrano_usuario_nivel(null, null, %1, 'MASTER')";
    // A plain SHA-256 of the right password is not the proof.
    QTest::newRow("level, wrong proof") << "call ledrano_usuario_nivel(%2, sha2('chefe', 256), %1, 'MASTER')";
    // The table keeps the SHA-256 of the proof, so the stored value, hashed again for the check,
    // does not match itself.
    QTest::newRow("level, the stored verifier") << "call ledrano_usuario_nivel(%2, '%3', %1, 'MASTER')";
    // The proof is genuine and belongs to the user named, but that user is not a MASTER. The next
    // row names the MASTER instead, and then the proof belongs to somebody else.
    QTest::newRow("level, the clerk's own proof") << "call ledrano_usuario_nivel(%1, '%4', %1, 'NIVEL1')";
    QTest::newRow("level, the clerk's proof named as MASTER") << "call ledrano_usuario_nivel(%2, '%4', %1, 'MASTER')";
    QTest::newRow("right, no proof")
        << "call ledrano_usuario_permissao(%2, null, %1, 'SISCT10001', 0, 'S', 'S', 'S', 'S')";
    QTest::newRow("right, the clerk's own proof")
        << "call ledrano_usuario_permissao(%1, '%4', %1, 'PRTCT20031', 0, 'S', 'S', 'S', 'S')";
    QTest::newRow("MASTER's proof replaced")
        << "call ledrano_usuario_prova(%2, null, repeat('0', 32), repeat('a', 64))";
  }
  void theGuardAsksAMastersProof() {
    QFETCH(QString, sql);
    const QString verifier =
        adminScalar(QStringLiteral("select verificador from sistema_usuarios_prova where usuario_id = %1").arg(master_));
    // 64 is the length of a SHA-256 in hex digits. Without this check, a missing proof would put
    // the marker text into the statement and the row would be refused for the wrong reason.
    QCOMPARE(verifier.size(), 64);
    // The clerk logs in too: a proof of its own, but not a MASTER's.
    QVERIFY(UserAuth::Login(*program_, QStringLiteral("ZE"), QStringLiteral("ze")));
    // The proof of a login is kept by user id, so the clerk's and the MASTER's can be held at
    // once.
    const QString clerkProof = UserAuth::SessionProof(clerk_);
    QCOMPARE(clerkProof.size(), 64);
    // replace() is used because rows leave out some placeholders. arg() fills the lowest number
    // still present: in a row with only %1 and %4, the second value, the MASTER's id, would land
    // in %4.
    sql.replace(QStringLiteral("%1"), QString::number(clerk_))
        .replace(QStringLiteral("%2"), QString::number(master_))
        .replace(QStringLiteral("%3"), verifier)
        .replace(QStringLiteral("%4"), clerkProof);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, program_->exec(sql));
    QCOMPARE(levelOf(clerk_), QStringLiteral("NIVEL2"));
    QCOMPARE(rightsOf(clerk_), QStringLiteral("PRTCT20031SNNN"));
    // Matters for the row that tries to replace the proof: the verifier has to be the one read
    // before the call.
    QCOMPARE(adminScalar(QStringLiteral("select verificador from sistema_usuarios_prova where usuario_id = %1").arg(master_)),
             verifier);
  }

  void aMastersPasswordOverwrittenGivesNoProof() {
    // Whoever holds config.ini may set the MASTER's stored password and log
    // in with it; the database still asks the proof of the real one.
    program_->exec(QStringLiteral("update sistema_usuarios set senha = %1 where id = %2")
                       .arg(program_->quote(PasswordHash::make(QStringLiteral("intruso"))))
                       .arg(master_));
    // The login itself succeeds, since it checks the stored password just written. What it cannot
    // yield is a proof that fits the verifier left by the first login.
    QVERIFY(UserAuth::Login(*program_, QStringLiteral("CHEFE"), QStringLiteral("intruso")));
    UserRecord u = record(clerk_);
    u.nivel = QStringLiteral("MASTER");
    // The save asks for a new level and a new right together; both are checked below, so neither
    // may get through alone.
    QVERIFY_THROWS_EXCEPTION(Exception, UsersRegister::SaveUser(*program_, u, QString(), master_,
                                                                {grant(QStringLiteral("SISCT10001"))}));
    QCOMPARE(levelOf(clerk_), QStringLiteral("NIVEL2"));
    QCOMPARE(rightsOf(clerk_), QStringLiteral("PRTCT20031SNNN"));
    // Nor can the password change move the proof without the real password.
    QVERIFY_THROWS_EXCEPTION(Exception, UserAuth::SetPassword(*program_, QStringLiteral("CHEFE"), QStringLiteral("intruso"),
                                                              QStringLiteral("outra")));
  }

  // Relies on the MASTER's login made by init(): SaveUser() gets only his id, and the proof comes
  // from that login.
  void theRegisterGivesLevelsAndRightsForAMasterLoggedIn() {
    UserRecord u = record(clerk_);
    u.nivel = QStringLiteral("NIVEL1");
    UsersRegister::PermissionChange revoke;
    revoke.codigo = QStringLiteral("PRTCT20031");
    revoke.revoke = true;
    // One save carries a grant and a removal, with an empty password because the user exists
    // already. It returns the id of the user saved.
    QCOMPARE(UsersRegister::SaveUser(*program_, u, QString(), master_, {grant(QStringLiteral("SISCT10001")), revoke}),
             clerk_);
    QCOMPARE(levelOf(clerk_), QStringLiteral("NIVEL1"));
    // The old code is gone and the new one has all four flags.
    QCOMPARE(rightsOf(clerk_), QStringLiteral("SISCT10001SSSS"));

    // A new user gets its level, and the proof of the default password.
    UserRecord novo;
    novo.nome = QStringLiteral("Ana");
    novo.nick = QStringLiteral("ana");
    novo.nivel = QStringLiteral("NIVEL2");
    const int ana = UsersRegister::SaveUser(*program_, novo, QStringLiteral("3847"), master_);
    QVERIFY(ana > 0);
    QCOMPARE(levelOf(ana), QStringLiteral("NIVEL2"));
    QVERIFY(UserAuth::Login(*program_, QStringLiteral("ANA"), QStringLiteral("3847")));
    // The database does the comparison and answers 1 when the stored verifier is the SHA-256 of
    // the proof held for the session.
    QCOMPARE(adminScalar(QStringLiteral("select verificador = sha2(%1, 256) from sistema_usuarios_prova where usuario_id = %2")
                             .arg(admin_->quote(UserAuth::SessionProof(ana)))
                             .arg(ana)),
             QStringLiteral("1"));

    // The MASTER's proof follows a change of password, and the old one stops counting.
    QVERIFY(UserAuth::Login(*program_, QStringLiteral("CHEFE"), QStringLiteral("chefe")));
    // Has to be read before the change, because the next login puts the new proof in its place.
    const QString old = UserAuth::SessionProof(master_);
    QCOMPARE(UsersRegister::ChangePassword(*program_, QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("nova")),
             UsersRegister::PasswordChange::Changed);
    QVERIFY(UserAuth::Login(*program_, QStringLiteral("CHEFE"), QStringLiteral("nova")));
    u.nivel = QStringLiteral("NIVEL2");
    // Moves the clerk from NIVEL1 back to NIVEL2, which shows that the proof of the new password
    // is accepted.
    UsersRegister::SaveUser(*program_, u, QString(), master_);
    QCOMPARE(levelOf(clerk_), QStringLiteral("NIVEL2"));
    // The same routine with the earlier proof is refused; had it passed, the level would read
    // MASTER instead of NIVEL2.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, program_->exec(QStringLiteral("call ledrano_usuario_nivel(%1, '%2', %3, 'MASTER')")
                                                                .arg(master_)
                                                                .arg(old)
                                                                .arg(clerk_)));
    QCOMPARE(levelOf(clerk_), QStringLiteral("NIVEL2"));
  }

  void aFailingLastStatementLeavesNothingWritten_data() {
    QTest::addColumn<bool>("newUser");
    QTest::newRow("edited user, its last grant fails") << false;
    QTest::newRow("new user, its level fails") << true;
  }
  // The two triggers strike at different points. For the edited user, the name, the level and the
  // first grant are accepted before code FALHA00001 is refused. For the new user, the row is
  // inserted first and the update that sets its level is refused. Either way, earlier statements
  // have succeeded and must be undone.
  void aFailingLastStatementLeavesNothingWritten() {
    QFETCH(bool, newUser);
    // The last statement of each save is refused by a trigger of the fixture.
    admin_->exec(newUser ? QStringLiteral("create trigger tg_teste_falha before update on sistema_usuarios for each row"
                                          " if new.nivel is not null then signal sqlstate '45000'"
                                          " set message_text = 'falha de teste'; end if")
                         : QStringLiteral("create trigger tg_teste_falha before insert on sistema_usuarios_permissoes"
                                          " for each row if new.codigo = 'FALHA00001' then signal sqlstate '45000'"
                                          " set message_text = 'falha de teste'; end if"));
    // Joins id, name and level of both users, so an added row, a changed name and a changed level
    // would each show in one comparison.
    const QString users = adminScalar(QStringLiteral("select group_concat(id, nome, nivel order by id) from sistema_usuarios"));
    const QString proofs = adminScalar(QStringLiteral("select group_concat(usuario_id order by usuario_id) from sistema_usuarios_prova"));
    // A blank record carries no id, which makes the save an insert; the clerk's record makes it an
    // edit.
    UserRecord u = newUser ? UserRecord{} : record(clerk_);
    if (newUser) {
      u.nome = QStringLiteral("Novo");
      u.nick = QStringLiteral("novo");
    } else {
      u.nome = QStringLiteral("Jose Mudado");
    }
    u.nivel = QStringLiteral("NIVEL1");
    QVERIFY_THROWS_EXCEPTION(Exception, UsersRegister::SaveUser(*program_, u, QStringLiteral("3847"), master_,
                                                                {grant(QStringLiteral("SISCT10001")),
                                                                 grant(QStringLiteral("FALHA00001"))}));
    QCOMPARE(adminScalar(QStringLiteral("select group_concat(id, nome, nivel order by id) from sistema_usuarios")), users);
    QCOMPARE(adminScalar(QStringLiteral("select group_concat(usuario_id order by usuario_id) from sistema_usuarios_prova")),
             proofs);
    // For the edited user this also shows that the SISCT10001 grant, accepted before the failure,
    // was taken back.
    QCOMPARE(rightsOf(clerk_), QStringLiteral("PRTCT20031SNNN"));
    // A rollback does not reset a session variable in MySQL, so the save has to clear the acting
    // user's id itself, also when it fails. Otherwise the next statements on this connection would
    // still run in that user's name.
    QCOMPARE(program_->query(QStringLiteral("select ifnull(@ledrano_usuario_id, 'ninguém')")).text(0, 0),
             QStringLiteral("ninguém"));
  }
};

QTEST_GUILESS_MAIN(TestUserGuard)
#include "tst_UserGuard.moc"
