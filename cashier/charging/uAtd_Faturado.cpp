/*
 * Lets the cashier pick a sector, a limit date and a client, then posts the marked pending acts to
 * the cash desk in one transaction. Each choice clears what depends on it: a new date resets the
 * sector, a new sector reloads the clients, and a new client reloads the acts. The acts live in
 * rows_, and grid row r shows rows_[r]; fill() replaces both together. While filling_ is set,
 * changes made by code do not run the client and check box handlers. After posting, the acts left
 * unmarked remain; after a failure the list is read again.
 */
#include "cashier/charging/uAtd_Faturado.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/charging/ChargePosting.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/frame/ModuleForms.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/kernel/RecordKey.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"

using namespace Charging;

namespace {
const QString kSelecioneCliente = QStringLiteral("Selecione um cliente");

// The order must match the header labels set in the constructor, and cCount, being last, gives the
// number of columns.
enum Col { cItem, cServico, cCodigo, cData, cSelo, cVrDoc, cOrdem, cEmol, cFermoju, cSeloVr, cIss, cTotal, cCount };

QString money(Money m) { return QStringLiteral("R$ ") + m.toBrazilianText(2); }

QTableWidgetItem* cell(const QString& text, bool right = false) {
  auto* i = new QTableWidgetItem(text);
  i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (right) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return i;
}

// The same act in a refreshed list: its module row, kind and catalogue code.
QString identity(const PendingAct& a) {
  // The kind comes first because ids from different tables may coincide. An act without a
  // catalogue code uses -1, as in 2|510|-1.
  return QStringLiteral("%1|%2|%3").arg(a.kind).arg(a.id).arg(a.codigo.value_or(-1));
}
}  // namespace

