/*
 * Builds the attendance desk and carries out what the clerk does on it, from the first key press
 * to the saved and closed attendance. The acts live in lines_; groups_, the grid and total_ are
 * derived from it, and tabDetalheAgrupar rebuilds all three. FId drives the page: zero shows the
 * start panel, a positive id shows the entry form, and most actions test it first. Iniciar or
 * Abrir sets it, the actions edit lines_ and raise FChange, Salvar writes header and lines, and
 * Fechar puts everything back to the idle state. FCaixa does the same for the cash register,
 * showing or hiding the financial tab.
 */
#include "cashier/desk/uAtd_Principal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/acts/View_Caixa_Ato_Form.h"
#include "cashier/attendance/AttendanceSave.h"
#include "cashier/attendance/PaymentStates.h"
#include "cashier/fees/Model_Caixa_Ato.h"
#include "cashier/finance/uAtd_Financeiro.h"
#include "cashier/search/uAtd_Busca.h"
#include "cashier/uAtd_Caixa.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/IniFile.h"
#include "core/kernel/NumberText.h"
#include "core/kernel/RecordKey.h"
#include "core/ui/Buttons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "core/ui/sist_RelatorioFiltro_Unit.h"
#include "reports/windows/sist_RelatorioCatalogo_Unit.h"

using namespace Attendance;

namespace {
// QPointer turns null by itself when the desk is destroyed, so Instance() cannot hand out a
// dangling pointer.
QPointer<TAtd_Principal> gDesk;

QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 32);
}

bool isEnter(int key) { return IsEnterKey(key); }

// Puts a dot after the eighth character: "123456789012" shows as "12345678.9012". Characters past
// the twelfth are dropped, and an empty number stays empty instead of becoming a lone dot.
QString shownNumber(const QString& atendimento) {
  return atendimento.isEmpty() ? QString() : atendimento.left(8) + QLatin1Char('.') + atendimento.mid(8, 4);
}

// The order must match the one in which setGridRow fills its cells. The six headings from Emol. to
// ISS stand for the entries of Line::valor, so they have to follow AmountCount in number and
// order. The detailed view drops the first heading, Qtde.
const QStringList kGroupHeaders = {QStringLiteral("Qtde"),     QStringLiteral("Código"),   QStringLiteral("Descrição"),
                                   QStringLiteral("Vr. Doc."), QStringLiteral("Emol."),    QStringLiteral("FERMOJU"),
                                   QStringLiteral("Selo"),     QStringLiteral("FAADEP"),   QStringLiteral("FRMMP"),
                                   QStringLiteral("ISS"),      QStringLiteral("Deduções"), QStringLiteral("Desconto"),
                                   QStringLiteral("Total")};
}  // namespace

