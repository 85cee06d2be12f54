#pragma once
// "Configurar conexão": where this machine finds the office database, its
// desk number and rows per page. A test connects on a connection of its own,
// so a failed test leaves the running connection alone; Confirm stores the
// values in config.ini and moves the program's connection to them.
#include <QDialog>

#include "core/db/DbConnection.h"

class IniFile;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TImage;
class TPanelButton;

struct ConnectionFields {
  QString servidor;
  QString porta;
  QString banco;
  QString usuario;
  QString senha;
  int servicos = 3309;
  int limitador = 100;
  QString guiche;
};
// What the dialog shows for config.ini (defaults for the missing keys).
ConnectionFields ReadConnectionFields(const IniFile& ini);
// The parameters a test connects with: the fields as typed.
DbParams ConnectionParamsOf(const ConnectionFields& f);
// Writes the fields: the server without blanks, the limit at least 100.
void WriteConnectionFields(IniFile& ini, const ConnectionFields& f);

class Tsist_DModule_Conect : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_DModule_Conect(QWidget* parent = nullptr);

  void FormCreate();
  // True when the typed connection could be made.
  bool btTeste1Click();
  void form_btConfirmarClick();
  void PnTituloCloseImgClick();
  ConnectionFields fields() const;

  QTabWidget* TabbedNotebook1;
  QLineEdit* edConf_Servidor;
  QLineEdit* edConf_Porta;
  QLineEdit* edConf_Banco;
  QLineEdit* edConf_Usuario;
  QLineEdit* edConf_Senha;
  QLineEdit* edConf_Servicos;
  QLineEdit* edGuiche;
  QLineEdit* edLimitador;
  QLabel* Lab_ConectStatus;
  QLabel* Img_ConectOk;
  QLabel* Img_ConectErro;
  TPanelButton* btTeste;
  TPanelButton* form_btConfirmar;
  TPanelButton* form_btCancelar;
  TImage* PnTituloCloseImg;

 private:
  void setConfirmEnabled(bool on);
  bool tested_ = false;
  QString storedPassword_;
};
