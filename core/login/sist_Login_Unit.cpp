/*
 * Asks for sectors, nick and password and, when they pass, stores the user and the ticked sectors
 * in the data module. Control runs from ShowLoginDialog through the modal loop to Login, which
 * turns exceptions from LoginChecked into message boxes. LoginChecked returns early on a failed
 * check, leaving the dialog open for another try, and sets Ok just before closing, so Ok tells the
 * caller whether the window closed after a login or was simply dismissed. The sectors come from
 * the database, so LoadSectors runs at construction and again once the connection button has
 * brought a connection.
 */
#include "core/login/sist_Login_Unit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <memory>

#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/data/CadastroCache.h"
#include "core/login/UserAuth.h"
#include "core/login/UsersRegister.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "core/ui/AppComponents.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace LoginSeams {
// Both stay empty until filled from outside; calling an empty std::function throws, so the uses
// below test it first.
std::function<void()> OpenConnectionDialog;
std::function<void()> LoadUserCashRegister;
}  // namespace LoginSeams

namespace {
QPixmap userPicture() { return Icons::pixmap(QStringLiteral("picture"), QStringLiteral("ImgUsuario"), QSize(110, 110)); }

QPixmap minimisePicture() { return Icons::pixmap(QStringLiteral("button"), QStringLiteral("ImgMinimizar"), QSize(18, 18)); }

QPixmap databasePicture() { return Icons::pixmap(QStringLiteral("button"), QStringLiteral("ImgBanco"), QSize(18, 18)); }

// Centres the 22-pixel picture in a 37-pixel holder. The title's layout must be a QHBoxLayout with
// the close cross as its last item, since the cast is not checked at run time.
TImage* titleImage(const QString& name, const QPixmap& pm, QFrame* title) {
  auto* holder = new QFrame(title);
  holder->setFixedWidth(37);
  auto* l = new QHBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  auto* img = new TImage(name, holder);
  img->setPixmap(pm);
  img->setFixedSize(22, 22);
  img->setCursor(Qt::PointingHandCursor);
  l->addWidget(img, 0, Qt::AlignCenter);
  // Before the close cross, which is the last item of the title panel.
  auto* lay = static_cast<QHBoxLayout*>(title->layout());
  lay->insertWidget(lay->count() - 1, holder);
  return img;
}
}  // namespace