// Builds the widgets first, then the connections and keys, and ends by entering the idle state. A
// null db is kept as null and resolved in db() at each use.
TAtd_Principal::TAtd_Principal(DbConnection* db)
    : TModuleForm(QStringLiteral("TAtd_Principal"), QStringLiteral("Atd_Principal"),
                  QStringLiteral("Controle de Atendimento"), Qt::white),
      db_(db) {
  gDesk = this;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(8, 8, 8, 8);

  auto* top = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Controle de Atendimento"), this);
  title->setObjectName(QStringLiteral("lbTitulo"));
  QFont tf = title->font();
  tf.setPixelSize(20);
  tf.setBold(true);
  title->setFont(tf);
  SetTextColor(title, QColor(0x34474B));
  top->addWidget(title);
  top->addStretch(1);
  btBusca = button(QStringLiteral("btBusca"), QStringLiteral("Buscar [F1]"), this);
  btImprimir = button(QStringLiteral("btImprimir"), QStringLiteral("Imprimir"), this);
  btFuncoes = button(QStringLiteral("btFuncoes"), QStringLiteral("Funções"), this);
  top->addWidget(btBusca);
  top->addWidget(btImprimir);
  top->addWidget(btFuncoes);
  root->addLayout(top);

  pmFuncoes = new QMenu(this);
  pmFuncoes->setObjectName(QStringLiteral("pmFuncoes"));
  miFaturado = pmFuncoes->addAction(QStringLiteral("Faturado"));
  miFaturado->setObjectName(QStringLiteral("miFaturado"));
  pmFuncoes->addSeparator();
  miAbrirCaixa = pmFuncoes->addAction(QStringLiteral("Abrir Caixa"));
  miAbrirCaixa->setObjectName(QStringLiteral("miAbrirCaixa"));
  miFecharCaixa = pmFuncoes->addAction(QStringLiteral("Fechar Caixa"));
  miFecharCaixa->setObjectName(QStringLiteral("miFecharCaixa"));

  pcPrincipal = new QTabWidget(this);
  pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
  tsAtendimento = new QWidget;
  tsAtendimento->setObjectName(QStringLiteral("tsAtendimento"));
  tsFinanceiro = new QWidget;
  tsFinanceiro->setObjectName(QStringLiteral("tsFinanceiro"));
  pcPrincipal->addTab(tsAtendimento, QStringLiteral("Atendimento"));
  pcPrincipal->addTab(tsFinanceiro, QStringLiteral("Controle Financeiro"));
  root->addWidget(pcPrincipal, 1);
  // The desk is built behind the login at every start, while its financial
  // page shows only with a cash register open: that page is built when it
  // first becomes the current one.
  (new QVBoxLayout(tsFinanceiro))->setContentsMargins(0, 0, 0, 0);
  // The null test limits this to one build; later switches find the page in place. The F5 and F6
  // handlers of the financial page test the same pointer.
  connect(pcPrincipal, &QTabWidget::currentChanged, this, [this] {
    if (pcPrincipal->currentWidget() == tsFinanceiro && !Financeiro) {
      Financeiro = new TAtd_Financeiro(this, db_, tsFinanceiro);
      tsFinanceiro->layout()->addWidget(Financeiro);
      // Laid out and shown now, as it would have been with the desk.
      Financeiro->show();
      tsFinanceiro->layout()->activate();
    }
  });

  // Both panels share this layout, and SetID shows one of them at a time: pnLista with no
  // attendance, pnEntrada with one.
  auto* page = new QVBoxLayout(tsAtendimento);
  pnLista = new QWidget(tsAtendimento);
  pnLista->setObjectName(QStringLiteral("pnLista"));
  {
    auto* l = new QVBoxLayout(pnLista);
    btIniciar = button(QStringLiteral("btIniciar"), QStringLiteral("Iniciar Atendimento [F5]"), pnLista);
    btIniciar->setMinimumSize(280, 60);
    l->addStretch(1);
    l->addWidget(btIniciar, 0, Qt::AlignCenter);
    l->addStretch(2);
  }
  pnEntrada = new QWidget(tsAtendimento);
  pnEntrada->setObjectName(QStringLiteral("pnEntrada"));
  page->addWidget(pnLista, 1);
  page->addWidget(pnEntrada, 1);

  auto* entry = new QVBoxLayout(pnEntrada);
  auto* form = new QGridLayout;
  AtendEdNumero = new QLineEdit(pnEntrada);
  AtendEdNumero->setObjectName(QStringLiteral("AtendEdNumero"));
  AtendEdNumero->setReadOnly(true);
  AtendEdNumero->setMaximumWidth(180);
  btNumero = button(QStringLiteral("btNumero"), QStringLiteral("Nº"), pnEntrada);
  AtendEdData = new QDateEdit(QDate::currentDate(), pnEntrada);
  AtendEdData->setObjectName(QStringLiteral("AtendEdData"));
  AtendEdData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  AtendEdData->setCalendarPopup(true);
  AtendEdDocumento = new QLineEdit(pnEntrada);
  AtendEdDocumento->setObjectName(QStringLiteral("AtendEdDocumento"));
  AtendEdNome = new QLineEdit(pnEntrada);
  AtendEdNome->setObjectName(QStringLiteral("AtendEdNome"));
  btNomeBusca = button(QStringLiteral("btNomeBusca"), QStringLiteral("Buscar"), pnEntrada);
  AtendEdObservacao = new QPlainTextEdit(pnEntrada);
  AtendEdObservacao->setObjectName(QStringLiteral("AtendEdObservacao"));
  AtendEdObservacao->setMaximumHeight(54);
  // Tab leaves the note for the next field instead of typing a tab character into it.
  AtendEdObservacao->setTabChangesFocus(true);
  form->addWidget(new QLabel(QStringLiteral("Atendimento"), pnEntrada), 0, 0);
  auto* numero = new QHBoxLayout;
  numero->addWidget(AtendEdNumero);
  numero->addWidget(btNumero);
  numero->addStretch(1);
  form->addLayout(numero, 1, 0);
  form->addWidget(new QLabel(QStringLiteral("Data"), pnEntrada), 0, 1);
  form->addWidget(AtendEdData, 1, 1);
  form->addWidget(new QLabel(QStringLiteral("CPF/CNPJ"), pnEntrada), 0, 2);
  form->addWidget(AtendEdDocumento, 1, 2);
  form->addWidget(new QLabel(QStringLiteral("Nome Completo"), pnEntrada), 0, 3);
  auto* nome = new QHBoxLayout;
  nome->addWidget(AtendEdNome, 1);
  nome->addWidget(btNomeBusca);
  form->addLayout(nome, 1, 3);
  form->setColumnStretch(3, 1);
  form->addWidget(new QLabel(QStringLiteral("Observação"), pnEntrada), 2, 0);
  form->addWidget(AtendEdObservacao, 3, 0, 1, 4);
  entry->addLayout(form);

  DBGridAtos = new QTableWidget(pnEntrada);
  DBGridAtos->setObjectName(QStringLiteral("DBGridAtos"));
  DBGridAtos->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be picked, so Apagar and Desconto work on a set of lines that selectedLines
  // collects.
  DBGridAtos->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DBGridAtos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGridAtos->verticalHeader()->hide();
  DBGridAtos->horizontalHeader()->setStretchLastSection(false);
  entry->addWidget(DBGridAtos, 1);

  auto* bar = new QHBoxLayout;
  btNovo = button(QStringLiteral("btNovo"), QStringLiteral("Novo [Ins]"), pnEntrada);
  btApagar = button(QStringLiteral("btApagar"), QStringLiteral("Apagar [Del]"), pnEntrada);
  btDesconto = button(QStringLiteral("btDesconto"), QStringLiteral("Desconto [%] [F4]"), pnEntrada);
  btDetalhar = button(QStringLiteral("btDetalhar"), QStringLiteral("Detalhar [F3]"), pnEntrada);
  for (QPushButton* b : {btNovo, btApagar, btDesconto, btDetalhar}) bar->addWidget(b);
  bar->addStretch(1);
  auto* lbTotalCaption = new QLabel(QStringLiteral("Total do Orçamento:"), pnEntrada);
  lbTotal = new QLabel(FormatMoney(Money()), pnEntrada);
  lbTotal->setObjectName(QStringLiteral("lbTotal"));
  QFont bf = lbTotal->font();
  bf.setPixelSize(18);
  bf.setBold(true);
  lbTotal->setFont(bf);
  lbTotalCaption->setFont(bf);
  bar->addWidget(lbTotalCaption);
  bar->addWidget(lbTotal);
  bar->addSpacing(16);
  btCancelar = button(QStringLiteral("btCancelar"), QStringLiteral("Cancelar [F9]"), pnEntrada);
  btFinalizar = button(QStringLiteral("btFinalizar"), QStringLiteral("Finalizar [F10]"), pnEntrada);
  bar->addWidget(btCancelar);
  bar->addWidget(btFinalizar);
  entry->addLayout(bar);

  connect(btIniciar, &QPushButton::clicked, this, &TAtd_Principal::Iniciar);
  connect(btBusca, &QPushButton::clicked, this, [] {
    if (!ModuleForms::hasDialog(QStringLiteral("TAtd_Busca"))) {
      ShowMessageBox(QStringLiteral("Módulo indisponível."));
      return;
    }
    // The handler owns the dialog, which is deleted once the modal run returns.
    std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TAtd_Busca")));
    ShowModalDimmed(d.get());
  });
  connect(btImprimir, &QPushButton::clicked, this, [] { AbrirModuloImpressao(QStringLiteral("Caixa")); });
  connect(btFuncoes, &QPushButton::clicked, this, [this] {
    // The menu opens one button width to the left of the button and 60 pixels below its top edge.
    pmFuncoes->popup(btFuncoes->mapToGlobal(QPoint(-btFuncoes->width(), 60)));
  });
  connect(miFaturado, &QAction::triggered, this, &TAtd_Principal::Faturado);
  connect(miAbrirCaixa, &QAction::triggered, this, &TAtd_Principal::AbrirCaixaMenu);
  connect(miFecharCaixa, &QAction::triggered, this, &TAtd_Principal::FecharCaixaMenu);
  connect(btNomeBusca, &QPushButton::clicked, this, &TAtd_Principal::BuscarNome);
  connect(btNumero, &QPushButton::clicked, this, &TAtd_Principal::MostrarNumero);
  connect(btNovo, &QPushButton::clicked, this, &TAtd_Principal::NovoAto);
  connect(btApagar, &QPushButton::clicked, this, &TAtd_Principal::Apagar);
  connect(btDesconto, &QPushButton::clicked, this, &TAtd_Principal::Desconto);
  connect(btDetalhar, &QPushButton::clicked, this, &TAtd_Principal::Detalhar);
  connect(btFinalizar, &QPushButton::clicked, this, &TAtd_Principal::Finalizar);
  connect(btCancelar, &QPushButton::clicked, this, &TAtd_Principal::Cancelar);
  connect(DBGridAtos, &QTableWidget::cellDoubleClicked, this, [this] { CopiarDetalhe(); });
  // eventFilter handles Enter and loss of focus in the document field, and Delete in the grid.
  AtendEdDocumento->installEventFilter(this);
  DBGridAtos->installEventFilter(this);

  // The keys of each page act whenever the page shows, wherever the focus is
  // (after a dialog closes, after a tab switch).
  pageKey(tsAtendimento, Qt::Key_F5, [this] {
    // The shortcuts call the methods directly, past the buttons, so each one repeats the condition
    // under which its button could be used.
    if (FId == 0) Iniciar();
  });
  // click() does nothing on a disabled button, so this key needs no test of its own.
  pageKey(tsAtendimento, Qt::Key_F1, [this] { btBusca->click(); });
  pageKey(tsAtendimento, Qt::Key_Insert, [this] {
    if (FId > 0) NovoAto();
  });
  pageKey(tsAtendimento, Qt::Key_F3, [this] {
    // SetID enables this button only with an attendance open, so its state serves as the test.
    if (btDetalhar->isEnabled()) Detalhar();
  });
  pageKey(tsAtendimento, Qt::Key_F4, [this] {
    if (btDesconto->isEnabled()) Desconto();
  });
  pageKey(tsAtendimento, Qt::Key_F9, [this] {
    if (FId > 0) Cancelar();
  });
  pageKey(tsAtendimento, Qt::Key_F10, [this] {
    if (FId > 0) Finalizar();
  });
  for (int k : {int(Qt::Key_F5), int(Qt::Key_F6)})
    pageKey(tsFinanceiro, k, [this, k] {
      if (Financeiro) Financeiro->handleKey(k);
    });

  // Without the data module or its settings Guiche keeps 0, which is also the default for a
  // missing entry.
  if (sist_DModule && sist_DModule->ConfigIni) {
    Guiche = sist_DModule->ConfigIni->readInteger(QStringLiteral("ATENDIMENTO"), QStringLiteral("GUICHE"), 0);
  }
  // These calls touch widgets, lists and tabs, so they must stay behind the construction of all of
  // them.
  Fechar();
  SetCAIXA(0);
  pcPrincipal->setCurrentIndex(0);
}

