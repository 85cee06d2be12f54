/*
 * Lets the user edit, test and save the database connection. The ini file is read into
 * ConnectionFields, shown in the edits, read back by fields() and turned into DbParams for a trial
 * connection on a worker thread. Confirming repeats that trial, then writes the ini file and moves
 * the running data module to the new connection. A failure along the way leaves the dialog open,
 * and the stored password is kept aside instead of being shown.
 */
#include "core/frame/sist_DModule_Conect_Unit.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <thread>

#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/OfficeKey.h"
#include "core/kernel/UiHooks.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Aguardar_Unit.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
// Floor of the limit, applied both to the ini file and to the running value: 50 becomes 100, 250
// stays.
constexpr int kMinLimite = 100;
const QString kSistema = QStringLiteral("SISTEMA");

QPixmap statusPixmap(bool ok) {
  return Icons::pixmap(QStringLiteral("button"), ok ? QStringLiteral("Img_ConectOk") : QStringLiteral("Img_ConectErro"),
                       QSize(30, 30));
}

QLineEdit* field(QWidget* parent, const char* name, bool number) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (number) e->setValidator(new QIntValidator(e));
  return e;
}
}  // namespace

ConnectionFields ReadConnectionFields(const IniFile& ini) {
  // The same defaults as the data module, so that the dialog shows what the program uses.
  const DbParams p = Tsist_DModule::connectionParams(ini);
  ConnectionFields f;
  f.servidor = p.server;
  f.porta = QString::number(ini.readInteger(kSistema, QStringLiteral("SRV_PORT"), 3308));
  f.banco = p.database;
  f.usuario = p.userName;
  f.senha = p.password;
  f.servicos = ini.readInteger(kSistema, QStringLiteral("SRV_SERV"), 3309);
  f.limitador = Tsist_DModule::limiteFrom(ini);
  f.guiche = ini.readString(QStringLiteral("ATENDIMENTO"), QStringLiteral("GUICHE"), QStringLiteral("0"));
  return f;
}

DbParams ConnectionParamsOf(const ConnectionFields& f) {
  DbParams p;
  p.server = f.servidor;
  p.port = f.porta;
  p.database = f.banco;
  p.userName = f.usuario;
  p.password = f.senha;
  return p;
}

// Writes key by key and throws at the first one that fails, so the keys after it are not written.
void WriteConnectionFields(IniFile& ini, const ConnectionFields& f) {
  // Spaces are removed anywhere in the name, not just at the ends: db 01 is stored as db01.
  QString server = f.servidor;
  server.remove(QLatin1Char(' '));
  const auto check = [](bool ok) {
    if (!ok) throw Exception(QStringLiteral("Não foi possível gravar o arquivo de configuração."));
  };
  check(ini.writeString(kSistema, QStringLiteral("SRV_IP"), server));
  check(ini.writeString(kSistema, QStringLiteral("SRV_BD"), f.banco));
  check(ini.writeString(kSistema, QStringLiteral("SRV_USER"), f.usuario));
  // The password goes through OfficeKey, which returns the text to store for this key; a plain
  // writeString of f.senha would bypass that.
  check(ini.writeString(kSistema, QStringLiteral("SRV_PASS"), OfficeKey::iniSecretText(ini, QStringLiteral("SRV_PASS"), f.senha)));
  check(ini.writeInteger(kSistema, QStringLiteral("SRV_PORT"), f.porta.toInt()));
  check(ini.writeInteger(kSistema, QStringLiteral("SRV_SERV"), f.servicos));
  check(ini.writeString(QStringLiteral("ATENDIMENTO"), QStringLiteral("GUICHE"), f.guiche));
  check(ini.writeInteger(kSistema, QStringLiteral("LIMITE"), qMax(kMinLimite, f.limitador)));
}

