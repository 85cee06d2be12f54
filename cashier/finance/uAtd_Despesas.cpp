/*
 * Shows the expense form as a modal window and saves it on the desk's open register. NovaDespesa()
 * and EditarDespesa() find or create the window, fill it with Limpar() or Carregar(), show it and
 * then read Resultado. That field links the steps: it holds the id being edited, Formulario()
 * hands it to the save, the save replaces it with the stored id, and done() zeroes it on a cancel.
 * The checks and the database work are left to Expenses; the class handles the widgets, the lists
 * and the keys.
 */
#include "cashier/finance/uAtd_Despesas.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/desk/uAtd_Principal.h"
#include "core/controls/CadastroKeyHandler.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/NumberText.h"
#include "core/settings/CadastroItens.h"
#include "core/settings/sist_Configuracoes_Listas_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/AppComponents.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TMaskEdit.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
const QString kDateMask = QStringLiteral("99/99/9999;1;_");
// An office that has not configured its sources yet still pays from the register.
const QString kFontePadrao = QStringLiteral("CAIXA");
// Set as the object name in the constructor and searched for by windowFor(); the two must stay the
// same or an existing window is not found.
const QString kWindowName = QStringLiteral("Atd_Despesas");

bool isEnter(int key) { return IsEnterKey(key); }

// The "..." button beside a list. It takes no focus, so the field being filled keeps it, and
// without auto-default the dialog doesn't press it on Enter.
QPushButton* listButton(const QString& name, QWidget* parent) {
  auto* b = new QPushButton(QStringLiteral("..."), parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  b->setFocusPolicy(Qt::NoFocus);
  b->setFixedWidth(32);
  return b;
}

// Selects the entry of that text; a stored value no longer in the list is
// added, so that saving does not wipe it.
void selectText(QComboBox* box, const QString& text) {
  int i = box->findText(text);
  // A blank text that is not in the list leaves i at -1, which clears the selection instead of
  // adding an empty entry.
  if (i < 0 && !text.trimmed().isEmpty()) {
    box->addItem(text);
    i = box->count() - 1;
  }
  box->setCurrentIndex(i);
}

// The register open on the desk, or 0 when there is no desk window; the callers take zero or less
// as no open register.
int deskCaixa() {
  TAtd_Principal* desk = TAtd_Principal::Instance();
  return desk ? desk->Caixa() : 0;
}

// The window found by name or created with the application as owner.
TAtd_Despesas* windowFor(DbConnection* db, std::unique_ptr<TAtd_Despesas>& owned) {
  // A window found by name leaves "owned" empty, so it survives the call. One created here has no
  // parent and belongs to the caller's pointer, which destroys it when the caller returns; the
  // caller must read Resultado before that.
  TAtd_Despesas* w = FindOwnedForm<TAtd_Despesas>(kWindowName);
  if (!w) {
    owned = std::make_unique<TAtd_Despesas>(nullptr, db);
    w = owned.get();
  }
  return w;
}
}  // namespace

