/*
 * The act dialog: it shows one act with its amounts and leads the clerk through the fields with
 * Enter. Each step runs through ProximoCampo, which collects the field contents, lets AtoEntry
 * decide and applies the answer by enabling one field and moving the focus there. AtualizarValores
 * is the way back, writing record and quantity into the widgets under a flag that silences the
 * quantity's change signal. SetAto must come before the dialog is shown, because without an entry
 * the steps do nothing. SelecionarAto is the ready-made call that does this in the right order.
 */
#include "cashier/acts/View_Caixa_Ato_Form.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/acts/View_Caixa_Ato_Busca.h"
#include "cashier/fees/Model_Caixa_Ato.h"
#include "core/kernel/TypedAmount.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

namespace {
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 30);
}

// Used for the typed document value and for the read-only results; eventFilter tells them apart by
// the read-only flag.
QLineEdit* moneyBox(const QString& name, QWidget* parent, bool readOnly) {
  auto* e = new QLineEdit(QStringLiteral("R$ 0,00"), parent);
  e->setObjectName(name);
  e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  e->setReadOnly(readOnly);
  return e;
}

bool isEnter(int key) { return IsEnterKey(key); }
}  // namespace

TAtd_AtoForm::TAtd_AtoForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Atd_AtoForm"));
  setWindowTitle(QStringLiteral("    Calcular Ato"));
  setProperty("scriptTitle", windowTitle());
  resize(620, 330);
  QVBoxLayout* root =
      MakeFramelessDialog(this, QStringLiteral("    Calcular Ato"), &ImgClose,
                          {.closeName = QStringLiteral("ImgClose"), .onClose = [this] { done(2); }, .spacing = -1});

  auto* body = new QGridLayout;
  body->setContentsMargins(12, 8, 12, 8);
  auto label = [&](const QString& text, int row, int col) { body->addWidget(new QLabel(text, this), row, col); };

  edCodigo = new QLineEdit(this);
  edCodigo->setObjectName(QStringLiteral("edCodigo"));
  edCodigo->setMaxLength(6);
  btfind = button(QStringLiteral("btfind"), QStringLiteral("Buscar"), this);
  btlimpar = button(QStringLiteral("btlimpar"), QStringLiteral("Limpar"), this);
  edDescricao = new QLineEdit(this);
  edDescricao->setObjectName(QStringLiteral("edDescricao"));
  edVrsValor = moneyBox(QStringLiteral("edVrsValor"), this, false);
  edQtde = new QSpinBox(this);
  edQtde->setObjectName(QStringLiteral("edQtde"));
  // Zero stays possible because it stands for a quantity not yet given, which AtoEntry asks for.
  edQtde->setRange(0, 9999);
  edAux = new QSpinBox(this);
  edAux->setObjectName(QStringLiteral("edAux"));
  edAux->setRange(0, 999999);

  // One grid of three equal columns (two cells each): every box starts and
  // ends where the boxes above and below it do.
  for (int c = 0; c < 6; ++c) body->setColumnStretch(c, 1);
  label(QStringLiteral("Código"), 0, 0);
  label(QStringLiteral("Descrição"), 0, 2);
  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(edCodigo, 1);
  codeRow->addWidget(btfind);
  codeRow->addWidget(btlimpar);
  body->addLayout(codeRow, 1, 0, 1, 2);
  body->addWidget(edDescricao, 1, 2, 1, 4);
  label(QStringLiteral("Vr. do Documento"), 2, 0);
  label(QStringLiteral("Qtde"), 2, 2);
  label(QStringLiteral("Aux."), 2, 4);
  body->addWidget(edVrsValor, 3, 0, 1, 2);
  body->addWidget(edQtde, 3, 2, 1, 2);
  body->addWidget(edAux, 3, 4, 1, 2);

  mmEMOLUMENTOS = moneyBox(QStringLiteral("mmEMOLUMENTOS"), this, true);
  mmFermoju = moneyBox(QStringLiteral("mmFermoju"), this, true);
  mmSelo = moneyBox(QStringLiteral("mmSelo"), this, true);
  mmFAADEP = moneyBox(QStringLiteral("mmFAADEP"), this, true);
  mmFRMMP = moneyBox(QStringLiteral("mmFRMMP"), this, true);
  mmISS = moneyBox(QStringLiteral("mmISS"), this, true);
  mmTOTAL = moneyBox(QStringLiteral("mmTOTAL"), this, true);
  QFont bold = mmTOTAL->font();
  bold.setBold(true);
  mmTOTAL->setFont(bold);
  const QList<std::pair<QString, QLineEdit*>> amounts{
      {QStringLiteral("Emolumento"), mmEMOLUMENTOS}, {QStringLiteral("FERMOJU"), mmFermoju},
      {QStringLiteral("Selo"), mmSelo},             {QStringLiteral("FAADEP"), mmFAADEP},
      {QStringLiteral("FRMMP"), mmFRMMP},           {QStringLiteral("ISSQN"), mmISS}};
  for (int i = 0; i < amounts.size(); ++i) {
    // Three amounts per line, each with its label one row above. For i = 4 (FRMMP) the label is at
    // row 6, column 2, and the box at row 7, column 2, two cells wide.
    label(amounts[i].first, 4 + (i / 3) * 2, (i % 3) * 2);
    body->addWidget(amounts[i].second, 5 + (i / 3) * 2, (i % 3) * 2, 1, 2);
  }
  label(QStringLiteral("Valor Total"), 8, 0);
  body->addWidget(mmTOTAL, 9, 0, 1, 2);
  btPercentual = button(QStringLiteral("btPercentual"), QStringLiteral("%"), this);
  body->addWidget(btPercentual, 9, 2);
  root->addLayout(body);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 0, 12, 12);
  bar->addStretch(1);
  btCancelar = button(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), this);
  btConfirmar = button(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), this);
  bar->addWidget(btCancelar);
  bar->addWidget(btConfirmar);
  root->addLayout(bar);

  // The read-only boxes are watched too: Enter in the total must reach ProximoCampo, and other
  // keys typed there are dropped.
  for (QWidget* w : std::initializer_list<QWidget*>{edCodigo, edDescricao, edVrsValor, edQtde, edAux, mmEMOLUMENTOS,
                                                    mmFermoju, mmSelo, mmFAADEP, mmFRMMP, mmISS, mmTOTAL})
    w->installEventFilter(this);
  // A quantity changed by the user goes to the entry at once and the amounts follow. The signal is
  // ignored while AtualizarValores is setting the box, and before SetAto has created an entry.
  connect(edQtde, &QSpinBox::valueChanged, this, [this](int v) {
    if (refreshing_ || !entry_) return;
    entry_->setQtde(v);
    AtualizarValores();
  });
  connect(btfind, &QPushButton::clicked, this, &TAtd_AtoForm::btfindClick);
  connect(btlimpar, &QPushButton::clicked, this, &TAtd_AtoForm::btlimparClick);
  connect(btPercentual, &QPushButton::clicked, this, &TAtd_AtoForm::btPercentualClick);
  connect(btConfirmar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(btCancelar, &QPushButton::clicked, this, [this] { done(2); });

  // Stays off until a step reaches the total and enables it through confirmEnabled.
  btConfirmar->setEnabled(false);
}