TAtd_Principal::~TAtd_Principal() = default;

TAtd_Principal* TAtd_Principal::Instance() { return gDesk.data(); }

// The default connection is asked for at each call, not stored when the desk is built.
DbConnection& TAtd_Principal::db() const { return db_ ? *db_ : DefaultConnection(); }

void TAtd_Principal::SetID(int Value) {
  // The id is stored before the panels change. Hiding the entry form can take the focus from the
  // document field, and documentoLeave must then already see the new id, or it could look up a
  // name for an attendance that is being closed.
  FId = Value;
  pnLista->setVisible(Value == 0);
  pnEntrada->setVisible(FId > 0);
  const bool on = FId > 0;
  for (QWidget* w : std::initializer_list<QWidget*>{AtendEdData, AtendEdDocumento, AtendEdNome, AtendEdObservacao,
                                                    btNovo, btApagar, btDesconto, btDetalhar})
    w->setEnabled(on);
}

// Zero means no open register: the menu then offers opening, otherwise closing, and the financial
// tab shows only with a register. Register 42 gives the tab the text "Caixa N. 000042".
void TAtd_Principal::SetCAIXA(int Value) {
  FCaixa = Value;
  miAbrirCaixa->setVisible(Value == 0);
  miFecharCaixa->setVisible(FCaixa > 0);
  // Index 1 is tsFinanceiro, by the order in which the constructor adds the tabs.
  pcPrincipal->setTabVisible(1, FCaixa > 0);
  pcPrincipal->setTabText(1, QStringLiteral("Caixa N. %1").arg(FCaixa, 6, 10, QLatin1Char('0')));
}