// Builds the window from top to bottom, then wires the keys and buttons, and at the end loads the
// lists and clears the form. The object names are more than labels: a refused save finds the field
// to focus by its name.
TAtd_Despesas::TAtd_Despesas(QWidget* owner, DbConnection* db) : QDialog(owner), db_(db) {
  setObjectName(kWindowName);
  setWindowTitle(QStringLiteral("Contas a Pagar"));
  setProperty("scriptTitle", QStringLiteral("    Contas a Pagar Pendentes"));
  SetPanelColor(this, QColor(0xFEFEFE));
  resize(620, 430);
  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Contas a Pagar Pendentes"), &ImgClose,
                                          {.closeName = QStringLiteral("ImgClose"), .spacing = -1});
  root->setContentsMargins(0, 0, 0, 12);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 8, 16, 8);
  body->setSpacing(8);
  auto* numero = new QHBoxLayout;
  auto* numeroCaption = new QLabel(QStringLiteral("Número:"), this);
  dsp_dbtNumero = new QLabel(QStringLiteral("000000"), this);
  dsp_dbtNumero->setObjectName(QStringLiteral("dsp_dbtNumero"));
  QFont nf = dsp_dbtNumero->font();
  nf.setPixelSize(16);
  nf.setBold(true);
  dsp_dbtNumero->setFont(nf);
  numeroCaption->setFont(nf);
  SetTextColor(dsp_dbtNumero, QColor(0x34474B));
  numero->addWidget(numeroCaption);
  numero->addWidget(dsp_dbtNumero);
  numero->addStretch(1);
  body->addLayout(numero);

  auto* ident = new QGroupBox(QStringLiteral("Identificação da Despesa"), this);
  {
    auto* g = new QGridLayout(ident);
    dsp_dbtTipo = new QComboBox(ident);
    dsp_dbtTipo->setObjectName(QStringLiteral("dsp_dbtTipo"));
    dsp_dbtTipoBt = listButton(QStringLiteral("dsp_dbtTipoBt"), ident);
    dsp_dbtDescricao = new QLineEdit(ident);
    dsp_dbtDescricao->setObjectName(QStringLiteral("dsp_dbtDescricao"));
    dsp_dbtDescricao->setMaxLength(200);
    g->addWidget(new QLabel(QStringLiteral("Tipo"), ident), 0, 0);
    auto* tipo = new QHBoxLayout;
    tipo->addWidget(dsp_dbtTipo, 1);
    tipo->addWidget(dsp_dbtTipoBt);
    g->addLayout(tipo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Descrição"), ident), 1, 0);
    g->addWidget(dsp_dbtDescricao, 1, 1);
    g->setColumnStretch(1, 1);
  }
  body->addWidget(ident);

  auto* escrit = new QGroupBox(QStringLiteral("Dados Escriturários"), this);
  {
    auto* g = new QGridLayout(escrit);
    dsp_dbtDocumento = new QLineEdit(escrit);
    dsp_dbtDocumento->setObjectName(QStringLiteral("dsp_dbtDocumento"));
    dsp_dbtDocumento->setMaxLength(60);
    dsp_dbtVencimento = new TMaskEdit(escrit);
    dsp_dbtVencimento->setObjectName(QStringLiteral("dsp_dbtVencimento"));
    dsp_dbtVencimento->setEditMask(kDateMask);
    dsp_dbtvrsValor = new QLineEdit(QStringLiteral("R$ 0,00"), escrit);
    dsp_dbtvrsValor->setObjectName(QStringLiteral("dsp_dbtvrsValor"));
    dsp_dbtvrsValor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont vf = dsp_dbtvrsValor->font();
    vf.setBold(true);
    dsp_dbtvrsValor->setFont(vf);
    dsp_dbtDiario = new QComboBox(escrit);
    dsp_dbtDiario->setObjectName(QStringLiteral("dsp_dbtDiario"));
    dsp_dbtDedutivel = new QComboBox(escrit);
    dsp_dbtDedutivel->setObjectName(QStringLiteral("dsp_dbtDedutivel"));
    for (QComboBox* c : {dsp_dbtDiario, dsp_dbtDedutivel}) c->addItems({QStringLiteral("SIM"), QStringLiteral("NÃO")});
    g->addWidget(new QLabel(QStringLiteral("Documento"), escrit), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Vencimento"), escrit), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Valor"), escrit), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Diário"), escrit), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Dedutível"), escrit), 0, 4);
    g->addWidget(dsp_dbtDocumento, 1, 0);
    g->addWidget(dsp_dbtVencimento, 1, 1);
    g->addWidget(dsp_dbtvrsValor, 1, 2);
    g->addWidget(dsp_dbtDiario, 1, 3);
    g->addWidget(dsp_dbtDedutivel, 1, 4);
    g->setColumnStretch(0, 1);
    g->setColumnMinimumWidth(1, 100);
    g->setColumnMinimumWidth(2, 120);
  }
  body->addWidget(escrit);

  auto* pgto = new QGroupBox(QStringLiteral("Situação de Pagamento"), this);
  {
    auto* g = new QGridLayout(pgto);
    dsp_dbtPgtoDt = new TMaskEdit(pgto);
    dsp_dbtPgtoDt->setObjectName(QStringLiteral("dsp_dbtPgtoDt"));
    dsp_dbtPgtoDt->setEditMask(kDateMask);
    dsp_dbtPgtoComprovante = new QLineEdit(pgto);
    dsp_dbtPgtoComprovante->setObjectName(QStringLiteral("dsp_dbtPgtoComprovante"));
    dsp_dbtPgtoComprovante->setMaxLength(60);
    dsp_dbtPgtoFonte = new QComboBox(pgto);
    dsp_dbtPgtoFonte->setObjectName(QStringLiteral("dsp_dbtPgtoFonte"));
    dsp_dbtFonteBt = listButton(QStringLiteral("dsp_dbtFonteBt"), pgto);
    g->addWidget(new QLabel(QStringLiteral("Dt. Pgto"), pgto), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("N. do Comprovante"), pgto), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Fonte do Recurso"), pgto), 0, 2);
    g->addWidget(dsp_dbtPgtoDt, 1, 0);
    g->addWidget(dsp_dbtPgtoComprovante, 1, 1);
    auto* fonte = new QHBoxLayout;
    fonte->addWidget(dsp_dbtPgtoFonte, 1);
    fonte->addWidget(dsp_dbtFonteBt);
    g->addLayout(fonte, 1, 2);
    g->setColumnMinimumWidth(0, 100);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
  }
  body->addWidget(pgto);
  body->addStretch(1);
  root->addLayout(body, 1);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(16, 0, 16, 0);
  btAtdPagCancelar = new TPanelButton(QStringLiteral("btAtdPagCancelar"), QStringLiteral("Cancelar [Esc]"), 2, this);
  btAtdPagConcluir = new TPanelButton(QStringLiteral("btAtdPagConcluir"), QStringLiteral("Salvar [F8]"), 1, this);
  for (TPanelButton* b : {btAtdPagCancelar, btAtdPagConcluir}) b->setFixedSize(130, 34);
  bar->addStretch(1);
  bar->addWidget(btAtdPagCancelar);
  bar->addWidget(btAtdPagConcluir);
  root->addLayout(bar);

  // One list serves both the Tab order and the Enter key in eventFilter(), so a new field needs
  // its place here to be reached by Enter.
  order_ = {dsp_dbtTipo,     dsp_dbtDescricao, dsp_dbtDocumento, dsp_dbtVencimento,      dsp_dbtvrsValor,
            dsp_dbtDiario,   dsp_dbtDedutivel, dsp_dbtPgtoDt,    dsp_dbtPgtoComprovante, dsp_dbtPgtoFonte};
  for (int i = 1; i < order_.size(); ++i) QWidget::setTabOrder(order_[i - 1], order_[i]);
  for (QWidget* w : order_) w->installEventFilter(this);

  connect(btAtdPagCancelar, &TPanelButton::clicked, this, &TAtd_Despesas::reject);
  connect(btAtdPagConcluir, &TPanelButton::clicked, this, &TAtd_Despesas::btAtdPagConcluirClick);
  connect(dsp_dbtTipoBt, &QPushButton::clicked, this, [this] {
    // A cancelled editor leaves the list and the selection as they were. Otherwise the list is
    // read again and its first entry selected, or nothing when it is empty.
    if (!EditCadastroItens(QStringLiteral("ATDDSPTIP"),
                           {QStringLiteral("Tipo"), QStringLiteral("Diário"), QStringLiteral("Cont.")}, {200, 60, 60},
                           {TTipos::tpTexto, TTipos::tpLogico, TTipos::tpLogico}))
      return;
    loadTipos();
    dsp_dbtTipo->setCurrentIndex(dsp_dbtTipo->count() ? 0 : -1);
  });
  connect(dsp_dbtFonteBt, &QPushButton::clicked, this, [this] {
    if (!EditCadastroItens(QStringLiteral("ATDRECDES"), {QStringLiteral("Fonte de Recur")}, {300})) return;
    loadFontes();
    dsp_dbtPgtoFonte->setCurrentIndex(dsp_dbtPgtoFonte->count() ? 0 : -1);
  });
  // The lists are loaded before Limpar(), which then removes whatever selection the loading left.
  loadTipos();
  loadFontes();
  Limpar();
}