// The form and its entry work on the caller's record itself, so changes reach it as they are made.
// The code it holds at this moment picks the path: 0 starts the guided entry, any other value goes
// to the total. The new entry starts with quantity 0.
void TAtd_AtoForm::SetAto(const ICaixaAtoPtr& ato) {
  Ato = ato;
  Codigo = ato->GetCodigo();
  entry_ = std::make_unique<AtoEntry>(ato, Codigo);
}

void TAtd_AtoForm::SetQtde(int q) {
  if (entry_) entry_->setQtde(q);
  AtualizarValores();
}

void TAtd_AtoForm::AtualizarValores() {
  if (!entry_) return;
  const AtoDisplay d = entry_->display();
  // setValue emits valueChanged at once; without the flag its handler would call this method again
  // in the middle of the update.
  refreshing_ = true;
  edCodigo->setText(d.codigo);
  edDescricao->setText(d.descricao);
  edAux->setValue(d.aux);
  edQtde->setValue(d.qtde);
  edVrsValor->setText(d.valor);
  mmEMOLUMENTOS->setText(d.emolumento);
  mmFermoju->setText(d.fermoju);
  mmSelo->setText(d.selo);
  mmFAADEP->setText(d.faadep);
  mmFRMMP->setText(d.frmmp);
  mmISS->setText(d.iss);
  mmTOTAL->setText(d.total);
  refreshing_ = false;
}