TAtd_Faturado::TAtd_Faturado(QWidget* parent, DbConnection* connection) : QDialog(parent), connection_(connection) {
  setObjectName(QStringLiteral("FFaturado"));
  setWindowTitle(QStringLiteral("Faturado"));
  setProperty("scriptTitle", windowTitle());
  resize(1180, 620);
  if (sist_DModule) usuarioId = sist_DModule->UsuarioID;

  // The close image ends the dialog with result 2, which differs from both Accepted (1) and
  // Rejected (0).
  QVBoxLayout* root =
      MakeFramelessDialog(this, QStringLiteral("    Faturado"), &ImgClose,
                          {.closeName = QStringLiteral("ImgClose"), .onClose = [this] { done(2); }, .spacing = -1});

  auto* params = new QHBoxLayout;
  params->setContentsMargins(12, 8, 12, 0);
  params->addWidget(new QLabel(QStringLiteral("Setor:"), this));
  fatCbSetor = new QComboBox(this);
  fatCbSetor->setObjectName(QStringLiteral("fatCbSetor"));
  fatCbSetor->addItems(SectorNames());
  fatCbSetor->setMinimumWidth(180);
  params->addWidget(fatCbSetor);
  params->addSpacing(16);
  params->addWidget(new QLabel(QStringLiteral("Dt. Limite:"), this));
  fatDtLimite = new QDateEdit(this);
  fatDtLimite->setObjectName(QStringLiteral("fatDtLimite"));
  fatDtLimite->setCalendarPopup(true);
  fatDtLimite->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  params->addWidget(fatDtLimite);
  params->addSpacing(16);
  fatPnParamsProtesto = new QWidget(this);
  fatPnParamsProtesto->setObjectName(QStringLiteral("fatPnParamsProtesto"));
  auto* pp = new QHBoxLayout(fatPnParamsProtesto);
  pp->setContentsMargins(0, 0, 0, 0);
  pp->addWidget(new QLabel(QStringLiteral("Cliente:"), fatPnParamsProtesto));
  fatProtestoClientes = new QComboBox(fatPnParamsProtesto);
  fatProtestoClientes->setObjectName(QStringLiteral("fatProtestoClientes"));
  fatProtestoClientes->setMinimumWidth(380);
  fatProtestoClientes->addItem(kSelecioneCliente);
  pp->addWidget(fatProtestoClientes, 1);
  params->addWidget(fatPnParamsProtesto, 1);
  params->addStretch(0);
  root->addLayout(params);

  auto* head = new QHBoxLayout;
  head->setContentsMargins(12, 8, 12, 0);
  lbTitulo = new QLabel(QStringLiteral("Serviços praticados sem pagamento identificado"), this);
  lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
  QFont f = lbTitulo->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.15);
  lbTitulo->setFont(f);
  head->addWidget(lbTitulo, 1);
  cbAtendimento = new QCheckBox(QStringLiteral("Pedir Atendimento"), this);
  cbAtendimento->setObjectName(QStringLiteral("cbAtendimento"));
  head->addWidget(cbAtendimento);
  fatbtNovo = new QPushButton(QStringLiteral("Gerar Orçamento"), this);
  fatbtNovo->setObjectName(QStringLiteral("fatbtNovo"));
  fatbtNovo->setToolTip(QStringLiteral("Lançar no Caixa"));
  // Without this, Enter pressed elsewhere in the dialog could trigger the button and start a
  // posting.
  fatbtNovo->setAutoDefault(false);
  fatbtNovo->setFocusPolicy(Qt::NoFocus);
  fatbtNovo->setMinimumHeight(30);
  head->addWidget(fatbtNovo);
  root->addLayout(head);

  GridFaturado = new QTableWidget(0, cCount, this);
  GridFaturado->setObjectName(QStringLiteral("GridFaturado"));
  GridFaturado->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Serviço"), QStringLiteral("Código"),
                                           QStringLiteral("Data"), QStringLiteral("Selo"), QStringLiteral("Vr. Documento"),
                                           QStringLiteral("N. Ordem"), QString(), QString(), QString(), QString(),
                                           QStringLiteral("Vr. Serviço")});
  GridFaturado->setSelectionBehavior(QAbstractItemView::SelectRows);
  GridFaturado->setSelectionMode(QAbstractItemView::SingleSelection);
  GridFaturado->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridFaturado->verticalHeader()->setVisible(false);
  GridFaturado->verticalHeader()->setDefaultSectionSize(20);
  GridFaturado->setAlternatingRowColors(true);
  GridFaturado->horizontalHeader()->setSectionResizeMode(cServico, QHeaderView::Stretch);
  GridFaturado->setColumnWidth(cItem, 40);
  GridFaturado->setColumnWidth(cCodigo, 70);
  GridFaturado->setColumnWidth(cData, 85);
  GridFaturado->setColumnWidth(cSelo, 110);
  for (int c : {cEmol, cFermoju, cSeloVr, cIss, cTotal}) GridFaturado->setColumnWidth(c, 95);
  GridFaturado->setColumnWidth(cVrDoc, 115);
  auto* gl = new QVBoxLayout;
  gl->setContentsMargins(12, 8, 12, 12);
  gl->addWidget(GridFaturado, 1);
  root->addLayout(gl, 1);

  GridFaturado->installEventFilter(this);
  // Handlers are connected after the combo boxes got their first items, so building the window
  // runs no query.
  connect(fatCbSetor, &QComboBox::currentIndexChanged, this, [this] { fatCbSetorChange(); });
  connect(fatDtLimite, &QDateEdit::dateChanged, this, [this] { fatDtLimiteChange(); });
  connect(fatProtestoClientes, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) fatProtestoClientesChange();
  });
  // itemChanged also fires when code writes a cell, so only a user's click on the check box column
  // may reach rows_.
  connect(GridFaturado, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
    if (filling_ || i->column() != cItem) return;
    rows_[size_t(i->row())].mark = i->checkState() == Qt::Checked;
  });
  connect(fatbtNovo, &QPushButton::clicked, this, &TAtd_Faturado::fatbtConfSelosClick);

  // Creation: the limit date becomes today and resets the sector.
  fatDtLimite->setDate(QDate::currentDate());
  // setDate signals only when the date differs from the one already held, so the reset is also
  // called directly; running it twice does no harm.
  fatDtLimiteChange();
}

DbConnection& TAtd_Faturado::db() { return connection_ ? *connection_ : DefaultConnection(); }

Sector TAtd_Faturado::sector() const { return SectorFromName(fatCbSetor->currentText()); }

void TAtd_Faturado::fatDtLimiteChange() {
  // Acts read for the former date must not stay postable under the new one, since posting takes
  // the limit from the date field.
  fill({});
  // The client list stays as it was: a sector is chosen again first.
  const QSignalBlocker b(fatCbSetor);
  // With its signals blocked the combo box does not run fatCbSetorChange, so the client panel is
  // hidden here by hand.
  fatCbSetor->setCurrentIndex(0);
  fatPnParamsProtesto->setVisible(false);
}

