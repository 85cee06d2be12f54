/*
 * Shows the users in a grid and edits one at a time in a second panel laid over it, visible
 * according to the state of FDQuery1. Starting an edit puts the dataset in Insert or Edit and
 * fills the controls from the current row; saving reads the controls back into a record and hands
 * it to UsersRegister, after which the row's edit is dropped and the list is read again.
 * Permission changes collect in pending_ and reach the database only with that save. The functions
 * at the end check the right to open the window before they build it.
 */
#include "core/login/sist_LoginUsuarios_Unit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <memory>

#include "core/data/CadastroCache.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/login/UserAuth.h"
#include "core/login/UsersRegister.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/AppComponents.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

// When set, this function supplies the profession names in place of the data module's list; it
// must be set before the window is built, since the list is read once in the constructor.
std::function<QStringList()> UsersRegisterSeams::ProfessionNames;

namespace {
const QColor kEntryColor(0xFFFF00);

// Two roles are set because a line edit paints its field with Base, while a combo box that cannot
// be typed in takes its colour from Button in many styles.
void paintEntry(QWidget* w) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, kEntryColor);
  p.setColor(QPalette::Button, kEntryColor);
  w->setPalette(p);
}

QLineEdit* upperEdit(const QString& name, QWidget* parent, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  paintEntry(e);
  // textEdited reports typing but not setText, so the correction below does not call this handler
  // again, and values set by the program keep their letter case.
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    const QString up = t.toUpper();
    if (up == t) return;
    // setText moves the cursor to the end, so its position is put back. Typing "a" after JO in JOO
    // gives JOaO with the cursor at 3; without this it would jump to 4 and the next letter would
    // land in the wrong place.
    const int pos = e->cursorPosition();
    e->setText(up);
    e->setCursorPosition(pos);
  });
  return e;
}

QComboBox* pickList(const QString& name, QWidget* parent, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  // addItems on an empty box selects the first entry. Clearing the selection keeps an untouched
  // list blank, and its empty text is then saved as null instead of as a choice nobody made.
  c->setCurrentIndex(-1);
  paintEntry(c);
  return c;
}

// A stored value outside the list is still shown and kept.
void setPick(QComboBox* c, const QString& value) {
  // Without this an empty field would go on showing the choice of the user edited before.
  if (value.isEmpty()) {
    c->setCurrentIndex(-1);
    return;
  }
  // The match is exact, including letter case. An added value stays in the list while the window
  // lives, so it can be chosen for other users too.
  if (c->findText(value) < 0) c->addItem(value);
  c->setCurrentIndex(c->findText(value));
}

QLabel* caption(const QString& text, QWidget* parent, int x, int y, int w = 200) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(x, y, w, 16);
  return l;
}

// Names are put in upper case before duplicates are removed, so that "Advogado" and "ADVOGADO"
// become one entry. The sort compares character codes, which places an accented initial after Z.
// Without a data module the list is empty.
QStringList professions() {
  if (UsersRegisterSeams::ProfessionNames) return UsersRegisterSeams::ProfessionNames();
  QStringList out;
  if (sist_DModule)
    for (const QString& p : sist_DModule->ListaProfissao) out << p.toUpper();
  out.removeDuplicates();
  out.sort();
  return out;
}
}  // namespace