Header TAtd_Principal::header() const {
  // The fields are taken as they stand; the document is not formatted here.
  return Header{AtendEdData->date(), AtendEdNome->text(), AtendEdDocumento->text(), AtendEdObservacao->toPlainText()};
}

// ------------------------------------------------------------------ lines

void TAtd_Principal::AddAto(int Identificador, const ICaixaAto& Ato) {
  Line l = lineFromAto(Ato);
  // The caller's identifier replaces whatever id lineFromAto gave the line.
  l.id = Identificador;
  lines_.push_back(l);
  // Only lines_ has grown; groups and grid are now behind. Until tabDetalheAgrupar runs, the
  // cleared flag makes AdicionarLinhas take its full rebuild.
  regrouped_ = false;
}

// Brings groups, grid and total back in step with lines_. Code that erases, replaces or edits
// lines has to end here, because nothing else notices such a change.
void TAtd_Principal::tabDetalheAgrupar() {
  // regroup receives a source of fresh record keys. The key shared by a group and its lines is
  // what selectedLines uses to get from a grid row back to the acts.
  groups_ = regroup(lines_, [] { return NewRecordKey(); });
  fillGrid();
  regrouped_ = true;
}

// Takes a short path that leaves the other grid rows alone, so the cost of adding an act does not
// grow with a full refill. It needs groups and grid to be in step with lines_; otherwise it
// appends the copies and rebuilds everything.
void TAtd_Principal::AdicionarLinhas(const Line& linha, int quantidade) {
  if (quantidade <= 0) return;
  // The row count is checked as well as the flag, since the short path inserts by position and
  // needs the grid to match the current view.
  const int rows = detalhado_ ? int(lines_.size()) : int(groups_.size());
  if (!regrouped_ || DBGridAtos->rowCount() != rows) {
    for (int i = 0; i < quantidade; ++i) lines_.push_back(linha);
    tabDetalheAgrupar();
    return;
  }
  // insertLine updates both lists and reports where: the copies lie together from at.line on, and
  // at.group is the group that took them. Grid rows are then inserted at the same positions.
  const Placed at = insertLine(lines_, groups_, linha, quantidade, [] { return NewRecordKey(); });
  QSignalBlocker block(DBGridAtos);
  DBGridAtos->clearSelection();
  if (detalhado_) {
    for (int i = 0; i < quantidade; ++i) {
      DBGridAtos->insertRow(at.line + i);
      setGridRow(at.line + i, lines_[at.line + i], 1);
    }
  } else {
    // In the grouped view one row serves all the copies. A row is inserted only for a new group;
    // an existing one just has its cells rewritten with the group's count.
    if (at.newGroup) DBGridAtos->insertRow(at.group);
    setGridRow(at.group, groups_[at.group].first, groups_[at.group].qtde);
  }
  // NoUpdate moves the current cell to the first row without selecting it. With nothing selected,
  // selectedLines falls back to this current row.
  DBGridAtos->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  // Adjusted instead of summed again: three copies of a line worth 12.50 take a total of 100.00 to
  // 137.50. This is right only because total_ matched lines_ before the insertion.
  total_ += linha.total() * quantidade;
  lbTotal->setText(FormatMoney(total_));
}

