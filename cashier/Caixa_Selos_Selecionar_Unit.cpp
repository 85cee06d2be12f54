/*
 * Lets a clerk pick a fixed number of free seals of one type and hands them back reserved.
 * SelecionarSelos sets the type and quantity, frees stale reservations, loads the list, preselects
 * and shows the dialog modally. While it is open, each click, search or reload runs the same
 * selection step, which tops the selection up and decides whether the confirm button is enabled.
 * Confirming reserves the seals in the database, and only a successful reservation fills
 * Reservados, from which the result is taken. Registering and writing off are borrowed from the
 * stock window's functions.
 */
#include "cashier/Caixa_Selos_Selecionar_Unit.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "cashier/Caixa_Selos_Cadastro_Unit.h"
#include "cashier/seals/SealReservations.h"
#include "cashier/seals/SealTypes.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace {
void openSealStockReport(QWidget* owner) {
  // The report object lives just for this call and is destroyed when Abrir returns.
  TRelatorio relatorio(owner);
  relatorio.Abrir(kSealStockReport, false, {}, QStringLiteral("prev"));
}
}  // namespace

// Callers go through this variable instead of the function, so the report can be swapped at run
// time.
std::function<void(QWidget* owner)> SealStockReportSeam = openSealStockReport;

namespace {
// 7 becomes "007"; numbers above 999 are shown in full.
QString count3(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 30);
}
}  // namespace

