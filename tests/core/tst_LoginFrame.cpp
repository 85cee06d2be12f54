// The login and the top menu's dialogs inside the running main window:
// start-up logs in, log-off without a login ends the program.
#include <QLineEdit>
#include <QtTest>

#include "LoginFixture.h"
#include "cashier/uAtd_Caixa.h"
#include "core/frame/AppState.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/Startup.h"
#include "core/frame/sist_Principal_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/login/LoginWindows.h"
#include "core/login/UserAuth.h"
#include "core/login/UsersRegister.h"
#include "core/login/sist_LoginUsuarios_Unit.h"
#include "core/login/sist_Login_Unit.h"
#include "core/settings/sist_Configuracoes_Noticias_Unit.h"
#include "core/settings/sist_Feriados_Unit.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

class TestLoginFrame : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  QString config_;
  int maria_ = 0, plain_ = 0;

  // Answers the login with these, or closes it when the nick is empty.
  static void answerLogin(const QString& nick, const QString& senha, bool openDatabase = false) {
    DialogScript::setHandler([=](QDialog& d, const DialogScript::Shown& s) {
      if (s.kind != QLatin1String("Tsist_Login")) return;
      auto& f = static_cast<Tsist_Login&>(d);
      if (openDatabase) DialogScript::click(f.form_ImgBD);
      if (nick.isEmpty()) {
        DialogScript::click(f.form_btCancelar);
        return;
      }
      f.EdUsuario->setText(nick);
      f.EdSenha->setText(senha);
      DialogScript::click(f.form_btConfirmar);
    });
  }
  QStringList kinds() const {
    QStringList out;
    for (const auto& s : DialogScript::shown()) out << s.kind;
    return out;
  }

 private slots:
  void initTestCase() {
    InstallDialogKit();
    const DbParams p = TestDatabase::freshSchema();
    config_ = LoginFixture::writeConfig(dir_, p);
    DbConnection db;
    db.setParams(p);
    db.exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1) values ('ATESETORS', 'PROTESTO')"));
    maria_ = LoginFixture::addUser(db, QStringLiteral("MARIA"), QStringLiteral("segredo"), QStringLiteral("MASTER"));
    plain_ = LoginFixture::addUser(db, QStringLiteral("PLAIN"), QStringLiteral("plain"));
    db.exec(QStringLiteral("insert into caixa_mov (id, data_abertura, usuario_id) values (91, now(), %1)").arg(maria_));
    InstallLoginWindows();
    LoginSeams::LoadUserCashRegister = CarregarCaixaUsuario;
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    DialogScript::reset();
    ResetTerminateRequest();
  }

  void startUpLogsInAndTellsTheDesk() {
    answerLogin(QStringLiteral("maria"), QStringLiteral("segredo"));
    LedranoProgram program;
    QVERIFY(StartLedrano(program, config_));
    QVERIFY(!TerminateRequested());
    QCOMPARE(sist_DModule->UsuarioID, maria_);
    QCOMPARE(sist_DModule->SetoresSelecionados, QStringList{"PROTESTO"});
    auto* desk = program.principal->findChild<TAtdPrincipalPending*>();
    QVERIFY(desk);
    QCOMPARE(desk->CAIXA, 91);
  }

  void logOffWithoutLoginEndsTheProgram() {
    answerLogin(QStringLiteral("MARIA"), QStringLiteral("segredo"));
    LedranoProgram program;
    QVERIFY(StartLedrano(program, config_));
    QVERIFY(!TerminateRequested());
    answerLogin(QString(), QString());
    program.principal->btTopLogofClick(false);
    QVERIFY(TerminateRequested());
    QCOMPARE(kinds().count(QStringLiteral("Tsist_Login")), 2);
  }

  void databasePictureOpensTheConnectionDialog() {
    answerLogin(QString(), QString(), true);
    LedranoProgram program;
    StartLedrano(program, config_);
    QVERIFY(TerminateRequested());
    QCOMPARE(kinds().mid(kinds().indexOf(QStringLiteral("Tsist_Login")), 2),
             (QStringList{"Tsist_Login", "Tsist_DModule_Conect"}));
  }

  void topMenuDialogsAreTheRealWindows() {
    std::unique_ptr<QDialog> feriados(ModuleForms::createDialog(QStringLiteral("Tsist_Feriados")));
    QVERIFY(qobject_cast<Tsist_Feriados*>(feriados.get()));
    std::unique_ptr<QDialog> noticias(ModuleForms::createDialog(QStringLiteral("Tsist_Configuracoes_Noticias")));
    QVERIFY(qobject_cast<Tsist_Configuracoes_Noticias*>(noticias.get()));
  }

  void usersRegisterFromTheMenuNeedsTheRight() {
    Tsist_DModule dm(config_);
    dm.UsuarioID = maria_;
    std::unique_ptr<QDialog> reg(ModuleForms::createDialog(QStringLiteral("Tsist_LoginUsuarios")));
    QVERIFY(qobject_cast<Tsist_LoginUsuarios*>(reg.get()));
    reg.reset();
    dm.UsuarioID = plain_;
    dm.UsuarioNick = QStringLiteral("PLAIN");
    DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar"))); });
    QString error;
    try {
      reg.reset(ModuleForms::createDialog(QStringLiteral("Tsist_LoginUsuarios")));
    } catch (const Exception& e) {
      error = e.message();
    }
    QVERIFY(!reg);
    QCOMPARE(error, UsersRegisterRefusedMessage());
    QCOMPARE(kinds(), QStringList{"Tsist_LoginPermissao"});
  }
};

QTEST_MAIN(TestLoginFrame)
#include "tst_LoginFrame.moc"
