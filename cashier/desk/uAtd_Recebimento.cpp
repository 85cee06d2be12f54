/*
 * Runs the modal dialog in which a cashier settles an attendance. ReceberPgto works out what is
 * still due, opens the entry page and waits in ShowModalDimmed. Enter walks through the entry
 * fields, and on the value field TomarLinha checks the input and appends it to lines_, from which
 * the grid and footer are redrawn. Once the lines cover vrDebito the dialog accepts itself and
 * ReceberPgto hands them to Payment::record; until then they exist in memory alone.
 */
#include "cashier/desk/uAtd_Recebimento.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "cashier/desk/uAtd_Principal.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/NumberText.h"
#include "core/controls/CadastroKeyHandler.h"
#include "core/settings/CadastroItens.h"
#include "core/settings/sist_Configuracoes_Listas_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 34);
}
bool isEnter(int key) { return IsEnterKey(key); }
const QString kDestinoPadrao = QStringLiteral("CAIXA");
const QString kFormaPadrao = QStringLiteral("MOEDA CORRENTE");
}  // namespace

// Builds both pages, the footer and the key wiring once. Whatever belongs to a single payment is
// reset in ReceberPgto, so one dialog can serve several calls.
TAtd_Recebimento::TAtd_Recebimento(QWidget* owner, DbConnection* db) : QDialog(owner), db_(db) {
  setObjectName(QStringLiteral("Atd_Recebimento"));
  setWindowTitle(QStringLiteral("Controle de Atendimento"));
  setProperty("scriptTitle", QStringLiteral("   Atendimento [Receber Pagamento]"));
  SetPanelColor(this, QColor(0xFEFEFE));
  resize(560, 380);
  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("   Atendimento [Receber Pagamento]"), &ImgClose,
                                          {.closeName = QStringLiteral("ImgClose"), .spacing = -1});
  root->setContentsMargins(0, 0, 0, 8);
  pnPaginas = new QStackedWidget(this);
  root->addWidget(pnPaginas, 1);

  pnLista = new QWidget(pnPaginas);
  pnLista->setObjectName(QStringLiteral("pnLista"));
  {
    auto* l = new QVBoxLayout(pnLista);
    ds_caixa_mov_pgto = new QTableWidget(0, 4, pnLista);
    ds_caixa_mov_pgto->setObjectName(QStringLiteral("ds_caixa_mov_pgto"));
    ds_caixa_mov_pgto->setHorizontalHeaderLabels({QStringLiteral("Forma de Pagamento"), QStringLiteral("Nº. Documento"),
                                                  QStringLiteral("Dt. Venc."), QStringLiteral("Valor R$")});
    ds_caixa_mov_pgto->setSelectionBehavior(QAbstractItemView::SelectRows);
    ds_caixa_mov_pgto->setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are a picture of lines_; text edited in a cell would not reach the line that gets
    // recorded.
    ds_caixa_mov_pgto->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ds_caixa_mov_pgto->verticalHeader()->hide();
    ds_caixa_mov_pgto->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    l->addWidget(ds_caixa_mov_pgto, 1);
    auto* bar = new QHBoxLayout;
    btAtdRecItemNovo = button(QStringLiteral("btAtdRecItemNovo"),
                              QStringLiteral("     Adicionar           Pagamento      [Insert]"), pnLista);
    btAtdRecItemExcluir = button(QStringLiteral("btAtdRecItemExcluir"),
                                 QStringLiteral("        Excluir             Pagamento        [Delete]"), pnLista);
    bar->addWidget(btAtdRecItemNovo);
    bar->addWidget(btAtdRecItemExcluir);
    l->addLayout(bar);
    l->addWidget(new QLabel(QStringLiteral("Teclas de Atalho: Novo [Insert] Apagar [Delete]"), pnLista));
  }
  pnItem = new QWidget(pnPaginas);
  pnItem->setObjectName(QStringLiteral("pnItem"));
  {
    auto* g = new QGridLayout(pnItem);
    g->setContentsMargins(20, 12, 20, 12);
    edDestino = new QComboBox(pnItem);
    edDestino->setObjectName(QStringLiteral("edDestino"));
    edDestino->addItem(kDestinoPadrao);
    btDestinoLista = button(QStringLiteral("btDestinoLista"), QStringLiteral("..."), pnItem);
    edForma = new QComboBox(pnItem);
    edForma->setObjectName(QStringLiteral("edForma"));
    edForma->addItem(kFormaPadrao);
    btFormaLista = button(QStringLiteral("btFormaLista"), QStringLiteral("..."), pnItem);
    edFormaDoc = new QLineEdit(pnItem);
    edFormaDoc->setObjectName(QStringLiteral("edFormaDoc"));
    edFormaDoc->setMaxLength(30);
    edVencimento = new QDateEdit(QDate::currentDate(), pnItem);
    edVencimento->setObjectName(QStringLiteral("edVencimento"));
    edVencimento->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    btAtdRecEdValor = new QLineEdit(QStringLiteral("R$ 0,00"), pnItem);
    btAtdRecEdValor->setObjectName(QStringLiteral("btAtdRecEdValor"));
    btAtdRecEdValor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont vf = btAtdRecEdValor->font();
    vf.setPixelSize(16);
    vf.setBold(true);
    btAtdRecEdValor->setFont(vf);
    g->addWidget(new QLabel(QStringLiteral("Destino ......:"), pnItem), 0, 0);
    g->addWidget(edDestino, 0, 1, 1, 2);
    g->addWidget(btDestinoLista, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Forma PGTO:"), pnItem), 1, 0);
    g->addWidget(edForma, 1, 1, 1, 2);
    g->addWidget(btFormaLista, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Doc. / Venc.:"), pnItem), 2, 0);
    g->addWidget(edFormaDoc, 2, 1);
    g->addWidget(edVencimento, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Valor R$ .....:"), pnItem), 3, 0);
    g->addWidget(btAtdRecEdValor, 3, 1, 1, 2);
    auto* bar = new QHBoxLayout;
    btAtdRecItemLimpar = button(QStringLiteral("btAtdRecItemLimpar"), QStringLiteral("Limpar"), pnItem);
    btAtdRecItemCancelar = button(QStringLiteral("btAtdRecItemCancelar"), QStringLiteral("  Retornar    [Esc]"), pnItem);
    bar->addStretch(1);
    bar->addWidget(btAtdRecItemLimpar);
    bar->addWidget(btAtdRecItemCancelar);
    g->addLayout(bar, 4, 0, 1, 4);
    g->setRowStretch(5, 1);
  }
  pnPaginas->addWidget(pnLista);
  pnPaginas->addWidget(pnItem);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(20, 0, 20, 0);
  QFont ff = font();
  ff.setPixelSize(14);
  ff.setBold(true);
  // Adds a caption and a value label to the footer and returns the value label, which
  // refreshFooter fills later. The reference captures are fine because the lambda is used inside
  // the constructor alone.
  auto addPair = [&](const QString& caption, const QString& name) {
    auto* c = new QLabel(caption, this);
    c->setFont(ff);
    auto* v = new QLabel(FormatMoney(Money()), this);
    v->setObjectName(name);
    v->setFont(ff);
    v->setMinimumWidth(110);
    footer->addWidget(c);
    footer->addWidget(v);
    footer->addStretch(1);
    return v;
  };
  lbTotal = addPair(QStringLiteral("Vr. Total:"), QStringLiteral("lbTotal"));
  lbPago = addPair(QStringLiteral("Vr. Pago:"), QStringLiteral("lbPago"));
  lbSaldo = addPair(QStringLiteral("Vr. Saldo:"), QStringLiteral("lbSaldo"));
  root->addLayout(footer);

  // With the filter installed, eventFilter sees key presses before these widgets do. Without it a
  // combo box or the grid could use up Enter or Delete for itself.
  for (QWidget* w : std::initializer_list<QWidget*>{edDestino, edForma, edFormaDoc, edVencimento, btAtdRecEdValor,
                                                    ds_caixa_mov_pgto})
    w->installEventFilter(this);
  connect(btAtdRecItemNovo, &QPushButton::clicked, this, &TAtd_Recebimento::NovaEntrada);
  // Clearing the entry is the same as starting a new one: NovaEntrada resets the fields and leaves
  // the lines already taken alone.
  connect(btAtdRecItemLimpar, &QPushButton::clicked, this, &TAtd_Recebimento::NovaEntrada);
  connect(btAtdRecItemCancelar, &QPushButton::clicked, this, &TAtd_Recebimento::MostrarLista);
  connect(btAtdRecItemExcluir, &QPushButton::clicked, this, &TAtd_Recebimento::ExcluirLinha);
  // A change to either list reloads both combo boxes, so the choices made on the entry page go
  // back to the first item.
  connect(btDestinoLista, &QPushButton::clicked, this, [this] {
    if (EditCadastroItens(QStringLiteral("ATDRECDES"), {QStringLiteral("Destino do Recurso")}, {300})) loadLists();
  });
  connect(btFormaLista, &QPushButton::clicked, this, [this] {
    if (EditCadastroItens(QStringLiteral("ATDRECFOR"), {QStringLiteral("Forma de Pagamento")}, {300})) loadLists();
  });
  loadLists();
}

// The fallback is looked up on each call, so no pointer to the default connection is kept here.
DbConnection& TAtd_Recebimento::db() const { return db_ ? *db_ : DefaultConnection(); }

// Refills both combo boxes from the configured lists and selects the first entry of each.
void TAtd_Recebimento::loadLists() {
  // An office that has not configured its lists yet still takes cash.
  auto load = [&](QComboBox* box, const QString& lista, const QString& padrao) {
    box->clear();
    LoadCadastroItens(lista, QStringLiteral("v1"), box, &db());
    // An empty combo box has an empty current text, and TomarLinha passes that text on as form or
    // destination.
    if (box->count() == 0) box->addItem(padrao);
    box->setCurrentIndex(0);
  };
  load(edDestino, QStringLiteral("ATDRECDES"), kDestinoPadrao);
  load(edForma, QStringLiteral("ATDRECFOR"), kFormaPadrao);
}

// Returns true after the lines were recorded. With Debito 100,00 and 30,00 paid earlier, vrDebito
// becomes 70,00 and that is what the dialog asks for. It returns false without opening when
// nothing is due or no register is open.
bool TAtd_Recebimento::ReceberPgto(int FAtendimento, Money Debito, QString& Msg) {
  // The lines of an earlier call must go before NovaEntrada and refreshFooter run, because both
  // subtract the total of lines_ from vrDebito.
  lines_.clear();
  fillGrid();
  // TomarLinha alone sets this to true. A value left over from an earlier payment would make a
  // cancelled dialog go on to recording.
  Resultado = false;
  const Money jaPago = Payment::alreadyPaid(db(), FAtendimento);
  // Both sides are rounded before the subtraction, so the debt is a whole number of cents and can
  // be met exactly.
  vrDebito = Debito.rounded(2) - jaPago.rounded(2);
  if (Payment::cents(vrDebito) <= 0) {
    ShowMessageBox(QStringLiteral("Não há valor a receber neste atendimento."));
    return false;
  }
  // The register is read before the dialog opens, and the same number is used for recording
  // afterwards. Without a desk instance it counts as 0, meaning none open.
  TAtd_Principal* desk = TAtd_Principal::Instance();
  const int caixa = desk ? desk->Caixa() : 0;
  if (caixa <= 0) {
    ShowMessageBox(QStringLiteral("Nenhum caixa aberto."));
    return false;
  }
  refreshFooter();
  NovaEntrada();
  ShowModalDimmed(this);
  // Leaving the dialog before the debt is covered ends here, and the partial lines are not
  // recorded.
  if (!Resultado) return false;
  try {
    Payment::record(db(), FAtendimento, caixa, lines_);
    return true;
  } catch (const Exception& e) {
    // The message has already been shown to the user when Msg carries it to the caller.
    Msg = e.message();
    ShowExceptionBox(e);
  }
  return false;
}

// The total is what was due when the dialog opened, not the full Debito. With 100,00 charged,
// 30,00 paid earlier and one line of 50,00, the labels show 70,00, 50,00 and 20,00.
void TAtd_Recebimento::refreshFooter() {
  const Money pago = Payment::total(lines_).rounded(2);
  lbTotal->setText(FormatMoney(vrDebito));
  lbPago->setText(FormatMoney(pago));
  lbSaldo->setText(FormatMoney(vrDebito.rounded(2) - pago));
}

// Rebuilds the grid so that row r shows lines_[r]; ExcluirLinha relies on that match. The
// destination is kept in the line but has no column.
void TAtd_Recebimento::fillGrid() {
  ds_caixa_mov_pgto->setRowCount(int(lines_.size()));
  for (int r = 0; r < int(lines_.size()); ++r) {
    const Payment::Line& l = lines_[r];
    const QStringList cells{l.forma, l.documento, l.vencimento.toString(QStringLiteral("dd/MM/yyyy")),
                            FormatMoney(l.valor)};
    for (int c = 0; c < cells.size(); ++c) {
      // The table takes ownership of the item and deletes the one it replaces.
      auto* it = new QTableWidgetItem(cells[c]);
      if (c == 3) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      ds_caixa_mov_pgto->setItem(r, c, it);
    }
  }
  // The newest line becomes the current one, so a deletion without another choice applies to it.
  if (!lines_.empty()) ds_caixa_mov_pgto->setCurrentCell(int(lines_.size()) - 1, 0);
}

// Opens the entry page with fresh fields; lines_ stays as it is.
void TAtd_Recebimento::NovaEntrada() {
  pnPaginas->setCurrentWidget(pnItem);
  if (edDestino->count()) edDestino->setCurrentIndex(0);
  if (edForma->count()) edForma->setCurrentIndex(0);
  edFormaDoc->clear();
  edVencimento->setDate(QDate::currentDate());
  // Proposes the remainder: with 70,00 due and 50,00 taken, the field starts at 20,00, and Enter
  // accepts it as the closing line.
  btAtdRecEdValor->setText(FormatMoney((vrDebito - Payment::total(lines_)).rounded(2)));
  edDestino->setFocus();
}

void TAtd_Recebimento::MostrarLista() {
  pnPaginas->setCurrentWidget(pnLista);
  // The Delete shortcut works through the grid's event filter, so the grid needs the focus.
  ds_caixa_mov_pgto->setFocus();
}

// Turns the entry fields into a payment line. It is reached by Enter in the value field, and it
// either refuses the input, closes the dialog or prepares the next entry.
void TAtd_Recebimento::TomarLinha() {
  const std::optional<Money> v = Money::parseBrazilian(btAtdRecEdValor->text());
  // Text that is no amount counts as zero and goes to checkLine like other values.
  const Money valor = v ? v->rounded(2) : Money();
  const Money pago = Payment::total(lines_);
  const QString msg = Payment::checkLine(edForma->currentText(), edDestino->currentText(), valor, pago, vrDebito);
  // On a refusal the page and its fields stay untouched, so the cashier can correct them.
  if (!msg.isEmpty()) {
    ShowMessageBox(msg);
    return;
  }
  Payment::Line l;
  l.forma = edForma->currentText();
  l.documento = edFormaDoc->text();
  l.destino = edDestino->currentText();
  l.vencimento = edVencimento->date();
  l.data = QDate::currentDate();
  l.valor = valor;
  lines_.push_back(l);
  fillGrid();
  refreshFooter();
  // The total is taken again because pago was computed before the new line was added.
  if (Payment::covers(Payment::total(lines_), vrDebito)) {
    // Must be set before the dialog closes, since ReceberPgto reads it as soon as the modal call
    // returns.
    Resultado = true;
    accept();
    return;
  }
  NovaEntrada();
}

// Removes a line from memory after confirmation; the database is not involved.
void TAtd_Recebimento::ExcluirLinha() {
  if (lines_.empty()) return;
  if (!AskYesNo(QStringLiteral("Apagar pagamento?"))) return;
  const int r = ds_caixa_mov_pgto->currentRow();
  // Without a valid current row the last line goes. The empty check above keeps size() - 1 from
  // falling below zero.
  lines_.erase(lines_.begin() + (r >= 0 && r < int(lines_.size()) ? r : int(lines_.size()) - 1));
  fillGrid();
  refreshFooter();
  MostrarLista();
}

void TAtd_Recebimento::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // NovaEntrada asked for the focus while the dialog was still hidden, so it is requested again
  // once the dialog is shown.
  if (pnPaginas->currentWidget() == pnItem) edDestino->setFocus();
}

// Escape leaves in two steps, from the entry page to the list and from the list out of the dialog.
// QDialog's own handling would close it at once.
void TAtd_Recebimento::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (pnPaginas->currentWidget() == pnItem) MostrarLista();
    else reject();
    return;
  }
  if (e->key() == Qt::Key_Insert && pnPaginas->currentWidget() == pnLista) {
    NovaEntrada();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool TAtd_Recebimento::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn && o == btAtdRecEdValor) {
    // The filter runs before the field handles the focus event itself. The zero timer moves the
    // caret to the end afterwards, and with the field as context it cannot fire once the field is
    // gone.
    QTimer::singleShot(0, btAtdRecEdValor, [this] { btAtdRecEdValor->end(false); });
  }
  if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
  auto* k = static_cast<QKeyEvent*>(e);
  if (o == ds_caixa_mov_pgto) {
    if (k->key() == Qt::Key_Delete) {
      ExcluirLinha();
      return true;
    }
    return QDialog::eventFilter(o, e);
  }
  // Enter follows the order destination, form, document, due date, value, then takes the line.
  // Returning true also keeps the key from QDialog, where Enter would press the default button.
  if (isEnter(k->key())) {
    if (o == edDestino) edForma->setFocus();
    else if (o == edForma) edFormaDoc->setFocus();
    else if (o == edFormaDoc) edVencimento->setFocus();
    else if (o == edVencimento) btAtdRecEdValor->setFocus();
    else if (o == btAtdRecEdValor) TomarLinha();
    return true;
  }
  // Keys that TypeMoneyKey handles stop here; the others reach the line edit as usual.
  if (o == btAtdRecEdValor && TypeMoneyKey(btAtdRecEdValor, *k)) return true;
  return QDialog::eventFilter(o, e);
}
