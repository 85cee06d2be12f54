/*
 * Asks for a nick and password and lets an operation go on when that user holds the consult right
 * of a permission code. AskPermission finds or creates the dialog, resets it with Prepare and
 * shows it again until Ok or Cancelar is set; the button handlers set these flags and close the
 * window. A refused or failed attempt sets neither flag, so the dialog stays open. The event
 * filter makes Enter walk through the fields instead of confirming.
 */
#include "core/login/sist_LoginPermissao_Unit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/data/sist_DModule_Unit.h"
#include "core/login/UserAuth.h"
#include "core/ui/AppComponents.h"
#include "core/ui/DialogScript.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
QPixmap keyPicture() { return Icons::pixmap(QStringLiteral("picture"), QStringLiteral("ImgChave"), QSize(128, 128)); }
}  // namespace

QString PermissionRefusedMessage() { return QStringLiteral("Usuário ou senha inválida, ou sem permissão."); }

Tsist_LoginPermissao::Tsist_LoginPermissao(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_LoginPermissao"));
  setWindowTitle(QStringLiteral("Permissão adicional"));
  setFixedSize(388, 233);
  SetPanelColor(this, QColor(0xFEFEFE));
  QFont f(QStringLiteral("Tahoma"));
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
  f.setPixelSize(11);
  setFont(f);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 128, 128);
  Image1->setPixmap(keyPicture());
  Label3 = new QLabel(this);
  Label3->setObjectName(QStringLiteral("Label3"));
  QFont bold = f;
  bold.setBold(true);
  Label3->setFont(bold);
  Label3->setGeometry(144, 10, 236, 18);
  StaticText1 = new QLabel(
      QStringLiteral("Atenção,  a ação exige a autorização de supervisor. Favor informe o usuário e senha para continuar."),
      this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setWordWrap(true);
  StaticText1->setGeometry(144, 32, 236, 48);
  Label1 = new QLabel(QStringLiteral("Usuário"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(144, 88, 236, 16);
  EdUsuario = new QComboBox(this);
  EdUsuario->setObjectName(QStringLiteral("EdUsuario"));
  EdUsuario->setEditable(true);
  EdUsuario->setInsertPolicy(QComboBox::NoInsert);
  EdUsuario->setGeometry(144, 105, 236, 22);
  Label2 = new QLabel(QStringLiteral("Senha"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(144, 133, 236, 16);
  EdSenha = new QLineEdit(this);
  EdSenha->setObjectName(QStringLiteral("EdSenha"));
  EdSenha->setEchoMode(QLineEdit::Password);
  EdSenha->setGeometry(144, 150, 236, 22);
  btOk = new QPushButton(QStringLiteral("Ok"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setGeometry(224, 196, 75, 27);
  btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  btCancelar->setObjectName(QStringLiteral("btCancelar"));
  btCancelar->setGeometry(305, 196, 75, 27);

  // The focus order is a closed ring, and the Enter handling in eventFilter relies on it: from the
  // user field to the password, then to Ok.
  setTabOrder(EdUsuario, EdSenha);
  setTabOrder(EdSenha, btOk);
  setTabOrder(btOk, btCancelar);
  setTabOrder(btCancelar, EdUsuario);

  // This must come after the controls are built, because findChildren sees only those that exist
  // now. It also reaches the line edit inside the editable combo box, which is the widget that
  // really receives the keys typed there.
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  connect(btOk, &QPushButton::clicked, this, &Tsist_LoginPermissao::btOkClick);
  connect(btCancelar, &QPushButton::clicked, this, &Tsist_LoginPermissao::btCancelarClick);
}

// Must run before the dialog is shown for a request. The form may be a reused one, and an Ok left
// over from an earlier grant would end the loop in AskPermission at once, without asking.
void Tsist_LoginPermissao::Prepare(const QString& codigo, const QString& nick) {
  Cod = codigo;
  EdUsuario->setEditText(nick);
  EdSenha->clear();
  Label3->setText(QStringLiteral("Autorização [CÓDIGO:") + codigo + QStringLiteral("]"));
  Ok = false;
  Cancelar = false;
}

// A reused dialog keeps its last focus, so the user field takes it again at every showing.
void Tsist_LoginPermissao::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  EdUsuario->setFocus(Qt::OtherFocusReason);
}

bool Tsist_LoginPermissao::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter in the fields only moves on; it never confirms by itself.
    if (enter && (EdUsuario->isAncestorOf(qobject_cast<QWidget*>(o)) || o == EdUsuario || o == EdSenha)) {
      // Returning true stops the key here; QDialog would otherwise answer Enter by clicking its
      // default button and submit a half-filled form.
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void Tsist_LoginPermissao::btOkClick() {
  try {
    // Whoever is typed in is checked, not the logged-in user, so a supervisor can authorise at
    // someone else's desk. The request is for the consult right of Cod, whatever the operation
    // behind it is.
    if (CheckUserRight(Cod, EdUsuario->currentText(), int(UserRight::Consultar), EdSenha->text())) {
      Ok = true;
      close();
      return;
    }
  } catch (const std::exception& e) {
    // An error, such as a failed query, is not a refusal: the typed values stay for another try
    // and neither flag changes.
    ShowExceptionBox(e);
    return;
  }
  ShowMessageBox(PermissionRefusedMessage());
  // Both fields are emptied, so the next attempt starts from the user name and not from the nick
  // Prepare suggested.
  EdUsuario->setEditText(QString());
  EdSenha->clear();
  EdUsuario->setFocus(Qt::OtherFocusReason);
}

void Tsist_LoginPermissao::btCancelarClick() {
  Cancelar = true;
  close();
}

bool AskPermission(const QString& codigo) {
  Tsist_LoginPermissao* form = FindOwnedForm<Tsist_LoginPermissao>(QStringLiteral("sist_LoginPermissao"));
  // Holds the dialog only when it is created here and deletes it on return; a form found by name
  // is left to its owner.
  std::unique_ptr<Tsist_LoginPermissao> owned;
  if (!form) {
    owned = std::make_unique<Tsist_LoginPermissao>();
    form = owned.get();
  }
  form->Prepare(codigo, sist_DModule ? sist_DModule->UsuarioNick : QString());
  form->setWindowModality(Qt::ApplicationModal);
  // The close box brings the dialog back: only a grant or "Cancelar" ends it.
  while (!form->Ok && !form->Cancelar) {
    if (DialogScript::active()) {
      // Taken before the run, this count is the position of the record the run adds, which is
      // looked up below to see whether it was answered. An unanswered run leaves the loop with Ok
      // still false, so it counts as no permission.
      const qsizetype index = DialogScript::shown().size();
      form->show();
      DialogScript::run(*form);
      form->hide();
      // A scripted run that nobody answered would otherwise come back forever.
      if (!DialogScript::shown().value(index).answered) break;
    } else {
      // Escape ends exec just as the close box does, with neither flag set, so the loop opens the
      // dialog again.
      form->exec();
    }
  }
  return form->Ok;
}