// Writes one row for either view. The amounts are those of a single act and only the last column
// is multiplied: for a group of 3 with a line total of 10.00 the row ends in 30.00, while its
// other columns keep the values of one act.
void TAtd_Principal::setGridRow(int r, const Line& l, int qtde) {
  Money dl;
  // The legal deductions are stored per fee but share one column, so they are added up here.
  for (const Money& m : l.dlegal) dl += m;
  QStringList cells;
  if (!detalhado_) cells << QString::number(qtde);
  // The code is padded to six digits, so "57" shows as 000057. Text that is not a number converts
  // to zero and shows as 000000.
  cells << QStringLiteral("%1").arg(l.codigo.toLongLong(), 6, 10, QLatin1Char('0')) << l.descricao
        << FormatMoney(l.doc);
  for (int a = 0; a < AmountCount; ++a) cells << FormatMoney(l.valor[a]);
  cells << FormatMoney(dl) << FormatMoney(l.desc) << FormatMoney(l.total() * qtde);
  for (int c = 0; c < cells.size(); ++c) {
    auto* it = new QTableWidgetItem(cells[c]);
    // The description, column 1 in the detailed view and 2 in the grouped one, stays left-aligned;
    // the others are aligned right.
    if (c != (detalhado_ ? 1 : 2)) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The table takes ownership of the item and deletes the one it replaces, so rewriting a row
    // leaks nothing.
    DBGridAtos->setItem(r, c, it);
  }
}

// Refills the whole grid for the current view from lines_ or groups_, without changing either
// list, and sums the total afresh.
void TAtd_Principal::fillGrid() {
  QSignalBlocker block(DBGridAtos);
  DBGridAtos->clearSelection();
  QStringList headers = kGroupHeaders;
  if (detalhado_) headers.removeFirst();
  const int rows = detalhado_ ? int(lines_.size()) : int(groups_.size());
  DBGridAtos->setUpdatesEnabled(false);
  // Dropping the rows first discards the old cells before the column set changes between the two
  // views.
  DBGridAtos->setRowCount(0);
  DBGridAtos->setColumnCount(headers.size());
  DBGridAtos->setHorizontalHeaderLabels(headers);
  DBGridAtos->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    if (detalhado_) setGridRow(r, lines_[r], 1);
    else setGridRow(r, groups_[r].first, groups_[r].qtde);
  }
  // Fixed widths: measuring every row on each added line grows with the attendance.
  QHeaderView* h = DBGridAtos->horizontalHeader();
  // The description column changes its index with the view. Resetting all sections first takes the
  // stretch off the column that had it, which would otherwise ignore its fixed width.
  h->setSectionResizeMode(QHeaderView::Interactive);
  for (int c = 0; c < headers.size(); ++c) h->resizeSection(c, c == headers.size() - 1 ? 96 : 84);
  if (!detalhado_) h->resizeSection(0, 44);
  h->setSectionResizeMode(detalhado_ ? 1 : 2, QHeaderView::Stretch);
  DBGridAtos->setUpdatesEnabled(true);
  if (rows > 0) DBGridAtos->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  total_ = sum(lines_);
  lbTotal->setText(FormatMoney(total_));
}