Tsist_Login::Tsist_Login(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Login"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(442, 303);
  SetPanelColor(this, Qt::white);
  QFont f(QStringLiteral("Segoe UI"));
  f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
  // Sized in pixels like the fixed geometry below, so the text keeps its proportion to the boxes
  // at another font resolution.
  f.setPixelSize(13);
  setFont(f);

  PnTitulo = MakeTitlePanel(this, QStringLiteral("    Identificação do Usuário"), &form_ImgClose);
  PnTitulo->setGeometry(0, 0, 442, 35);
  // From the right: close, minimise, database connection.
  form_ImgBD = titleImage(QStringLiteral("form_ImgBD"), databasePicture(), PnTitulo);
  // Inserted second, so it lands between the database picture and the close cross.
  btTopMinimizar = titleImage(QStringLiteral("btTopMinimizar"), minimisePicture(), PnTitulo);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(20, 60, 110, 110);
  Image1->setPixmap(userPicture());

  LabelTitulo = new QLabel(QStringLiteral("Setores"), this);
  LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
  LabelTitulo->setGeometry(158, 45, 120, 18);
  edAtendimento = new QListWidget(this);
  edAtendimento->setObjectName(QStringLiteral("edAtendimento"));
  edAtendimento->setGeometry(158, 64, 264, 80);

  Label1 = new QLabel(QStringLiteral("Usuário"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(158, 152, 130, 18);
  EdUsuario = new QLineEdit(this);
  EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
  EdUsuario->setGeometry(158, 171, 130, 26);
  Label2 = new QLabel(QStringLiteral("Senha"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(301, 152, 121, 18);
  EdSenha = new QLineEdit(this);
  EdSenha->setObjectName(QStringLiteral("EdSenha"));
  EdSenha->setGeometry(301, 171, 121, 26);
  EdSenha->setEchoMode(QLineEdit::Password);

  form_btConfirmar = new TPanelButton(QStringLiteral("form_btConfirmar"), QStringLiteral("Login"), 1, this);
  form_btConfirmar->setGeometry(322, 244, 100, 39);
  form_btCancelar = new TPanelButton(QStringLiteral("form_btCancelar"), QStringLiteral("Finalizar"), 2, this);
  form_btCancelar->setGeometry(212, 244, 100, 39);

  setTabOrder(edAtendimento, EdUsuario);
  setTabOrder(EdUsuario, EdSenha);
  setTabOrder(EdSenha, edAtendimento);

  // The form previews every key.
  installEventFilter(this);
  // Keys go to the focused child, so a filter on the dialog alone would not see them first. This
  // must stay below the creation of the widgets, because findChildren returns just those that
  // exist by now.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);

  connect(form_btConfirmar, &TPanelButton::clicked, this, &Tsist_Login::Login);
  connect(form_btCancelar, &TPanelButton::clicked, this, &QDialog::close);
  connect(form_ImgClose, &TImage::clicked, this, &QDialog::close);
  connect(btTopMinimizar, &TImage::clicked, this, [] {
    // Minimises the program's other visible windows along with the login, which would otherwise
    // leave them on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) w->setWindowState(w->windowState() | Qt::WindowMinimized);
  });
  connect(form_ImgBD, &TImage::clicked, this, [this] {
    if (LoginSeams::OpenConnectionDialog) LoginSeams::OpenConnectionDialog();
    // A connection mended here brings the sectors to log in with.
    if (sist_DModule && sist_DModule->DATABASE.isConnected()) LoadSectors();
  });

  LoadSectors();
  Ok = false;
}

void Tsist_Login::LoadSectors() {
  // Clearing first keeps a reload from doubling the items. Without a connection the list stays
  // empty, and LoginChecked then refuses for want of a ticked sector.
  edAtendimento->clear();
  // A server that could not be reached at start-up was reported then; the
  // list fills once the connection is mended from the database button.
  if (sist_DModule && !sist_DModule->DATABASE.isConnected()) return;
  try {
    TQryCONSULTA q;
    q.setSQL(QStringLiteral("select V1 from SISTEMA_CADASTRO_ITENS where INDICE = :indice"));
    q.setParam(QStringLiteral("indice"), QStringLiteral("ATESETORS"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
      auto* item = new QListWidgetItem(q.field(0).asString(), edAtendimento);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Checked);
    }
  } catch (const std::exception& e) {
    // An unreachable database leaves the list empty; the database button still works.
    ShowExceptionBox(e);
  }
}

// Empties both fields at each show, since ShowLoginDialog may bring back a form that still holds
// the last typed text. Pending events run before the focus is set, so the cursor ends up in the
// nick.
void Tsist_Login::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  EdUsuario->clear();
  EdSenha->clear();
  QApplication::processEvents();
  EdUsuario->setFocus(Qt::OtherFocusReason);
}

// Enter in the password logs in; elsewhere it acts as Tab, so Enter in the nick moves to the
// password and a second Enter submits. Returning true also keeps an unused key from travelling up
// to the dialog, where this same filter would handle it again.
bool Tsist_Login::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only the close button and "Finalizar" leave the login (and end the program).
    if (k->key() == Qt::Key_Escape) return true;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      if (EdSenha->hasFocus() || o == EdSenha) Login();
      else focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void Tsist_Login::Login() {
  try {
    LoginChecked();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void Tsist_Login::LoginChecked() {
  // Emptied before the checks and filled after them, so a refused attempt leaves no sectors
  // selected.
  sist_DModule->SetoresSelecionados.clear();
  QStringList ticked;
  for (int i = 0; i < edAtendimento->count(); ++i)
    if (edAtendimento->item(i)->checkState() == Qt::Checked) ticked << edAtendimento->item(i)->text();
  if (ticked.isEmpty()) {
    ShowMessageBox(QStringLiteral("Selecione pelo menos um setor!"));
    return;
  }
  const auto user = UserAuth::Login(sist_DModule->DATABASE, EdUsuario->text(), EdSenha->text());
  if (!user) {
    ShowMessageBox(QStringLiteral("Usuário ou senha inválida!"));
    EdUsuario->clear();
    EdSenha->clear();
    EdUsuario->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Every new user receives the same default password: nobody works with it.
  const QString standard = GetCadastroValue(UsersRegister::kDefaultPasswordCode);
  // The tests run left to right: with no default password stored, or another one typed, the change
  // dialog never appears. When the change is not made, the nick stays in its field and just the
  // password must be typed again.
  if (!standard.isEmpty() && EdSenha->text() == standard && !ChangeDefaultPassword(user->nick, standard)) {
    EdSenha->clear();
    EdSenha->setFocus(Qt::OtherFocusReason);
    return;
  }
  sist_DModule->UsuarioID = user->id;
  sist_DModule->UsuarioNick = user->nick;
  // Runs after the user's id and nick are stored, so the hook can read them; the selected sectors
  // are still empty at this point.
  if (LoginSeams::LoadUserCashRegister) LoginSeams::LoadUserCashRegister();
  sist_DModule->SetoresSelecionados = ticked;
  // Must precede close(), because ShowLoginDialog reads it as soon as the modal loop ends.
  Ok = true;
  close();
}

// Returns true only after the new password has been handed to SetPassword; the three refusals each
// show their own message and return false, which stops the login.
bool Tsist_Login::ChangeDefaultPassword(const QString& nick, const QString& standard) {
  ShowMessageBox(QStringLiteral("Sua senha é a senha padrão e deve ser trocada agora."));
  TArrayString valores;
  PerguntarValores(QStringLiteral("Trocar Senha"), {QStringLiteral("Nova Senha"), QStringLiteral("Confirme a Nova Senha")},
                   {}, {40, 40}, {TTipos::tpSenha, TTipos::tpSenha}, {}, {}, valores);
  // Guards the two index accesses below; fewer than two answers count as no change made.
  if (valores.size() < 2) {
    ShowMessageBox(QStringLiteral("A senha padrão precisa ser trocada para entrar no sistema."));
    return false;
  }
  if (valores[0] != valores[1]) {
    ShowMessageBox(QStringLiteral("A confirmação não confere com a nova senha."));
    return false;
  }
  // Trimming serves this test alone: three blanks are refused as empty, while " abc " is passed on
  // with its blanks.
  if (valores[0].trimmed().isEmpty() || valores[0] == standard) {
    ShowMessageBox(QStringLiteral("Informe uma nova senha diferente da senha padrão."));
    return false;
  }
  // An exception here skips the success message and the rest of the login, and is shown by Login.
  UserAuth::SetPassword(sist_DModule->DATABASE, nick, standard, valores[0]);
  ShowMessageBox(QStringLiteral("Senha alterada com sucesso."));
  return true;
}

bool ShowLoginDialog() {
  Tsist_Login* form = FindOwnedForm<Tsist_Login>(QStringLiteral("sist_Login"));
  // Owns the form just when none was found, so a form made here is destroyed on return and a found
  // one is left to its owner.
  std::unique_ptr<Tsist_Login> owned;
  if (!form) {
    owned = std::make_unique<Tsist_Login>();
    form = owned.get();
  }
  // A reused form may still hold true from an earlier login, which would let a plain close count
  // as success.
  form->Ok = false;
  ShowModalDimmed(form);
  return form->Ok;
}
