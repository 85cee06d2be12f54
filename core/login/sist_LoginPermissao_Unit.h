#pragma once
// The authorisation dialog: a user, by default the logged-in one, proves
// identity with nick and password for an operation that needs a permission.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tsist_LoginPermissao : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_LoginPermissao(QWidget* parent = nullptr);

  bool Ok = false;
  bool Cancelar = false;
  QString Cod;

  QLabel* Image1;
  QLabel* Label3;
  QLabel* StaticText1;
  QLabel* Label1;
  QComboBox* EdUsuario;
  QLabel* Label2;
  QLineEdit* EdSenha;
  QPushButton* btOk;
  QPushButton* btCancelar;

  // Prepares the dialog for one request of the code.
  void Prepare(const QString& codigo, const QString& nick);
  void btOkClick();
  void btCancelarClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
};

// The message of a failed attempt; the dialog stays open for another try.
QString PermissionRefusedMessage();

// True when a user who holds the consult right of the code was identified;
// false only when the user gave up ("Cancelar"). Asks again on every call.
bool AskPermission(const QString& codigo);