// The data module must exist before the window is created, because the Reload at the end reads the
// users through its connection.
Tsist_LoginUsuarios::Tsist_LoginUsuarios(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_LoginUsuarios"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(741, 509);
  SetPanelColor(this, QColor(0xFEFEFE));

  // The window has no frame, so this panel stands in for the title bar. It also fills
  // form_ImgClose, which is connected further down.
  PnTitulo = MakeTitlePanel(this, QStringLiteral("    Identificação do Usuário"), &form_ImgClose);
  PnTitulo->setGeometry(0, 0, 741, 35);

  // Created before the panels because the grid is bound to it and updatePanels reads its state.
  FDQuery1 = new TClientDataSet(QStringLiteral("FDQuery1"), this);

  // The list.
  PanelBusca = new QFrame(this);
  PanelBusca->setObjectName(QStringLiteral("PanelBusca"));
  PanelBusca->setGeometry(0, 35, 741, 474);
  DBGrid1 = new TDBGrid(PanelBusca);
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->setGeometry(20, 16, 701, 370);
  DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  DBGrid1->setDataSet(FDQuery1);
  btNovo = new TPanelButton(QStringLiteral("btNovo"), QStringLiteral("Novo"), 1, PanelBusca);
  btNovo->setGeometry(401, 410, 100, 39);
  btEditar = new TPanelButton(QStringLiteral("btEditar"), QStringLiteral("Editar"), 1, PanelBusca);
  btEditar->setGeometry(511, 410, 100, 39);
  btSenha = new TPanelButton(QStringLiteral("btSenha"), QStringLiteral("Mudar Senha"), 2, PanelBusca);
  btSenha->setGeometry(621, 410, 100, 39);

  // The edit panel.
  PanelCadastro = new QFrame(this);
  PanelCadastro->setObjectName(QStringLiteral("PanelCadastro"));
  PanelCadastro->setGeometry(0, 35, 741, 474);
  auto* heading = new QLabel(QStringLiteral("DADOS DO USUARIO"), PanelCadastro);
  heading->setObjectName(QStringLiteral("LabelDados"));
  QFont hf = heading->font();
  hf.setBold(true);
  heading->setFont(hf);
  heading->setGeometry(20, 12, 200, 18);
  dbtId = new QLabel(PanelCadastro);
  dbtId->setObjectName(QStringLiteral("dbtId"));
  dbtId->setFont(hf);
  dbtId->setGeometry(230, 12, 100, 18);
  caption(QStringLiteral("CPF/CNPJ"), PanelCadastro, 20, 38);
  dbtcpf_cnpj = upperEdit(QStringLiteral("dbtcpf_cnpj"), PanelCadastro, 18);
  dbtcpf_cnpj->setGeometry(20, 55, 150, 24);
  caption(QStringLiteral("Sr/Sra"), PanelCadastro, 180, 38);
  dbtmf = pickList(QStringLiteral("dbtmf"), PanelCadastro, UsersRegister::FormasTratamento());
  dbtmf->setGeometry(180, 55, 70, 24);
  caption(QStringLiteral("Nome"), PanelCadastro, 260, 38);
  dbtnome = upperEdit(QStringLiteral("dbtnome"), PanelCadastro, 200);
  dbtnome->setGeometry(260, 55, 461, 24);

  PageControl1 = new QTabWidget(PanelCadastro);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setGeometry(20, 92, 701, 300);
  // Created without a parent because addTab takes the page over. The order of the two addTab calls
  // counts: salvar opens page 0 for identification problems and page 1 for permissions.
  auto* tabId = new QWidget;
  tabId->setObjectName(QStringLiteral("TabIdentificacao"));
  PageControl1->addTab(tabId, QStringLiteral("Identificação"));
  caption(QStringLiteral("Nacionalidade"), tabId, 12, 12);
  dbtnacionalidade = pickList(QStringLiteral("dbtnacionalidade"), tabId, UsersRegister::Nacionalidades());
  dbtnacionalidade->setGeometry(12, 29, 215, 24);
  caption(QStringLiteral("Estado Civil"), tabId, 237, 12);
  dbtestado_civil = pickList(QStringLiteral("dbtestado_civil"), tabId, UsersRegister::EstadosCivis());
  dbtestado_civil->setGeometry(237, 29, 215, 24);
  caption(QStringLiteral("Profissão"), tabId, 462, 12);
  dbtprofissao = pickList(QStringLiteral("dbtprofissao"), tabId, professions());
  dbtprofissao->setGeometry(462, 29, 215, 24);
  caption(QStringLiteral("Endereço"), tabId, 12, 64);
  dbtendereco = upperEdit(QStringLiteral("dbtendereco"), tabId, 200);
  dbtendereco->setGeometry(12, 81, 665, 24);
  caption(QStringLiteral("Função"), tabId, 12, 116);
  dbtfuncao = pickList(QStringLiteral("dbtfuncao"), tabId, UsersRegister::Funcoes());
  dbtfuncao->setGeometry(12, 133, 215, 24);
  caption(QStringLiteral("Nível de Permissão"), tabId, 237, 116);
  dbtnivel = pickList(QStringLiteral("dbtnivel"), tabId, UsersRegister::Niveis());
  dbtnivel->setGeometry(237, 133, 215, 24);
  caption(QStringLiteral("Usuário"), tabId, 462, 116);
  dbtnick = upperEdit(QStringLiteral("dbtnick"), tabId, 40);
  dbtnick->setGeometry(462, 133, 215, 24);

  auto* tabPerm = new QWidget;
  tabPerm->setObjectName(QStringLiteral("TabPermissoes"));
  PageControl1->addTab(tabPerm, QStringLiteral("Permissões"));
  caption(QStringLiteral("Permissões do usuário"), tabPerm, 12, 12);
  lbPermissoes = new QListWidget(tabPerm);
  lbPermissoes->setObjectName(QStringLiteral("lbPermissoes"));
  lbPermissoes->setGeometry(12, 29, 200, 220);
  caption(QStringLiteral("Código"), tabPerm, 232, 12);
  // Ten characters is the full length of a code such as SISCT10001.
  edPermissaoCodigo = upperEdit(QStringLiteral("edPermissaoCodigo"), tabPerm, 10);
  edPermissaoCodigo->setGeometry(232, 29, 150, 24);
  ckConsultar = new QCheckBox(QStringLiteral("Consultar"), tabPerm);
  ckConsultar->setObjectName(QStringLiteral("ckConsultar"));
  ckConsultar->setGeometry(232, 64, 150, 20);
  ckCadastrar = new QCheckBox(QStringLiteral("Cadastrar"), tabPerm);
  ckCadastrar->setObjectName(QStringLiteral("ckCadastrar"));
  ckCadastrar->setGeometry(232, 88, 150, 20);
  ckEditar = new QCheckBox(QStringLiteral("Editar"), tabPerm);
  ckEditar->setObjectName(QStringLiteral("ckEditar"));
  ckEditar->setGeometry(232, 112, 150, 20);
  ckExcluir = new QCheckBox(QStringLiteral("Excluir"), tabPerm);
  ckExcluir->setObjectName(QStringLiteral("ckExcluir"));
  ckExcluir->setGeometry(232, 136, 150, 20);
  btPermissaoConceder = new TPanelButton(QStringLiteral("btPermissaoConceder"), QStringLiteral("Conceder"), 1, tabPerm);
  btPermissaoConceder->setGeometry(232, 170, 100, 39);
  btPermissaoRevogar = new TPanelButton(QStringLiteral("btPermissaoRevogar"), QStringLiteral("Revogar"), 2, tabPerm);
  btPermissaoRevogar->setGeometry(342, 170, 100, 39);

  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, PanelCadastro);
  btSalvar->setGeometry(511, 410, 100, 39);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, PanelCadastro);
  btCancelar->setGeometry(621, 410, 100, 39);

  // The button is captured by value, since b changes with each turn of the loop. ButtonClick
  // compares it with the members to choose the action and is the common place where errors are
  // shown.
  for (TPanelButton* b : {btNovo, btEditar, btSalvar, btCancelar, btSenha})
    connect(b, &TPanelButton::clicked, this, [this, b] { ButtonClick(b); });
  connect(form_ImgClose, &TImage::clicked, this, &QDialog::close);
  // The handlers do not switch panels themselves: append, edit and cancel change the dataset's
  // state, and the panels follow from this signal.
  connect(FDQuery1, &TClientDataSet::stateChanged, this, &Tsist_LoginUsuarios::updatePanels);
  // Clearing the list also emits this signal, with an empty text, which showPermission ignores.
  connect(lbPermissoes, &QListWidget::currentTextChanged, this, &Tsist_LoginUsuarios::showPermission);
  connect(btPermissaoConceder, &TPanelButton::clicked, this, &Tsist_LoginUsuarios::conceder);
  connect(btPermissaoRevogar, &TPanelButton::clicked, this, &Tsist_LoginUsuarios::revogar);

  Reload();
  // Sets the first view by hand, so that it does not depend on the load having announced a change
  // of state.
  updatePanels();
}

