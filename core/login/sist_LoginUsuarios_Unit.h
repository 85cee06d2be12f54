#pragma once
// The users register: the list of users, adding and editing one, changing a
// password, and (for a MASTER) the permissions of the user being edited.
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

#include "core/login/UsersRegister.h"

// The profession pick list comes from the clients' profession table when the
// program installs it here; unset, it is the data module's list.
namespace UsersRegisterSeams {
extern std::function<QStringList()> ProfessionNames;
}  // namespace UsersRegisterSeams

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QWidget;
class TClientDataSet;
class TDBGrid;
class TImage;
class TPanelButton;

class Tsist_LoginUsuarios : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_LoginUsuarios(QWidget* parent = nullptr);

  TClientDataSet* FDQuery1;
  QFrame* PnTitulo;
  TImage* form_ImgClose;

  QFrame* PanelBusca;
  TDBGrid* DBGrid1;
  TPanelButton* btNovo;
  TPanelButton* btEditar;
  TPanelButton* btSenha;

  QFrame* PanelCadastro;
  QLabel* dbtId;
  QLineEdit* dbtcpf_cnpj;
  QComboBox* dbtmf;
  QLineEdit* dbtnome;
  QTabWidget* PageControl1;
  QComboBox* dbtnacionalidade;
  QComboBox* dbtestado_civil;
  QComboBox* dbtprofissao;
  QLineEdit* dbtendereco;
  QComboBox* dbtfuncao;
  QComboBox* dbtnivel;
  QLineEdit* dbtnick;
  TPanelButton* btSalvar;
  TPanelButton* btCancelar;

  // The "Permissões" page.
  QListWidget* lbPermissoes;
  QLineEdit* edPermissaoCodigo;
  QCheckBox* ckConsultar;
  QCheckBox* ckCadastrar;
  QCheckBox* ckEditar;
  QCheckBox* ckExcluir;
  TPanelButton* btPermissaoConceder;
  TPanelButton* btPermissaoRevogar;

  // The five buttons' shared handler.
  void ButtonClick(QObject* sender);
  // Rereads the list and puts the cursor on the user with this id.
  void Reload(int id = 0);

 private:
  void novo();
  void editar();
  void salvar();
  void cancelar();
  void mudarSenha();
  void updatePanels();
  void fillControls();
  UserRecord readControls() const;
  void refreshPermissions();
  void showPermission(const QString& codigo);
  void conceder();
  void revogar();
  bool mayGrant() const;
  bool isMaster() const;
  // Grants and revocations made on the "Permissões" page, written with the user.
  QList<UsersRegister::PermissionChange> pending_;
};

// A MASTER or a user holding the register's consult right may open it;
// anybody else needs a supervisor's authorisation first.
bool MayOpenUsersRegister();
// Opens the register when allowed; a refused authorisation opens nothing.
void OpenUsersRegister();
// The register for the frame's dialog registry; throws Exception with
// UsersRegisterRefusedMessage() when the authorisation is refused.
Tsist_LoginUsuarios* CreateUsersRegister();
QString UsersRegisterRefusedMessage();