Tsist_DModule_Conect::Tsist_DModule_Conect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_DModule_Conect"));
  setWindowTitle(QStringLiteral("Configurar conexão"));
  SetPanelColor(this, QColor(0xFEFEFE));
  setFixedSize(418, 456);
  setProperty("scriptTitle", QStringLiteral("    Servidor de Banco de Dados"));
  setProperty("scriptText", QStringLiteral("Configurar conexão"));
  QVBoxLayout* root = MakeFramelessDialog(
      this, QStringLiteral("    Servidor de Banco de Dados"), &PnTituloCloseImg,
      {.closeName = QStringLiteral("PnTituloCloseImg"), .onClose = [this] { PnTituloCloseImgClick(); }, .spacing = -1});
  root->setContentsMargins(0, 0, 0, 16);
  TabbedNotebook1 = new QTabWidget(this);
  TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
  auto* page1 = new QWidget;
  auto* form1 = new QFormLayout(page1);
  edConf_Servidor = field(page1, "edConf_Servidor", false);
  edConf_Porta = field(page1, "edConf_Porta", true);
  edConf_Banco = field(page1, "edConf_Banco", false);
  edConf_Usuario = field(page1, "edConf_Usuario", false);
  edConf_Senha = field(page1, "edConf_Senha", false);
  edConf_Senha->setEchoMode(QLineEdit::Password);
  edConf_Senha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
  // The stored password is never shown: the field starts empty and keeps it unless typed over.
  edConf_Senha->setPlaceholderText(QStringLiteral("(mantida sem alteração se não for digitada)"));
  edConf_Servicos = field(page1, "edConf_Servicos", true);
  form1->addRow(QStringLiteral("IP do Servidor:"), edConf_Servidor);
  form1->addRow(QStringLiteral("N° Porta:"), edConf_Porta);
  form1->addRow(QStringLiteral("Nome do Banco:"), edConf_Banco);
  form1->addRow(QStringLiteral("Usuário:"), edConf_Usuario);
  form1->addRow(QStringLiteral("Senha:"), edConf_Senha);
  form1->addRow(QStringLiteral("Serviços"), edConf_Servicos);
  auto* status = new QFrame(page1);
  status->setObjectName(QStringLiteral("PanelStatus"));
  status->setFrameShape(QFrame::StyledPanel);
  auto* sl = new QHBoxLayout(status);
  Img_ConectOk = new QLabel(status);
  Img_ConectOk->setObjectName(QStringLiteral("Img_ConectOk"));
  Img_ConectOk->setPixmap(statusPixmap(true));
  // One of the two icons is visible at a time; the dialog opens in the not connected state until a
  // test succeeds.
  Img_ConectOk->hide();
  Img_ConectErro = new QLabel(status);
  Img_ConectErro->setObjectName(QStringLiteral("Img_ConectErro"));
  Img_ConectErro->setPixmap(statusPixmap(false));
  Lab_ConectStatus = new QLabel(QStringLiteral("Conexao nao estabelecida"), status);
  Lab_ConectStatus->setObjectName(QStringLiteral("Lab_ConectStatus"));
  SetTextColor(Lab_ConectStatus, Qt::red);
  sl->addWidget(Img_ConectOk);
  sl->addWidget(Img_ConectErro);
  sl->addWidget(Lab_ConectStatus, 1);
  form1->addRow(status);
  btTeste = new TPanelButton(QStringLiteral("btTeste"), QStringLiteral("Testar"), 4, page1);
  SetTextColor(btTeste, Qt::black);
  btTeste->setFixedSize(100, 32);
  form1->addRow(QString(), btTeste);
  TabbedNotebook1->addTab(page1, QStringLiteral("Banco de Dados"));
  auto* page2 = new QWidget;
  auto* form2 = new QFormLayout(page2);
  edGuiche = field(page2, "edGuiche", true);
  edLimitador = field(page2, "edLimitador", true);
  form2->addRow(QStringLiteral("Guichê"), edGuiche);
  form2->addRow(QStringLiteral("Limitador"), edLimitador);
  TabbedNotebook1->addTab(page2, QStringLiteral("Configurações da Máquina"));
  TabbedNotebook1->setCurrentIndex(0);
  root->addWidget(TabbedNotebook1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  form_btCancelar = new TPanelButton(QStringLiteral("form_btCancelar"), QStringLiteral("Cancelar"), 2, this);
  form_btCancelar->setFixedSize(100, 39);
  form_btConfirmar = new TPanelButton(QStringLiteral("form_btConfirmar"), QStringLiteral("Confirmar"), 1, this);
  form_btConfirmar->setFixedSize(100, 39);
  buttons->addWidget(form_btCancelar);
  buttons->addWidget(form_btConfirmar);
  buttons->addSpacing(16);
  root->addLayout(buttons);

  connect(btTeste, &TPanelButton::clicked, this, [this] { btTeste1Click(); });
  connect(form_btConfirmar, &TPanelButton::clicked, this, &Tsist_DModule_Conect::form_btConfirmarClick);
  // Cancelar and the title's cross share one slot, so both leave without saving.
  connect(form_btCancelar, &TPanelButton::clicked, this, &Tsist_DModule_Conect::PnTituloCloseImgClick);
  // Last, since it writes into the edits created above.
  FormCreate();
}