TCaixa_Selos_Selecionar::TCaixa_Selos_Selecionar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Caixa_Selos_Selecionar"));
  resize(560, 460);
  auto* root = new QVBoxLayout(this);

  auto* head = new QHBoxLayout;
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(QIcon::fromTheme(QStringLiteral("emblem-documents")).pixmap(40, 40));
  head->addWidget(Image1);
  auto* counts = new QGridLayout;
  lbSolicitado = new QLabel(count3(0), this);
  lbSolicitado->setObjectName(QStringLiteral("lbSolicitado"));
  lbSelecionado = new QLabel(count3(0), this);
  lbSelecionado->setObjectName(QStringLiteral("lbSelecionado"));
  counts->addWidget(new QLabel(QStringLiteral("Solicitado.:"), this), 0, 0);
  counts->addWidget(lbSolicitado, 0, 1);
  counts->addWidget(new QLabel(QStringLiteral("Selecionado:"), this), 1, 0);
  counts->addWidget(lbSelecionado, 1, 1);
  head->addLayout(counts);
  head->addStretch(1);
  root->addLayout(head);

  ListNUMERO = new QListWidget(this);
  ListNUMERO->setObjectName(QStringLiteral("ListNUMERO"));
  // Ctrl and Shift can select more seals than requested; the selection step does not remove the
  // surplus but disables the confirm button.
  ListNUMERO->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Three columns, filled top to bottom.
  ListNUMERO->setFlow(QListView::TopToBottom);
  ListNUMERO->setWrapping(true);
  ListNUMERO->setResizeMode(QListView::Adjust);
  ListNUMERO->setUniformItemSizes(true);
  // Three cells of 170 pixels take 510, which fits the dialog's width of 560.
  ListNUMERO->setGridSize(QSize(170, 22));
  ListNUMERO->setFont(QFont(QStringLiteral("Liberation Mono"), 11));
  root->addWidget(ListNUMERO, 1);

  auto* tools = new QHBoxLayout;
  btBuscar = button(QStringLiteral("btBuscar"), QStringLiteral("Buscar"), this);
  btLimpar = button(QStringLiteral("btLimpar"), QStringLiteral("Limpar"), this);
  btNovo = button(QStringLiteral("btNovo"), QStringLiteral("Nova Seq."), this);
  btExcluir = button(QStringLiteral("btExcluir"), QStringLiteral("Baixar Selo"), this);
  RelatorioEstoque = button(QStringLiteral("RelatorioEstoque"), QStringLiteral("Estoque"), this);
  for (QPushButton* b : {btBuscar, btLimpar, btNovo, btExcluir, RelatorioEstoque}) tools->addWidget(b);
  root->addLayout(tools);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btCancelar = button(QStringLiteral("btCancelar"), QStringLiteral("Cancelar [Esc]"), this);
  btConfirmar = button(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar [Enter]"), this);
  bar->addWidget(btCancelar);
  bar->addWidget(btConfirmar);
  root->addLayout(bar);

  AcCancelar = new QAction(QStringLiteral("Cancelar"), this);
  AcCancelar->setObjectName(QStringLiteral("AcCancelar"));
  AcCancelar->setShortcut(Qt::Key_Escape);
  AcConfirmar = new QAction(QStringLiteral("Confirmar"), this);
  AcConfirmar->setObjectName(QStringLiteral("AcConfirmar"));
  // Return and the keypad's Enter are different keys in Qt, so both are listed.
  AcConfirmar->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  for (QAction* a : {AcCancelar, AcConfirmar}) {
    // The shortcuts work wherever the focus is in the window, the list included, but only once the
    // action is added to the dialog.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }

  // itemClicked comes from the mouse and not from setSelected, so the selection step can select
  // items without calling itself again.
  connect(ListNUMERO, &QListWidget::itemClicked, this, [this] { ListNUMEROClick(); });
  connect(btBuscar, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::btBuscarClick);
  connect(btLimpar, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::btLimparClick);
  connect(btNovo, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::btNovoClick);
  connect(btExcluir, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::btExcluirClick);
  connect(RelatorioEstoque, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::RelatorioEstoqueClick);
  connect(btConfirmar, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::btConfirmarClick);
  connect(btCancelar, &QPushButton::clicked, this, &TCaixa_Selos_Selecionar::btCancelarClick);
  connect(AcConfirmar, &QAction::triggered, this, &TCaixa_Selos_Selecionar::btConfirmarClick);
  connect(AcCancelar, &QAction::triggered, this, &TCaixa_Selos_Selecionar::btCancelarClick);
}

void TCaixa_Selos_Selecionar::Carregar() {
  // Reserved seals are as unavailable as used ones, in the first list and in every reload.
  const DbResult r = DefaultConnection().query(
      QStringLiteral("SELECT SELO\rFROM CAIXA_SELOS_ESTOQUE\rWHERE TIPO = %1 AND UTILIZADO IS NULL AND EMPENHO IS NULL"
                     "\rORDER BY SELO")
          .arg(SELO));
  // Cleared after the query has succeeded; if it throws, the old list stays. Clearing also drops
  // the selection, so callers run the selection step afterwards.
  ListNUMERO->clear();
  QStringList items;
  items.reserve(r.rowCount());
  // The leading space is there for display; Selecionados trims it off again before the numbers
  // reach the database.
  for (int i = 0; i < r.rowCount(); ++i) items << QStringLiteral(" ") + r.text(i, 0);
  ListNUMERO->addItems(items);
}

void TCaixa_Selos_Selecionar::ListNUMEROClick() {
  const int size = ListNUMERO->count();
  int selected = 0, last = -1;
  for (int i = 0; i < size; ++i)
    if (ListNUMERO->item(i)->isSelected()) {
      ++selected;
      last = i;
    }
  // The size test also protects the modulo below from an empty list.
  if (selected < QTDE && size > 0) {
    int i = last < 0 ? 0 : last;
    // Example: QTDE 3, five items, index 3 selected. The walk passes 3, selects 4, wraps round and
    // selects 0. It stops at the quantity or when the whole list is selected, and the step limit
    // bounds it in any case.
    for (int steps = 0; selected < QTDE && selected < size && steps <= size; ++steps) {
      if (!ListNUMERO->item(i)->isSelected()) {
        ListNUMERO->item(i)->setSelected(true);
        ++selected;
      }
      i = (i + 1) % size;
    }
  }
  // Needs an exact match: both too few and too many selected seals block the button.
  btConfirmar->setEnabled(selected == QTDE);
  lbSolicitado->setText(count3(QTDE));
  lbSelecionado->setText(count3(selected));
}

QStringList TCaixa_Selos_Selecionar::Selecionados() const {
  QStringList out;
  // Follows the order of the list, not the order in which the clerk clicked.
  for (int i = 0; i < ListNUMERO->count(); ++i)
    if (ListNUMERO->item(i)->isSelected()) out << ListNUMERO->item(i)->text().trimmed();
  return out;
}

void TCaixa_Selos_Selecionar::reloadAndSelect() {
  Carregar();
  ListNUMERO->setFocus();
  // After a reload nothing is selected, so the step fills from the top. With fewer seals than
  // needed none is preselected and confirming is switched off.
  if (ListNUMERO->count() >= QTDE) ListNUMEROClick();
  else {
    btConfirmar->setEnabled(false);
    lbSelecionado->setText(count3(0));
  }
}

void TCaixa_Selos_Selecionar::btBuscarClick() {
  TArrayString v;
  PerguntarValores(QStringLiteral("Buscar Selo [Tipo %1]").arg(SELO), {QStringLiteral("Número")}, {}, {0},
                   {TTipos::tpTexto}, {}, {}, v);
  ListNUMERO->setFocus();
  // An empty or cancelled search leaves the selection as it was.
  if (v.isEmpty() || v[0].isEmpty()) return;
  for (int i = 0; i < ListNUMERO->count(); ++i)
    if (ListNUMERO->item(i)->text().contains(v[0])) {
      // The old selection must go first; otherwise the step would count it towards QTDE and might
      // continue from an old item further down.
      ListNUMERO->clearSelection();
      ListNUMERO->item(i)->setSelected(true);
      ListNUMERO->setCurrentRow(i, QItemSelectionModel::Current);
      ListNUMEROClick();
      return;
    }
}

void TCaixa_Selos_Selecionar::btLimparClick() {
  ListNUMERO->clear();
  // OK is true but Reservados stays empty, so SelecionarSelos returns an empty array, the same as
  // for a cancel.
  OK = true;
  close();
}

void TCaixa_Selos_Selecionar::btNovoClick() {
  QList<QStringList> used;
  if (RegisterSealSeries(false, &used) == SealSeriesOutcome::UsedStop) {
    QStringList seals;
    // Column 2 of the thirteen holds the seal number.
    for (const QStringList& row : used) seals << row.value(2);
    ShowMessageBox(QStringLiteral("    Selos já utilizados:\r\r    ") + seals.join(QStringLiteral(", ")));
    return;
  }
  // Runs after every outcome but the used-seal stop, a cancel included, and replaces the clerk's
  // own selection with a fresh one from the top.
  reloadAndSelect();
}

void TCaixa_Selos_Selecionar::btExcluirClick() {
  // Asked includes a declined question, so the list is reloaded then too; a cancel or an empty
  // range keeps the selection.
  if (WriteOffSeals() == SealWriteOffOutcome::Asked) reloadAndSelect();
}

void TCaixa_Selos_Selecionar::btConfirmarClick() {
  const QStringList chosen = Selecionados();
  // Enter arrives here through the action even while the button is disabled, so the count is
  // tested again. With a wrong count nothing is reserved and the dialog closes with an empty
  // result.
  if (!chosen.isEmpty() && chosen.size() == QTDE) {
    QStringList taken;
    try {
      taken = Seals::reserveChosen(DefaultConnection(), SELO, chosen);
    } catch (const std::exception& e) {
      // The dialog stays open with its selection, so the clerk can try again.
      ShowExceptionBox(e);
      return;
    }
    // Another desk was faster for at least one seal. The reload removes the taken ones and makes a
    // new selection, which must be confirmed again.
    if (!taken.isEmpty()) {
      ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Selo(s) já reservado(s) ou utilizado(s) em outra estação: ") +
                     taken.join(QStringLiteral(", ")) + QStringLiteral(". A lista foi atualizada."));
      reloadAndSelect();
      return;
    }
    // Set after the reservation has succeeded, so a filled list means that these seals are held
    // for this desk.
    Reservados = chosen;
  }
  OK = true;
  close();
}