void TAtd_Faturado::fatCbSetorChange() {
  fill({});
  const Sector s = sector();
  fatPnParamsProtesto->setVisible(s != Sector::None);
  if (s == Sector::None) return;
  // The query runs before filling_ is set: if it throws, the flag is not left on, which would
  // silence the client and check box handlers.
  const QStringList names = ListClients(db(), s, fatDtLimite->date());
  filling_ = true;
  fatProtestoClientes->clear();
  fatProtestoClientes->addItem(kSelecioneCliente);
  fatProtestoClientes->addItems(names);
  fatProtestoClientes->setCurrentIndex(0);
  filling_ = false;
}

void TAtd_Faturado::fatProtestoClientesChange() {
  fill({});
  const Sector s = sector();
  // Index 0 is the prompt and -1 an empty box; neither is a client, so the grid stays cleared.
  if (s == Sector::None || fatProtestoClientes->currentIndex() <= 0) return;
  fill(ListActs(db(), s, fatDtLimite->date(), fatProtestoClientes->currentText()));
}

// Takes the list by value so that callers can move it in. The grid is never sorted on its own,
// because the check box handler and setMark use the grid row as the index into rows_.
void TAtd_Faturado::fill(std::vector<PendingAct> rows) {
  filling_ = true;
  rows_ = std::move(rows);
  GridFaturado->setRowCount(int(rows_.size()));
  for (int r = 0; r < int(rows_.size()); ++r) {
    const PendingAct& a = rows_[size_t(r)];
    auto* mark = new QTableWidgetItem;
    mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    mark->setCheckState(a.mark ? Qt::Checked : Qt::Unchecked);
    GridFaturado->setItem(r, cItem, mark);
    GridFaturado->setItem(r, cServico, cell(a.servico));
    // The code is padded to six digits, so 1234 shows as 001234.
    GridFaturado->setItem(r, cCodigo,
                          cell(a.codigo ? QStringLiteral("%1").arg(*a.codigo, 6, 10, QLatin1Char('0')) : QString()));
    GridFaturado->setItem(r, cData, cell(a.data.toString(QStringLiteral("dd/MM/yyyy"))));
    GridFaturado->setItem(r, cSelo, cell(a.seloSerie));
    GridFaturado->setItem(r, cVrDoc, cell(money(a.vrDoc), true));
    GridFaturado->setItem(r, cOrdem, cell(a.nOrdem, true));
    // Missing amounts give an empty cell, not R$ 0,00, so an act without a price differs visibly
    // from a free one. FAADEP and FRMMP have no column.
    auto amount = [&](Money FeeAmounts::*m) { return a.amounts ? money((*a.amounts).*m) : QString(); };
    GridFaturado->setItem(r, cEmol, cell(amount(&FeeAmounts::emolumento), true));
    GridFaturado->setItem(r, cFermoju, cell(amount(&FeeAmounts::fermoju), true));
    GridFaturado->setItem(r, cSeloVr, cell(amount(&FeeAmounts::selo), true));
    GridFaturado->setItem(r, cIss, cell(amount(&FeeAmounts::iss), true));
    GridFaturado->setItem(r, cTotal, cell(a.amounts ? money(a.total()) : QString(), true));
  }
  // A current row is needed at once, because Insert and Delete act on it.
  if (!rows_.empty()) GridFaturado->setCurrentCell(0, cServico);
  filling_ = false;
}

// Writes the mark to rows_ itself, because filling_ keeps the check box handler from doing so. The
// range test also covers currentRow(), which is -1 when no row is current.
void TAtd_Faturado::setMark(int row, bool on) {
  if (row < 0 || row >= int(rows_.size())) return;
  rows_[size_t(row)].mark = on;
  filling_ = true;
  GridFaturado->item(row, cItem)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
}

void TAtd_Faturado::cxGridDBTableView1KeyDown(int key) {
  if (rows_.empty()) return;
  if (key == Qt::Key_Insert) setMark(GridFaturado->currentRow(), true);
  if (key == Qt::Key_Delete) setMark(GridFaturado->currentRow(), false);
}