std::vector<int> TAtd_Principal::selectedLines() {
  QList<int> rows;
  for (const QModelIndex& i : DBGridAtos->selectionModel()->selectedRows()) rows << i.row();
  if (rows.isEmpty() && DBGridAtos->currentRow() >= 0) rows << DBGridAtos->currentRow();
  std::vector<int> out;
  if (detalhado_) {
    for (int r : rows)
      if (r < int(lines_.size())) out.push_back(r);
  } else {
    QSet<QString> keys;
    for (int r : rows)
      if (r < int(groups_.size())) keys.insert(groups_[r].chave);
    for (int i = 0; i < int(lines_.size()); ++i)
      if (keys.contains(lines_[i].chave)) out.push_back(i);
  }
  // Apagar depends on this ascending order, as it erases from the back.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---------------------------------------------------------------- actions

void TAtd_Principal::Iniciar() {
  if (FId != 0) return;
  // The form must be enabled before the focus call below, because a disabled field cannot take the
  // focus.
  SetID(kNewAttendance);
  AtendEdData->setDate(QDate::currentDate());
  pcPrincipal->setCurrentIndex(0);
  AtendEdDocumento->setFocus();
}

void TAtd_Principal::NovoAto() {
  if (FId <= 0) return;
  ICaixaAtoPtr ato = TCaixaAto::New();
  // The dialog fills in the act and returns how many copies to add. Zero or less leaves the
  // attendance untouched and unmarked.
  const int n = SelecionarAto(ato);
  if (n <= 0) return;
  SetChange(true);
  AdicionarLinhas(lineFromAto(*ato), n);
}

// Removes the selected acts after a question. In the grouped view this means all acts of each
// selected group, not just one of them.
void TAtd_Principal::Apagar() {
  if (DBGridAtos->rowCount() == 0) return;
  if (!AskYesNo(QStringLiteral("Apagar item?"))) return;
  const std::vector<int> idx = selectedLines();
  // Erasing from the highest index down keeps the remaining ones valid: with 1 and 3 to go, 3 is
  // removed first and 1 still points at its own line.
  for (auto it = idx.rbegin(); it != idx.rend(); ++it) lines_.erase(lines_.begin() + *it);
  SetChange(true);
  tabDetalheAgrupar();
}

void TAtd_Principal::Desconto() {
  if (groups_.empty()) return;
  TArrayString valores;
  // The answers come back by position: the kind of discount first, the percentage second.
  PerguntarValores(QStringLiteral("Desconto"), {QStringLiteral("Tipo"), QStringLiteral("Percentual")}, {QString()},
                   {40, 20}, {TTipos::tpOpcoes, TTipos::tpInteiro}, {}, {discountChoices().join(QLatin1Char(','))},
                   valores);
  // Without both answers there is nothing to apply, and the lines stay as they are.
  if (valores.size() < 2) return;
  // Text that is not an integer counts as 0, which passes the range test below; -5 or 120 is
  // refused.
  const int pct = IsValidInteger(valores[1]) ? valores[1].trimmed().toInt() : 0;
  if (pct < 0 || pct > 100) {
    ShowMessageBox(QStringLiteral("Percentual inválido."));
    return;
  }
  const DiscountKind kind = discountKindOf(valores[0]);
  const std::vector<int> idx = selectedLines();
  try {
    for (int i : idx) applyDiscount(lines_[i], kind, pct);
  } catch (...) {
    // Lines handled before the failure keep their discount, so groups and grid are rebuilt to show
    // what lines_ now holds before the error travels on.
    tabDetalheAgrupar();
    throw;
  }
  if (!idx.empty()) SetChange(true);
  tabDetalheAgrupar();
}

// Only the view changes, so fillGrid is enough and the groups are not rebuilt. The caption names
// the view that the next press will give.
void TAtd_Principal::Detalhar() {
  detalhado_ = !detalhado_;
  btDetalhar->setText(detalhado_ ? QStringLiteral("Agrupar [F3]") : QStringLiteral("Detalhar [F3]"));
  fillGrid();
}

// Works only in the detailed view, where a grid row is exactly one entry of lines_; a grouped row
// may stand for several acts.
void TAtd_Principal::CopiarDetalhe() {
  if (!detalhado_) {
    ShowMessageBox(QStringLiteral("É nescessário detalhar listagem."));
    return;
  }
  const int r = DBGridAtos->currentRow();
  if (r < 0 || r >= int(lines_.size())) return;
  QApplication::clipboard()->setText(detailText(lines_[r]));
  ShowMessageBox(QStringLiteral("Detalhamento copiado para a área de transferência com sucesso!"));
}

// A document that cannot be formatted leaves text and focus alone. Otherwise the move to the name
// field makes the document field lose focus, which runs documentoLeave and, through it, the name
// lookup.
void TAtd_Principal::documentoEnter() {
  const QString f = FormatCpfCnpj(AtendEdDocumento->text());
  if (f.isEmpty()) return;
  AtendEdDocumento->setText(f);
  AtendEdNome->setFocus();
}

void TAtd_Principal::documentoLeave() {
  if (FId <= 0) return;
  // The lookup runs by itself only while the name is blank, so leaving the field does not replace
  // a typed name. The search button calls BuscarNome directly and does replace it.
  if (!FormatCpfCnpj(AtendEdDocumento->text()).isEmpty() && AtendEdNome->text().trimmed().isEmpty()) BuscarNome();
}

void TAtd_Principal::BuscarNome() {
  const QString f = FormatCpfCnpj(AtendEdDocumento->text());
  if (f.isEmpty()) return;
  AtendEdDocumento->setText(f);
  // Takes the name from the attendance with the highest id for this document. The comparison is on
  // text, so it finds rows whose document is stored in the formatted form.
  const DbResult r = db().query(QStringLiteral("select cliente from caixa_mov_atendimento\rwhere id = (\r"
                                               "  select max(id) from caixa_mov_atendimento\r"
                                               "  where cliente_cpf_cnpj = %1\r)")
                                    .arg(db().quote(f)));
  // A document with no earlier attendance clears the name field.
  AtendEdNome->setText(r.rowCount() ? r.text(0, 0) : QString());
}

// An empty message from validate means the name and document are accepted; otherwise the message
// is shown and the caller stops.
bool TAtd_Principal::Validar() {
  const QString msg = validate(AtendEdNome->text(), AtendEdDocumento->text());
  if (msg.isEmpty()) return true;
  ShowMessageBox(msg);
  return false;
}

namespace {
// Shared by both ways of saving. id and atendimento are written only after save returns, so a
// failure leaves them as passed in; the error is shown here and reported as false. The lines go in
// by modifiable reference, which is why the callers regroup afterwards.
bool saveOn(DbConnection& db, int& id, int usuario, const Header& h, std::vector<Line>& lines, bool numerar,
            QString& atendimento) {
  SaveRequest r;
  r.id = id;
  r.usuarioId = usuario;
  r.hoje = QDate::currentDate();
  r.header = h;
  r.numerar = numerar;
  try {
    const SaveResult s = save(db, r, lines);
    id = s.id;
    atendimento = s.atendimento;
    return true;
  } catch (const Exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro.\r\rClasse: ") + e.className() + QStringLiteral("\rMensagem: ") +
                   e.message());
  } catch (const std::exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu um erro.\r\rClasse: Exception\rMensagem: ") + QString::fromUtf8(e.what()));
  }
  return false;
}
}  // namespace