// A snapshot of the widgets for AtoEntry::next. The focus matters as much as the texts, since
// next() treats Enter differently from field to field. If the focus is on a button or on one of
// the six amount boxes, it is reported as None.
AtoFields TAtd_AtoForm::fields() const {
  AtoFields f;
  f.codigo = edCodigo->text();
  f.descricao = edDescricao->text();
  f.valor = edVrsValor->text();
  f.qtde = edQtde->value();
  f.aux = edAux->value();
  // The window's own focus: it holds even while a nested dialog is closing.
  QWidget* w = focusWidget();
  // A spin box's focus is on its inner line edit.
  auto within = [w](QWidget* field) { return w && (w == field || field->isAncestorOf(w)); };
  if (within(edCodigo)) f.focus = AtoField::Codigo;
  else if (within(edDescricao)) f.focus = AtoField::Descricao;
  else if (within(edVrsValor)) f.focus = AtoField::Valor;
  else if (within(edQtde)) f.focus = AtoField::Qtde;
  else if (within(edAux)) f.focus = AtoField::Aux;
  else if (within(mmTOTAL)) f.focus = AtoField::Total;
  return f;
}

// Limpar and Cancelar are not in this list, so the clerk can start over or leave at any step.
void TAtd_AtoForm::disableAll() {
  for (QWidget* w : std::initializer_list<QWidget*>{edCodigo, edDescricao, edVrsValor, edQtde, edAux, mmEMOLUMENTOS,
                                                    mmFermoju, mmSelo, mmFAADEP, mmFRMMP, mmISS, mmTOTAL, btPercentual,
                                                    btfind, btConfirmar})
    w->setEnabled(false);
}

// Carries out one step in a fixed order. The fields are rewritten first, so the focus handling in
// eventFilter sees the current quantity. An accepting step closes the dialog and needs no target.
void TAtd_AtoForm::apply(const AtoStep& step) {
  if (step.refreshed) AtualizarValores();
  if (step.accept) {
    done(QDialog::Accepted);
    return;
  }
  QWidget* target = nullptr;
  switch (step.target) {
    case AtoField::Codigo: target = edCodigo; break;
    case AtoField::Descricao: target = edDescricao; break;
    case AtoField::Valor: target = edVrsValor; break;
    case AtoField::Qtde: target = edQtde; break;
    case AtoField::Aux: target = edAux; break;
    case AtoField::Total: target = mmTOTAL; break;
    case AtoField::None: return;
  }
  // The target is enabled before setFocus, because a disabled widget does not accept the focus.
  disableAll();
  target->setEnabled(true);
  btfind->setEnabled(step.findEnabled);
  btPercentual->setEnabled(step.confirmEnabled);
  btConfirmar->setEnabled(step.confirmEnabled);
  target->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(target)) {
    // QLineEdit limits the position to the text length, so 100 puts the cursor at the end, where
    // amounts are typed. Other fields are selected whole, so the first key replaces the content.
    if (target == mmTOTAL || target == edVrsValor) e->setCursorPosition(100);
    else e->selectAll();
  } else if (auto* s = qobject_cast<QSpinBox*>(target)) {
    s->selectAll();
  }
}

// One pass of the guided entry. The widgets are refreshed from the entry in apply, not from f,
// which is dropped afterwards.
void TAtd_AtoForm::ProximoCampo() {
  if (!entry_) return;
  AtoFields f = fields();
  apply(entry_->next(f));
}

void TAtd_AtoForm::btlimparClick() {
  if (!entry_) return;
  entry_->clear();
  // The cleared code is written to its field as "000000"; in the guided entry the next step reads
  // that as no code and opens the code field with Buscar enabled.
  AtualizarValores();
  ProximoCampo();
}

