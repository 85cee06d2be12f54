#pragma once
// The user's cash register: the dialog that opens it with a balance and
// closes it with its totals, and the routines the login and the desk call.
#include <QDialog>

#include "core/kernel/Money.h"

class DbConnection;
class QLineEdit;
class QPushButton;
class TImage;

// The id of the user's cash register left open ("H" today, "P" an earlier
// day: either way the open one), 0 when there is none.
int ReadUserOpenCashRegister(DbConnection& db, int usuarioId);

// Reads the logged-in user's open cash register and hands it to the desk
// window ("Atd_Principal", its SetCAIXA). Database errors reach the caller.
void CarregarCaixaUsuario();

class TAtd_Caixa : public QDialog {
  Q_OBJECT
 public:
  explicit TAtd_Caixa(QWidget* parent = nullptr);

  bool Resultado = false;
  QLineEdit* edCaixa;
  QLineEdit* vrsInicial;
  QLineEdit* vrsServicos;
  QLineEdit* vrsEntrada;
  QLineEdit* vrsSaida;
  QLineEdit* vrsFinal;
  QPushButton* btConfirmar;
  QPushButton* btCancelar;
  QPushButton* btImprimir;
  TImage* ImgClose;

  // Read-only look: disabled, black on light grey; editable: red on white.
  static void SetReadOnlyLook(QLineEdit* e);
  static void SetEditableLook(QLineEdit* e);
  void Imprimir();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

// The desk takes the user's register opened today; one of an earlier day is
// closed first and a new one opened; with none the opening dialog is shown.
bool VerificarCaixa();
// The opening dialog; true when a register was opened and the desk took it.
bool AbrirCaixa();
// The closing dialog for register Id; true when the closing was confirmed and stored.
bool FecharCaixa(int Id);