// Saves without asking for a number. On failure it returns before touching the desk's own state,
// so the attendance stays open with its changes still marked.
bool TAtd_Principal::Salvar() {
  if (!Validar()) return false;
  // A local copy goes into the save, so FId changes only on success.
  int id = FId;
  QString numero;
  const int usuario = sist_DModule ? sist_DModule->UsuarioID : 0;
  if (!saveOn(db(), id, usuario, header(), lines_, false, numero)) return false;
  // Set directly rather than through SetID, since the entry form is already showing. The next save
  // goes out under the id this one returned.
  FId = id;
  FAtendimento = numero;
  AtendEdDocumento->setText(FormatCpfCnpj(AtendEdDocumento->text()));
  SetChange(false);
  tabDetalheAgrupar();
  return true;
}

// Saves a new attendance with numbering requested and shows the number it gets. With any other id
// the button does nothing.
void TAtd_Principal::MostrarNumero() {
  if (FId != kNewAttendance || !Validar()) return;
  int id = FId;
  QString numero;
  const int usuario = sist_DModule ? sist_DModule->UsuarioID : 0;
  if (!saveOn(db(), id, usuario, header(), lines_, true, numero)) return;
  FId = id;
  FAtendimento = numero;
  SetChange(false);
  tabDetalheAgrupar();
  AtendEdNumero->setText(shownNumber(FAtendimento));
}

// Saves, shows a summary read back from the database, then closes the desk. If the save fails, the
// attendance stays open.
void TAtd_Principal::Finalizar() {
  if (FId <= 0 || !Salvar()) return;
  // The items are summed in the inner query, before the payments are joined. Joined side by side,
  // two items and three payments would form six rows and count each item three times. The left
  // joins keep an attendance without items or payments, and payments with extorno_caixa_id set are
  // left out.
  const QStringList sql{
      QStringLiteral("select a.*, sum(b.pg_valor) as pago from"),
      QStringLiteral("("),
      QStringLiteral("\tselect a.id, a.atendimento, a.cliente_cpf_cnpj, a.cliente, count(b.id) as qtde,"),
      QStringLiteral("\tsum("),
      QStringLiteral("\t b.valor_emolumento"),
      QStringLiteral("\t+b.valor_fermoju"),
      QStringLiteral("\t+b.valor_ferc"),
      QStringLiteral("\t+b.valor_faadep"),
      QStringLiteral("\t+b.valor_frmmp"),
      QStringLiteral("\t+b.valor_iss"),
      QStringLiteral("\t-b.dlegal_emolumento"),
      QStringLiteral("\t-b.dlegal_fermoju"),
      QStringLiteral("\t-b.dlegal_ferc"),
      QStringLiteral("\t-b.dlegal_faadep"),
      QStringLiteral("\t-b.dlegal_frmmp"),
      QStringLiteral("\t-b.dlegal_iss"),
      QStringLiteral("\t-b.ato_valor_desc"),
      QStringLiteral("\t) as valor"),
      QStringLiteral("\tfrom caixa_mov_atendimento a"),
      QStringLiteral("\tleft join caixa_mov_itens b on b.indice = a.id"),
      QStringLiteral("\twhere a.id = %1").arg(FId),
      QStringLiteral(") as a"),
      QStringLiteral("left join caixa_mov_pgto b on b.indice = a.id and b.extorno_caixa_id is null")};
  const DbResult r = db().query(sql.join(QLatin1Char('\r')));
  // A sum over no rows is null in SQL; that, like text that does not parse, counts as zero here.
  auto money = [&](int col) {
    const std::optional<Money> m = r.isNull(0, col) ? std::nullopt : Money::parseDecimal(r.text(0, col));
    return m ? *m : Money();
  };
  const int cId = r.columnIndex(u"id"), cAt = r.columnIndex(u"atendimento"), cCli = r.columnIndex(u"cliente"),
            cDoc = r.columnIndex(u"cliente_cpf_cnpj"), cVal = r.columnIndex(u"valor"), cPago = r.columnIndex(u"pago");
  ShowMessageBox(QStringLiteral("IDENTIFICADOR: %1").arg(r.text(0, cId).toInt(), 6, 10, QLatin1Char('0')) +
                 QStringLiteral(" [") + r.text(0, cAt) + QStringLiteral("]\r\rCLIENTE: ") + r.text(0, cCli) +
                 QStringLiteral("\rDOCUMENTO: ") + r.text(0, cDoc) + QStringLiteral("\rVALOR TOTAL: ") +
                 FormatMoney(money(cVal)) + QStringLiteral("\rVALOR PAGO: ") + FormatMoney(money(cPago)));
  // No question is needed, as everything was saved above.
  Fechar();
}

