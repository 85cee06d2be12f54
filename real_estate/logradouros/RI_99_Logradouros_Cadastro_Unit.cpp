/*
 * Edits one street and the history of its dated names. The names live in nomes_ and the fields
 * show the one at atual_; edits reach the list only through Postar, and the database only through
 * Salvar, which hands everything to Logradouros::Gravar. Three flags steer this: carregando_ marks
 * changes made by the code itself, editando_ marks fields not yet posted, and inserindo_ marks a
 * name that is not in the list yet. mostrarAtual refills the fields and clears the last two, so
 * whoever needs them set must do so after calling it.
 */
#include "real_estate/logradouros/RI_99_Logradouros_Cadastro_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"

TRI_99_Logradouros_Cadastro::TRI_99_Logradouros_Cadastro(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_99_Logradouros_Cadastro"));
  SetPanelColor(this, Qt::white);
  setFixedSize(780, 560);
  QVBoxLayout* outer =
      MakeFramelessDialog(this, QStringLiteral("    Registro de Imóveis [ Cadastro de Logradouros ]"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 12, 16, 14);
  outer->addLayout(body, 1);
  auto edit = [this](const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  auto* topo = new QFormLayout;
  edNumero = edit(QStringLiteral("edNumero"));
  edNumero->setValidator(nullptr);
  edNumero->setMaximumWidth(120);
  topo->addRow(QStringLiteral("Número"), edNumero);
  edCep = edit(QStringLiteral("edCep"));
  // The text read back still contains the hyphen, even when the field is empty.
  // Logradouros::Script keeps only the digits.
  edCep->setInputMask(QStringLiteral("99999-999;_"));
  edCep->setMaximumWidth(120);
  topo->addRow(QStringLiteral("CEP"), edCep);
  mmDescricao = new QPlainTextEdit(this);
  mmDescricao->setObjectName(QStringLiteral("mmDescricao"));
  mmDescricao->setFixedHeight(60);
  topo->addRow(QStringLiteral("Descrição do perimetro"), mmDescricao);
  body->addLayout(topo);

  auto* gb = new QGroupBox(QStringLiteral("Histórico de Denominações"), this);
  gb->setObjectName(QStringLiteral("gbHistorico"));
  auto* gl = new QHBoxLayout(gb);
  auto* esquerda = new QVBoxLayout;
  lbHistorico = new QListWidget(gb);
  lbHistorico->setObjectName(QStringLiteral("lbHistorico"));
  lbHistorico->setFixedWidth(130);
  esquerda->addWidget(lbHistorico, 1);
  auto* nav = new QHBoxLayout;
  // Takes the member pointer by reference, so the button is stored in the field that is passed in.
  auto navButton = [gb, nav](QToolButton*& b, const QString& name, const QString& text, const QString& tip) {
    b = new QToolButton(gb);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    // Clicking a button leaves the focus in the field being edited.
    b->setFocusPolicy(Qt::NoFocus);
    nav->addWidget(b);
  };
  navButton(btNavInserir, QStringLiteral("btNavInserir"), QStringLiteral("+"), QStringLiteral("Inserir"));
  navButton(btNavApagar, QStringLiteral("btNavApagar"), QStringLiteral("-"), QStringLiteral("Apagar"));
  navButton(btNavEditar, QStringLiteral("btNavEditar"), QStringLiteral("▲"), QStringLiteral("Editar"));
  navButton(btNavPostar, QStringLiteral("btNavPostar"), QStringLiteral("✓"), QStringLiteral("Gravar"));
  navButton(btNavCancelar, QStringLiteral("btNavCancelar"), QStringLiteral("✗"), QStringLiteral("Cancelar"));
  esquerda->addLayout(nav);
  gl->addLayout(esquerda);
  auto* campos = new QFormLayout;
  edData = edit(QStringLiteral("edData"));
  edData->setInputMask(QStringLiteral("99/99/9999;_"));
  edData->setMaximumWidth(110);
  campos->addRow(QStringLiteral("Data"), edData);
  edLogradouro = edit(QStringLiteral("edLogradouro"));
  campos->addRow(QStringLiteral("Logradouro"), edLogradouro);
  cbBairro = new QComboBox(gb);
  cbBairro->setObjectName(QStringLiteral("cbBairro"));
  cbBairro->setEditable(true);
  // Enter does not add the typed text to the choices. Postar adds a neighbourhood once the name
  // has passed its check.
  cbBairro->setInsertPolicy(QComboBox::NoInsert);
  campos->addRow(QStringLiteral("Bairro"), cbBairro);
  mmLegislacao = new QPlainTextEdit(gb);
  mmLegislacao->setObjectName(QStringLiteral("mmLegislacao"));
  campos->addRow(QStringLiteral("Legislação"), mmLegislacao);
  gl->addLayout(campos, 1);
  body->addWidget(gb, 1);

  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, this);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  for (TPanelButton* b : {btSalvar, btCancelar}) {
    b->setFixedSize(100, 35);
    BindHoverHandlers(b);
    bar->addWidget(b);
  }
  body->addLayout(bar);

  // Marks the fields as changed by the user; changes made while carregando_ is set do not count.
  auto sujo = [this] {
    if (!carregando_) editando_ = true;
  };
  connect(edData, &QLineEdit::textEdited, this, sujo);
  connect(edLogradouro, &QLineEdit::textEdited, this, sujo);
  // Unlike textEdited on the line edits, the combo box and memo signals also fire when the code
  // sets the text. Without carregando_, just showing a name would mark it as edited.
  connect(cbBairro, &QComboBox::editTextChanged, this, sujo);
  connect(mmLegislacao, &QPlainTextEdit::textChanged, this, sujo);
  connect(lbHistorico, &QListWidget::currentRowChanged, this, [this](int row) {
    // Ignores selection changes made by the code and those that stay on the same name.
    if (carregando_ || row == atual_) return;
    if (editando_ && !Postar()) {
      carregando_ = true;
      // The pending name was refused, so the selection goes back to it and the typed text stays.
      // The flag keeps this step from entering the handler again.
      lbHistorico->setCurrentRow(atual_);
      carregando_ = false;
      return;
    }
    atual_ = row;
    mostrarAtual();
  });
  connect(btNavInserir, &QToolButton::clicked, this, [this] { Inserir(); });
  connect(btNavApagar, &QToolButton::clicked, this, [this] { Apagar(); });
  connect(btNavEditar, &QToolButton::clicked, this, [this] {
    // Editing needs a current name; with none selected the flag is cleared.
    editando_ = atual_ >= 0;
    edLogradouro->setFocus();
  });
  connect(btNavPostar, &QToolButton::clicked, this, [this] { Postar(); });
  connect(btNavCancelar, &QToolButton::clicked, this, [this] { Cancelar(); });
  connect(btSalvar, &TPanelButton::clicked, this, [this] { Salvar(); });
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::reject);
  // Starts with empty fields and both edit flags down.
  mostrarAtual();
}