// Reads the whole list again and puts the cursor on the given user. With id 0, or an id that is
// not in the list, it stays on the first row.
void Tsist_LoginUsuarios::Reload(int id) {
  TQryCONSULTA q(&sist_DModule->DATABASE);
  q.setSQL(UsersRegister::ListSQL());
  q.open();
  FDQuery1->loadFromQuery(q, true);
  if (TDataField* f = FDQuery1->findField(QStringLiteral("id"))) f->DisplayFormat = QStringLiteral("000000");
  DBGrid1->setColumns({{QStringLiteral("id"), QStringLiteral("Matricula"), 64},
                       {QStringLiteral("nome"), QStringLiteral("Nome Completo"), 305},
                       {QStringLiteral("nick"), QStringLiteral("UserName"), 136},
                       {QStringLiteral("funcao"), QStringLiteral("Função"), 137}});
  FDQuery1->first();
  if (id > 0) {
    // Record numbers start at 1, so the loop runs up to and including recordCount.
    for (int r = 1; r <= FDQuery1->recordCount(); ++r)
      if (FDQuery1->valueAt(r, FDQuery1->fieldByName(QStringLiteral("id"))->index()).toInt() == id) {
        FDQuery1->setRecNo(r);
        break;
      }
  }
}

// Insert and Edit count as editing; any other state shows the list.
void Tsist_LoginUsuarios::updatePanels() {
  const bool editing =
      FDQuery1->state() == TClientDataSet::State::Insert || FDQuery1->state() == TClientDataSet::State::Edit;
  PanelCadastro->setVisible(editing);
  PanelBusca->setVisible(!editing);
}

