/*
 * Shows the desk's financial page: today's receipts above, the office's expenses below.
 * Atualizar() reads the receipts into receipts_ and Filtrar() the expenses into expenses_; each
 * grid is then filled from its vector, row for row, so the current row number is also the index of
 * the record an action works on. Receiving or reversing ends with a fresh read of the receipts.
 * Entering or paying an expense leaves the list alone and asks the user to search again. Queries
 * and decisions come from Receipts, and the windows that take a payment or an expense are opened
 * from here.
 */
#include "cashier/finance/uAtd_Financeiro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/attendance/PaymentStates.h"
#include "cashier/desk/uAtd_Principal.h"
#include "cashier/desk/uAtd_Recebimento.h"
#include "cashier/finance/uAtd_Despesas.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/NumberText.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 30);
}
QDateEdit* dateEdit(const QString& name, QWidget* parent) {
  auto* d = new QDateEdit(QDate::currentDate(), parent);
  d->setObjectName(name);
  d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  d->setCalendarPopup(true);
  d->setMinimumWidth(120);
  return d;
}
// A read-only grid where a click selects one whole row. The widths go by column index; the column
// given as "stretch" takes the remaining space, so its own width is only a starting value.
QTableWidget* grid(const QString& name, const QStringList& headers, const QList<int>& widths, int stretch,
                   QWidget* parent) {
  auto* t = new QTableWidget(0, int(headers.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(headers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(22);
  QHeaderView* h = t->horizontalHeader();
  for (int c = 0; c < widths.size(); ++c) h->resizeSection(c, widths[c]);
  h->setSectionResizeMode(stretch, QHeaderView::Stretch);
  return t;
}
// The row must already exist, so the callers set the row count first. The table takes ownership of
// the items and deletes the ones they replace. The list "right" holds column indexes to align
// right, meant for numbers and amounts.
void setRow(QTableWidget* t, int row, const QStringList& cells, const QList<int>& right) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* it = new QTableWidgetItem(cells[c]);
    if (right.contains(c)) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(row, c, it);
  }
}
// Pads with zeros to at least six digits and never cuts: 42 gives 000042, 1234567 stays whole.
QString six(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }
// An invalid date stands for none, as in an unpaid expense, and leaves the cell blank.
QString shown(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
}  // namespace

// Builds both halves and connects them without querying; the lists stay empty until Atualizar() or
// Filtrar() runs. The connections come last because setting up the widgets would otherwise already
// trigger the handlers.
TAtd_Financeiro::TAtd_Financeiro(TAtd_Principal* desk, DbConnection* db, QWidget* parent)
    : QWidget(parent), desk_(desk), db_(db) {
  setObjectName(QStringLiteral("pnFinanceiro"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  auto* recebimentos = new QGroupBox(QStringLiteral("Recebimentos"), this);
  recebimentos->setObjectName(QStringLiteral("gbRecebimentos"));
  {
    auto* l = new QVBoxLayout(recebimentos);
    auto* bar = new QHBoxLayout;
    ckPendentes = new QCheckBox(QStringLiteral("Pendentes"), recebimentos);
    ckPendentes->setObjectName(QStringLiteral("ckPendentes"));
    ckPendentes->setChecked(true);
    ckPagos = new QCheckBox(QStringLiteral("Pagos"), recebimentos);
    ckPagos->setObjectName(QStringLiteral("ckPagos"));
    btAtualizar = button(QStringLiteral("btAtualizar"), QStringLiteral("Atualizar [F5]"), recebimentos);
    btReceber = button(QStringLiteral("btReceber"), QStringLiteral("Receber[F6]"), recebimentos);
    for (QPushButton* b : {btAtualizar, btReceber}) b->setMinimumWidth(130);
    bar->addWidget(ckPendentes);
    bar->addWidget(ckPagos);
    bar->addStretch(1);
    bar->addWidget(btAtualizar);
    bar->addWidget(btReceber);
    l->addLayout(bar);
    tabOrcamento = grid(QStringLiteral("tabOrcamento"),
                        {QStringLiteral("Identificador"), QStringLiteral("Situação"), QStringLiteral("Atendimento"),
                         QStringLiteral("Usuario"), QStringLiteral("Cliente"), QStringLiteral("CPF/CNPJ"),
                         QStringLiteral("Qtde"), QStringLiteral("Valor")},
                        {90, 170, 120, 90, 200, 140, 50, 110}, 4, recebimentos);
    l->addWidget(tabOrcamento, 1);
    auto* hint = new QLabel(QStringLiteral("* Click duplo para detalhar"), recebimentos);
    hint->setObjectName(QStringLiteral("lbDetalhar"));
    l->addWidget(hint);
  }
  root->addWidget(recebimentos, 1);

  auto* pagamentos = new QGroupBox(QStringLiteral("Pagamentos Efetuados"), this);
  pagamentos->setObjectName(QStringLiteral("gbPagamentos"));
  {
    auto* l = new QVBoxLayout(pagamentos);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Filtro:"), pagamentos));
    cbFiltro = new QComboBox(pagamentos);
    cbFiltro->setObjectName(QStringLiteral("cbFiltro"));
    // The position in this list is the key to the filter: the same index picks the page in
    // pnFiltros and the case in Filtro(). All three orders must change together.
    cbFiltro->addItems({QStringLiteral("Número"), QStringLiteral("Dt. Pagamento"), QStringLiteral("Dt. Vencimento")});
    bar->addWidget(cbFiltro);
    pnFiltros = new QStackedWidget(pagamentos);
    pnFiltros->setObjectName(QStringLiteral("pnFiltros"));
    // Adds the next page to the stack and returns its layout for filling. The order of the calls
    // below therefore fixes the page indexes: number 0, payment 1, due date 2.
    auto panel = [&](const QString& name) {
      auto* w = new QWidget(pnFiltros);
      w->setObjectName(name);
      auto* h = new QHBoxLayout(w);
      h->setContentsMargins(8, 0, 0, 0);
      pnFiltros->addWidget(w);
      return h;
    };
    {
      QHBoxLayout* h = panel(QStringLiteral("pnFiltroNumero"));
      edNumero = new QLineEdit(pagamentos);
      edNumero->setObjectName(QStringLiteral("edNumero"));
      edNumero->setMaximumWidth(120);
      btFiltrarNumero = button(QStringLiteral("btFiltrarNumero"), QStringLiteral("Filtrar"), pagamentos);
      h->addWidget(new QLabel(QStringLiteral("Número:"), pagamentos));
      h->addWidget(edNumero);
      h->addWidget(btFiltrarNumero);
      h->addStretch(1);
    }
    // Builds a page with a date range. The widgets are passed by reference because they are
    // created here and stored in the members, and the prefix forms their names: "Pagamento" gives
    // edPagamentoDe, edPagamentoAte and btFiltrarPagamento.
    auto range = [&](const QString& name, const QString& caption, QDateEdit*& de, QDateEdit*& ate, QPushButton*& bt,
                     const QString& prefix) {
      QHBoxLayout* h = panel(name);
      de = dateEdit(QStringLiteral("ed%1De").arg(prefix), pagamentos);
      ate = dateEdit(QStringLiteral("ed%1Ate").arg(prefix), pagamentos);
      bt = button(QStringLiteral("btFiltrar%1").arg(prefix), QStringLiteral("Filtrar"), pagamentos);
      h->addWidget(new QLabel(caption, pagamentos));
      h->addWidget(de);
      h->addWidget(new QLabel(QStringLiteral("a"), pagamentos));
      h->addWidget(ate);
      h->addWidget(bt);
      h->addStretch(1);
    };
    range(QStringLiteral("pnFiltroPagamento"), QStringLiteral("Data do Pagamento:"), edPagamentoDe, edPagamentoAte,
          btFiltrarPagamento, QStringLiteral("Pagamento"));
    range(QStringLiteral("pnFiltroVencimento"), QStringLiteral("Data do Vencimento:"), edVencimentoDe, edVencimentoAte,
          btFiltrarVencimento, QStringLiteral("Vencimento"));
    for (QPushButton* b : {btFiltrarNumero, btFiltrarPagamento, btFiltrarVencimento}) b->setMinimumWidth(80);
    bar->addWidget(pnFiltros, 1);
    btCadastrar = button(QStringLiteral("btCadastrar"), QStringLiteral("Cadastrar"), pagamentos);
    btPagar = button(QStringLiteral("btPagar"), QStringLiteral("Pagar"), pagamentos);
    for (QPushButton* b : {btCadastrar, btPagar}) b->setMinimumWidth(110);
    bar->addWidget(btCadastrar);
    bar->addWidget(btPagar);
    l->addLayout(bar);
    tabDespesas = grid(QStringLiteral("tabDespesas"),
                       {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("Descrição"),
                        QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Dt. Pgto"),
                        QStringLiteral("Comprovante"), QStringLiteral("Caixa")},
                       {70, 90, 130, 200, 90, 110, 90, 120, 70}, 3, pagamentos);
    l->addWidget(tabDespesas, 1);
  }
  root->addWidget(pagamentos, 1);

  connect(btAtualizar, &QPushButton::clicked, this, &TAtd_Financeiro::Atualizar);
  connect(btReceber, &QPushButton::clicked, this, &TAtd_Financeiro::ReceberEstornar);
  // The key's caption follows the selected row, since the same button receives on one row and
  // reverses on another.
  connect(tabOrcamento, &QTableWidget::currentCellChanged, this, [this] { updateCaption(); });
  connect(tabOrcamento, &QTableWidget::cellDoubleClicked, this, [this] { Detalhar(); });
  connect(btCadastrar, &QPushButton::clicked, this, &TAtd_Financeiro::Cadastrar);
  connect(btPagar, &QPushButton::clicked, this, &TAtd_Financeiro::Pagar);
  for (QPushButton* b : {btFiltrarNumero, btFiltrarPagamento, btFiltrarVencimento})
    connect(b, &QPushButton::clicked, this, &TAtd_Financeiro::Filtrar);
  // With nothing selected the box reports -1, which is raised to the first page.
  auto showPanel = [this] { pnFiltros->setCurrentIndex(qMax(0, cbFiltro->currentIndex())); };
  connect(cbFiltro, &QComboBox::currentIndexChanged, this, showPanel);
  connect(edPagamentoDe, &QDateEdit::dateChanged, this, showPanel);
  connect(edPagamentoAte, &QDateEdit::dateChanged, this, showPanel);
  // Editing the number or the due dates empties the list, so rows found with the former values
  // don't remain beside the new ones.
  connect(edNumero, &QLineEdit::textChanged, this, &TAtd_Financeiro::clearExpenses);
  connect(edVencimentoDe, &QDateEdit::dateChanged, this, &TAtd_Financeiro::clearExpenses);
  connect(edVencimentoAte, &QDateEdit::dateChanged, this, &TAtd_Financeiro::clearExpenses);
  pnFiltros->setCurrentIndex(0);
}

DbConnection& TAtd_Financeiro::db() const { return db_ ? *db_ : DefaultConnection(); }

// The selected receipt, or null when no row is selected or the row has no record. The pointer
// leads into receipts_ and is valid only until that vector is cleared or replaced.
const Receipts::Receipt* TAtd_Financeiro::current() const {
  const int r = tabOrcamento->currentRow();
  return r >= 0 && r < int(receipts_.size()) ? &receipts_[size_t(r)] : nullptr;
}

// With no row selected the button returns to its receiving caption.
void TAtd_Financeiro::updateCaption() {
  const Receipts::Receipt* r = current();
  btReceber->setText(Receipts::captionFor(r ? Receipts::actionFor(r->situacao) : Receipts::Action::Receive));
}

void TAtd_Financeiro::Atualizar() {
  // Having neither box ticked would read the pending ones anyway, so the box is ticked to show
  // what the list holds.
  if (!ckPendentes->isChecked() && !ckPagos->isChecked()) ckPendentes->setChecked(true);
  receipts_.clear();
  try {
    receipts_ = Receipts::list(db(), Receipts::filterValue(ckPendentes->isChecked(), ckPagos->isChecked()));
  } catch (const std::exception& e) {
    // receipts_ was emptied before the query, so the grid is cleared before the error appears and
    // no old rows remain behind the message to be acted on.
    fillReceipts();
    ShowExceptionBox(e);
    return;
  }
  fillReceipts();
}

void TAtd_Financeiro::fillReceipts() {
  // Changing the row count and the current cell would call updateCaption() in the middle of the
  // filling. The signals are held back and the caption is set once at the end.
  QSignalBlocker block(tabOrcamento);
  tabOrcamento->setRowCount(int(receipts_.size()));
  for (int i = 0; i < int(receipts_.size()); ++i) {
    const Receipts::Receipt& r = receipts_[size_t(i)];
    setRow(tabOrcamento, i,
           {six(r.id), r.situacao, PaymentStates::formatNumber(r.atendimento), r.usuario, r.cliente, r.clienteCpfCnpj,
            QStringLiteral("%1").arg(r.itensQtde, 3, 10, QLatin1Char('0')), FormatMoney(r.valor)},
           {0, 6, 7});
  }
  // The first row is selected so that the receive key has a row to work on right after a refresh.
  if (!receipts_.empty()) tabOrcamento->setCurrentCell(0, 0);
  updateCaption();
}

// The logged-in user's own right is enough. Without it, or with nobody logged in, AskPermission()
// decides for the same right.
bool TAtd_Financeiro::mayReverse() {
  const QString code = QString::fromLatin1(Receipts::kReverseRight);
  if (sist_DModule && sist_DModule->UsuarioID > 0 &&
      UserAuth::ReadRights(db(), sist_DModule->UsuarioID, code).consultar)
    return true;
  return AskPermission(code);
}

// Does what the caption says for the selected row: takes the payment, or reverses it after the
// right and a confirmation. Both ways end by reading the list again, so that the states shown come
// from the database and not from what was expected to happen.
void TAtd_Financeiro::ReceberEstornar() {
  const Receipts::Receipt* cur = current();
  if (!cur) return;
  // A copy, because Atualizar() clears receipts_ and the pointer from current() would then lead
  // nowhere.
  const Receipts::Receipt r = *cur;
  const int caixa = desk_ ? desk_->Caixa() : 0;
  if (Receipts::actionFor(r.situacao) == Receipts::Action::Receive) {
    bool recebido = false;
    {
      // Kept in its own block so that the payment window is destroyed before the receipt report
      // opens.
      TAtd_Recebimento rec(desk_, db_);
      QString msg;
      recebido = rec.ReceberPgto(r.id, r.valor, msg);
    }
    if (recebido) {
      // The receipt is opened only after a payment reported as received, with the attendance's id
      // as its parameter.
      TRelatorio recibo(desk_);
      recibo.Abrir(1109, false, {QString::number(r.id)}, QString());
    }
    Atualizar();
    return;
  }
  // The right comes before the question, so a user who may not reverse is never asked to confirm.
  if (!mayReverse()) return;
  if (!AskYesNo(QStringLiteral("Confirmar estorno de pagamento?"))) return;
  try {
    const Receipts::Reversal rv = Receipts::reverse(db(), r.id, caixa);
    // Only 0 means that there was nothing to reverse. A result of -1, an unknown count, gives no
    // message, and the refreshed list shows the state.
    if (rv.reversed == 0) ShowMessageBox(QStringLiteral("Não há pagamento a estornar neste atendimento."));
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
  // The old rows leave the grid before the new query starts, after a failed reversal too.
  receipts_.clear();
  fillReceipts();
  Atualizar();
}

void TAtd_Financeiro::Detalhar() {
  if (const Receipts::Receipt* r = current()) ShowMessageBox(Receipts::detailsText(*r));
}

// Reads only the widgets of the chosen page, so values left on the other pages have no effect. An
// index outside the two date filters, -1 included, counts as the number filter.
Receipts::ExpenseFilter TAtd_Financeiro::Filtro() const {
  Receipts::ExpenseFilter f;
  switch (cbFiltro->currentIndex()) {
    case 1:
      f.kind = Receipts::Filter::Pagamento;
      f.de = edPagamentoDe->date();
      f.ate = edPagamentoAte->date();
      break;
    case 2:
      f.kind = Receipts::Filter::Vencimento;
      f.de = edVencimentoDe->date();
      f.ate = edVencimentoAte->date();
      break;
    default:
      f.kind = Receipts::Filter::Numero;
      f.numero = edNumero->text();
  }
  return f;
}

// Same pattern as Atualizar(): the former rows are dropped first, so a failed search leaves an
// empty grid instead of the results of another filter.
void TAtd_Financeiro::Filtrar() {
  expenses_.clear();
  try {
    expenses_ = Receipts::expenses(db(), Filtro());
  } catch (const std::exception& e) {
    fillExpenses();
    ShowExceptionBox(e);
    return;
  }
  fillExpenses();
}

void TAtd_Financeiro::fillExpenses() {
  // The signals need no blocking here, unlike in fillReceipts(), since nothing is connected to a
  // change of the current cell in this grid.
  tabDespesas->setRowCount(int(expenses_.size()));
  for (int i = 0; i < int(expenses_.size()); ++i) {
    const Receipts::ExpenseLine& e = expenses_[size_t(i)];
    setRow(tabDespesas, i,
           {six(e.id), shown(e.data), e.tipo, e.descricao, shown(e.vencimento), FormatMoney(e.valor), shown(e.pgData),
            e.pgDocumento, six(e.caixaId)},
           {0, 5, 8});
  }
  if (!expenses_.empty()) tabDespesas->setCurrentCell(0, 0);
}

void TAtd_Financeiro::clearExpenses() {
  expenses_.clear();
  fillExpenses();
}

// db_ may be null and is passed on as it is; the expense functions then use the default
// connection, as db() does here.
void TAtd_Financeiro::Cadastrar() {
  if (NovaDespesa(db_)) ShowMessageBox(QStringLiteral("Inclusão realizada com sucesso. Atualize a busca."));
}

void TAtd_Financeiro::Pagar() {
  const int r = tabDespesas->currentRow();
  // The grid reports -1 when no row is current, and the row must also have its record in
  // expenses_.
  if (expenses_.empty() || r < 0 || r >= int(expenses_.size())) {
    ShowMessageBox(QStringLiteral("Nenhuma despesa selecionada."));
    return;
  }
  // Only the id is taken from the line. EditarDespesa() reads the expense again, so a list that
  // has grown old doesn't feed stale values into the form.
  if (EditarDespesa(expenses_[size_t(r)].id, db_))
    ShowMessageBox(QStringLiteral("Alteração realizada com sucesso. Atualize a busca."));
}

// Returns whether the key belongs to this page. F6 counts as handled even with an empty list,
// where it does nothing, so the caller can tell it from a key that is free for other use.
bool TAtd_Financeiro::handleKey(int key) {
  if (key == Qt::Key_F5) {
    Atualizar();
    return true;
  }
  if (key == Qt::Key_F6) {
    if (!receipts_.empty()) ReceberEstornar();
    return true;
  }
  return false;
}