DbConnection& TAtd_Despesas::db() const { return db_ ? *db_ : DefaultConnection(); }

void TAtd_Despesas::loadTipos() {
  LoadCadastroItens(QStringLiteral("ATDDSPTIP"), QStringLiteral("v1"), dsp_dbtTipo, &db());
  // With no types registered yet the clerk types the type; it is saved as typed.
  const bool typed = dsp_dbtTipo->count() == 0;
  // Nothing to do when the box is already in the right mode. Going on would replace the line
  // edit's setup or install the filter again for no gain.
  if (typed == dsp_dbtTipo->isEditable()) return;
  dsp_dbtTipo->setEditable(typed);
  if (typed) {
    // Without this, Enter would add the typed text to the list, and the count that decides the
    // mode would no longer be zero.
    dsp_dbtTipo->setInsertPolicy(QComboBox::NoInsert);
    // While the box is editable its inner line edit receives the keys, so the filter on the box
    // alone would miss Enter. The line edit exists only after setEditable(true), hence the order.
    dsp_dbtTipo->lineEdit()->installEventFilter(this);
  }
}

void TAtd_Despesas::loadFontes() {
  LoadCadastroItens(QStringLiteral("ATDRECDES"), QStringLiteral("v1"), dsp_dbtPgtoFonte, &db());
  // Guarantees at least one source to choose from; the default is added to the box only, not
  // stored.
  if (dsp_dbtPgtoFonte->count() == 0) dsp_dbtPgtoFonte->addItem(kFontePadrao);
}

