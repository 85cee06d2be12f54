// The login dialog: sectors, nick and password, the logged-in state, the
// user's open cash register, and what closing it means.
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "LoginFixture.h"
#include "cashier/uAtd_Caixa.h"
#include "core/login/sist_Login_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

// Stands in for the attendance desk, which learns the user's cash register.
class FakeDesk : public QWidget {
  Q_OBJECT
 public:
  // Nothing here passes the desk to the dialog or to the register hook; the object name is what
  // identifies it.
  FakeDesk() { setObjectName(QStringLiteral("Atd_Principal")); }
  // -1 means SetCAIXA was not called, which differs from 0, the value given to a user with no open
  // register.
  int caixa = -1;
 public slots:
  void SetCAIXA(int c) { caixa = c; }
};

// Runs the login dialog through callbacks queued with DialogScript::push before ShowLoginDialog,
// then checks its result, the user and sectors in dm_, and the register given to desk_. The tables
// are filled once for the whole class, while init resets only the state in memory. A test that
// changes rows therefore has to put them back or leave them usable by the tests after it.
class TestLogin : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;
  std::unique_ptr<FakeDesk> desk_;
  int maria_ = 0, jose_ = 0;

  DbConnection& db() { return dm_->DATABASE; }

  // The cast is unchecked, so it may be used only in a callback that receives the login dialog
  // itself, not a message box.
  static Tsist_Login& login(QDialog& d) { return static_cast<Tsist_Login&>(d); }
  // Sends real key events, so the text is added to what the field already holds, and the focus
  // stays on the field for a following Return.
  static void type(QLineEdit* e, const QString& text) {
    e->setFocus();
    QTest::keyClicks(e, text);
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_, true);
    // Three rows are sectors. The ATDRECFOR row among them must not appear in the dialog's list.
    db().exec(QStringLiteral(
        "insert into sistema_cadastro_itens (indice, v1, v2) values"
        " ('ATESETORS', 'PROTESTO', 'p'), ('ATDRECFOR', 'DINHEIRO', ''), ('ATESETORS', 'NOTAS', 'n'),"
        " ('ATESETORS', 'REGISTRO', 'r')"));
    maria_ = LoginFixture::addUser(db(), QStringLiteral("Maria"), QStringLiteral("segredo"));
    // JOSE is stored with the old kind of password key, written directly because the upgrade at
    // login is under test.
    db().exec(QStringLiteral("insert into sistema_usuarios (nick, senha) values ('JOSE', %1)")
                  .arg(db().quote(PasswordHash::legacyKey(QStringLiteral("antiga")))));
    // Must be read before the next insert, which would replace the last id.
    jose_ = int(db().lastInsertId());
    LoginFixture::addUser(db(), QStringLiteral("O'BRIEN\\"), QStringLiteral("x"));
    // Maria has a closed register, 70, and an open one, 77, so only the choice of the open one
    // gives 77. arg fills both places marked %1 with her id.
    db().exec(QStringLiteral("insert into caixa_mov (id, data_abertura, data_fechamento, usuario_id) values"
                             " (70, now() - interval 1 day, now(), %1), (77, now(), null, %1)")
                  .arg(maria_));
    desk_ = std::make_unique<FakeDesk>();
    // The login reaches the cashier's code through this hook, which stays set for all tests of the
    // class.
    LoginSeams::LoadUserCashRegister = CarregarCaixaUsuario;
  }
  void cleanupTestCase() {
    desk_.reset();
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() {
    DialogScript::reset();
    // Recognisable old values: a refused login must leave the id and nick as they are, and a
    // successful one must replace them.
    dm_->UsuarioID = 42;
    dm_->UsuarioNick = QStringLiteral("ANTERIOR");
    dm_->SetoresSelecionados = QStringList{QStringLiteral("ANTIGO")};
    desk_->caixa = -1;
  }

  void opensWithEverySectorTicked() {
    Tsist_Login f;
    QCOMPARE(f.edAtendimento->count(), 3);
    QStringList sectors;
    for (int i = 0; i < 3; ++i) {
      sectors << f.edAtendimento->item(i)->text();
      QCOMPARE(f.edAtendimento->item(i)->checkState(), Qt::Checked);
    }
    QCOMPARE(sectors, (QStringList{"PROTESTO", "NOTAS", "REGISTRO"}));
    QCOMPARE(f.size(), QSize(442, 303));
    QCOMPARE(TitleCaption(f.PnTitulo), QStringLiteral("    Identificação do Usuário"));
    QCOMPARE(f.form_btConfirmar->text(), QStringLiteral("Login"));
    QCOMPARE(f.form_btCancelar->text(), QStringLiteral("Finalizar"));
    QCOMPARE(f.EdSenha->echoMode(), QLineEdit::Password);
    // Looked up by object name; the second argument of QVERIFY2 prints the name that is missing.
    for (const char* n : {"form_ImgClose", "btTopMinimizar", "form_ImgBD", "LabelTitulo", "Label1", "Label2", "Image1"})
      QVERIFY2(f.findChild<QWidget*>(QLatin1String(n)), n);
    QVERIFY(!f.Ok);
  }

  void rightNickAndPasswordLogIn() {
    bool enterMoved = false;
    DialogScript::push([&](QDialog& d) {
      Tsist_Login& f = login(d);
      QVERIFY(f.EdUsuario->text().isEmpty());
      // Row 1 is NOTAS, so PROTESTO and REGISTRO remain for the check after the login.
      f.edAtendimento->item(1)->setCheckState(Qt::Unchecked);
      // Another letter case than stored.
      type(f.EdUsuario, QStringLiteral("maria"));
      QTest::keyClick(f.EdUsuario, Qt::Key_Return);
      // Asks the dialog for its own focus widget, which does not depend on the window being the
      // active one.
      enterMoved = f.focusWidget() == f.EdSenha;
      type(f.EdSenha, QStringLiteral("segredo"));
      QTest::keyClick(f.EdSenha, Qt::Key_Return);
    });
    QVERIFY(ShowLoginDialog());
    QVERIFY(enterMoved);
    QCOMPARE(dm_->UsuarioID, maria_);
    // The nick is taken as stored, "Maria", not as typed, "maria".
    QCOMPARE(dm_->UsuarioNick, QStringLiteral("Maria"));
    QCOMPARE(dm_->SetoresSelecionados, (QStringList{"PROTESTO", "REGISTRO"}));
    QCOMPARE(desk_->caixa, 77);
    QVERIFY(DialogScript::texts().size() == 1);  // the login itself, no message
  }

  void refusedAttempts_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("untickAll");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("emptied");
    const QString invalid = QStringLiteral("Usuário ou senha inválida!");
    QTest::newRow("wrong password") << "MARIA" << "errada" << false << invalid << true;
    QTest::newRow("unknown nick") << "NINGUEM" << "segredo" << false << invalid << true;
    // The quotes must be taken as part of the nick and password, which match no user.
    QTest::newRow("quoted nick") << "x' or '1'='1" << "' or ''='" << false << invalid << true;
    // This user exists with another password, so the nick's quote and backslash reach the lookup,
    // and the refusal reads the same as for an unknown nick.
    QTest::newRow("backslash nick, wrong password") << "O'BRIEN\\" << "y" << false << invalid << true;
    // Nick and password are right, so only the missing sector can cause the refusal. The fields
    // then keep their text.
    QTest::newRow("no sector") << "MARIA" << "segredo" << true << "Selecione pelo menos um setor!" << false;
  }
  void refusedAttempts() {
    QFETCH(QString, nick);
    QFETCH(QString, senha);
    QFETCH(bool, untickAll);
    QFETCH(QString, message);
    QFETCH(bool, emptied);
    QString nickAfter, senhaAfter;
    DialogScript::push([&](QDialog& d) {
      Tsist_Login& f = login(d);
      if (untickAll)
        for (int i = 0; i < f.edAtendimento->count(); ++i) f.edAtendimento->item(i)->setCheckState(Qt::Unchecked);
      f.EdUsuario->setText(nick);
      f.EdSenha->setText(senha);
      DialogScript::click(f.form_btConfirmar);
      nickAfter = f.EdUsuario->text();
      senhaAfter = f.EdSenha->text();
      QVERIFY(f.isVisible());
    });
    QVERIFY(!ShowLoginDialog());
    // Text 0 belongs to the login dialog and text 1 to the message. value() gives an empty text if
    // no message came, so the comparison fails instead of reading past the end.
    QCOMPARE(DialogScript::texts().value(1), message);
    QCOMPARE(nickAfter.isEmpty(), emptied);
    QCOMPARE(senhaAfter.isEmpty(), emptied);
    QCOMPARE(dm_->UsuarioID, 42);
    QCOMPARE(dm_->UsuarioNick, QStringLiteral("ANTERIOR"));
    // Unlike the id and nick, the earlier sector selection does not survive a refused attempt.
    QVERIFY(dm_->SetoresSelecionados.isEmpty());
    QCOMPARE(desk_->caixa, -1);
  }

  void closingWithoutLoginGivesFalse_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("title cross") << "form_ImgClose";
    QTest::newRow("Finalizar") << "form_btCancelar";
  }
  void closingWithoutLoginGivesFalse() {
    QFETCH(QString, how);
    bool closed = false;
    DialogScript::push([&](QDialog& d) {
      DialogScript::click(d.findChild<QWidget*>(how));
      // Read inside the callback, so it shows that the click itself closed the dialog.
      closed = !d.isVisible();
    });
    QVERIFY(!ShowLoginDialog());
    QVERIFY(closed);
    QCOMPARE(DialogScript::shown().first().answered, true);
    QCOMPARE(dm_->UsuarioID, 42);
  }

  void escapeDoesNotLeaveTheLogin_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("nick") << "EdUsuario";
    QTest::newRow("password") << "EdSenha";
    QTest::newRow("sectors") << "edAtendimento";
  }
  void escapeDoesNotLeaveTheLogin() {
    QFETCH(QString, field);
    DialogScript::setModalLoop(true);
    bool stillOpen = false;
    DialogScript::push([&](QDialog& d) {
      Tsist_Login& f = login(d);
      d.findChild<QWidget*>(field)->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      stillOpen = d.isVisible();
      // If Escape closed the dialog there is nothing left to type into; the check on stillOpen
      // reports it afterwards.
      if (!stillOpen) return;
      type(f.EdUsuario, QStringLiteral("MARIA"));
      type(f.EdSenha, QStringLiteral("segredo"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    const bool ok = ShowLoginDialog();
    // Switched back before the checks, since a failing one returns at once.
    DialogScript::setModalLoop(false);
    QVERIFY(stillOpen);
    QVERIFY(ok);
    QCOMPARE(dm_->UsuarioID, maria_);
  }

  void legacyPasswordLogsInAndIsStoredSalted() {
    const QString before = LoginFixture::scalar(db(), QStringLiteral("select senha from sistema_usuarios where nick = 'JOSE'"));
    QVERIFY(PasswordHash::isLegacy(before));
    DialogScript::push([&](QDialog& d) {
      login(d).EdUsuario->setText(QStringLiteral("jose"));
      login(d).EdSenha->setText(QStringLiteral("antiga"));
      DialogScript::click(login(d).form_btConfirmar);
    });
    QVERIFY(ShowLoginDialog());
    QCOMPARE(dm_->UsuarioID, jose_);
    QCOMPARE(desk_->caixa, 0);  // no open register
    const QString after = LoginFixture::scalar(db(), QStringLiteral("select senha from sistema_usuarios where nick = 'JOSE'"));
    QVERIFY(after.startsWith(QStringLiteral("$argon2id$")));
    // Also rules out a new value that merely wraps the old key.
    QVERIFY(!after.contains(before));
    // The upgraded row still logs in.
    DialogScript::reset();
    // The second login is checked against the salted value written by the first.
    DialogScript::push([&](QDialog& d) {
      login(d).EdUsuario->setText(QStringLiteral("JOSE"));
      login(d).EdSenha->setText(QStringLiteral("antiga"));
      DialogScript::click(login(d).form_btConfirmar);
    });
    QVERIFY(ShowLoginDialog());
  }

  void databasePictureOpensTheConnectionDialog() {
    int opened = 0;
    LoginSeams::OpenConnectionDialog = [&] { ++opened; };
    bool stillOpen = false;
    DialogScript::push([&](QDialog& d) {
      DialogScript::click(login(d).form_ImgBD);
      stillOpen = d.isVisible();
    });
    QVERIFY(!ShowLoginDialog());
    // The hook's lambda refers to the local counter, so it is cleared before any check can leave
    // the function.
    LoginSeams::OpenConnectionDialog = nullptr;
    QCOMPARE(opened, 1);
    QVERIFY(stillOpen);
  }

  void emptySectorsListRefusesEveryAttempt() {
    // Renaming the index hides the sectors without deleting them, so their ids survive and the
    // rows can be restored below.
    db().exec(QStringLiteral("update sistema_cadastro_itens set indice = 'ATESETORX' where indice = 'ATESETORS'"));
    int count = -1;
    DialogScript::push([&](QDialog& d) {
      count = login(d).edAtendimento->count();
      login(d).EdUsuario->setText(QStringLiteral("MARIA"));
      login(d).EdSenha->setText(QStringLiteral("segredo"));
      DialogScript::click(login(d).form_btConfirmar);
    });
    const bool ok = ShowLoginDialog();
    // Restored before the checks, because the rows are inserted only once for the class and a
    // failing check would skip this.
    db().exec(QStringLiteral("update sistema_cadastro_itens set indice = 'ATESETORS' where indice = 'ATESETORX'"));
    QVERIFY(!ok);
    QCOMPARE(count, 0);
    // The nick and password are right, so an empty list is treated like a list with nothing
    // ticked.
    QCOMPARE(DialogScript::texts().value(1), QStringLiteral("Selecione pelo menos um setor!"));
  }
};

QTEST_MAIN(TestLogin)
#include "tst_Login.moc"