// Meant for a freshly made form, as the neighbourhoods are added to the combo box without clearing
// it first.
void TRI_99_Logradouros_Cadastro::Carregar(int id) {
  const LogradouroRegistro r = Logradouros::Ler(DefaultConnection(), id);
  Id = id;
  carregando_ = true;
  edNumero->setText(r.numero);
  edCep->setText(r.cep);
  mmDescricao->setPlainText(r.descricao);
  carregando_ = false;
  nomes_ = r.nomes;
  removidos_.clear();
  // Offers each neighbourhood of this street once, in the order in which the names use them.
  QStringList bairros;
  for (const LogradouroDenominacao& d : nomes_)
    if (!bairros.contains(d.bairro)) bairros << d.bairro;
  cbBairro->addItems(bairros);
  atual_ = nomes_.isEmpty() ? -1 : 0;
  // Must come last: filling an empty combo box can change its edit text and so set editando_,
  // which this call clears again.
  mostrarLista(atual_);
}

// Rebuilds the date list from nomes_ and makes the given row current, with -1 for none. Row n of
// the list is always nomes_[n], which is what lets atual_ index both.
void TRI_99_Logradouros_Cadastro::mostrarLista(int selecionar) {
  // Clearing and filling the list moves its current row, and the handler must not take that for a
  // choice by the user.
  carregando_ = true;
  lbHistorico->clear();
  for (const LogradouroDenominacao& d : nomes_) lbHistorico->addItem(d.data.toString(QStringLiteral("dd/MM/yyyy")));
  lbHistorico->setCurrentRow(selecionar);
  carregando_ = false;
  atual_ = selecionar;
  mostrarAtual();
}

void TRI_99_Logradouros_Cadastro::mostrarAtual() {
  carregando_ = true;
  // Without a current name an empty one is shown, which clears the fields.
  const bool tem = atual_ >= 0 && atual_ < nomes_.size();
  const LogradouroDenominacao d = tem ? nomes_[atual_] : LogradouroDenominacao{};
  edData->setText(d.data.isValid() ? d.data.toString(QStringLiteral("dd/MM/yyyy")) : QString());
  edLogradouro->setText(d.nome);
  cbBairro->setEditText(d.bairro);
  mmLegislacao->setPlainText(d.legislacao);
  carregando_ = false;
  editando_ = false;
  inserindo_ = false;
}

// The id stays 0 here and Postar fills it in. An empty or incomplete date parses to an invalid
// QDate, which is later stored as NULL and sorts last.
LogradouroDenominacao TRI_99_Logradouros_Cadastro::campos() const {
  LogradouroDenominacao d;
  d.data = QDate::fromString(edData->text(), QStringLiteral("dd/MM/yyyy"));
  d.nome = edLogradouro->text();
  d.bairro = cbBairro->currentText();
  d.legislacao = mmLegislacao->toPlainText();
  return d;
}