void Tsist_LoginUsuarios::ButtonClick(QObject* sender) {
  try {
    if (sender == btNovo) novo();
    else if (sender == btEditar) editar();
    else if (sender == btSalvar) salvar();
    else if (sender == btCancelar) cancelar();
    else if (sender == btSenha) mudarSenha();
  } catch (const std::exception& e) {
    // Errors are shown here because an exception must not leave a slot and travel through Qt's
    // event loop. The state is not touched, so a failed save leaves the edit panel open with what
    // was typed.
    ShowExceptionBox(e);
  }
}

void Tsist_LoginUsuarios::novo() {
  // The state has to be Insert before fillControls runs, which then leaves the id blank and the
  // permission controls disabled.
  FDQuery1->append();
  fillControls();
}

// Asks the database on every call instead of keeping the answer, so a level changed while the
// window is open takes effect. Without a data module nobody is MASTER.
bool Tsist_LoginUsuarios::isMaster() const {
  return sist_DModule && UsersRegister::IsMaster(sist_DModule->DATABASE, sist_DModule->UsuarioID);
}

void Tsist_LoginUsuarios::editar() {
  // An empty list has no current row to edit.
  if (FDQuery1->isEmpty()) return;
  FDQuery1->edit();
  fillControls();
}

// Expects the dataset to be in Insert or Edit already, as both the id label and the permission
// page depend on it.
void Tsist_LoginUsuarios::fillControls() {
  auto val = [&](const char* name) { return FDQuery1->fieldByName(QLatin1String(name))->asString(); };
  const bool inserting = FDQuery1->state() == TClientDataSet::State::Insert;
  dbtId->setText(inserting ? QString() : FDQuery1->fieldByName(QStringLiteral("id"))->displayText());
  dbtcpf_cnpj->setText(val("q_cpf_cnpj"));
  setPick(dbtmf, val("mf"));
  dbtnome->setText(val("nome"));
  setPick(dbtnacionalidade, val("q_nacionalidade"));
  setPick(dbtestado_civil, val("q_estado_civil"));
  setPick(dbtprofissao, val("q_profissao"));
  dbtendereco->setText(val("q_endereco"));
  setPick(dbtfuncao, val("funcao"));
  setPick(dbtnivel, val("nivel"));
  // Only a MASTER gives levels.
  dbtnivel->setEnabled(isMaster());
  dbtnick->setText(val("nick"));
  PageControl1->setCurrentIndex(0);
  // Must be emptied before the refresh, which merges it into the stored codes. Grants left from
  // another user would otherwise show up here and be saved for this one.
  pending_.clear();
  refreshPermissions();
}

