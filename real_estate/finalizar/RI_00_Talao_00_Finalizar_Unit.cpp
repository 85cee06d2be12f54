/*
 * Builds the dialog that shows an attendance's budget rows beside the acts performed, both drawn
 * from the datasets of one TFinalizarListas. A caller takes a window from GetInstance and fills it
 * through Load and Add, which return the window so that calls can be chained. Row and text colours
 * are worked out at paint time from the datasets, so they follow the data without being stored. A
 * double click on a performed act runs Detalhar, which opens an editor on it and passes the act
 * back to the lists only when the editor reports a change.
 */
#include "real_estate/finalizar/RI_00_Talao_00_Finalizar_Unit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "cashier/sase/View_Sase_Cadastro.h"
#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/ui/Panels.h"
#include "core/ui/TitleHandlers.h"
#include "core/ui/sist_KernelMSG_Unit.h"

// One editor shared by all windows, since it is static. It starts empty, and Detalhar tests for
// that before calling it.
std::function<void(IModelSaseAtoPtr&, bool&)> TRI_00_Talao_00_Finalizar::EditorSeam;

// The legend and the budget grid both take their colours here, so they cannot drift apart. -1
// gives grey on light grey and a positive lot gives red on dark. Everything else, 0 as well as
// values below -1, falls through to red on white.
CoresOrcamento CoresDoOrcamento(int sd_lote) {
  if (sd_lote == -1) return {QColor(0xF0F0F0), QColor(0x7C7C7C)};
  if (sd_lote > 0) return {QColor(0x363636), QColor(0xFF1717)};
  return {QColor(0xFFFFFF), QColor(0xFF1717)};
}

namespace {
// Cells of rows not selected get the row's colours, framed in them.
class Cores : public QStyledItemDelegate {
 public:
  // The grid becomes the Qt parent and so deletes the delegate; setItemDelegate does not take
  // ownership by itself.
  Cores(TDBGrid* grid, std::function<std::pair<QColor, QColor>(int recNo, int column)> cores)
      : QStyledItemDelegate(grid), grid_(grid), cores_(std::move(cores)) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // Selected rows keep the standard painting, otherwise the selection could not be told from the
    // row's own colours.
    if (option.state & QStyle::State_Selected) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // Model rows count from 0 and dataset records from 1, so model row 0 asks for the colours of
    // record 1.
    const auto [fundo, texto] = cores_(index.row() + 1, index.column());
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    // An invalid QColor means "leave as it is". The status column uses this to change the text and
    // keep the usual background.
    if (fundo.isValid()) {
      p->fillRect(option.rect, fundo);
      p->setPen(fundo);
      // An outline drawn with a one pixel pen reaches one pixel beyond the rectangle's width and
      // height. For an 80 by 20 cell the outline is 79 by 19, which keeps it inside the cell.
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
      o.backgroundBrush = fundo;
    }
    if (texto.isValid()) o.palette.setColor(QPalette::Text, texto);
    QStyledItemDelegate::paint(p, o, index);
  }

 private:
  TDBGrid* grid_;
  std::function<std::pair<QColor, QColor>(int, int)> cores_;
};

// Both grids are read-only and select whole rows, so a click anywhere in a row marks the full
// record. The dataset stays with its owner; the grid only shows it.
TDBGrid* grade(const QString& name, TClientDataSet* ds, const QList<TColumn>& cols, QWidget* parent) {
  auto* g = new TDBGrid(parent);
  g->setObjectName(name);
  g->setDataSet(ds);
  g->setColumns(cols);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

QLabel* legenda(const QString& text, const CoresOrcamento& c, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAutoFillBackground(true);
  l->setAlignment(Qt::AlignCenter);
  l->setFixedSize(80, 20);
  SetPanelColor(l, c.fundo);
  SetTextColor(l, c.texto);
  return l;
}
}  // namespace