void TAtd_Principal::Cancelar() {
  // The question appears only when FChange is set, which NovoAto, Apagar and Desconto do and a
  // successful save undoes.
  if (FChange && !AskYesNo(QStringLiteral("    Finalizar atendimento e descartar todas as alterações?"))) return;
  Fechar();
}

// Returns the desk to its idle state without saving or asking; the callers see to that. The
// constructor uses it too, for the starting state.
void TAtd_Principal::Fechar() {
  SetID(0);
  FAtendimento.clear();
  AtendEdNumero->clear();
  AtendEdDocumento->clear();
  AtendEdNome->clear();
  AtendEdObservacao->clear();
  AtendEdData->setDate(QDate::currentDate());
  AtendEdNumero->setEnabled(true);
  lines_.clear();
  tabDetalheAgrupar();
  SetChange(false);
}

// Loads a stored attendance into the form. It refuses while another is open, so unsaved lines are
// not overwritten, and an unknown id leaves the desk idle.
bool TAtd_Principal::Abrir(int Identificador) {
  if (FId > 0) {
    ShowMessageBox(QStringLiteral("Há um orçamento já aberto."));
    return false;
  }
  const DbResult r = db().query(QStringLiteral("select id, atendimento, data, cliente, cliente_cpf_cnpj\r"
                                               "from caixa_mov_atendimento\rwhere id = %1")
                                    .arg(Identificador));
  if (!r.rowCount()) {
    ShowMessageBox(QStringLiteral("Atendimento não encontrado."));
    return false;
  }
  SetID(r.text(0, 0).toInt());
  // An attendance saved without a number has null here, and its number field then stays empty.
  FAtendimento = r.isNull(0, 1) ? QString() : r.text(0, 1);
  AtendEdNumero->setText(shownNumber(FAtendimento));
  AtendEdData->setDate(DbText::toDate(r.text(0, 2)));
  AtendEdNome->setText(r.text(0, 3));
  AtendEdDocumento->setText(r.text(0, 4));
  // The lines replace the old list as a whole, so the regrouping must follow.
  lines_ = loadLines(db(), FId);
  tabDetalheAgrupar();
  pcPrincipal->setCurrentIndex(0);
  SetChange(false);
  return true;
}

void TAtd_Principal::AbrirCaixaMenu() { VerificarCaixa(); }

void TAtd_Principal::FecharCaixaMenu() {
  // The register is dropped from the desk only when FecharCaixa reports success; otherwise the tab
  // and menu stay as they are.
  if (FCaixa > 0 && FecharCaixa(FCaixa)) SetCAIXA(0);
}

void TAtd_Principal::Faturado() {
  if (!ModuleForms::hasDialog(QStringLiteral("TAtd_Faturado"))) {
    ShowMessageBox(QStringLiteral("Módulo indisponível."));
    return;
  }
  std::unique_ptr<QDialog> d(ModuleForms::createDialog(QStringLiteral("TAtd_Faturado")));
  // The name is set before the dialog is shown, so it can be found by it while open.
  d->setObjectName(QStringLiteral("FFaturado"));
  ShowModalDimmed(d.get());
}

// ------------------------------------------------------------------- keys

void TAtd_Principal::pageKey(QWidget* page, const QKeySequence& key, std::function<void()> run) {
  auto* s = new QShortcut(key, page);
  s->setObjectName(QStringLiteral("key_") + key.toString());
  // With this context the key works wherever the focus is in the window, but Qt ignores shortcuts
  // of a hidden parent. That lets both pages have their own F5: only the page being shown answers.
  s->setContext(Qt::WindowShortcut);
  // A new key starts in the desk's current state; SetFront later switches all those kept in keys_.
  s->setEnabled(IsFront());
  connect(s, &QShortcut::activated, this, std::move(run));
  keys_ << s;
}

void TAtd_Principal::SetFront(bool front) {
  TModuleForm::SetFront(front);
  for (QShortcut* s : keys_) s->setEnabled(front);
}

// Returning true consumes the key, so neither the field nor the grid handles it again.
bool TAtd_Principal::eventFilter(QObject* o, QEvent* e) {
  if (o == AtendEdDocumento) {
    if (e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(e)->key())) {
      documentoEnter();
      return true;
    }
    // The event is passed on afterwards, since the field still needs it for its own focus
    // handling.
    if (e->type() == QEvent::FocusOut) documentoLeave();
  } else if (o == DBGridAtos && e->type() == QEvent::KeyPress) {
    // Delete is caught on the grid instead of being a page shortcut, so in the text fields it
    // still deletes characters.
    if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
      Apagar();
      return true;
    }
  }
  return TModuleForm::eventFilter(o, e);
}

// Only a factory is registered here. The desk it makes gets no connection of its own and therefore
// uses the default one.
void InstallAttendanceWindows() {
  ModuleForms::registerWindow(QStringLiteral("TAtd_Principal"), [] { return new TAtd_Principal(); });
  InstallAttendanceSearch();
}