// Puts the form in the state of a new expense: due today, value zero, both yes/no boxes on their
// first entry, no payment. The zero in Resultado makes the next save an insertion, so this must
// run before a reused window is shown again.
void TAtd_Despesas::Limpar() {
  Resultado = 0;
  dsp_dbtNumero->setText(QStringLiteral("000000"));
  dsp_dbtTipo->setCurrentIndex(-1);
  // With the index already at -1, setting it again changes nothing and typed text would stay, so
  // it is cleared separately.
  if (dsp_dbtTipo->isEditable()) dsp_dbtTipo->clearEditText();
  dsp_dbtDescricao->clear();
  dsp_dbtDocumento->clear();
  dsp_dbtVencimento->setMaskedText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
  dsp_dbtvrsValor->setText(FormatMoney(Money()));
  dsp_dbtDiario->setCurrentIndex(0);
  dsp_dbtDedutivel->setCurrentIndex(0);
  dsp_dbtPgtoDt->setText(dsp_dbtPgtoDt->mask().emptyText());
  dsp_dbtPgtoComprovante->clear();
  dsp_dbtPgtoFonte->setCurrentIndex(-1);
}

// Starts from Limpar() so that nothing of an earlier expense remains, then writes the stored
// values over it. Limpar() zeroes Resultado, so the id is set after it; that id makes the next
// save update this expense. The number is padded to six digits: 42 shows as 000042.
void TAtd_Despesas::Carregar(const Expenses::Row& r) {
  Limpar();
  const Expenses::Form f = Expenses::formOf(r);
  dsp_dbtNumero->setText(QStringLiteral("%1").arg(r.id, 6, 10, QLatin1Char('0')));
  selectText(dsp_dbtTipo, f.tipo);
  dsp_dbtDescricao->setText(f.descricao);
  dsp_dbtDocumento->setText(f.documento);
  // Limpar() has put today's date here, so an expense without a due date must have the field
  // blanked explicitly. The payment date needs no such branch below, as Limpar() already leaves it
  // blank.
  if (f.vencimento.isEmpty()) dsp_dbtVencimento->setText(dsp_dbtVencimento->mask().emptyText());
  else dsp_dbtVencimento->setMaskedText(f.vencimento);
  dsp_dbtvrsValor->setText(f.valor);
  dsp_dbtDiario->setCurrentIndex(dsp_dbtDiario->findText(f.diario));
  dsp_dbtDedutivel->setCurrentIndex(dsp_dbtDedutivel->findText(f.dedutivel));
  if (!f.pgData.isEmpty()) dsp_dbtPgtoDt->setMaskedText(f.pgData);
  dsp_dbtPgtoComprovante->setText(f.pgDocumento);
  selectText(dsp_dbtPgtoFonte, f.pgLocal);
  Resultado = r.id;
}

// Collects the texts exactly as the widgets show them, mask blanks and money format included;
// Expenses::check() and the save interpret them.
Expenses::Form TAtd_Despesas::Formulario() const {
  Expenses::Form f;
  f.id = Resultado;
  f.tipo = dsp_dbtTipo->currentText();
  f.descricao = dsp_dbtDescricao->text();
  f.documento = dsp_dbtDocumento->text();
  f.vencimento = dsp_dbtVencimento->text();
  f.valor = dsp_dbtvrsValor->text();
  f.diario = dsp_dbtDiario->currentText();
  f.dedutivel = dsp_dbtDedutivel->currentText();
  f.pgData = dsp_dbtPgtoDt->text();
  f.pgDocumento = dsp_dbtPgtoComprovante->text();
  f.pgLocal = dsp_dbtPgtoFonte->currentText();
  return f;
}