UserRecord Tsist_LoginUsuarios::readControls() const {
  UserRecord u;
  // While inserting, the id stays 0, which CheckUser and SaveUser take as the sign of a new user.
  if (FDQuery1->state() == TClientDataSet::State::Edit)
    u.id = FDQuery1->fieldByName(QStringLiteral("id"))->asInteger();
  u.mf = dbtmf->currentText();
  u.nome = dbtnome->text();
  u.nick = dbtnick->text();
  u.funcao = dbtfuncao->currentText();
  u.nivel = dbtnivel->currentText();
  u.q_nacionalidade = dbtnacionalidade->currentText();
  u.q_estado_civil = dbtestado_civil->currentText();
  u.q_profissao = dbtprofissao->currentText();
  u.q_cpf_cnpj = dbtcpf_cnpj->text();
  u.q_endereco = dbtendereco->text();
  return u;
}

void Tsist_LoginUsuarios::salvar() {
  const UserRecord u = readControls();
  const int acting = sist_DModule->UsuarioID;
  using F = UsersRegister::UserProblem::Field;
  // The unsaved grants are checked together with the record, so a user who lost the MASTER level
  // after making them is stopped here, before the confirmation.
  const UsersRegister::UserProblem problem = UsersRegister::CheckUser(sist_DModule->DATABASE, u, acting, pending_);
  if (problem.field != F::None) {
    // The name field lies above the tabs and the nick and level lie on the first one. A grant
    // problem belongs to no single control, so the list of codes receives the focus.
    QWidget* field = problem.field == F::Nome   ? static_cast<QWidget*>(dbtnome)
                     : problem.field == F::Nick ? static_cast<QWidget*>(dbtnick)
                     : problem.field == F::Nivel ? static_cast<QWidget*>(dbtnivel)
                                                 : static_cast<QWidget*>(lbPermissoes);
    // The page is changed before the message because a control on a hidden page cannot take the
    // focus.
    PageControl1->setCurrentIndex(problem.field == F::Permissoes ? 1 : 0);
    ShowMessageFocus(problem.message, field);
    return;
  }
  if (!AskYesNo(QStringLiteral("Confirmar alterações?"))) return;
  QString defaultPassword;
  // The default password concerns new users alone. When the setting is blank no message appears
  // here, and SaveUser then refuses the insert with its own error.
  if (u.id == 0) {
    defaultPassword = GetCadastroValue(UsersRegister::kDefaultPasswordCode);
    if (!defaultPassword.trimmed().isEmpty()) ShowMessageBox(UsersRegister::DefaultPasswordMessage(defaultPassword));
  }
  // A rejected value leaves the row in edit mode (the caller shows the error).
  const int id = UsersRegister::SaveUser(sist_DModule->DATABASE, u, defaultPassword, acting, pending_);
  // Reached only after a successful save. If SaveUser throws, the grants stay in the list and the
  // user can correct the data and save again.
  pending_.clear();
  // The values are already in the database through SaveUser's script, so the dataset's own edit is
  // dropped, which also brings the list back. Reload then shows the row as stored, in upper case.
  FDQuery1->cancel();
  Reload(id);
}

