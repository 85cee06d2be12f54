// The authorisation dialog: who may consent to an operation, and how the
// dialog answers wrong tries, the close box and "Cancelar".
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "LoginFixture.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/DialogScript.h"

// AskPermission blocks while its dialog is open, so each test first pushes a handler to
// DialogScript, which acts on the dialog from inside, and then makes the call. A handler is used
// up by one dialog, in the order pushed.
class TestPermission : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::unique_ptr<Tsist_DModule> dm_;

  // The cast is unchecked, so this may only be used in handlers meant for the permission dialog.
  static Tsist_LoginPermissao& form(QDialog& d) { return static_cast<Tsist_LoginPermissao&>(d); }
  // Counts by dialog kind, because the record also holds the messages that were shown. The
  // comparison adds 1 or 0.
  int dialogsShown() const {
    int n = 0;
    for (const auto& s : DialogScript::shown()) n += s.kind == QLatin1String("Tsist_LoginPermissao");
    return n;
  }

 private slots:
  void initTestCase() {
    dm_ = LoginFixture::makeDModule(dir_, true);
    DbConnection& db = dm_->DATABASE;
    // CHEFE gets no grant for PRTCT20031. The MASTER level alone must be enough to consent.
    LoginFixture::addUser(db, QStringLiteral("CHEFE"), QStringLiteral("chefe"), QStringLiteral("MASTER"));
    const int ana = LoginFixture::addUser(db, QStringLiteral("ANA"), QStringLiteral("ana"));
    const int beto = LoginFixture::addUser(db, QStringLiteral("BETO"), QStringLiteral("beto"));
    LoginFixture::addUser(db, QStringLiteral("CARLA"), QStringLiteral("carla"));
    UserAuth::Rights consult;
    consult.consultar = true;
    const auto admin = LoginFixture::adminOn(db);
    UserAuth::GrantRights(*admin, ana, QStringLiteral("PRTCT20031"), consult);
    // Every right but consult.
    UserAuth::Rights others;
    // BETO holds three rights on the same code but not consultar, which is the one that counts
    // here.
    others.cadastrar = others.editar = others.excluir = true;
    UserAuth::GrantRights(*admin, beto, QStringLiteral("PRTCT20031"), others);
  }
  void cleanupTestCase() {
    // The connection belongs to the module, so it is closed before the schema is dropped.
    dm_.reset();
    TestDatabase::dropSchema();
  }
  void init() { DialogScript::reset(); }

  void grantedOrRefused_data() {
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("nick");  // empty: keep the preset nick
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("granted");
    QTest::newRow("holder types only the password") << "ANA" << "" << "ana" << true;
    QTest::newRow("supervisor replaces the nick") << "CARLA" << "chefe" << "chefe" << true;
    QTest::newRow("holder of other rights only") << "BETO" << "" << "beto" << false;
    QTest::newRow("user without the permission") << "CARLA" << "" << "carla" << false;
    QTest::newRow("wrong password") << "ANA" << "" << "errada" << false;
    QTest::newRow("unknown nick") << "ANA" << "ZECA" << "ana" << false;
    // The text must be compared as a nick like any other, which finds no user; it must not become
    // part of the query.
    QTest::newRow("quoted nick") << "ANA" << "' or 1=1 -- " << "x" << false;
  }
  void grantedOrRefused() {
    QFETCH(QString, logged);
    QFETCH(QString, nick);
    QFETCH(QString, senha);
    QFETCH(bool, granted);
    dm_->UsuarioNick = logged;
    // The handler copies what it sees into these variables, since the dialog no longer exists when
    // the checks run.
    QString preset, label, nickAfter, senhaAfter;
    bool openAfterOk = false;
    // The handler makes one try with Ok and notes whether the dialog is still open. After a
    // refusal it has to press Cancelar itself, or AskPermission would go on waiting.
    DialogScript::push([&](QDialog& d) {
      Tsist_LoginPermissao& f = form(d);
      preset = f.EdUsuario->currentText();
      label = f.Label3->text();
      if (!nick.isEmpty()) f.EdUsuario->setEditText(nick);
      f.EdSenha->setText(senha);
      f.btOk->click();
      // A dialog still visible after Ok means the try was refused.
      openAfterOk = d.isVisible();
      nickAfter = f.EdUsuario->currentText();
      senhaAfter = f.EdSenha->text();
      if (d.isVisible()) f.btCancelar->click();
    });
    QCOMPARE(AskPermission(QStringLiteral("PRTCT20031")), granted);
    QCOMPARE(preset, logged);
    QCOMPARE(label, QStringLiteral("Autorização [CÓDIGO:PRTCT20031]"));
    QCOMPARE(dm_->UsuarioNick, logged);  // consent does not change the logged-in user
    QCOMPARE(openAfterOk, !granted);
    if (granted) {
      // The dialog itself is the first recorded text, so a size of 1 means that no message
      // followed. In the refused case the message is at index 1.
      QCOMPARE(DialogScript::texts().size(), 1);
    } else {
      // A failed try says so and empties both fields for another one.
      QCOMPARE(DialogScript::texts().value(1), PermissionRefusedMessage());
      QVERIFY(nickAfter.isEmpty());
      QVERIFY(senhaAfter.isEmpty());
    }
  }

  // Closing by the window's box is not an answer. Two closes each bring up a new dialog and
  // Cancelar ends the third, hence three handlers and a count of 3.
  void closeBoxBringsTheDialogBack() {
    dm_->UsuarioNick = QStringLiteral("ANA");
    DialogScript::push([](QDialog& d) { d.close(); });
    DialogScript::push([](QDialog& d) { d.close(); });
    DialogScript::push([](QDialog& d) { form(d).btCancelar->click(); });
    QVERIFY(!AskPermission(QStringLiteral("PRTCT20031")));
    QCOMPARE(dialogsShown(), 3);
  }

  void enterMovesOnAndNeverConfirms() {
    dm_->UsuarioNick = QStringLiteral("ANA");
    // Names, not pointers: the dialog is gone once AskPermission returns.
    QString afterNick, afterSenha;
    bool open = false;
    DialogScript::push([&](QDialog& d) {
      Tsist_LoginPermissao& f = form(d);
      // The right password is typed on purpose: if Return confirmed, the dialog would close with
      // consent and the checks below would fail.
      f.EdSenha->setText(QStringLiteral("ana"));
      f.EdUsuario->setFocus();
      // The key goes to the line edit inside the editable combo box, as that is the part which
      // receives typing.
      QTest::keyClick(f.EdUsuario->lineEdit(), Qt::Key_Return);
      afterNick = f.focusWidget() ? f.focusWidget()->objectName() : QString();
      QTest::keyClick(f.EdSenha, Qt::Key_Return);
      afterSenha = f.focusWidget() ? f.focusWidget()->objectName() : QString();
      open = d.isVisible();
      f.btCancelar->click();
    });
    QVERIFY(!AskPermission(QStringLiteral("PRTCT20031")));
    QCOMPARE(afterNick, QStringLiteral("EdSenha"));
    QCOMPARE(afterSenha, QStringLiteral("btOk"));
    QVERIFY(open);
    // Only the dialog itself was recorded, so Return did not set off a try with a message either.
    QCOMPARE(DialogScript::texts().size(), 1);
  }

  void everyCallAsksAgain() {
    dm_->UsuarioNick = QStringLiteral("ANA");
    // One handler for two calls. The second dialog finds none and counts as refused, while
    // dialogsShown proves that it did open.
    DialogScript::push([](QDialog& d) {
      form(d).EdSenha->setText(QStringLiteral("ana"));
      form(d).btOk->click();
    });
    QVERIFY(AskPermission(QStringLiteral("PRTCT20031")));
    // Nobody answers the second request: no grant is remembered.
    QVERIFY(!AskPermission(QStringLiteral("PRTCT20031")));
    QCOMPARE(dialogsShown(), 2);
  }

  void dialogLooks() {
    Tsist_LoginPermissao f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Permissão adicional"));
    QCOMPARE(f.size(), QSize(388, 233));
    QCOMPARE(f.StaticText1->text(),
             QStringLiteral("Atenção,  a ação exige a autorização de supervisor. Favor informe o usuário e senha para continuar."));
    // The box offers no list of users; the nick has to be typed or preset.
    QCOMPARE(f.EdUsuario->count(), 0);
    QVERIFY(f.EdUsuario->isEditable());
    QCOMPARE(f.EdSenha->echoMode(), QLineEdit::Password);
    QCOMPARE(f.btOk->text(), QStringLiteral("Ok"));
    QCOMPARE(f.btCancelar->text(), QStringLiteral("Cancelar"));
  }
};

QTEST_MAIN(TestPermission)
#include "tst_Permission.moc"