// Checks, saves and closes, in that order. A refused form or a failed save returns early, so the
// window stays open with everything typed still in it.
void TAtd_Despesas::btAtdPagConcluirClick() {
  const Expenses::Form f = Formulario();
  if (const std::optional<Expenses::Refusal> no = Expenses::check(f)) {
    // The refusal names the field by its object name. An empty or unknown name gives no widget,
    // and the message is then shown without moving the focus.
    QWidget* focus = no->focus.isEmpty() ? nullptr : findChild<QWidget*>(no->focus);
    if (focus) ShowMessageFocus(no->message, focus);
    else ShowMessageBox(no->message);
    return;
  }
  try {
    // The assignment takes place only when save() returns. If it throws, Resultado keeps its
    // former value and a second try is again a new expense or the same edit.
    Resultado = Expenses::save(db(), f, deskCaixa());
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return;
  }
  dsp_dbtNumero->setText(QStringLiteral("%1").arg(Resultado, 6, 10, QLatin1Char('0')));
  ShowMessageBox(QStringLiteral("Despesa salva com sucesso!"));
  // Closes with Accepted, which is what lets done() keep the saved id.
  accept();
}

// Accepting and rejecting both end here. An edited expense has its id in Resultado from the start,
// so without the reset a cancelled edit would be reported to the caller as saved.
void TAtd_Despesas::done(int r) {
  // Whatever closes the window without a save (Esc, the close image, the
  // close button) cancels.
  if (r != QDialog::Accepted) Resultado = 0;
  QDialog::done(r);
}

// The focus is set on each showing, as a reused window would otherwise open on the field last
// used.
void TAtd_Despesas::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  dsp_dbtTipo->setFocus();
}

// Receives the keys that the focused field did not consume, so Esc and F8 work from the whole form
// and do the same as the two buttons.
void TAtd_Despesas::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  if (e->key() == Qt::Key_F8) {
    btAtdPagConcluirClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TAtd_Despesas::eventFilter(QObject* o, QEvent* e) {
  // The move waits for the event loop because the line edit is still to handle this focus event,
  // which may select the text or place the cursor. Afterwards the cursor goes to the end with
  // nothing selected, ready for typing the amount. The timer is tied to the field and is dropped
  // if the field is destroyed.
  if (e->type() == QEvent::FocusIn && o == dsp_dbtvrsValor)
    QTimer::singleShot(0, dsp_dbtvrsValor, [this] { dsp_dbtvrsValor->end(false); });
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  if (isEnter(k->key())) {
    QWidget* from = qobject_cast<QWidget*>(o);
    // The inner line edit is not in order_, so it stands for its box when the position is looked
    // up.
    if (dsp_dbtTipo->isEditable() && from == dsp_dbtTipo->lineEdit()) from = dsp_dbtTipo;
    const int i = order_.indexOf(from);
    if (i >= 0) {
      // Enter moves on like Tab and wraps around: from the last of the ten fields, index 9, (9 +
      // 1) % 10 gives 0, the type. Returning true keeps the key from the dialog.
      order_[(i + 1) % order_.size()]->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  // The value field edits money key by key; a key TypeMoneyKey() doesn't take goes on to the
  // normal handling.
  if (o == dsp_dbtvrsValor && TypeMoneyKey(dsp_dbtvrsValor, *k)) return true;
  return QDialog::eventFilter(o, e);
}

bool NovaDespesa(DbConnection* db) {
  if (deskCaixa() <= 0) {
    ShowMessageBox(QStringLiteral("Nenhum caixa aberto."));
    return false;
  }
  std::unique_ptr<TAtd_Despesas> owned;
  TAtd_Despesas* w = windowFor(db, owned);
  // A window found by name may still hold the last expense, so it is cleared before each use.
  w->Limpar();
  ShowModalDimmed(w);
  return w->Resultado > 0;
}

// Checks the register, the expense and the right to edit it before touching the window, so each
// refusal is a message without the form ever appearing. The expense is read fresh by its id rather
// than taken from the caller's list.
bool EditarDespesa(int Id, DbConnection* db) {
  const int caixa = deskCaixa();
  if (caixa <= 0) {
    ShowMessageBox(QStringLiteral("Nenhum caixa aberto."));
    return false;
  }
  DbConnection& c = db ? *db : DefaultConnection();
  const std::optional<Expenses::Row> r = Expenses::load(c, Id);
  if (!r) {
    ShowMessageBox(QStringLiteral("Despesa não encontrada!"));
    return false;
  }
  const QString no = Expenses::editRefusal(*r, caixa);
  if (!no.isEmpty()) {
    ShowMessageBox(no);
    return false;
  }
  std::unique_ptr<TAtd_Despesas> owned;
  TAtd_Despesas* w = windowFor(db, owned);
  w->Carregar(*r);
  ShowModalDimmed(w);
  // Above zero only after a save, since done() has reset the id on every other way out.
  return w->Resultado > 0;
}
