#pragma once
// The login dialog: the attendance sectors the user works in, nick and
// password. It cannot be left without a successful login; the caller ends
// the program when ShowLoginDialog answers false.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QFrame;
class TImage;
class TPanelButton;

namespace LoginSeams {
// Opens the database connection dialog over the login (filled by the frame).
extern std::function<void()> OpenConnectionDialog;
// Hands the logged-in user's open cash register to the attendance desk
// (filled by the frame with CarregarCaixaUsuario of the cashier).
extern std::function<void()> LoadUserCashRegister;
}  // namespace LoginSeams

class Tsist_Login : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Login(QWidget* parent = nullptr);

  bool Ok = false;

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  TImage* btTopMinimizar;
  TImage* form_ImgBD;
  QLabel* LabelTitulo;
  QListWidget* edAtendimento;
  QLabel* Label1;
  QLineEdit* EdUsuario;
  QLabel* Label2;
  QLineEdit* EdSenha;
  TPanelButton* form_btConfirmar;
  TPanelButton* form_btCancelar;
  QLabel* Image1;

  // Fills the sectors from the "ATESETORS" list, every one ticked.
  void LoadSectors();
  void Login();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void LoginChecked();
  // A user who typed the default password chooses a new one; false: no login.
  bool ChangeDefaultPassword(const QString& nick, const QString& standard);
};

// Shows the login dimmed over the main window; true when a user logged in.
bool ShowLoginDialog();