TRI_00_Talao_00_Finalizar::TRI_00_Talao_00_Finalizar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RI_00_Talao_00_Finalizar"));
  SetPanelColor(this, Qt::white);
  setFixedSize(860, 480);
  // Must exist before the grids are built, because they are bound to its datasets and the colour
  // lambdas read them through this pointer.
  listas = new TFinalizarListas(this);
  QVBoxLayout* outer = MakeFramelessDialog(this, QStringLiteral("    Finalizar Serviço"), &form_ImgClose);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 10, 16, 12);
  outer->addLayout(body, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Atendimento:"), this));
  lbAtendimento = new QLabel(this);
  lbAtendimento->setObjectName(QStringLiteral("lbAtendimento"));
  top->addWidget(lbAtendimento);
  top->addStretch(1);
  body->addLayout(top);

  auto* grids = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Orçamento:"), this));
  gridOrcamento = grade(QStringLiteral("gridOrcamento"), listas->tbOrcamento,
                        {TColumn{QStringLiteral("id"), QStringLiteral("Chave"), 80},
                         TColumn{QStringLiteral("codigo"), QStringLiteral("Código"), 80}},
                        this);
  // The lot is read by record number with valueAt, so painting does not have to move the dataset's
  // current record.
  gridOrcamento->setItemDelegate(new Cores(gridOrcamento, [this](int recNo, int) -> std::pair<QColor, QColor> {
    TClientDataSet* ds = listas->tbOrcamento;
    const int lote = ds->valueAt(recNo, ds->fieldByName(QStringLiteral("sd_lote"))->index()).toInt();
    const CoresOrcamento c = CoresDoOrcamento(lote);
    return {c.fundo, c.texto};
  }));
  left->addWidget(gridOrcamento, 1);
  grids->addLayout(left, 2);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Atos praticados"), this));
  gridPraticado = grade(QStringLiteral("gridPraticado"), listas->tbPraticado,
                        {TColumn{QStringLiteral("chave"), QStringLiteral("Chave"), 80},
                         TColumn{QStringLiteral("codigo"), QStringLiteral("Código"), 80},
                         TColumn{QStringLiteral("saseStatus"), QStringLiteral("Sase*"), 90},
                         TColumn{QStringLiteral("saseOrigem"), QStringLiteral("Origem"), 120}},
                        this);
  gridPraticado->setItemDelegate(new Cores(gridPraticado, [this](int recNo, int column) -> std::pair<QColor, QColor> {
    // Column 2 is saseStatus in the column list above. Moving that column means changing this
    // number too.
    if (column != 2) return {QColor(), QColor()};
    TClientDataSet* ds = listas->tbPraticado;
    const QString s = ds->valueAt(recNo, ds->fieldByName(QStringLiteral("saseStatus"))->index()).toString();
    // Only the exact text "OK" is black; an empty status is shown in red like any other.
    return {QColor(), s == QStringLiteral("OK") ? QColor(Qt::black) : QColor(Qt::red)};
  }));
  connect(gridPraticado, &QAbstractItemView::doubleClicked, this, [this] { Detalhar(); });
  right->addWidget(gridPraticado, 1);
  right->addWidget(new QLabel(QStringLiteral("*click duas vezes para detalhar"), this));
  grids->addLayout(right, 3);
  body->addLayout(grids, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Legenda:"), this));
  bottom->addWidget(legenda(QStringLiteral("confirmar"), CoresDoOrcamento(-1), this));
  bottom->addWidget(legenda(QStringLiteral("estornar"), CoresDoOrcamento(0), this));
  bottom->addWidget(legenda(QStringLiteral("informado"), CoresDoOrcamento(1), this));
  bottom->addStretch(1);
  btAdicionar = new TPanelButton(QStringLiteral("btAdicionar"), QStringLiteral("Adicionar ato"), 1, this);
  btDesconto = new TPanelButton(QStringLiteral("btDesconto"), QStringLiteral("Aplicar Desconto"), 1, this);
  btConfirmar = new TPanelButton(QStringLiteral("btConfirmar"), QStringLiteral("Confirmar"), 1, this);
  btFechar = new TPanelButton(QStringLiteral("btFechar"), QStringLiteral("Cancelar"), 2, this);
  for (TPanelButton* b : {btAdicionar, btDesconto, btConfirmar, btFechar}) {
    b->setFixedSize(120, 35);
    BindHoverHandlers(b);
    bottom->addWidget(b);
  }
  // These carry no action yet: shown, but not offered.
  for (TPanelButton* b : {btAdicionar, btDesconto, btConfirmar}) b->setEnabled(false);
  // Closing ends the dialog as rejected; no button here accepts it.
  connect(btFechar, &TPanelButton::clicked, this, &QDialog::reject);
  body->addLayout(bottom);
}

// The window has no parent, so the returned pointer is its sole owner and must outlive the time it
// is shown.
std::unique_ptr<TRI_00_Talao_00_Finalizar> TRI_00_Talao_00_Finalizar::GetInstance() {
  return std::make_unique<TRI_00_Talao_00_Finalizar>();
}

// A null attendance clears the number label, and the lists are still told to load it.
TRI_00_Talao_00_Finalizar& TRI_00_Talao_00_Finalizar::Load(const IModelSaseAtendimentoPtr& AAtendimento) {
  lbAtendimento->setText(AAtendimento ? AAtendimento->GetNumero() : QString());
  listas->Load(AAtendimento);
  return *this;
}

TRI_00_Talao_00_Finalizar& TRI_00_Talao_00_Finalizar::Add(const IModelSaseAtoPtr& AAto, const QString& AOrigem) {
  listas->Add(AAto, AOrigem);
  return *this;
}

void TRI_00_Talao_00_Finalizar::Detalhar() {
  // With no performed act there is no current record to describe.
  if (listas->tbPraticado->isEmpty()) return;
  IModelSaseAtoPtr ato = listas->Descricao();
  // An act without a description is named by its code in the message and the editor is not opened.
  if (!ato) {
    ShowMessageBox(QStringLiteral("Não há descrição SASE para o ato %1.")
                       .arg(listas->tbPraticado->fieldByName(QStringLiteral("codigo"))->asString()));
    return;
  }
  // Starts as false, so an editor that leaves the flag alone counts as no change.
  bool change = false;
  if (EditorSeam)
    EditorSeam(ato, change);
  else
    TSaseCadastro::GetInstance()->Show(ato, change);
  // The editor receives the pointer by reference and may have replaced it, so the lists are
  // updated with what it holds now.
  if (change) listas->Atualizar(ato);
}