void TRI_99_Logradouros_Cadastro::Inserir() {
  // Unposted edits are saved to the list first. If they are refused, the insert does not begin and
  // the fields stay as typed.
  if (editando_ && !Postar()) return;
  carregando_ = true;
  lbHistorico->setCurrentRow(-1);
  carregando_ = false;
  atual_ = -1;
  mostrarAtual();
  // Set after mostrarAtual, which clears both flags. With editando_ already up, even an untouched
  // new name has to pass the check or be cancelled.
  inserindo_ = true;
  editando_ = true;
  edData->setFocus();
  // An empty masked field takes the typing from its start.
  edData->setCursorPosition(0);
}

// Returns true when nothing is pending or the name was taken into the list, and false when the
// check refused it. Callers stop on false, so that typed text is not lost.
bool TRI_99_Logradouros_Cadastro::Postar() {
  if (!editando_) return true;
  LogradouroDenominacao d = campos();
  const QString m = Logradouros::ValidarDenominacao(d);
  if (!m.isEmpty()) {
    ShowMessageBox(m);
    return false;
  }
  if (inserindo_ || atual_ < 0) {
    d.id = 0;
    nomes_.append(d);
  } else {
    // The stored id is carried over; with 0 the save would insert a second name instead of
    // updating this one.
    d.id = nomes_[atual_].id;
    nomes_[atual_] = d;
  }
  // Kept in date order; the posted name stays current.
  const LogradouroDenominacao posted = d;
  Logradouros::OrdenarPorData(nomes_);
  // Sorting may have moved the name, so it is found again by date, name and neighbourhood. With
  // equal entries the last one is selected. For example, a name dated 2001 posted into a list of
  // 1990 and 2010 ends at row 1.
  int at = -1;
  for (int i = 0; i < nomes_.size(); ++i)
    if (nomes_[i].data == posted.data && nomes_[i].nome == posted.nome && nomes_[i].bairro == posted.bairro) at = i;
  if (cbBairro->findText(posted.bairro) < 0) cbBairro->addItem(posted.bairro);
  mostrarLista(at);
  return true;
}

// Shows the stored values again, which drops the typed ones and ends an insert. Names already
// posted are not undone.
void TRI_99_Logradouros_Cadastro::Cancelar() { mostrarAtual(); }

void TRI_99_Logradouros_Cadastro::Apagar() {
  // A name being inserted is not in nomes_ yet, so dropping the fields is enough.
  if (inserindo_) {
    mostrarAtual();
    return;
  }
  if (atual_ < 0 || atual_ >= nomes_.size()) return;
  const int id = nomes_[atual_].id;
  // Only stored names can be in use. This check gives an early answer; Gravar repeats it under a
  // lock, as a property may start to use the name before the save.
  if (id > 0 && Logradouros::ItemRelacionado(DefaultConnection(), id)) {
    ShowMessageBox(Logradouros::MensagemItemRelacionado());
    return;
  }
  // The deletion is only noted here and carried out by the save, so cancelling the form leaves the
  // stored name alone.
  if (id > 0) removidos_ << id;
  nomes_.removeAt(atual_);
  // Keeps the same position, or the new last row when the last was removed. Deleting row 2 of
  // three leaves two names, and min(2, 1) selects row 1.
  mostrarLista(nomes_.isEmpty() ? -1 : qMin(atual_, int(nomes_.size()) - 1));
}

// Writes the street and closes the form. A false return means the form stays open with its
// contents, so the user can correct them and try again.
bool TRI_99_Logradouros_Cadastro::Salvar() {
  if (nomes_.isEmpty()) {
    ShowMessageBox(Logradouros::MensagemSemDenominacao());
    return false;
  }
  // Text still in the fields is part of the save, and a refused name stops it.
  if (editando_ && !Postar()) return false;
  LogradouroRegistro r;
  r.id = Id;
  r.numero = edNumero->text();
  r.cep = edCep->text();
  r.descricao = mmDescricao->toPlainText();
  r.nomes = nomes_;
  r.removidos = removidos_;
  try {
    Logradouros::Gravar(DefaultConnection(), r);
  } catch (const EDatabaseError& e) {
    ShowExceptionBox(e);
    return false;
  } catch (const Exception& e) {
    // Refusals raised by Gravar arrive here and show just their message, while database errors go
    // to the exception box above.
    ShowMessageBox(e.message());
    return false;
  }
  // Reached only after Gravar has returned without an exception, so an accepted dialog means the
  // street was saved.
  accept();
  return true;
}

// 0 opens an empty form and any other value loads that street first. When the dialog is cancelled
// the caller's Id is left as it was.
bool TRI_99_Logradouros_Cadastro::CRUD(int& Id) {
  auto f = std::make_unique<TRI_99_Logradouros_Cadastro>();
  if (Id != 0) f->Carregar(Id);
  if (ShowModalDimmed(f.get()) != QDialog::Accepted) return false;
  Id = f->Id;
  return true;
}
