// The users register: what it lists, saving new and edited users, the
// default password setting, the password change and the permissions page.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "LoginFixture.h"
#include "core/data/CadastroCache.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/login/UserAuth.h"
#include "core/login/UsersRegister.h"
#include "core/login/sist_LoginUsuarios_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/Panels.h"

// Works the users register both through its window and through the functions behind it, then reads
// the tables to see what was really saved. Three users are made once for the whole run: a MASTER,
// a plain one and one granted the register's code. init() clears the dialog script, makes the
// MASTER the acting user and logs him in, but restores no rows, so what one test writes is there
// for the next. Window tests queue their dialog answers first, press a button, then compare the
// texts shown and the stored values.
class TestUsersRegister : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  // Set once in initTestCase() and valid for the whole run, since no test deletes these users.
  int master_ = 0, plain_ = 0, granted_ = 0;

  // Refers into dm_, so it may be used only until cleanupTestCase() releases that object.
  DbConnection& db() { return dm_->DATABASE; }
  QString senhaOf(const QString& nick) {
    return LoginFixture::scalar(db(), QStringLiteral("select senha from sistema_usuarios where nick = %1").arg(db().quote(nick)));
  }
  // Record numbers start at 1. The nick must match in letter case, and false means that the list
  // does not hold it.
  static bool selectRow(Tsist_LoginUsuarios& f, const QString& nick) {
    const int col = f.FDQuery1->fieldByName(QStringLiteral("nick"))->index();
    for (int r = 1; r <= f.FDQuery1->recordCount(); ++r)
      if (f.FDQuery1->valueAt(r, col).toString() == nick) {
        f.FDQuery1->setRecNo(r);
        return true;
      }
    return false;
  }
  // Key presses carrying the text, accents included.
  static void typeText(QWidget* w, const QString& text) {
    w->setFocus();
    for (const QChar ch : text) {
      // The key code is 0 because the line edit takes its characters from the event's text, so an
      // accented letter needs no key of its own. sendEvent() delivers at once, so the field is up
      // to date on return. The text also goes through the field's key handling, which setText()
      // would pass by.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(w, &release);
    }
  }
  // Queues the answers for a dialog that opens later, which is why the list is captured by value.
  // Fields are named by position with three digits: the first answer goes to PRM001, the third to
  // PRM003. The order is nick, old password, new password.
  static void answerPasswordQuestions(const QStringList& answers) {
    DialogScript::push([answers](QDialog& d) {
      for (int i = 0; i < answers.size(); ++i)
        d.findChild<QLineEdit*>(QStringLiteral("PRM%1").arg(i + 1, 3, 10, QLatin1Char('0')))->setText(answers[i]);
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    });
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_, true);
    master_ = LoginFixture::addUser(db(), QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    plain_ = LoginFixture::addUser(db(), QStringLiteral("PLAIN"), QStringLiteral("plain"));
    granted_ = LoginFixture::addUser(db(), QStringLiteral("GRANTED"), QStringLiteral("g"), QStringLiteral("NIVEL2"));
    UserAuth::Rights consult;
    consult.consultar = true;
    // Granted over the fixture's admin connection, since no MASTER has logged in yet whose proof
    // the guard could accept.
    UserAuth::GrantRights(*LoginFixture::adminOn(db()), granted_, UsersRegister::kPermissionCode, consult);
  }
  void cleanupTestCase() {
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    // Tests compare the whole list of dialog texts, so nothing may be left over from the one
    // before.
    DialogScript::reset();
    // The window takes the acting user from these two fields, not from the login below. Tests that
    // act as somebody else overwrite them after this point.
    dm_->UsuarioID = master_;
    dm_->UsuarioNick = QStringLiteral("CHEFE");
    // Logged in, so that the database's guard has the MASTER's proof.
    QVERIFY(UserAuth::Login(db(), QStringLiteral("CHEFE"), QStringLiteral("chefe")));
  }

  void listShowsUsersButNeverTheirPasswords() {
    Tsist_LoginUsuarios f;
    QVERIFY(!f.FDQuery1->findField(QStringLiteral("senha")));
    QVERIFY(!UsersRegister::ListSQL().contains(QLatin1Char('*')));
    // Holds only while this test runs before those that add users; Qt Test calls the slots in the
    // order they are declared.
    QCOMPARE(f.FDQuery1->recordCount(), 3);
    QStringList titles;
    for (const TColumn& c : f.DBGrid1->columns()) titles << c.title;
    QCOMPARE(titles, (QStringList{"Matricula", "Nome Completo", "UserName", "Função"}));
    QCOMPARE(f.DBGrid1->columns()[1].width, 305);
    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    // The id is shown with leading zeros to six digits, so 2 reads "000002".
    QCOMPARE(f.FDQuery1->fieldByName(QStringLiteral("id"))->displayText(), QStringLiteral("%1").arg(plain_, 6, 10, QLatin1Char('0')));
    // isVisibleTo() tells whether the panel would show once its window does, so the window need
    // not be on screen.
    QVERIFY(f.PanelBusca->isVisibleTo(&f));
    QVERIFY(!f.PanelCadastro->isVisibleTo(&f));
    QCOMPARE(TitleCaption(f.PnTitulo), QStringLiteral("    Identificação do Usuário"));
  }

  void pickListsOfferTheirItems() {
    Tsist_LoginUsuarios f;
    QCOMPARE(f.dbtnacionalidade->count(), 59);
    QCOMPARE(f.dbtnacionalidade->itemText(0), QStringLiteral("BRASILEIRA"));
    // The last of 59 items has index 58. The samples with accents, here and below, also catch a
    // list read in the wrong encoding.
    QCOMPARE(f.dbtnacionalidade->itemText(58), QStringLiteral("VIETNAMITA"));
    QCOMPARE(f.dbtnacionalidade->itemText(25), QStringLiteral("LÍBIA"));
    QCOMPARE(f.dbtfuncao->count(), 7);
    QCOMPARE(f.dbtfuncao->itemText(5), QStringLiteral("TABELIÃO"));
    QCOMPARE(f.dbtnivel->count(), 3);
    QCOMPARE(f.dbtestado_civil->itemText(4), QStringLiteral("VIÚVO"));
    QCOMPARE(f.dbtmf->count(), 2);
    for (QComboBox* c : {f.dbtnacionalidade, f.dbtfuncao, f.dbtnivel, f.dbtestado_civil, f.dbtmf, f.dbtprofissao})
      QVERIFY(!c->isEditable());
  }

  void newUserIsStoredInUpperCaseWithTheDefaultPassword_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("nick");
    // An empty setting means that the stored one is left alone, and the value 3847 from the schema
    // is expected.
    QTest::newRow("seeded value") << QString() << "novato";
    QTest::newRow("office's own value") << "5150" << "outro";
  }
  void newUserIsStoredInUpperCaseWithTheDefaultPassword() {
    QFETCH(QString, setting);
    QFETCH(QString, nick);
    if (!setting.isEmpty()) {
      db().exec(QStringLiteral("update sistema_cadastro set valor = %1 where codigo = 'CADUSRSEN'").arg(db().quote(setting)));
      // The setting may already have been read and kept in memory; without this the window would
      // go on using the earlier value. The changed setting itself stays in the table until the
      // next test writes 3847 back.
      ClearCadastroCache();
    }
    const QString expected = setting.isEmpty() ? QStringLiteral("3847") : setting;
    Tsist_LoginUsuarios f;
    f.ButtonClick(f.btNovo);
    QVERIFY(f.PanelCadastro->isVisibleTo(&f));
    QVERIFY(f.dbtnome->text().isEmpty());
    typeText(f.dbtnome, QStringLiteral("joão da silva"));
    // Upper case is made while typing, accents included: "joão" becomes "JOÃO".
    QCOMPARE(f.dbtnome->text(), QStringLiteral("JOÃO DA SILVA"));
    typeText(f.dbtnick, nick);
    f.dbtfuncao->setCurrentIndex(2);
    f.dbtnivel->setCurrentIndex(1);
    f.dbtnacionalidade->setCurrentIndex(0);
    // Queued before the button is pressed, because the question opens during that call.
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    f.ButtonClick(f.btSalvar);
    // The order counts: first the question, then the note telling which default password was
    // given.
    QCOMPARE(DialogScript::texts(),
             (QStringList{"Confirmar alterações?", QStringLiteral("Senha padrão \"%1\", a mesma deverá ser trocada!").arg(expected)}));
    QVERIFY(f.PanelBusca->isVisibleTo(&f));
    const DbResult r = db().query(QStringLiteral("select nome, funcao, nivel, q_nacionalidade, mf from sistema_usuarios where nick = %1")
                                      .arg(db().quote(nick.toUpper())));
    QCOMPARE(r.rowCount(), 1);
    QCOMPARE(r.value(0, 0).toString(), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(r.value(0, 1).toString(), QStringLiteral("ESCREVENTE"));
    QCOMPARE(r.value(0, 2).toString(), QStringLiteral("NIVEL1"));
    QCOMPARE(r.value(0, 3).toString(), QStringLiteral("BRASILEIRA"));
    // This list was left without a choice, which has to be stored as null and not as an empty
    // text.
    QVERIFY(r.isNull(0, 4));
    QVERIFY(!PasswordHash::isLegacy(senhaOf(nick.toUpper())));
    // Logs in with the nick as typed, in lower case, although it is stored in upper case.
    QVERIFY(UserAuth::Login(db(), nick, expected));
    // The saved user is current in the list.
    QCOMPARE(f.FDQuery1->fieldByName(QStringLiteral("nick"))->asString(), nick.toUpper());
  }

  // Without the setting a new user would get an empty password: refused.
  void missingDefaultPasswordNeverGivesAnEmptyOne_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("setting removed") << true;
    QTest::newRow("setting blank") << false;
  }
  void missingDefaultPasswordNeverGivesAnEmptyOne() {
    QFETCH(bool, deleted);
    // A value of one space must count as missing, just like a deleted row.
    db().exec(deleted ? QStringLiteral("delete from sistema_cadastro where codigo = 'CADUSRSEN'")
                      : QStringLiteral("update sistema_cadastro set valor = ' ' where codigo = 'CADUSRSEN'"));
    // Without this, a value read by an earlier test could hide that the setting is gone.
    ClearCadastroCache();
    UserRecord u;
    u.nome = QStringLiteral("SEM SENHA");
    u.nick = QStringLiteral("SEMSENHA");
    u.nivel = QStringLiteral("NIVEL2");
    // The refusal comes from SaveUser() itself, so it holds for callers other than the window too.
    QVERIFY_THROWS_EXCEPTION(Exception, UsersRegister::SaveUser(db(), u, GetCadastroValue(UsersRegister::kDefaultPasswordCode), master_));
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_usuarios where nick = 'SEMSENHA'")),
             QStringLiteral("0"));
    // Deletes before inserting because the two data rows leave different states: one has no
    // setting, the other a blank one. This way both end with a single row holding 3847.
    db().exec(QStringLiteral("delete from sistema_cadastro where codigo = 'CADUSRSEN';"
                             "insert into sistema_cadastro (codigo, valor) values ('CADUSRSEN', '3847')"));
    ClearCadastroCache();
  }

  void answeringNoKeepsTheRowInEdit() {
    Tsist_LoginUsuarios f;
    f.ButtonClick(f.btNovo);
    f.dbtnome->setText(QStringLiteral("FULANO"));
    f.dbtnick->setText(QStringLiteral("FULANO"));
    DialogScript::pushClick(QStringLiteral("BtNAO"));
    f.ButtonClick(f.btSalvar);
    // Answering no returns to the open insert with the typed text still in place; only "Cancelar"
    // gives it up.
    QCOMPARE(f.FDQuery1->state(), TClientDataSet::State::Insert);
    QCOMPARE(f.dbtnome->text(), QStringLiteral("FULANO"));
    QVERIFY(f.PanelCadastro->isVisibleTo(&f));
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_usuarios where nick = 'FULANO'")), QStringLiteral("0"));
    f.ButtonClick(f.btCancelar);
    QVERIFY(f.PanelBusca->isVisibleTo(&f));
  }

  void editingKeepsPasswordAndIdentity() {
    // The list does not load the password, so an edit has no value of its own to write back. The
    // stored text must come out unchanged to the last character.
    const QString before = senhaOf(QStringLiteral("PLAIN"));
    Tsist_LoginUsuarios f;
    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    f.ButtonClick(f.btEditar);
    QCOMPARE(f.dbtnick->text(), QStringLiteral("PLAIN"));
    QCOMPARE(f.dbtId->text(), QStringLiteral("%1").arg(plain_, 6, 10, QLatin1Char('0')));
    typeText(f.dbtendereco, QStringLiteral("rua a, 10"));
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    f.ButtonClick(f.btSalvar);
    QCOMPARE(DialogScript::texts(), QStringList{"Confirmar alterações?"});
    QCOMPARE(senhaOf(QStringLiteral("PLAIN")), before);
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select q_endereco from sistema_usuarios where nick = 'PLAIN'")),
             QStringLiteral("RUA A, 10"));
    // A field this test leaves alone must keep the value the fixture stored.
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select q_identidade from sistema_usuarios where nick = 'PLAIN'")),
             QStringLiteral("RG 1"));
  }

  void userWithoutNameOrNickOrWithATakenNickIsRefusedBeforeSaving_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    // With both fields empty the name is asked for first, so one message is shown and not two.
    QTest::newRow("nothing typed") << "" << "" << "Informe o nome do usuário!" << "dbtnome";
    QTest::newRow("no name") << "" << "SEMNOME" << "Informe o nome do usuário!" << "dbtnome";
    // Spaces alone count as no nick.
    QTest::newRow("blank nick") << "FULANO" << "   " << "Informe o usuário de acesso ao sistema!" << "dbtnick";
    // Nicks are compared without regard to letter case: "plain" collides with PLAIN, and the
    // message names it in upper case.
    QTest::newRow("nick taken, other letter case") << "OUTRO" << "plain"
                                                   << "O usuário \"PLAIN\" já está cadastrado!" << "dbtnick";
  }
  void userWithoutNameOrNickOrWithATakenNickIsRefusedBeforeSaving() {
    QFETCH(QString, nome);
    QFETCH(QString, nick);
    QFETCH(QString, message);
    QFETCH(QString, field);
    const QString users = LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_usuarios"));
    Tsist_LoginUsuarios f;
    f.ButtonClick(f.btNovo);
    // setText() puts the text in without key presses, so lower case and spaces reach the check
    // exactly as the data row gives them.
    f.dbtnome->setText(nome);
    f.dbtnick->setText(nick);
    DialogScript::pushClick(QStringLiteral("BtOK"));
    f.ButtonClick(f.btSalvar);
    // Told in Portuguese, before anything is asked or written.
    QCOMPARE(DialogScript::texts(), QStringList{message});
    QCOMPARE(DialogScript::shown().first().kind, QStringLiteral("message"));
    QCOMPARE(f.FDQuery1->state(), TClientDataSet::State::Insert);
    // focusWidget() gives the field that would have the focus in this window, even while the
    // window is not the active one. The user is led to the field to correct.
    QCOMPARE(f.focusWidget()->objectName(), field);
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select count(*) from sistema_usuarios")), users);
  }

  void levelsAreAMastersToGive_data() {
    QTest::addColumn<QString>("acting");
    QTest::addColumn<int>("actingId");
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("refusal");
    const QString master = QStringLiteral("Somente um usuário MASTER pode alterar o nível de permissão!");
    const QString own = QStringLiteral("Nenhum usuário pode elevar o próprio nível de permissão!");
    // The levels are the same apart from letter case, so this is no change and needs no MASTER.
    QTest::newRow("unchanged, by anyone") << "NIVEL2" << 5 << 5 << "NIVEL2" << "nivel2" << "";
    QTest::newRow("raising oneself") << "NIVEL2" << 5 << 5 << "NIVEL2" << "MASTER" << own;
    QTest::newRow("raising oneself, NIVEL1") << "NIVEL1" << 5 << 5 << "NIVEL1" << "MASTER" << own;
    // NIVEL1 ranks above NIVEL2, so this step goes down. It gets the MASTER message and not the
    // one about raising oneself.
    QTest::newRow("lowering oneself, not MASTER") << "NIVEL1" << 5 << 5 << "NIVEL1" << "NIVEL2" << master;
    QTest::newRow("another user, not MASTER") << "NIVEL1" << 5 << 6 << "NIVEL2" << "NIVEL1" << master;
    // Id 0 with no stored level stands for a user not saved yet. Giving it a level counts as a
    // change; the next row gives none and passes.
    QTest::newRow("new user with a level, not MASTER") << "NIVEL1" << 5 << 0 << "" << "NIVEL2" << master;
    QTest::newRow("new user without a level") << "NIVEL2" << 5 << 0 << "" << "" << "";
    QTest::newRow("MASTER gives a level") << "MASTER" << 1 << 6 << "NIVEL2" << "MASTER" << "";
    QTest::newRow("MASTER lowers itself") << "MASTER" << 1 << 1 << "MASTER" << "NIVEL1" << "";
  }
  void levelsAreAMastersToGive() {
    QFETCH(QString, acting);
    QFETCH(int, actingId);
    QFETCH(int, userId);
    QFETCH(QString, stored);
    QFETCH(QString, wanted);
    QFETCH(QString, refusal);
    // The rule depends on its five arguments alone, so ids 5 and 6 need no rows behind them.
    QCOMPARE(UsersRegister::LevelChangeRefusal(acting, actingId, userId, stored, wanted), refusal);
  }

  // A NIVEL2 user who may only consult the register edits himself.
  void nobodyRaisesTheirOwnLevelThroughTheWindow() {
    const int self = LoginFixture::addUser(db(), QStringLiteral("ESPERTO"), QStringLiteral("e"), QStringLiteral("NIVEL2"));
    UserAuth::Rights consult;
    consult.consultar = true;
    // The right to consult gets this user into the register but does not let him give levels.
    UserAuth::GrantRights(*LoginFixture::adminOn(db()), self, UsersRegister::kPermissionCode, consult);
    dm_->UsuarioID = self;
    dm_->UsuarioNick = QStringLiteral("ESPERTO");
    Tsist_LoginUsuarios f;
    QVERIFY(selectRow(f, QStringLiteral("ESPERTO")));
    f.ButtonClick(f.btEditar);
    QVERIFY(!f.dbtnivel->isEnabled());
    // A disabled list can still be changed from code. This puts the forbidden level into the
    // record, so the check made on saving is tested apart from the disabled control.
    f.dbtnivel->setCurrentIndex(f.dbtnivel->findText(QStringLiteral("MASTER")));
    DialogScript::pushClick(QStringLiteral("BtOK"));
    f.ButtonClick(f.btSalvar);
    // One message and no question: the refusal comes before the user is asked to confirm.
    QCOMPARE(DialogScript::texts(), QStringList{"Nenhum usuário pode elevar o próprio nível de permissão!"});
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select nivel from sistema_usuarios where id = %1").arg(self)),
             QStringLiteral("NIVEL2"));
    QVERIFY(!UserAuth::ReadRights(db(), self, QStringLiteral("PRTCT20031")).consultar);
    f.ButtonClick(f.btCancelar);
    // Nor another user's level.
    DialogScript::reset();
    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    f.ButtonClick(f.btEditar);
    f.dbtnivel->setCurrentIndex(f.dbtnivel->findText(QStringLiteral("MASTER")));
    DialogScript::pushClick(QStringLiteral("BtOK"));
    f.ButtonClick(f.btSalvar);
    QCOMPARE(DialogScript::texts(), QStringList{"Somente um usuário MASTER pode alterar o nível de permissão!"});
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select nivel from sistema_usuarios where nick = 'PLAIN'")),
             QStringLiteral("NIVEL1"));
  }

  // The database refuses it too when the window's check is passed by.
  void databaseRefusesALevelOrGrantNotTheActingUsersToGive() {
    const int self = LoginFixture::addUser(db(), QStringLiteral("DIRETO"), QStringLiteral("d"), QStringLiteral("NIVEL1"));
    UserRecord u;
    u.id = self;
    u.nome = QStringLiteral("USUÁRIO DIRETO");
    u.nick = QStringLiteral("DIRETO");
    u.nivel = QStringLiteral("MASTER");
    u.q_endereco = QStringLiteral("RUA NOVA");
    // CheckUser() is what the window relies on, and it reports the problem as a message. The saves
    // below leave it out and must fail on their own.
    QVERIFY(!UsersRegister::CheckUser(db(), u, self).message.isEmpty());
    QVERIFY_THROWS_EXCEPTION(Exception, UsersRegister::SaveUser(db(), u, QString(), self));
    // Acting as yet another user who is not a MASTER changes nothing: the refusal is not just
    // about raising oneself.
    QVERIFY_THROWS_EXCEPTION(Exception, UsersRegister::SaveUser(db(), u, QString(), plain_));
    // A grant by someone who is not MASTER takes the whole save back.
    u.nivel = QStringLiteral("NIVEL1");
    UsersRegister::PermissionChange grant;
    grant.codigo = QStringLiteral("PRTCT20031");
    grant.consultar = true;
    // The level now equals the stored one, so only the grant can be refused. The new address
    // belongs to the same save and must not survive it.
    QVERIFY_THROWS_EXCEPTION(Exception, UsersRegister::SaveUser(db(), u, QString(), self, {grant}));
    // A dash stands for an address that is null. "NIVEL1/-" therefore means that neither the level
    // nor the address was written.
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select concat(nivel, '/', ifnull(q_endereco, '-')) from"
                                                       " sistema_usuarios where id = %1").arg(self)),
             QStringLiteral("NIVEL1/-"));
    QVERIFY(!UserAuth::ReadRights(db(), self, grant.codigo).consultar);
    // The same save by a MASTER goes through whole.
    u.nivel = QStringLiteral("NIVEL2");
    // The same record, now with another level and the same grant, passes once the acting id is the
    // MASTER's. The returned id shows that the existing user was updated and no new one added.
    QCOMPARE(UsersRegister::SaveUser(db(), u, QString(), master_, {grant}), self);
    QCOMPARE(LoginFixture::scalar(db(), QStringLiteral("select concat(nivel, '/', q_endereco) from sistema_usuarios"
                                                       " where id = %1").arg(self)),
             QStringLiteral("NIVEL2/RUA NOVA"));
    QVERIFY(UserAuth::ReadRights(db(), self, grant.codigo).consultar);
    // Nobody stays named on the connection.
    QVERIFY(LoginFixture::scalar(db(), QStringLiteral("select ifnull(@ledrano_usuario_id, 'nobody')")) ==
            QStringLiteral("nobody"));
  }

  // The rows build on each other and must keep their order: "changed" leaves the password "nova",
  // which the last row gives as the old one. The rows before them expect the first password still
  // to work.
  void changePassword_data() {
    QTest::addColumn<QStringList>("answers");  // empty: cancelled
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("loginWith");  // the password that logs in afterwards
    QTest::newRow("cancelled") << QStringList() << "Operação cancelada." << "g";
    QTest::newRow("old password wrong") << QStringList{"GRANTED", "x", "nova"} << "Senha anterior não confere." << "g";
    // An unknown nick gets the same message as a wrong password, so the answer does not tell which
    // of the two was wrong.
    QTest::newRow("unknown nick") << QStringList{"NINGUEM", "g", "nova"} << "Senha anterior não confere." << "g";
    QTest::newRow("changed") << QStringList{"granted", "g", "nova"} << "Senha alterada com sucesso." << "nova";
    QTest::newRow("changed to empty") << QStringList{"GRANTED", "nova", ""} << "Senha alterada com sucesso." << "";
  }
  void changePassword() {
    QFETCH(QStringList, answers);
    QFETCH(QString, message);
    QFETCH(QString, loginWith);
    Tsist_LoginUsuarios f;
    if (answers.isEmpty())
      DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar"))); });
    else
      answerPasswordQuestions(answers);
    f.ButtonClick(f.btSenha);
    QCOMPARE(DialogScript::shown().first().title.trimmed(), QStringLiteral("Mudar Senha"));
    QCOMPARE(DialogScript::texts().last(), message);
    // The login shows which password is really stored, also in the cases where nothing may have
    // changed.
    QVERIFY(UserAuth::Login(db(), QStringLiteral("GRANTED"), loginWith));
  }

  void masterGrantsAndRevokesRightsWithTheUser() {
    Tsist_LoginUsuarios f;
    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    f.ButtonClick(f.btEditar);
    QVERIFY(f.btPermissaoConceder->isEnabled());
    QVERIFY(f.dbtnivel->isEnabled());
    QCOMPARE(f.lbPermissoes->count(), 0);
    f.edPermissaoCodigo->setText(QStringLiteral("PRTCT20031"));
    f.ckConsultar->setChecked(true);
    f.ckExcluir->setChecked(true);
    DialogScript::click(f.btPermissaoConceder);
    // The list shows the grant at once, though it is only kept in the window until the user is
    // saved.
    QCOMPARE(f.lbPermissoes->count(), 1);
    // Nothing is written before the user is saved; "Cancelar" drops the grant.
    QVERIFY(!UserAuth::ReadRights(db(), plain_, QStringLiteral("PRTCT20031")).consultar);
    f.ButtonClick(f.btCancelar);
    QVERIFY(!UserAuth::ReadRights(db(), plain_, QStringLiteral("PRTCT20031")).consultar);

    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    f.ButtonClick(f.btEditar);
    // Opening the user again reads the rights from the table, so the dropped grant does not come
    // back.
    QCOMPARE(f.lbPermissoes->count(), 0);
    f.edPermissaoCodigo->setText(QStringLiteral("PRTCT20031"));
    f.ckConsultar->setChecked(true);
    f.ckExcluir->setChecked(true);
    DialogScript::click(f.btPermissaoConceder);
    // Selecting a line loads its code and flags into the fields, which the checks below compare
    // with what was ticked before.
    f.lbPermissoes->setCurrentRow(0);
    QCOMPARE(f.edPermissaoCodigo->text(), QStringLiteral("PRTCT20031"));
    QVERIFY(f.ckExcluir->isChecked());
    QVERIFY(!f.ckEditar->isChecked());
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    f.ButtonClick(f.btSalvar);
    UserAuth::Rights r = UserAuth::ReadRights(db(), plain_, QStringLiteral("PRTCT20031"));
    // The two boxes left empty must be stored as not granted.
    QVERIFY(r.consultar && r.excluir && !r.cadastrar && !r.editar);

    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    f.ButtonClick(f.btEditar);
    QCOMPARE(f.lbPermissoes->count(), 1);
    f.lbPermissoes->setCurrentRow(0);
    DialogScript::click(f.btPermissaoRevogar);
    QCOMPARE(f.lbPermissoes->count(), 0);
    // Like a grant, a removal only takes effect with the save; until then the stored right still
    // counts.
    QVERIFY(UserAuth::ReadRights(db(), plain_, QStringLiteral("PRTCT20031")).consultar);
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    f.ButtonClick(f.btSalvar);
    QVERIFY(!UserAuth::ReadRights(db(), plain_, QStringLiteral("PRTCT20031")).consultar);
  }

  void onlyAMasterMayGrant() {
    // Only the id is changed and the nick stays CHEFE, so the refusals below show that the window
    // goes by the id.
    dm_->UsuarioID = granted_;
    Tsist_LoginUsuarios f;
    QVERIFY(selectRow(f, QStringLiteral("PLAIN")));
    f.ButtonClick(f.btEditar);
    QVERIFY(!f.btPermissaoConceder->isEnabled());
    QVERIFY(!f.dbtnivel->isEnabled());
    f.edPermissaoCodigo->setText(QStringLiteral("PRTCT20031"));
    f.ckConsultar->setChecked(true);
    // A disabled button ignores a click, so the signal is sent directly. The slot behind it must
    // refuse too, and the list stays empty.
    emit f.btPermissaoConceder->clicked();
    QCOMPARE(f.lbPermissoes->count(), 0);
    // The save itself is allowed, since neither the level nor a right is changed by it.
    DialogScript::pushClick(QStringLiteral("BtSIM"));
    f.ButtonClick(f.btSalvar);
    QVERIFY(!UserAuth::ReadRights(db(), plain_, QStringLiteral("PRTCT20031")).consultar);
  }

  void openingNeedsTheRight_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("master") << "CHEFE" << QStringList{"Tsist_LoginUsuarios"};
    QTest::newRow("granted code") << "GRANTED" << QStringList{"Tsist_LoginUsuarios"};
    QTest::newRow("no right: asks a supervisor, who cancels") << "PLAIN" << QStringList{"Tsist_LoginPermissao"};
  }
  void openingNeedsTheRight() {
    QFETCH(QString, who);
    QFETCH(QStringList, kinds);
    // Any name other than the first two stands for the plain user.
    dm_->UsuarioID = who == QLatin1String("CHEFE") ? master_ : who == QLatin1String("GRANTED") ? granted_ : plain_;
    dm_->UsuarioNick = who;
    // Only this user meets a dialog that needs an answer: the supervisor's login, which is
    // cancelled here.
    if (who == QLatin1String("PLAIN"))
      DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar"))); });
    OpenUsersRegister();
    QStringList shown;
    for (const auto& s : DialogScript::shown()) shown << s.kind;
    // Compares the whole list, so for the plain user it also shows that the register did not open
    // after the cancelled question.
    QCOMPARE(shown, kinds);
  }
};

// Unlike the other two test programs, this one creates widgets and needs a full QApplication,
// which QTEST_MAIN sets up.
QTEST_MAIN(TestUsersRegister)
#include "tst_UsersRegister.moc"