void TCaixa_Selos_Selecionar::btCancelarClick() {
  OK = false;
  close();
}

void TCaixa_Selos_Selecionar::RelatorioEstoqueClick() {
  // Calling an empty std::function would throw, so an unset hook simply opens nothing.
  if (SealStockReportSeam) SealStockReportSeam(this);
}

TArrayString SelecionarSelos(const TArrayString& Quantidade, int Tipo) {
  // Just the number of entries counts; their contents are not read.
  const int n = int(Quantidade.size());
  if (n == 0) return {};
  auto form = std::make_unique<TCaixa_Selos_Selecionar>();
  form->setWindowTitle(QStringLiteral("Busca de Selos [") + SealTypes::longCaption(Tipo) + QStringLiteral("]"));
  // Type and quantity must be set before Carregar and the selection step, which both read them.
  form->SELO = Tipo;
  form->QTDE = n;
  form->OK = false;
  // Seals left reserved by desks that closed or died are offered again.
  try {
    // Must run before the list is loaded, or the seals it frees would be missing from it.
    Seals::releaseStale(DefaultConnection());
  } catch (const EDatabaseError& e) {
    // Any other database error is passed over: the cleanup is optional, and the picker can work
    // with the seals that are free already.
    if (e.isConnectionLoss()) throw;
  }
  form->Carregar();
  // With too few seals the dialog is never shown; the clerk gets the message and the stock report
  // instead.
  if (form->ListNUMERO->count() < n) {
    ShowMessageBox(QStringLiteral("    ATENÇÃO\r\r    Não há selo suficiente em estoque, caso tenha recebido selos "
                                  "recentemente, cadastre primeiro em seu estoque!"));
    form->RelatorioEstoqueClick();
    return {};
  }
  // Called before the dialog is shown, so it opens with the counters filled and a complete
  // selection that Enter can confirm at once.
  form->ListNUMEROClick();
  form->ListNUMERO->setFocus();
  ShowModalPlain(form.get());
  // Both tests are needed: OK is also true after clearing or after confirming a wrong count, and
  // the size tells those apart from a real reservation.
  if (form->OK && form->Reservados.size() == n) return form->Reservados;
  return {};
}