// Grants and revocations made since the edit began are lost with it, as none of them has been
// written.
void Tsist_LoginUsuarios::cancelar() {
  pending_.clear();
  FDQuery1->cancel();
}

void Tsist_LoginUsuarios::mudarSenha() {
  // The nick is asked for and not taken from the selected row. The answers come back in the order
  // of the captions: nick, old password, new password.
  TArrayString valores;
  PerguntarValores(QStringLiteral("Mudar Senha"),
                   {QStringLiteral("NickName"), QStringLiteral("Senha Antiga"), QStringLiteral("Nova Senha")}, {},
                   {40, 40, 40}, {TTipos::tpTexto, TTipos::tpSenha, TTipos::tpSenha}, {}, {}, valores);
  // Fewer than three answers means the question was given up, and the indexes below would not
  // exist.
  if (valores.size() < 3) {
    ShowMessageBox(QStringLiteral("Operação cancelada."));
    return;
  }
  if (UsersRegister::ChangePassword(sist_DModule->DATABASE, valores[0], valores[1], valores[2]) ==
      UsersRegister::PasswordChange::OldMismatch) {
    ShowMessageBox(QStringLiteral("Senha anterior não confere."));
    return;
  }
  ShowMessageBox(QStringLiteral("Senha alterada com sucesso."));
}

// Needs Edit because a grant is stored under the user's id, which a new user does not have yet.
// The user must be saved first and then opened again.
bool Tsist_LoginUsuarios::mayGrant() const { return FDQuery1->state() == TClientDataSet::State::Edit && isMaster(); }

namespace {
const UsersRegister::PermissionChange* pendingFor(const QList<UsersRegister::PermissionChange>& pending,
                                                  const QString& codigo) {
  // Searched from the end so that the latest change to a code wins. The pointer leads into the
  // list itself and holds only until the list is changed.
  for (qsizetype i = pending.size() - 1; i >= 0; --i)
    if (pending[i].codigo == codigo) return &pending[i];
  return nullptr;
}
}  // namespace

// Rebuilds the permission page from the stored codes and pending_. It runs when an edit begins and
// after each grant or revocation, and leaves the code field and the boxes empty for the next
// entry.
void Tsist_LoginUsuarios::refreshPermissions() {
  lbPermissoes->clear();
  edPermissaoCodigo->clear();
  for (QCheckBox* c : {ckConsultar, ckCadastrar, ckEditar, ckExcluir}) c->setChecked(false);
  const bool allowed = mayGrant();
  // The element type is written out because the pointers are of different classes, from which the
  // compiler could not deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{lbPermissoes, edPermissaoCodigo, ckConsultar, ckCadastrar,
                                                    ckEditar, ckExcluir, btPermissaoConceder, btPermissaoRevogar})
    w->setEnabled(allowed);
  if (FDQuery1->state() != TClientDataSet::State::Edit) return;
  // The stored codes as the grants not saved yet leave them.
  QStringList codes = UsersRegister::ReadPermissionCodes(
      sist_DModule->DATABASE, FDQuery1->fieldByName(QStringLiteral("id"))->asInteger());
  // The changes are replayed in order. With A and B stored, revoking A and granting C leaves B and
  // C. Removing the code first also keeps a second grant of B from listing it twice.
  for (const UsersRegister::PermissionChange& c : pending_) {
    codes.removeAll(c.codigo);
    if (!c.revoke) codes << c.codigo;
  }
  codes.sort();
  lbPermissoes->addItems(codes);
}