void Tsist_DModule_Conect::FormCreate() {
  ConnectionFields f;
  if (sist_DModule && sist_DModule->ConfigIni) {
    f = ReadConnectionFields(*sist_DModule->ConfigIni);
  } else {
    // Without a data module there is no ini file to read, so the same function runs on an empty
    // one and the edits show its defaults.
    const IniFile empty{QString()};
    f = ReadConnectionFields(empty);
  }
  edConf_Servidor->setText(f.servidor);
  edConf_Porta->setText(f.porta);
  edConf_Banco->setText(f.banco);
  edConf_Usuario->setText(f.usuario);
  storedPassword_ = f.senha;
  edConf_Senha->clear();
  edConf_Servicos->setText(QString::number(f.servicos));
  edLimitador->setText(QString::number(f.limitador));
  edGuiche->setText(f.guiche);
}

ConnectionFields Tsist_DModule_Conect::fields() const {
  ConnectionFields f;
  f.servidor = edConf_Servidor->text();
  f.porta = edConf_Porta->text();
  f.banco = edConf_Banco->text();
  f.usuario = edConf_Usuario->text();
  // An untouched edit yields the stored password, so a test or a save works without typing it
  // again.
  f.senha = edConf_Senha->text().isEmpty() ? storedPassword_ : edConf_Senha->text();
  f.servicos = edConf_Servicos->text().toInt();
  f.limitador = edLimitador->text().toInt();
  f.guiche = edGuiche->text();
  return f;
}

// Called with the result of each test, so after a failed one Confirmar stays off until another
// test succeeds.
void Tsist_DModule_Conect::setConfirmEnabled(bool on) {
  form_btConfirmar->setEnabled(on);
  if (on) SetPanelColor(form_btConfirmar, QColor(0x0080FF));
  else SetPanelColor(form_btConfirmar, QColor(0xC0C0C0));
}