void TAtd_AtoForm::btPercentualClick() {
  if (!entry_) return;
  TArrayString valores;
  PerguntarValores(QStringLiteral("Desconto"), {QStringLiteral("Tipo"), QStringLiteral("Percentual")}, {QString()}, {40, 20},
                   {TTipos::tpOpcoes, TTipos::tpTexto}, {}, {QStringLiteral("EMOLUMENTOS, TOTAL")}, valores);
  // Without both answers there is no discount to apply, and the amounts stay as they are.
  if (valores.size() < 2) return;
  if (entry_->applyDiscount(valores[0], valores[1]) == AtoEntry::Discount::Invalid) {
    ShowMessageBox(QStringLiteral("Percentual inválido."));
    return;
  }
  AtualizarValores();
}

// Reuses a list window found under the application object and leaves it alive; otherwise it
// creates one that owned deletes on return.
void TAtd_AtoForm::btfindClick() {
  std::unique_ptr<TAtd_AtoBusca> owned;
  auto* busca = qApp->findChild<TAtd_AtoBusca*>(QStringLiteral("Atd_AtoBusca"));
  if (!busca) {
    owned = std::make_unique<TAtd_AtoBusca>();
    busca = owned.get();
  }
  ShowModalDimmed(busca);
  const QString codigo = busca->vCodigo;
  // No act was picked, so the code field and the current step stay unchanged.
  if (codigo.isEmpty()) return;
  edCodigo->setText(codigo);
  // As if the clerk had pressed Enter in the code field.
  edCodigo->setFocus();
  ProximoCampo();
}

// The first step runs on showing: a new act opens the code field, a record that already has a code
// goes to the total.
void TAtd_AtoForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  AtualizarValores();
  ProximoCampo();
}

// Central handling of focus and keys for the fields. Enter advances a step and is consumed, so
// QDialog does not act on it as well.
bool TAtd_AtoForm::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    // Entering an empty quantity proposes 1. The change signal passes it to the entry and the
    // amounts are refreshed.
    if (o == edQtde && edQtde->value() == 0) edQtde->setValue(1);
    // The selection is queued to run after the focus event, whose own handling could otherwise
    // undo it.
    if (o == edCodigo || o == edDescricao)
      QTimer::singleShot(0, static_cast<QLineEdit*>(o), &QLineEdit::selectAll);
    if (o == edVrsValor) edVrsValor->setCursorPosition(100);
    return false;
  }
  if (e->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  if (isEnter(k->key())) {
    ProximoCampo();
    return true;
  }
  if (k->key() == Qt::Key_Escape) {
    // Escape in the description works in two stages: the first press restores the record's text,
    // and a press with the text unchanged clears the act. In the other fields it closes the dialog
    // with result 2.
    if (o == edDescricao && Ato) {
      if (edDescricao->text() != Ato->GetDescricao()) edDescricao->setText(Ato->GetDescricao());
      else btlimparClick();
      return true;
    }
    done(2);
    return true;
  }
  auto* line = qobject_cast<QLineEdit*>(o);
  const bool money = line && (line == edVrsValor || line->isReadOnly());
  if (money) {
    // Amounts are typed from the right; any other key is dropped.
    QChar c = k->key() == Qt::Key_Backspace ? QChar(u'\b') : (k->text().isEmpty() ? QChar() : k->text().front());
    const bool navigation = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    // Tab and Backtab must pass, or the focus could not leave an amount box by keyboard.
    if (navigation) return false;
    if (!line->isReadOnly() && (c.isDigit() || c == u'\b')) {
      const TypedAmount::KeyResult r = TypedAmount::moneyKey(line->text(), c);
      if (r.changed) {
        line->setText(r.text);
        line->setCursorPosition(r.caret);
      }
    }
    // Consumed even when nothing changed, so the line edit cannot insert the character itself.
    return true;
  }
  return false;
}

// Returns the quantity when the dialog was accepted, and 0 when it was closed in another way. A
// null pointer is filled with a new act that the caller keeps. As the act is edited in place, the
// return value is what tells the caller whether the entry was confirmed.
int SelecionarAto(ICaixaAtoPtr& Ato) {
  if (!Ato) Ato = TCaixaAto::New();
  TAtd_AtoForm form;
  form.SetAto(Ato);
  const int r = ShowModalDimmed(&form);
  return r == QDialog::Accepted ? form.Qtde() : 0;
}
