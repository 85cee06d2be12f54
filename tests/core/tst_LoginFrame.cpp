// The login and the top menu's dialogs inside the running main window:
// start-up logs in, log-off without a login ends the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

#include "LoginFixture.h"
#include "cashier/uAtd_Caixa.h"
#include "core/frame/AppState.h"
#include "core/frame/ModuleForms.h"
#include "core/frame/Startup.h"
#include "core/frame/sist_DModule_Conect_Unit.h"
#include "core/kernel/IniFile.h"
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

namespace {
// Returns a loopback port that has just been released. The kernel chooses it, getsockname reads it
// back, and closing the socket leaves nothing listening there, so a connection attempt is refused
// at once instead of waiting for a time-out.
unsigned short closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The braces zero the structure, and bind takes port 0 as a request for any free port.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}
}  // namespace

// The schema, the config file and the users are made once in initTestCase and shared by the test
// functions; the dialog script and the terminate flag are reset before each one.
class TestLoginFrame : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Path of the shared config file. A test that has to change settings works on a copy of it.
  QString config_;
  // Kept so that a test can open its own connection beside the program's and look at the stored
  // data.
  DbParams adminParams_;
  int maria_ = 0, plain_ = 0;

  // Answers the login with these, or closes it when the nick is empty.
  static void answerLogin(const QString& nick, const QString& senha, bool openDatabase = false) {
    // Captured by value: nick and senha refer to temporaries of the caller that are gone by the
    // time a login is shown.
    DialogScript::setHandler([=](QDialog& d, const DialogScript::Shown& s) {
      // The handler also sees dialogs of other kinds, and the cast below holds only for the login.
      if (s.kind != QLatin1String("Tsist_Login")) return;
      auto& f = static_cast<Tsist_Login&>(d);
      // The connection dialog opens inside this click, so the handler is entered a second time
      // with another kind and returns at the check above.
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
  // Lists the kinds of the dialogs shown since the last reset, in the order they appeared.
  QStringList kinds() const {
    QStringList out;
    for (const auto& s : DialogScript::shown()) out << s.kind;
    return out;
  }

 private slots:
  void initTestCase() {
    InstallDialogKit();
    const DbParams p = TestDatabase::freshSchema();
    adminParams_ = p;
    config_ = LoginFixture::writeConfig(dir_, p, true);
    DbConnection db;
    db.setParams(p);
    // This single sector row is what SetoresSelecionados and the count of 1 in the login's sector
    // list rest on.
    db.exec(QStringLiteral("insert into sistema_cadastro_itens (indice, v1) values ('ATESETORS', 'PROTESTO')"));
    maria_ = LoginFixture::addUser(db, QStringLiteral("MARIA"), QStringLiteral("segredo"), QStringLiteral("MASTER"));
    plain_ = LoginFixture::addUser(db, QStringLiteral("PLAIN"), QStringLiteral("plain"));
    // An open cash register for MARIA. Its id 91 must reach the desk's CAIXA after the login.
    db.exec(QStringLiteral("insert into caixa_mov (id, data_abertura, usuario_id) values (91, now(), %1)").arg(maria_));
    InstallLoginWindows();
    // Connects the login with the cashier's lookup; without it the login has no way to the
    // register opened above.
    LoginSeams::LoadUserCashRegister = CarregarCaixaUsuario;
  }
  void cleanupTestCase() { TestDatabase::dropSchema(); }
  void init() {
    DialogScript::reset();
    ResetTerminateRequest();
  }

  void startUpLogsInAndTellsTheDesk() {
    // Typed in small letters although the user is stored as MARIA, so the login has to ignore the
    // case of the nick.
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
    // Replaces the first answer, so the login that the log-off opens is cancelled.
    answerLogin(QString(), QString());
    // The argument tells whether Ctrl is held; false asks for the plain log-off.
    program.principal->btTopLogofClick(false);
    QVERIFY(TerminateRequested());
    // One login from the start-up and one from the log-off.
    QCOMPARE(kinds().count(QStringLiteral("Tsist_Login")), 2);
  }

  void databasePictureOpensTheConnectionDialog() {
    // Clicks the database picture first and then, as no nick is given, cancels the login, which
    // ends the program.
    answerLogin(QString(), QString(), true);
    LedranoProgram program;
    StartLedrano(program, config_);
    QVERIFY(TerminateRequested());
    // Takes two kinds starting at the first login, so a dialog shown earlier does not disturb the
    // comparison.
    QCOMPARE(kinds().mid(kinds().indexOf(QStringLiteral("Tsist_Login")), 2),
             (QStringList{"Tsist_Login", "Tsist_DModule_Conect"}));
  }

  // No server at start-up: one message in Portuguese, quickly; the login
  // mends the connection through the database button and then lists the
  // sectors, so the user logs in without starting again.
  void unreachableServerIsReportedOnceAndMendedFromTheLogin() {
    // The port is broken and mended in a private copy, which leaves the shared config usable for
    // the other tests.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    QVERIFY(QFile::copy(config_, config));
    // Must be read before the next line overwrites it.
    const QString goodPort = IniFile(config).readString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PORT"), QString());
    IniFile(config).writeString(QStringLiteral("SISTEMA"), QStringLiteral("SRV_PORT"), QString::number(closedPort()));
    // -1 differs from both expected counts, so a handler that never ran cannot pass.
    int sectorsBefore = -1, sectorsAfter = -1;
    DialogScript::setHandler([&](QDialog& d, const DialogScript::Shown& s) {
      if (s.kind == QLatin1String("Tsist_DModule_Conect")) {
        auto& c = static_cast<Tsist_DModule_Conect&>(d);
        c.edConf_Porta->setText(goodPort);
        DialogScript::click(c.form_btConfirmar);
        return;
      }
      if (s.kind != QLatin1String("Tsist_Login")) return;
      auto& f = static_cast<Tsist_Login&>(d);
      sectorsBefore = f.edAtendimento->count();
      // Returns after the nested connection dialog has been answered by the branch above, so the
      // list can be counted again right away.
      DialogScript::click(f.form_ImgBD);
      sectorsAfter = f.edAtendimento->count();
      f.EdUsuario->setText(QStringLiteral("maria"));
      f.EdSenha->setText(QStringLiteral("segredo"));
      DialogScript::click(f.form_btConfirmar);
    });
    QElapsedTimer clock;
    clock.start();
    LedranoProgram program;
    QVERIFY(StartLedrano(program, config));
    QVERIFY(clock.elapsed() < 10000);
    // Just the exception boxes are collected, because the login and the connection dialog are in
    // the same log.
    QStringList errors;
    for (const auto& shown : DialogScript::shown())
      if (shown.kind == QLatin1String("exception")) errors << shown.text;
    QVERIFY2(errors.size() == 1, qPrintable(errors.join(QStringLiteral(" | "))));
    QVERIFY2(errors[0].startsWith(QStringLiteral("Não foi possível conectar ao servidor de banco de dados")),
             qPrintable(errors[0]));
    QCOMPARE(sectorsBefore, 0);
    QCOMPARE(sectorsAfter, 1);
    QVERIFY(!TerminateRequested());
    QCOMPARE(sist_DModule->UsuarioID, maria_);
  }

  // The default password every new user receives is changed at the first login.
  void defaultPasswordIsChangedAtTheFirstLogin() {
    DbConnection db;
    db.setParams(adminParams_);
    // Read from the schema's own setting, so the test does not depend on a particular default
    // password.
    const QString standard = LoginFixture::scalar(db, QStringLiteral("select valor from sistema_cadastro where codigo = 'CADUSRSEN'"));
    QVERIFY(!standard.isEmpty());
    const int novo = LoginFixture::addUser(db, QStringLiteral("NOVO"), standard);
    auto fill = [](QDialog& d, const QStringList& values) {
      // The input fields are numbered from 1 with three digits: i = 0 gives PRM001 and i = 1 gives
      // PRM002.
      for (int i = 0; i < values.size(); ++i)
        d.findChild<QLineEdit*>(QStringLiteral("PRM%1").arg(i + 1, 3, 10, QLatin1Char('0')))->setText(values[i]);
      DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btConfirmar")));
    };
    // A new password that differs from its confirmation: no login, the default stays.
    DialogScript::push([](QDialog& d) { DialogScript::sendKey(&d, Qt::Key_Return); });
    // Second of three answers used in order: Return for the notice, the two typed passwords,
    // Return for the message that follows.
    DialogScript::push([&](QDialog& d) { fill(d, {QStringLiteral("nova1"), QStringLiteral("nova2")}); });
    DialogScript::push([](QDialog& d) { DialogScript::sendKey(&d, Qt::Key_Return); });
    {
      // The block ends the login and its data module before the final checks, which go through the
      // separate connection.
      Tsist_DModule dm(config_);
      std::unique_ptr<Tsist_Login> login = std::make_unique<Tsist_Login>();
      login->EdUsuario->setText(QStringLiteral("novo"));
      login->EdSenha->setText(standard);
      login->Login();
      // 0 means that nobody is logged in.
      QCOMPARE(dm.UsuarioID, 0);
      QVERIFY(UserAuth::CheckPassword(db, QStringLiteral("NOVO"), standard));
      // Clears the log as well, so the first text compared below belongs to the second attempt.
      DialogScript::reset();
      DialogScript::push([](QDialog& d) { DialogScript::sendKey(&d, Qt::Key_Return); });
      DialogScript::push([&](QDialog& d) { fill(d, {QStringLiteral("nova1"), QStringLiteral("nova1")}); });
      DialogScript::push([](QDialog& d) { DialogScript::sendKey(&d, Qt::Key_Return); });
      // Both fields are filled again so that the second attempt does not depend on what the
      // refused one left in them.
      login->EdUsuario->setText(QStringLiteral("novo"));
      login->EdSenha->setText(standard);
      login->Login();
      QCOMPARE(dm.UsuarioID, novo);
      QCOMPARE(DialogScript::texts().first(), QStringLiteral("Sua senha é a senha padrão e deve ser trocada agora."));
    }
    QVERIFY(UserAuth::CheckPassword(db, QStringLiteral("NOVO"), QStringLiteral("nova1")));
    // The old password must stop working, not merely be joined by the new one.
    QVERIFY(!UserAuth::CheckPassword(db, QStringLiteral("NOVO"), standard));
  }

  void topMenuDialogsAreTheRealWindows() {
    std::unique_ptr<QDialog> feriados(ModuleForms::createDialog(QStringLiteral("Tsist_Feriados")));
    QVERIFY(qobject_cast<Tsist_Feriados*>(feriados.get()));
    std::unique_ptr<QDialog> noticias(ModuleForms::createDialog(QStringLiteral("Tsist_Configuracoes_Noticias")));
    QVERIFY(qobject_cast<Tsist_Configuracoes_Noticias*>(noticias.get()));
  }

  void usersRegisterFromTheMenuNeedsTheRight() {
    // No login runs here; the tests set the current user directly in the data module.
    Tsist_DModule dm(config_);
    dm.UsuarioID = maria_;
    std::unique_ptr<QDialog> reg(ModuleForms::createDialog(QStringLiteral("Tsist_LoginUsuarios")));
    QVERIFY(qobject_cast<Tsist_LoginUsuarios*>(reg.get()));
    // Emptied so that a null pointer further down proves the second attempt built nothing.
    reg.reset();
    dm.UsuarioID = plain_;
    dm.UsuarioNick = QStringLiteral("PLAIN");
    // Cancels the permission dialog that is offered to a user without the right.
    DialogScript::push([](QDialog& d) { DialogScript::click(d.findChild<QWidget*>(QStringLiteral("btCancelar"))); });
    QString error;
    // The refusal arrives as an exception out of createDialog, so reg is never given a window.
    try {
      reg.reset(ModuleForms::createDialog(QStringLiteral("Tsist_LoginUsuarios")));
    } catch (const Exception& e) {
      error = e.message();
    }
    QVERIFY(!reg);
    QCOMPARE(error, UsersRegisterRefusedMessage());
    // One dialog in the whole test, which also shows that MARIA was let in without being asked.
    QCOMPARE(kinds(), QStringList{"Tsist_LoginPermissao"});
  }
};

QTEST_MAIN(TestLoginFrame)
#include "tst_LoginFrame.moc"