bool TAtd_Faturado::eventFilter(QObject* o, QEvent* e) {
  if (o == GridFaturado && e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Insert || k == Qt::Key_Delete) {
      // Returning true stops the key here, so the grid does not handle it as well.
      cxGridDBTableView1KeyDown(k);
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TAtd_Faturado::refill() {
  // After a failed posting the acts still pending are shown again, with the
  // marks the cashier left; acts another desk charged meanwhile are gone.
  QSet<QString> unmarked;
  // Only the unmarked acts are remembered, so an act that appears for the first time in the new
  // list comes up marked, as PendingAct does by default.
  for (const PendingAct& a : rows_)
    if (!a.mark) unmarked.insert(identity(a));
  std::vector<PendingAct> fresh;
  try {
    fresh = ListActs(db(), sector(), fatDtLimite->date(), fatProtestoClientes->currentText());
  } catch (const std::exception&) {
    // If the list cannot be read either, the old rows and marks stay on screen.
    return;
  }
  for (PendingAct& a : fresh) a.mark = !unmarked.contains(identity(a));
  fill(std::move(fresh));
}

void TAtd_Faturado::fatbtConfSelosClick() {
  if (rows_.empty()) return;
  // These pointers refer into rows_, so the list must not be refilled until the posting script has
  // been built.
  std::vector<const PendingAct*> marked;
  for (const PendingAct& a : rows_)
    if (a.mark) marked.push_back(&a);
  if (marked.empty()) {
    ShowMessageBox(QStringLiteral("Nenhum ato selecionado."));
    return;
  }
  if (!AskYesNo(QStringLiteral("Confirmar lançamento no caixa?"))) return;

  PostingHeader h;
  h.sector = sector();
  h.limit = fatDtLimite->date();
  h.today = QDate::currentDate();
  h.usuarioId = usuarioId;
  if (cbAtendimento->isChecked()) {
    TArrayString v;
    PerguntarValores(QStringLiteral("Faturar Movimento"), {QStringLiteral("Atendimento")}, {QStringLiteral("99999999999999")},
                     {14}, {TTipos::tpInteiro}, {QString()}, {QString()}, v);
    if (v.isEmpty()) return;
    const QString number = v.value(0).trimmed();
    // A blank number goes on as if none had been asked for. A number already in use adds its
    // attendance id to the header, after the client check; an unknown one is passed on as the
    // number itself.
    if (!number.isEmpty()) {
      std::optional<ExistingAttendance> found;
      try {
        found = FindAttendance(db(), number);
      } catch (const std::exception& e) {
        ShowMessageBox(QStringLiteral("Ocorreu um erro. Tente novamente, se o problema persistir contate o suporte.\r\rMsg: ") +
                       QString::fromUtf8(e.what()));
        return;
      }
      if (found) {
        if (!SameClient(*found, marked.front()->cliente, marked.front()->cpf_cnpj)) {
          ShowMessageBox(OtherClientMessage(number, found->cliente));
          return;
        }
        h.attendanceId = found->id;
      } else {
        h.number = number;
      }
    }
  }

  try {
    ExecInTransaction(
        [&] {
          // The key and the script are made inside the callback, so an exception raised while
          // building them ends in the same handlers as a failed execution.
          h.key = NewRecordKey();
          return BuildPostingScript(db(), h, marked);
        },
        &db());
  } catch (const Exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro. Tente novamente, se o problema persistir contate o suporte.\r\rMsg: ") +
                   e.message());
    refill();
    return;
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro. Tente novamente, se o problema persistir contate o suporte.\r\rMsg: ") +
                   QString::fromUtf8(e.what()));
    refill();
    return;
  }

  ShowMessageBox(QStringLiteral("Lançamento realizado com sucesso."));
  // The charged acts are dropped without a new query. The copy is complete before fill() replaces
  // rows_, and the pointers in marked must not be used after that.
  std::vector<PendingAct> rest;
  for (const PendingAct& a : rows_)
    if (!a.mark) rest.push_back(a);
  fill(std::move(rest));
  if (rows_.empty()) {
    const int i = fatProtestoClientes->currentIndex();
    filling_ = true;
    if (i > 0 && fatProtestoClientes->currentText() != kTodos) fatProtestoClientes->removeItem(i);
    fatProtestoClientes->setCurrentIndex(0);
    filling_ = false;
  }
}

void AbrirFaturado(QWidget* owner) {
  // A window that already exists is shown again with its state and is not deleted here; only one
  // created below is freed when its modal run ends.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TAtd_Faturado*>(w); f && w->objectName() == QLatin1String("FFaturado")) {
      ShowModalDimmed(f);
      return;
    }
  auto* f = new TAtd_Faturado(owner);
  ShowModalDimmed(f);
  delete f;
}

void InstallChargingWindows() {
  // The factory passes neither owner nor connection, so a window opened this way works on
  // DefaultConnection().
  ModuleForms::registerDialog(QStringLiteral("TAtd_Faturado"), [] { return new TAtd_Faturado(); });
}