void Tsist_LoginUsuarios::showPermission(const QString& codigo) {
  if (codigo.isEmpty() || FDQuery1->state() != TClientDataSet::State::Edit) return;
  // Called directly by the list's signal and not through ButtonClick, so it has to catch its own
  // errors.
  try {
    UserAuth::Rights r;
    // A change not saved yet hides the stored rights, so the boxes show what a save would write
    // and not what the database still holds.
    if (const UsersRegister::PermissionChange* c = pendingFor(pending_, codigo)) {
      r.consultar = c->consultar;
      r.cadastrar = c->cadastrar;
      r.editar = c->editar;
      r.excluir = c->excluir;
    } else {
      r = UserAuth::ReadRights(sist_DModule->DATABASE, FDQuery1->fieldByName(QStringLiteral("id"))->asInteger(),
                               codigo);
    }
    edPermissaoCodigo->setText(codigo);
    ckConsultar->setChecked(r.consultar);
    ckCadastrar->setChecked(r.cadastrar);
    ckEditar->setChecked(r.editar);
    ckExcluir->setChecked(r.excluir);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

void Tsist_LoginUsuarios::conceder() {
  const QString codigo = edPermissaoCodigo->text().trimmed();
  // The rule is tested again although the buttons are disabled without it, so the level is read
  // from the database at the moment of the grant. A blank code is ignored without a message.
  if (!mayGrant() || codigo.isEmpty()) return;
  UsersRegister::PermissionChange c;
  c.codigo = codigo;
  c.consultar = ckConsultar->isChecked();
  c.cadastrar = ckCadastrar->isChecked();
  c.editar = ckEditar->isChecked();
  c.excluir = ckExcluir->isChecked();
  // Granting the same code again adds a second entry instead of altering the first; pendingFor and
  // the replay in refreshPermissions both let the later one count.
  pending_ << c;
  refreshPermissions();
}

void Tsist_LoginUsuarios::revogar() {
  const QString codigo = edPermissaoCodigo->text().trimmed();
  if (!mayGrant() || codigo.isEmpty()) return;
  UsersRegister::PermissionChange c;
  c.codigo = codigo;
  // The four rights keep their default of false. The code is taken from the field, so it need not
  // be selected in the list.
  c.revoke = true;
  pending_ << c;
  refreshPermissions();
}

bool MayOpenUsersRegister() {
  const bool allowed =
      sist_DModule &&
      UserAuth::ReadRights(sist_DModule->DATABASE, sist_DModule->UsuarioID, UsersRegister::kPermissionCode)
          .has(int(UserRight::Consultar));
  // The dialog appears only when the logged-in user lacks the right, or when there is no data
  // module, and another user who holds it may then authorise the opening.
  return allowed || AskPermission(UsersRegister::kPermissionCode);
}

QString UsersRegisterRefusedMessage() { return QStringLiteral("Acesso não permitido!"); }

// Throws on refusal instead of returning null. The window has no parent, so the caller has to
// delete it.
Tsist_LoginUsuarios* CreateUsersRegister() {
  if (!MayOpenUsersRegister()) throw Exception(UsersRegisterRefusedMessage());
  return new Tsist_LoginUsuarios;
}

void OpenUsersRegister() {
  try {
    // Asked before the window is looked up or built, because its constructor already reads the
    // users. A refusal ends here without a message, as the user has just given up the dialog.
    if (!MayOpenUsersRegister()) return;
    Tsist_LoginUsuarios* form = FindOwnedForm<Tsist_LoginUsuarios>(QStringLiteral("sist_LoginUsuarios"));
    // Must outlive the modal call below: a window created here is deleted on leaving the block,
    // while one that was found stays with its owner.
    std::unique_ptr<Tsist_LoginUsuarios> owned;
    if (!form) {
      owned = std::make_unique<Tsist_LoginUsuarios>();
      form = owned.get();
    }
    ShowModalDimmed(form);
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}