namespace {
// Carries the worker's answer back as plain text, since an exception cannot leave the thread: one
// escaping it would end the program.
struct ProbeOutcome {
  bool ok = false;
  QString className;
  QString message;
};

// Connects with the parameters on a worker thread; the window repaints
// (under the wait message after a moment) until the answer is in.
ProbeOutcome ProbeConnection(const DbParams& params) {
  auto outcome = std::make_shared<ProbeOutcome>();
  QEventLoop loop;
  // Belongs to the calling thread, so a call queued on it runs there, inside the loop.
  QObject context;
  std::thread worker([params, outcome, &context, &loop] {
    // A separate connection under its own name, so the trial leaves DATABASE as it is.
    DbConnection probe(QStringLiteral("TESTE"));
    probe.setParams(params);
    try {
      probe.open();
      probe.close();
      outcome->ok = true;
    } catch (const Exception& e) {
      // The program's own Exception is caught first because it knows its class name; other
      // standard ones are reported as Exception.
      outcome->className = e.className();
      outcome->message = e.message();
    } catch (const std::exception& e) {
      outcome->className = QStringLiteral("Exception");
      outcome->message = QString::fromLocal8Bit(e.what());
    }
    // Queued and not called directly: if the worker ends before loop.exec starts, the call waits
    // in the event queue, whereas a direct quit would be lost and the loop would run on.
    QMetaObject::invokeMethod(&context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  std::unique_ptr<ThreadMSG_Aguarde> wait;
  QTimer later;
  later.setSingleShot(true);
  QObject::connect(&later, &QTimer::timeout, &loop, [&wait] { wait = std::make_unique<ThreadMSG_Aguarde>(); });
  // An answer within 400 ms shows no wait message; one after 2 s has had it up for about 1.6 s.
  later.start(400);
  // Clicks and keys are held back during the wait, so the user cannot start a second test or close
  // the dialog inside this one.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The worker holds references to loop and context, and destroying a joinable thread ends the
  // program, so it must be finished before they go out of scope.
  worker.join();
  return *outcome;
}
}  // namespace

// Returns the outcome so that form_btConfirmarClick can use it as its gate; the label, icons and
// Confirmar are set to match on either path.
bool Tsist_DModule_Conect::btTeste1Click() {
  DbParams params = ConnectionParamsOf(fields());
  if (sist_DModule && sist_DModule->ConfigIni) {
    // The TLS settings stay those of config.ini.
    const DbParams stored = Tsist_DModule::connectionParams(*sist_DModule->ConfigIni);
    params.keepTransportOf(stored);
  }
  const ProbeOutcome outcome = ProbeConnection(params);
  if (!outcome.ok) {
    ShowMessageBox(QStringLiteral("Classe: ") + outcome.className + QStringLiteral("\rMensagem: ") + outcome.message);
    Lab_ConectStatus->setText(QStringLiteral("Erro: Conexão não estabelecida!"));
    SetTextColor(Lab_ConectStatus, Qt::red);
    Img_ConectErro->show();
    Img_ConectOk->hide();
    setConfirmEnabled(false);
    tested_ = false;
    return false;
  }
  Lab_ConectStatus->setText(QStringLiteral("Conexão estabelecida com sucesso!"));
  SetTextColor(Lab_ConectStatus, QColor(0x008000));
  Img_ConectOk->show();
  Img_ConectErro->hide();
  setConfirmEnabled(true);
  tested_ = true;
  return true;
}

void Tsist_DModule_Conect::form_btConfirmarClick() {
  // Tests again even after a successful test, as the edits may have changed since.
  if (!btTeste1Click()) return;
  const ConnectionFields f = fields();
  try {
    if (sist_DModule) {
      // The ini file is written before the live connection is closed, so a failed write leaves the
      // program on its present database.
      if (sist_DModule->ConfigIni) WriteConnectionFields(*sist_DModule->ConfigIni, f);
      sist_DModule->LIMITE = qMax(kMinLimite, f.limitador);
      // The program goes on with the connection just tested.
      DbParams p = ConnectionParamsOf(f);
      // Matches the server text that WriteConnectionFields stores.
      p.server.remove(QLatin1Char(' '));
      if (sist_DModule->ConfigIni) {
        const DbParams stored = Tsist_DModule::connectionParams(*sist_DModule->ConfigIni);
        p.keepTransportOf(stored);
      }
      // Closed first, so that the new parameters take effect with the open that follows.
      sist_DModule->DATABASE.close();
      sist_DModule->DATABASE.setParams(p);
      sist_DModule->DATABASE.open();
      // Entries cached so far came from the former connection, so they are dropped once the new
      // one is open.
      ClearCadastroCache();
    }
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    // The dialog stays open with its values, so the user can correct them and confirm again.
    return;
  }
  ShowMessageBox(QStringLiteral("Configurações aplicadas com sucesso."));
  accept();
}

void Tsist_DModule_Conect::PnTituloCloseImgClick() { reject(); }
