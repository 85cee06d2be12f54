/*
 * Drives a register window through four states: browsing the list, viewing a row, inserting and
 * editing. The main buttons and the shortcuts go through safeClick to btClick, which does the
 * work, moves State and then refreshes buttons, panels and query. The list is read page by page,
 * and the current row is copied into host widgets found by name ("DBT" plus the field name).
 * Saving turns those widgets, or a "ds_" dataset, into one SQL script together with the child
 * rows, whose tables are announced by fields starting with "qr_". Keyboard, focus and mouse events
 * arrive in eventFilter, which calls the host's handlers around its own behaviour.
 */
#include "core/controller/sist_Controles_Botoes_Unit.h"

#include <algorithm>
#include <cmath>

#include "core/controller/ListPager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextEdit>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/controller/ControllerSeams.h"
#include "core/controls/CadastroKeyHandler.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/EditorAbort.h"
#include "core/grid/sist_Controles_DBGrid_Print_Unit.h"
#include "core/kernel/Compression.h"
#include "core/kernel/CpfCnpj.h"
#include "core/kernel/NumberText.h"
#include "core/kernel/RecordKey.h"
#include "core/kernel/TypedAmount.h"
#include "core/ui/Icons.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

using ControlesSQL::ValueKind;

namespace {
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kFocus(0xD3, 0xE4, 0xF8);  // $F8E4D3 as the original's BGR value
const QString kNenhum = QStringLiteral("Nenhum registro selecionado!");

void setBase(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, c);
  w->setPalette(p);
}

// Painting of the host held back for a load, released on every way out.
class PaintFreeze {
 public:
  // Remembers whether updates were on, so a nested freeze does not end the outer one: NovoTable
  // freezes, CarregarTabela freezes again, and only the outer destructor turns painting back on.
  explicit PaintFreeze(QWidget* w) : w_(w), was_(w && w->updatesEnabled()) {
    if (w_) w_->setUpdatesEnabled(false);
  }
  ~PaintFreeze() {
    if (w_ && was_) w_->setUpdatesEnabled(true);
  }
 private:
  // A QPointer turns null when the widget is destroyed, so a host that goes away during the load
  // is simply skipped by the destructor.
  QPointer<QWidget> w_;
  bool was_;
};

QToolButton* makeButton(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setAutoRaise(true);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

QLabel* makeLabel(const QString& name, const QString& caption, QWidget* parent) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  return l;
}

// A scroll area is replaced by its inner widget, because the content that scrolls lives there. An
// existing layout is kept and used; a container without one gets a vertical layout with no
// margins.
QLayout* layoutOf(QWidget* container) {
  if (auto* sa = qobject_cast<QScrollArea*>(container)) container = sa->widget() ? sa->widget() : container;
  if (!container->layout()) {
    auto* l = new QVBoxLayout(container);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
  }
  return container->layout();
}

// Qt hides a widget when its parent changes, so a caller that wants the child seen has to show it
// afterwards, as the constructor does for PanelDBGrid and the footer.
void putInto(QWidget* child, QWidget* container) {
  child->setParent(container);
  layoutOf(container)->addWidget(child);
}

// The items of a radio group: the radio buttons inside a group box.
QList<QRadioButton*> radioItems(const QGroupBox* g) {
  // Direct children only, so buttons of a group box nested inside do not count. The position in
  // this list is the item number that CarregarValores uses when the stored value is a number.
  return g->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}
// A group box without radio buttons of its own is not a radio group; CarregarValores then reaches
// its last branch and writes the value as the box's title.
bool isRadioGroup(const QWidget* w) {
  auto* g = qobject_cast<const QGroupBox*>(w);
  return g && !radioItems(g).isEmpty();
}

bool isRightMemo(const QObject* o) {
  auto* m = qobject_cast<const QPlainTextEdit*>(o);
  return m && (m->document()->defaultTextOption().alignment() & Qt::AlignRight);
}

// Only a right-aligned plain text memo can be an amount field, and its object name decides which
// kind of amount it takes. Without a kind, CadastroOnKeyPress leaves the typed character to the
// control.
std::optional<TypedAmount::Kind> memoKind(const QObject* o) {
  if (!isRightMemo(o)) return std::nullopt;
  return TypedAmount::kindFromName(o->objectName());
}

// The position is clamped because callers count back from the end of the text: on an empty memo,
// length minus 3 is -3 and becomes 0.
void setMemoCaret(QPlainTextEdit* m, int pos) {
  QTextCursor c = m->textCursor();
  c.setPosition(std::clamp(pos, 0, int(m->toPlainText().size())));
  m->setTextCursor(c);
}

// A field named this way stands for a child table. The rest of the name is the table, and "ds_"
// plus that rest is the host dataset holding its rows: qr_itens leads to table itens and dataset
// ds_itens.
bool beginsWithQr(const QString& name) { return name.left(3).compare(QLatin1String("qr_"), Qt::CaseInsensitive) == 0; }

// ds_itens and qr_itens both give itens; a name without either prefix, like that of the list
// query, is already the table.
QString parentTableOf(const TClientDataSet* t) {
  const QString n = t->objectName();
  const QString p = n.left(3).toLower();
  return (p == QLatin1String("qr_") || p == QLatin1String("ds_")) ? n.mid(3) : n;
}

// The id a row not saved yet holds while rows of a child dataset point to it.
bool provisionalId(const TDataField* f) {
  // A null id is not provisional. Text that is no number reads as 0 and therefore is.
  return f->fieldName().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 && !f->isNull() &&
         f->asString().toLongLong() < 1;
}

// Draws the icon columns (IMG_DOC, IMG_FIC) and hands every cell to the host.
class ListDelegate : public QStyledItemDelegate {
 public:
  ListDelegate(Tsist_Controles_Botoes* c, TDBGrid* grid) : QStyledItemDelegate(grid), c_(c), grid_(grid) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    TDataField* f = grid_->dataModel()->fieldOf(index.column());
    const bool selected = option.state & QStyle::State_Selected;
    const bool icon = f && f->fieldName().left(3).compare(QLatin1String("IMG"), Qt::CaseInsensitive) == 0 &&
                      f->dataSet() && !f->dataSet()->isEmpty();
    if (icon) {
      p->fillRect(option.rect, selected ? option.palette.highlight().color() : DataSetModel::rowColor(index.row() + 1));
      // Four characters are skipped and up to seven kept, so IMG_DOC gives DOC. Another ending
      // gives a null pixmap, and the cell shows just its background colour.
      const QString kind = f->fieldName().mid(4, 7).toUpper();
      const QPixmap pm = kind == QLatin1String("DOC") ? iconOf(0) : kind == QLatin1String("FIC") ? iconOf(1) : QPixmap();
      // Half of the 16 pixel icon is taken off to centre it across the cell: in a cell 60 wide
      // starting at 100 it is drawn from 100 + 30 - 8 = 122.
      if (!pm.isNull())
        p->drawPixmap(option.rect.left() + option.rect.width() / 2 - 8, option.rect.top() + 1, pm);
    } else {
      QStyledItemDelegate::paint(p, option, index);
    }
    // Called after the cell is painted, icon cells included, so whatever the host draws lies on
    // top.
    if (TControlesHost* h = HostOf(c_->Local); h && h->DBGridDrawColumnCell)
      h->DBGridDrawColumnCell(p, option.rect, index.column(), selected);
  }
  // ImageList_16: a document and a card.
  static QPixmap iconOf(int i) { return Icons::pixmap(QStringLiteral("grid"), i, QSize(16, 16)); }
 private:
  Tsist_Controles_Botoes* c_;
  TDBGrid* grid_;
};
}  // namespace

// The search starts at the control itself and goes up, so the nearest object with handlers wins
// over one further out. The result is null when none of the parents is a host, and callers test
// for that.
TControlesHost* HostOf(QObject* control) {
  for (QObject* o = control; o; o = o->parent()) {
    if (auto* h = dynamic_cast<TControlesHost*>(o)) return h;
  }
  return nullptr;
}

// ------------------------------------------------------------------ creation

Tsist_Controles_Botoes* NewControlesBotoes(QWidget* Host, TListQuery* Query, const QString& SQLSelect,
                                           bool SemGrade, const QString& Filtro_Permanente) {
  return new Tsist_Controles_Botoes(Host, Query, SQLSelect, SemGrade, Filtro_Permanente);
}

// The order of the steps matters. Our own widgets and DBGrid must exist before CadastroFormCreate
// installs the event filters, since isOwn looks at PanelDBGrid and eventFilter at DBGrid.
// SQLSelect must be set before the list is opened, because the opening statement is built from it.
Tsist_Controles_Botoes::Tsist_Controles_Botoes(QWidget* host, TListQuery* query, const QString& sqlSelect,
                                               bool semGrade, const QString& filtroPermanente)
    : QWidget(host), Local(host), Query(query), semGrade_(semGrade) {
  setObjectName(QStringLiteral("sist_Controles_Botoes"));
  setAutoFillBackground(true);
  SetPanelColor(this, kWhite);
  NewKey = [] { return NewRecordKey(); };
  buildOwnWidgets();
  buildListArea();

  // 1. Bind the host's data controls.
  CadastroFormCreate(host);

  // 2. The host's buttons, or ours.
  btNovo = bindButton(QStringLiteral("btNovo"), FbtNovo);
  btEditar = bindButton(QStringLiteral("btEditar"), FbtEditar);
  btConsultar = bindButton(QStringLiteral("btConsultar"), FbtConsultar);
  btVisualizar = bindButton(QStringLiteral("btVisualizar"), FbtVisualizar);
  btSalvar = bindButton(QStringLiteral("btSalvar"), FbtSalvar);
  btCancelar = bindButton(QStringLiteral("btCancelar"), FbtCancelar);
  btImprimir = bindButton(QStringLiteral("btImprimir"), FbtImprimir);
  btExcluir = bindButton(QStringLiteral("btExcluir"), FbtExcluir);
  btFuncoes = bindButton(QStringLiteral("btFuncoes"), FbtFuncoes);
  // Our column has no button for closing, so this one stays null when the host has none, and
  // btClick tests it before comparing.
  btFechar = HostComponentAs<QAbstractButton>(QStringLiteral("btFechar"));
  if (btFechar) connect(btFechar, &QAbstractButton::clicked, this, [this] { safeClick(btFechar); });

  // 3. Into the host's button panel.
  if (auto* pb = HostComponentAs<QWidget>(QStringLiteral("PanelBotoes"))) putInto(this, pb);

  // 4. Panels, query, template.
  FPanelAuxiliar = HostComponentAs<QWidget>(QStringLiteral("PanelAuxiliar"));
  FPanelCadastro = HostComponentAs<QWidget>(QStringLiteral("PanelCadastro"));
  FPanelBusca = HostComponentAs<QWidget>(QStringLiteral("PanelBusca"));
  FPanelCadastroCentral = HostComponentAs<QWidget>(QStringLiteral("PanelCadastroCentral"));
  SQLSelect = sqlSelect;
  Filtro_Permanente = filtroPermanente;
  // Needed for the double click on the form panel, which DblClick turns into editing while a row
  // is being viewed.
  if (FPanelCadastro) FPanelCadastro->installEventFilter(this);

  // The actions work anywhere inside the host.
  for (QAction* a : {ActNovo, ActAlternar, ActSalvar, ActCancelar, ActExcluir, ActImprimir, ActFechar}) {
    // The shortcuts answer only while the focus is inside this host. With a window-wide context,
    // two registers in one window would both claim F5, and Qt fires neither when a shortcut is
    // ambiguous.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    host->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] { safeClick(a); });
  }

  // 5. The list area.
  if (!semGrade_) {
    if (FPanelBusca) {
      putInto(PanelDBGrid, FPanelBusca);
      PanelDBGrid->show();
    }
    DBGrid->setDataSet(Query);
    // The grid's columns come from the query's fields, known once it is open.
    openEmptyIfClosed();
    const int user = sist_DModule ? sist_DModule->UsuarioID : 0;
    const UserGridLayout layout = ReadUserGridLayout(Connection(), Query, user);
    // A null or unreadable layout would leave a grid without columns: the
    // list has no designed ones to keep, so it gets the query's fields.
    if (layout.columns) DBGrid->setColumns(*layout.columns);
    else DBGrid->rebuildColumns();
    // The first visible column is selected because the selection is more than a cursor here:
    // ColunaSelecionada takes the order and search column from it.
    try {
      for (int i = 0; i < DBGrid->columnCountOfGrid(); ++i)
        if (DBGrid->columns()[i].visible) {
          DBGrid->setSelectedIndex(i);
          break;
        }
    } catch (...) {
    }
    if (Query->active()) {
      DBGridColEnter();
      // This returns at once unless Ctrl or Shift is held down at this very moment.
      Master_TitleClick(DBGrid->selectedIndex(), QApplication::keyboardModifiers());
    }

    Panel_Rodape->hide();
    if (auto* br = HostComponentAs<QWidget>(QStringLiteral("BuscaRodape"))) {
      // Read before the move, because the layout of Panel_Rodape takes over the size of the footer
      // afterwards.
      footerHeight_ = br->height();
      // isHidden tells the state the footer was designed with; isVisible would be false here for
      // as long as the host window itself is not shown.
      const bool wasVisible = !br->isHidden();
      putInto(br, Panel_Rodape);
      Panel_Rodape->setFixedHeight(footerHeight_);
      footerOpen_ = !wasVisible;  // the toggle turns it to the state it had
      ImageExibirClick();
      br->setVisible(true);
    }

    FiltroAuxiliarCB = HostComponentAs<QComboBox>(QStringLiteral("FiltroAuxiliarCB"));
    if (FiltroAuxiliarCB && FiltroAuxiliarCB->count() > 0) {
      putInto(FiltroAuxiliarCB, FiltroAuxiliarPN);
      // The first entry is no choice but the name of the column to filter on. It is taken out
      // before the index is set, so a Tag of 0 selects the entry that was designed second.
      FiltroAuxiliar = FiltroAuxiliarCB->itemText(0);
      FiltroAuxiliarCB->removeItem(0);
      FiltroAuxiliarCB->setCurrentIndex(Tag(FiltroAuxiliarCB));
      FiltroAuxiliarPN->setFixedWidth(FiltroAuxiliarCB->width() - 2);
      FiltroAuxiliarPN->setVisible(true);
    } else {
      // Also reached when the combo box exists but has no entries; the null pointer is what tells
      // auxFilter to leave the filter empty.
      FiltroAuxiliarCB = nullptr;
      FiltroAuxiliarPN->hide();
      FiltroAuxiliar.clear();
    }
    EditBusca->clear();
    show();
  } else {
    hide();
  }

  // 6.
  btFuncoes->setEnabled(HostOf(host) && bool(HostOf(host)->FFuncoes));

  // 7.
  CancelarTable();
  State = TState::Consultar;
  // Goes through the normal dispatch so that applyRules and showForState set up buttons and
  // panels; the window starts with the list shown and the form hidden.
  btClick(btConsultar);
}

Tsist_Controles_Botoes::~Tsist_Controles_Botoes() = default;

void Tsist_Controles_Botoes::buildOwnWidgets() {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // The column reads as buttons: headings on a dark band, each button with
  // its picture beside the caption.
  const auto heading = [this](const QString& name, const QString& caption) {
    QLabel* l = makeLabel(name, caption, this);
    l->setAutoFillBackground(true);
    SetPanelColor(l, QColor(0x34, 0x47, 0x4B));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, kWhite);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setContentsMargins(8, 4, 4, 4);
    return l;
  };
  const auto withIcon = [](QAbstractButton* b) {
    auto* tb = qobject_cast<QToolButton*>(b);
    // The picture is looked up by object name, so a renamed button loses its icon and falls back
    // to plain text.
    const QPixmap pm = Icons::pixmap(QStringLiteral("button"), b->objectName(), QSize(18, 18));
    if (!pm.isNull()) {
      b->setIcon(QIcon(pm));
      b->setIconSize(QSize(18, 18));
      if (tb) tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    b->setMinimumHeight(30);
    return b;
  };
  col->addWidget(heading(QStringLiteral("LabelBotoesControle"), QStringLiteral("Botões de Controle")));
  FbtNovo = makeButton(QStringLiteral("FbtNovo"), QStringLiteral("Novo"), this);
  FbtSalvar = makeButton(QStringLiteral("FbtSalvar"), QStringLiteral("Salvar"), this);
  FbtCancelar = makeButton(QStringLiteral("FbtCancelar"), QStringLiteral("Cancelar"), this);
  FbtImprimir = makeButton(QStringLiteral("FbtImprimir"), QStringLiteral("Impressão"), this);
  FbtVisualizar = makeButton(QStringLiteral("FbtVisualizar"), QStringLiteral("Visualizar"), this);
  FbtConsultar = makeButton(QStringLiteral("FbtConsultar"), QStringLiteral("Consultar"), this);
  FbtExcluir = makeButton(QStringLiteral("FbtExcluir"), QStringLiteral("Excluir"), this);
  for (QAbstractButton* b : {FbtNovo, FbtSalvar, FbtCancelar, FbtImprimir, FbtVisualizar, FbtConsultar, FbtExcluir})
    col->addWidget(withIcon(b));
  col->addSpacing(6);
  col->addWidget(heading(QStringLiteral("LabelOutrasOpcoes"), QStringLiteral("Outras Opções")));
  FbtFuncoes = makeButton(QStringLiteral("FbtFuncoes"), QStringLiteral("Funções Diversas"), this);
  col->addWidget(withIcon(FbtFuncoes));
  // The edit button exists without being shown. btClick needs it as the sender that starts
  // editing, and DblClick passes it when the form panel is double-clicked.
  auto* hidden = new QWidget(this);
  hidden->setObjectName(QStringLiteral("PanelEditar"));
  FbtEditar = makeButton(QStringLiteral("FbtEditar"), QStringLiteral("editar"), hidden);
  hidden->hide();
  col->addStretch(1);

  ActNovo = new QAction(QStringLiteral("Novo"), this);
  ActNovo->setObjectName(QStringLiteral("ActNovo"));
  ActNovo->setShortcut(Qt::Key_F5);
  ActAlternar = new QAction(QStringLiteral("Alternar"), this);
  ActAlternar->setObjectName(QStringLiteral("ActAlternar"));
  ActAlternar->setShortcut(Qt::Key_F6);
  ActSalvar = new QAction(QStringLiteral("Salvar"), this);
  ActSalvar->setObjectName(QStringLiteral("ActSalvar"));
  ActSalvar->setShortcut(Qt::Key_F7);
  // No shortcut is set on this action: Escape reaches it through CadastroOnKeyDown, which first
  // lets an open combo box list close.
  ActCancelar = new QAction(QStringLiteral("Cancelar"), this);
  ActCancelar->setObjectName(QStringLiteral("ActCancelar"));
  ActExcluir = new QAction(QStringLiteral("Excluir"), this);
  ActExcluir->setObjectName(QStringLiteral("ActExcluir"));
  ActImprimir = new QAction(QStringLiteral("Imprimir"), this);
  ActImprimir->setObjectName(QStringLiteral("ActImprimir"));
  ActImprimir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  ActFechar = new QAction(QStringLiteral("Fechar"), this);
  ActFechar->setObjectName(QStringLiteral("ActFechar"));
  ActFechar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
}

void Tsist_Controles_Botoes::buildListArea() {
  // Starts as a hidden child of this widget; the constructor moves it into PanelBusca and shows it
  // there. For a register without a grid it stays hidden, so the rest of the code can use DBGrid
  // and EditBusca without null tests.
  PanelDBGrid = new QWidget(this);
  PanelDBGrid->setObjectName(QStringLiteral("PanelDBGrid"));
  PanelDBGrid->hide();
  auto* outer = new QVBoxLayout(PanelDBGrid);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto border = [this](const QString& name) {
    auto* f = new QFrame(PanelDBGrid);
    f->setObjectName(name);
    f->setFixedSize(name.contains(QLatin1String("Esquerda")) || name.contains(QLatin1String("Direita")) ? QSize(1, 1) : QSize(1, 1));
    return f;
  };
  outer->addWidget(border(QStringLiteral("BordaTopo")));

  auto* bar = new QWidget(PanelDBGrid);
  bar->setObjectName(QStringLiteral("PanelBuscaBarra"));
  auto* bl = new QHBoxLayout(bar);
  bl->setContentsMargins(4, 2, 4, 2);
  Busca_Label = makeLabel(QStringLiteral("Busca_Label"), QStringLiteral("Localizar"), bar);
  bl->addWidget(Busca_Label);
  EditBusca = new QLineEdit(bar);
  EditBusca->setObjectName(QStringLiteral("EditBusca"));
  EditBusca->setToolTip(QStringLiteral("* adicione % para ampliar a busca  "));
  EditBusca->installEventFilter(this);
  bl->addWidget(EditBusca, 1);
  FiltroAuxiliarPN = new QWidget(bar);
  FiltroAuxiliarPN->setObjectName(QStringLiteral("FiltroAuxiliarPN"));
  bl->addWidget(FiltroAuxiliarPN);
  btListar = makeButton(QStringLiteral("btListar"), QStringLiteral("Listar"), bar);
  btImprimirDBGrid = makeButton(QStringLiteral("btImprimirDBGrid"), QStringLiteral("Imprimir"), bar);
  btConfigurarDBGrid = makeButton(QStringLiteral("btConfigurarDBGrid"), QStringLiteral("Colunas"), bar);
  for (QAbstractButton* ab : {btListar, btImprimirDBGrid, btConfigurarDBGrid}) {
    auto* b = static_cast<QToolButton*>(ab);
    b->setIcon(QIcon(Icons::pixmap(QStringLiteral("button"), b->objectName(), QSize(18, 18))));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(b->text());
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bl->addWidget(b);
  }
  connect(btListar, &QAbstractButton::clicked, this, [this] { safeClick(btListar); });
  connect(btImprimirDBGrid, &QAbstractButton::clicked, this, [this] { btImprimirDBGridClick(); });
  connect(btConfigurarDBGrid, &QAbstractButton::clicked, this, [this] { btConfigurarDBGridClick(); });
  outer->addWidget(bar);

  auto* middle = new QHBoxLayout();
  middle->setSpacing(0);
  middle->addWidget(border(QStringLiteral("BordaEsquerda")));
  DBGrid = new TDBGrid(PanelDBGrid);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid->setItemDelegate(new ListDelegate(this, DBGrid));
  // Without tracking, Qt reports moves only while a button is pressed, and eventFilter could not
  // change the cursor over icon columns.
  DBGrid->setMouseTracking(true);
  DBGrid->installEventFilter(this);
  // Two filters are needed because a view gets its key events itself while mouse events go to its
  // viewport.
  DBGrid->viewport()->installEventFilter(this);
  middle->addWidget(DBGrid, 1);
  middle->addWidget(border(QStringLiteral("BordaDireita")));
  outer->addLayout(middle, 1);
  connect(DBGrid, &TDBGrid::titleClicked, this, [this](int c, Qt::KeyboardModifiers m) { DBGridTitleClick(c, m); });
  connect(DBGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { DBGridCellClick(i.column()); });
  connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] {
    try {
      DBGridDblClick();
    } catch (const EEditorAbort&) {
    } catch (const std::exception& e) {
      ShowExceptionBox(e);
    }
  });

  auto* status = new QWidget(PanelDBGrid);
  status->setObjectName(QStringLiteral("PanelStatus"));
  auto* sl = new QHBoxLayout(status);
  sl->setContentsMargins(4, 2, 4, 2);
  PanelRodapeControle = makeLabel(QStringLiteral("PanelRodapeControle"), QStringLiteral("        Ocutar"), status);
  ImageOcutar = makeLabel(QStringLiteral("ImageOcutar"), QStringLiteral("▼"), status);
  ImageExibir = makeLabel(QStringLiteral("ImageExibir"), QStringLiteral("▲"), status);
  ImageExibir->hide();
  for (QLabel* l : {PanelRodapeControle, ImageOcutar, ImageExibir}) {
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
  }
  sl->addWidget(ImageOcutar);
  sl->addWidget(ImageExibir);
  sl->addWidget(PanelRodapeControle);
  sl->addStretch(1);
  LabelQTDE = makeLabel(QStringLiteral("LabelQTDE"), QStringLiteral("000"), status);
  sl->addWidget(LabelQTDE);
  // The page buttons start disabled. DataSourceDataChange gives them captions and states, and
  // btLimiteClick reads the page number back from the caption, so the caption is data and not just
  // text.
  for (int k = 0; k < 5; ++k) {
    btP[k] = makeButton(QStringLiteral("btP%1").arg(k + 1), QString::number(k + 1), status);
    btP[k]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btP[k]->setEnabled(false);
    sl->addWidget(btP[k]);
    connect(btP[k], &QAbstractButton::clicked, this, [this, k] { btLimiteClick(btP[k]); });
  }
  outer->addWidget(status);

  Panel_Rodape = new QWidget(PanelDBGrid);
  Panel_Rodape->setObjectName(QStringLiteral("Panel_Rodape"));
  outer->addWidget(Panel_Rodape);
  outer->addWidget(border(QStringLiteral("BordaButton")));

  // While btLimiteClick reopens the query, pageReopen_ mutes both signals. The page bar is then
  // rebuilt once, when the rows are complete and in their final order.
  connect(Query, &TClientDataSet::dataChanged, this, [this] {
    if (!pageReopen_) DataSourceDataChange();
  });
  connect(Query, &TClientDataSet::currentChanged, this, [this] {
    if (!pageReopen_) DataSourceDataChange();
  });
  connect(DBGrid->selectionModel(), &QItemSelectionModel::currentColumnChanged, this, [this] { DBGridColEnter(); });
}

// Returns the button that btClick will compare its sender with: the host's one by that name,
// otherwise our own. Only the returned button is connected, and applyRules works on it, so our
// hidden duplicate takes no part.
QAbstractButton* Tsist_Controles_Botoes::bindButton(const QString& name, QAbstractButton* own) {
  QAbstractButton* b = HostComponentAs<QAbstractButton>(name);
  if (b) own->hide();  // the host's button stands for it
  else b = own;
  connect(b, &QAbstractButton::clicked, this, [this, b] { safeClick(b); });
  return b;
}

// Exceptions must not leave a slot, as Qt does not carry them through its event loop. EEditorAbort
// is a handler's way to stop an action without a message; other standard exceptions are shown.
void Tsist_Controles_Botoes::safeClick(QObject* sender) {
  try {
    btClick(sender);
  } catch (const EEditorAbort&) {
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

// PanelDBGrid is tested separately because the constructor moves it into the host's PanelBusca,
// where it is no longer below this widget.
bool Tsist_Controles_Botoes::isOwn(const QObject* o) const {
  for (const QObject* p = o; p; p = p->parent())
    if (p == this || p == PanelDBGrid) return true;
  return false;
}

// Ignores case, so "dbt" and "DBT" find the same widget, and skips our own widgets, which could
// share a name with the host's. The first match wins, so names in the host must be unique. The
// tree is searched on every call, so components added later are found as well.
QObject* Tsist_Controles_Botoes::HostComponent(const QString& name) const {
  const QList<QObject*> all = Local->findChildren<QObject*>();
  for (QObject* o : all)
    if (!isOwn(o) && o->objectName().compare(name, Qt::CaseInsensitive) == 0) return o;
  return nullptr;
}

DbConnection& Tsist_Controles_Botoes::Connection() const { return Query->connection(); }

int Tsist_Controles_Botoes::limite() const { return sist_DModule ? sist_DModule->LIMITE : 100; }

bool Tsist_Controles_Botoes::hasNumero() const { return Query->findField(QStringLiteral("numero")) != nullptr; }

// A frame inside the window that has handlers of its own receives the events of its controls;
// controls without such a frame fall back to the window's host. The result can still be null.
TControlesHost* Tsist_Controles_Botoes::handlersFor(QObject* sender) const {
  TControlesHost* h = HostOf(sender);
  return h ? h : HostOf(Local);
}

// Names are kept in upper case so that lookups ignore case. A field never declared is treated as
// ByName, which leaves the choice of its SQL form to its name.
void Tsist_Controles_Botoes::DeclararTipo(const QString& fieldName, ValueKind kind) {
  tipos_.insert(fieldName.toUpper(), kind);
}

ValueKind Tsist_Controles_Botoes::TipoDe(const QString& fieldName) const {
  return tipos_.value(fieldName.toUpper(), ValueKind::ByName);
}

// ----------------------------------------------------------------- dispatch

void Tsist_Controles_Botoes::btClick(QObject* Sender) {
  // While the auxiliary panel is hidden, shortcuts are ignored. Buttons still work, since only a
  // QAction as sender is turned away.
  if (FPanelAuxiliar && FPanelAuxiliar->isHidden() && qobject_cast<QAction*>(Sender)) return;
  TControlesHost* host = HostOf(Local);
  auto enabled = [](QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isEnabled();
    return true;
  };

  if (Sender == ActNovo || Sender == btNovo) {
    if (!btNovo->isEnabled() || !enabled(Sender)) return;
    // State is set before the work because CarregarTabela and CarregarValores read it: with
    // Inserir they clear the widgets, otherwise they load the row.
    State = TState::Inserir;
    if (!NovoTable()) btClick(btCancelar);
  } else if (Sender == btEditar) {
    if (!btEditar->isEnabled()) return;
    State = TState::Editar;
    if (!EditarTable()) {
      btClick(btCancelar);
      // The nested call has already returned State to Consultar and refreshed the window, so the
      // refresh at the end is not repeated.
      return;
    }
  } else if (Sender == ActCancelar || Sender == btCancelar) {
    if (!btCancelar->isEnabled() || !enabled(Sender)) return;
    if (CancelarTable()) State = TState::Consultar;
  } else if (Sender == ActSalvar || Sender == btSalvar) {
    if (!btSalvar->isEnabled() || !enabled(Sender)) return;
    // On success SalvarTable itself moves State to Consultar. On failure State stays, and the form
    // remains open with what was typed.
    SalvarTable();
  } else if (Sender == ActExcluir || Sender == btExcluir) {
    DeleteTable();
  } else if ((Sender == ActAlternar && State == TState::Consultar) || Sender == btVisualizar) {
    // F6 toggles between list and form: both branches test State, so the action matches neither
    // while a row is being inserted or edited.
    if (Sender == ActAlternar && !ActAlternar->isEnabled()) return;
    if (CarregarTabela(false)) {
      State = TState::Visualizar;
    } else {
      CancelarTable();
      State = TState::Consultar;
    }
  } else if ((Sender == ActAlternar && State == TState::Visualizar) || Sender == btConsultar) {
    if (Sender == ActAlternar && !ActAlternar->isEnabled()) return;
    CancelarTable();
    State = TState::Consultar;
  } else if (Sender == ActImprimir || Sender == btImprimir) {
    if (ControllerSeams::AbrirModuloImpressao) ControllerSeams::AbrirModuloImpressao(Local, Local->objectName());
  } else if (Sender == ActFechar || (btFechar && Sender == btFechar)) {
    // Closing takes two steps from the form: the first returns to the list, and only from the list
    // does the window close.
    if (State != TState::Consultar) {
      CancelarTable();
      State = TState::Consultar;
    } else {
      Local->close();
      return;
    }
  } else if (Sender == FbtFuncoes || Sender == btFuncoes) {
    if ((State == TState::Visualizar || State == TState::Consultar) && host && host->FFuncoes) host->FFuncoes();
  } else if (Sender == btListar) {
    btListarClick();
  }
  // Branches that do not return early end here, so buttons, panels and query follow State in one
  // place. A new branch that returns early has to leave the window consistent itself.
  applyRules();
  showForState(Sender);
  openEmptyIfClosed();
}

void Tsist_Controles_Botoes::applyRules() {
  const ControlesSQL::ButtonRules r = ControlesSQL::RulesFor(State);
  btNovo->setVisible(r.novoVisible);
  ActNovo->setEnabled(r.actNovo);
  // Editing has no rule of its own and is offered wherever Novo is.
  btEditar->setVisible(r.novoVisible);
  btSalvar->setVisible(r.salvarCancelarVisible);
  btCancelar->setVisible(r.salvarCancelarVisible);
  ActSalvar->setEnabled(r.actSalvarCancelar);
  ActCancelar->setEnabled(r.actSalvarCancelar);
  btExcluir->setVisible(r.excluir);
  btExcluir->setEnabled(r.excluir);
  ActExcluir->setEnabled(r.excluir);
  btVisualizar->setVisible(r.visualizar);
  btVisualizar->setEnabled(r.visualizar);
  btConsultar->setVisible(r.consultar);
  btConsultar->setEnabled(r.consultar);
  btImprimir->setVisible(r.imprimir);
  btImprimir->setEnabled(r.imprimir);
  ActImprimir->setEnabled(r.imprimir);
  ActAlternar->setEnabled(r.actAlternar);
  // The editar button of our own column lives in a hidden panel.
  if (btEditar == FbtEditar) FbtEditar->parentWidget()->hide();
}

namespace {
// Qt's focus chain is a ring through the whole window, so the walk ends when it is back at the
// panel, and widgets outside the panel are passed over. isVisibleTo asks whether the widget would
// show once the panel does, which also works before the window is on screen.
void focusFirstIn(QWidget* panel) {
  for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
    if (!panel->isAncestorOf(w)) continue;
    if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(panel)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}
}  // namespace

void Tsist_Controles_Botoes::showForState(QObject* sender) {
  TControlesHost* host = HostOf(Local);
  switch (State) {
    case TState::Inserir:
    case TState::Editar:
      if (FPanelBusca) FPanelBusca->hide();
      if (FPanelCadastro) FPanelCadastro->show();
      if (FPanelCadastroCentral) {
        // Must come before the focus is set: children of a disabled panel are disabled too, and
        // focusFirstIn skips them.
        FPanelCadastroCentral->setEnabled(true);
        focusFirstIn(FPanelCadastroCentral);
      }
      if (host && host->Atualizar) host->Atualizar(sender);
      break;
    case TState::Visualizar:
      if (FPanelBusca) FPanelBusca->hide();
      if (FPanelCadastro) FPanelCadastro->show();
      // Disabling the central panel makes viewing read-only, while PanelCadastro stays enabled so
      // that a double click on it can still start editing.
      if (FPanelCadastroCentral) FPanelCadastroCentral->setEnabled(false);
      if (host && host->Atualizar) host->Atualizar(sender);
      break;
    case TState::Consultar:
      if (FPanelBusca) FPanelBusca->show();
      if (FPanelCadastro) FPanelCadastro->hide();
      if (FPanelCadastroCentral) FPanelCadastroCentral->setEnabled(false);
      // With the focus in the grid, typed characters go straight to the search box through
      // eventFilter.
      DBGrid->setFocus();
      break;
  }
}

void Tsist_Controles_Botoes::openEmptyIfClosed() {
  if (Query->active()) return;
  // The statement needs the table's own column, so an id shown under another name is traced back
  // through OriginColumn. Without an id field in the query, plain "id" is used.
  QString idColumn = QStringLiteral("id");
  if (TDataField* f = Query->findField(QStringLiteral("id")))
    idColumn = f->OriginColumn.trimmed().isEmpty() ? f->fieldName() : f->OriginColumn;
  openList(ControlesSQL::EmptyListStatement(SQLSelect, idColumn));
}

void Tsist_Controles_Botoes::DblClick(QObject* Sender) {
  // The host's handler runs first and can keep the row out of editing by throwing EEditorAbort,
  // which eventFilter swallows.
  if (TControlesHost* h = handlersFor(Sender); h && h->DblClick) h->DblClick(Sender);
  if (Sender == FPanelCadastro && State == TState::Visualizar) btClick(btEditar);
}

// Flips the state that footerOpen_ holds. Visibility follows the panel's fixed height, so a footer
// with a height of 0 stays hidden even when it counts as open.
void Tsist_Controles_Botoes::ImageExibirClick() {
  if (footerOpen_) {
    Panel_Rodape->setFixedHeight(0);
    PanelRodapeControle->setText(QStringLiteral("        Exibir"));
    footerOpen_ = false;
  } else {
    Panel_Rodape->setFixedHeight(footerHeight_);
    PanelRodapeControle->setText(QStringLiteral("        Ocutar"));
    footerOpen_ = true;
  }
  ImageExibir->setVisible(!footerOpen_);
  ImageOcutar->setVisible(footerOpen_);
  Panel_Rodape->setVisible(Panel_Rodape->maximumHeight() != 0);
}

// ------------------------------------------------------------- list, search

QString Tsist_Controles_Botoes::ColunaSelecionada() const {
  // The list is ordered and searched by the column selected in the grid. The origin is preferred
  // because SQL does not accept a select alias in WHERE; a computed column has no origin and goes
  // by its field name, and without a selected field the column is ID.
  TDataField* f = DBGrid->selectedField();
  if (!f) return QStringLiteral("ID");
  return f->OriginColumn.trimmed().isEmpty() ? f->fieldName() : f->OriginColumn;
}

ControlesSQL::AuxFilter Tsist_Controles_Botoes::auxFilter() const {
  ControlesSQL::AuxFilter a;
  if (FiltroAuxiliarCB) {
    a.column = FiltroAuxiliar;
    a.item = FiltroAuxiliarCB->currentText();
  }
  return a;
}

// Takes the first cell of the first row; a statement that returns no row counts as 0.
int Tsist_Controles_Botoes::count(const QString& sql) {
  TQryCONSULTA q(&Connection());
  q.setSQL(sql);
  q.open();
  q.first();
  return q.isEmpty() ? 0 : q.field(0).asInteger();
}

void Tsist_Controles_Botoes::openList(const QString& sql) {
  Query->setSQL(sql);
  // The statement is complete text by now. Values left from an earlier one would be handed to the
  // new query by TListQuery::open.
  Query->clearParams();
  Query->open();
}

void Tsist_Controles_Botoes::openPage(const QString& where) {
  pageWhere_ = where;
  // Kept so that btLimiteClick can compare it with the SQL in Query and tell a listing built here
  // from a statement the host opened.
  pageSql_ = ControlesSQL::FillTemplate(SQLSelect, where, ControlesSQL::LimitClause(LimitMIN, limite()));
  openList(pageSql_);
}

void Tsist_Controles_Botoes::btListarClick() {
  const QString column = ColunaSelecionada();
  const QuoteFn quote = [this](const QString& t) { return Connection().quote(t); };
  const QString filter = ControlesSQL::ListFilter(auxFilter(), Filtro_Permanente, quote);
  // Total and offset must be right before openPage, because opening the query signals a data
  // change and DataSourceDataChange computes the page bar from them.
  LimitTOTAL = count(ControlesSQL::ListCount(SQLSelect, filter));
  LimitMIN = 0;
  pageFilter_ = filter;
  pageColumn_ = column;
  openPage(ControlesSQL::ListWhere(filter, column, hasNumero()));
}

void Tsist_Controles_Botoes::Pesquisar() {
  TDataField* f = DBGrid->selectedField();
  ControlesSQL::SearchInput in;
  in.column = ColunaSelecionada();
  in.text = EditBusca->text();
  // An integer field is searched as a number, other fields as text. When no field is selected the
  // search runs on ID as text.
  in.kind = f && f->isInteger() ? ControlesSQL::SearchKind::Integer : ControlesSQL::SearchKind::Text;
  const QuoteFn quote = [this](const QString& t) { return Connection().quote(t); };
  const auto plan = ControlesSQL::Search(in, auxFilter(), Filtro_Permanente, quote);
  // Nothing to search for: the list, the counter and the page bar stay as they are.
  if (!plan) return;
  if (!plan->shownText.isEmpty()) EditBusca->setText(plan->shownText);
  LimitTOTAL = count(ControlesSQL::SearchCount(SQLSelect, Query->objectName(), plan->condition, f ? f->Tag : 0));
  LimitMIN = 0;
  Query->close();
  QList<TColumn> cols = DBGrid->columns();
  // A search starts without the bold marks that Master_TitleClick puts on columns.
  for (TColumn& c : cols) c.bold = c.titleBold = false;
  DBGrid->setColumns(cols);
  // Later pages are built from pageFilter_ alone, so it must select the same rows as the statement
  // opened below. The 1 lets the condition follow with AND whatever its content.
  pageFilter_ = QStringLiteral("WHERE 1 AND ") + plan->condition;
  pageColumn_ = in.column;
  openPage(ControlesSQL::SearchWhere(plan->condition, in.column, hasNumero()));
}

void Tsist_Controles_Botoes::EditBuscaKeyPress(QObject* Sender, QChar& Key) {
  if (Key == u'\r') {
    Key = QChar();
    Pesquisar();
    return;
  }
  // The search box types for itself. From the grid the character is appended to the box by hand
  // while the focus stays in the grid, with a to z turned into capitals first.
  if (Sender != DBGrid) return;
  if (Key >= u'a' && Key <= u'z') Key = Key.toUpper();
  if (ControlesSQL::SearchBoxTakes(Key)) {
    EditBusca->setText(EditBusca->text() + Key);
    EditBusca->setCursorPosition(int(EditBusca->text().size()));
  }
}

// Alt with an arrow key moves the grid while the focus is in the search box: up and down change
// the row, left and right go to the next visible column. The key counts as used even at the edge,
// where nothing moves.
bool Tsist_Controles_Botoes::EditBuscaKeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (!(Shift & Qt::AltModifier)) return false;
  const int cur = DBGrid->selectedIndex();
  const auto& cols = DBGrid->columns();
  switch (Key) {
    case Qt::Key_Down:
      Query->next();
      return true;
    case Qt::Key_Up:
      Query->prior();
      return true;
    case Qt::Key_Left:
      for (int i = cur - 1; i >= 0; --i)
        if (cols[i].visible) {
          DBGrid->setSelectedIndex(i);
          break;
        }
      return true;
    case Qt::Key_Right:
      for (int i = cur + 1; i < int(cols.size()); ++i)
        if (cols[i].visible) {
          DBGrid->setSelectedIndex(i);
          break;
        }
      return true;
    default:
      return false;
  }
}

// Finds the field only when the column is shown under its own name. With nome AS cliente, neither
// nome nor cliente is found: the first fails on the field name, the second on the origin. A null
// result makes pageBoundary give up, and the pager then reads by offset or from the end.
TDataField* Tsist_Controles_Botoes::pageField(const QString& column) const {
  for (int i = 0; i < Query->fieldCount(); ++i) {
    TDataField* c = Query->field(i);
    const QString origin = c->OriginColumn.trimmed().isEmpty() ? c->fieldName() : c->OriginColumn;
    // A column of the table itself: an expression under that name would be
    // compared in the WHERE as the table's column, not as the list orders it.
    if (origin.compare(column, Qt::CaseInsensitive) == 0 && c->fieldName().compare(column, Qt::CaseInsensitive) == 0 &&
        !c->OriginTable.trimmed().isEmpty() && c->OriginColumn.compare(column, Qt::CaseInsensitive) == 0)
      return c;
  }
  return nullptr;
}

QString Tsist_Controles_Botoes::pageFloor() const {
  // Below every date the column holds: the zero date sorts first.
  const TDataField* f = pageField(pageColumn_);
  if (f && f->dataType() == FieldType::Date) return QStringLiteral("'0000-00-00'");
  if (f && f->dataType() == FieldType::DateTime) return QStringLiteral("'0000-00-00 00:00:00'");
  // For other types no least literal is offered. KeysetAfter then handles a null edge value in a
  // descending column by leaving that column out of the order.
  return QString();
}

// Gives one SQL literal per key of TotalOrder for the given row; PlanFor accepts a boundary only
// when the number of values equals the number of keys. If one key cannot be written exactly, there
// is no boundary at all, since a rounded value would skip or repeat rows at the page edge.
std::optional<QList<std::optional<QString>>> Tsist_Controles_Botoes::pageBoundary(int row) const {
  QList<std::optional<QString>> values;
  for (const ListPager::Key& k : ListPager::TotalOrder(pageColumn_, hasNumero())) {
    TDataField* f = pageField(k.column);
    if (!f) return std::nullopt;
    const QVariant v = Query->loadedValueAt(row, f->index());
    if (!v.isValid() || v.isNull()) {
      // This adds a null as the value of one key. Returning nullopt instead would mean that the
      // row has no usable boundary.
      values << std::nullopt;
      continue;
    }
    // Only types whose text the server reads back to the very same value.
    if (f->isInteger()) values << QString::number(v.toLongLong());
    else if (f->dataType() == FieldType::String) values << Connection().quote(v.toString());
    else if (f->dataType() == FieldType::BCD) {
      // A decimal column reaches the grid as a double; its shortest text is the
      // stored decimal itself as long as that has at most 15 digits.
      const double d = v.toDouble();
      if (!std::isfinite(d)) return std::nullopt;
      const QString t = QString::number(d, 'f', QLocale::FloatingPointShortest);
      // A double keeps 15 decimal digits reliably. 1234567890123.45 has 15 and is used;
      // 12345678901234.56 has 16 and is refused, as its text might not be the stored decimal.
      // Zeros count as digits too, so 0.1 has two.
      if (std::count_if(t.cbegin(), t.cend(), [](QChar ch) { return ch.isDigit(); }) > 15) return std::nullopt;
      values << t;
    }
    else if (f->dataType() == FieldType::Float && f->DoublePrecision) {
      // The server sends a double's shortest text, which reads back to the
      // same double; written with an exponent it is a double literal.
      const double d = v.toDouble();
      // A Float field without DoublePrecision does not get here and ends without a boundary: the
      // server compares a single-precision column as a double, so its short text seldom equals the
      // stored value.
      if (!std::isfinite(d)) return std::nullopt;
      values << QString::number(d, 'e', QLocale::FloatingPointShortest);
    }
    else if (f->dataType() == FieldType::Date) values << u'\'' + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'\'';
    else if (f->dataType() == FieldType::DateTime && v.toDateTime().time().msec() == 0)
      values << u'\'' + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + u'\'';
    else return std::nullopt;
  }
  // A datetime with milliseconds has left by the exit above, because the literal written here
  // holds whole seconds only.
  return values;
}

void Tsist_Controles_Botoes::btLimiteClick(QObject* Sender) {
  // Saved before LimitMIN changes: the pager needs the offset of the page on screen to see how
  // many pages away the wanted one is.
  const int shownMin = LimitMIN;
  // The first button goes back to the first row whatever its caption says; the others name their
  // page.
  if (Sender == btP[0]) LimitMIN = 0;
  else LimitMIN = ControlesSQL::LimitMinForPage(static_cast<QAbstractButton*>(Sender)->text().toInt(), limite());
  // A page of our own listing is built again from the template, read by the
  // pager without walking the offset where it can; a statement the host
  // opened itself can only have its limit line replaced.
  std::optional<QString> sql;
  bool reverseRows = false;
  if (!pageSql_.isEmpty() && Query->sql() == pageSql_) {
    ListPager::Request r;
    r.filter = pageFilter_;
    r.column = pageColumn_;
    r.hasNumero = hasNumero();
    r.limitMin = LimitMIN;
    r.limite = limite();
    r.total = LimitTOTAL;
    r.shownMin = shownMin;
    r.shownRows = Query->recordCount();
    // Keyset conditions name columns bare in the WHERE: only for a template over one table.
    r.keysetAllowed = ListPager::KeysetAllowed(SQLSelect, r.column);
    // Without rows, or with a template that joins tables, the edges stay unset and PlanFor chooses
    // between reading from the end and the plain offset.
    if (r.shownRows > 0 && r.keysetAllowed) {
      r.shownFirst = pageBoundary(0);
      r.shownLast = pageBoundary(r.shownRows - 1);
      r.floor = pageFloor();
    }
    const ListPager::Plan plan = ListPager::PlanFor(r);
    reverseRows = plan.reverseRows;
    // pageSql_ takes the new text as well, otherwise the next click would no longer recognise the
    // list as its own.
    sql = pageSql_ = ControlesSQL::FillTemplate(SQLSelect, plan.where, plan.limit);
  } else {
    sql = ControlesSQL::ReplaceLimitLine(Query->sql(), LimitMIN, limite());
  }
  if (!sql) return;
  Query->close();
  Query->setSQL(*sql);
  pageReopen_ = true;
  try {
    Query->open();
    // Plans that read from the far end deliver the last row first. They must be turned before
    // anything else uses them, since the next click takes row 0 and the last row as the page's
    // edges in list order.
    if (reverseRows) Query->reverseLoadOrder();
  } catch (...) {
    // Reset on failure too, or the page bar would ignore every later change of the query.
    pageReopen_ = false;
    throw;
  }
  pageReopen_ = false;
  DataSourceDataChange();
}

void Tsist_Controles_Botoes::DataSourceDataChange() {
  const ControlesSQL::PageBar bar = ControlesSQL::Pages(LimitMIN, limite(), LimitTOTAL, Query->active());
  // While the query is closed the counter keeps its last text; the buttons are updated either way.
  if (Query->active()) LabelQTDE->setText(bar.counter);
  for (int k = 0; k < 5; ++k) {
    btP[k]->setText(bar.captions[k]);
    btP[k]->setEnabled(bar.enabled[k]);
    btP[k]->setFixedWidth(bar.width);
  }
}

void Tsist_Controles_Botoes::DBGridTitleClick(int column, Qt::KeyboardModifiers modifiers) {
  Master_TitleClick(column, modifiers);
}

void Tsist_Controles_Botoes::Master_TitleClick(int column, Qt::KeyboardModifiers modifiers) {
  // A plain click on a title changes nothing here; Ctrl or Shift is needed to toggle the bold
  // mark.
  if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) return;
  if (column < 0 || column >= DBGrid->columnCountOfGrid()) return;
  TColumn c = DBGrid->columns()[column];
  const QString idx = Query->indexFieldNames();
  const bool listed = idx.contains(c.fieldName + u' ') || idx.contains(u' ' + c.fieldName);
  c.bold = c.titleBold = !listed;
  DBGrid->setColumn(column, c);
  openEmptyIfClosed();
}

void Tsist_Controles_Botoes::DBGridColEnter() {
  if (TDataField* f = DBGrid->selectedField())
    Busca_Label->setText(QStringLiteral("Localizar: ") + f->displayName());
}

void Tsist_Controles_Botoes::DBGridCellClick(int column) {
  if (TControlesHost* h = HostOf(Local); h && h->DBGridCellClick) h->DBGridCellClick(column);
}

void Tsist_Controles_Botoes::DBGridDblClick() {
  // Called before the form opens, so a host that throws EEditorAbort keeps the list on screen.
  if (TControlesHost* h = HostOf(Local); h && h->DBGridDblClick) h->DBGridDblClick(DBGrid);
  if (Query->active() && !Query->isEmpty()) btClick(btVisualizar);
}

void Tsist_Controles_Botoes::btImprimirDBGridClick() {
  Tsist_Controles_DBGrid_Print dialog(nullptr);
  dialog.DBGrid = DBGrid;
  ShowModalDimmed(&dialog);
}

void Tsist_Controles_Botoes::btConfigurarDBGridClick() {
  if (ControllerSeams::ConfigurarDBGrid) ControllerSeams::ConfigurarDBGrid(DBGrid, Local->objectName());
}

// ------------------------------------------------------------ load controls

QString Tsist_Controles_Botoes::ValorExibicao(const TDataField* F) {
  // A null shows the default that belongs to the field's name. A blob gives its text unformatted,
  // and other fields their formatted text, or the plain value when formatting leaves nothing.
  const QString def = ControlesSQL::DefaultDisplay(F->fieldName());
  if (F->isNull()) return def;
  if (F->isBlob()) return F->asString();
  const QString d = F->displayText();
  return d.isEmpty() ? F->asString() : d;
}

// Text that is no number gives -1, which as a radio button index selects none.
int Tsist_Controles_Botoes::ValorInteiro(const TDataField* F) {
  bool ok = false;
  const int v = F->asString().trimmed().toInt(&ok);
  return ok ? v : -1;
}

// Each field looks for a host widget named "DBT" plus the field name, and fields without one are
// skipped. Only Inserir clears; other states load. The radio group test has to stay ahead of the
// plain group box at the end, because both are a QGroupBox and the latter only gets a title.
bool Tsist_Controles_Botoes::CarregarValores(TClientDataSet* Tabela, TState FState) {
  const bool clear = FState == TState::Inserir;
  for (int i = 0; i < Tabela->fieldCount(); ++i) {
    const TDataField* F = Tabela->field(i);
    QWidget* w = HostComponentAs<QWidget>(QStringLiteral("DBT") + F->fieldName());
    if (!w) continue;
    const QString V = clear ? QString() : ValorExibicao(F);
    if (auto* m = qobject_cast<QLineEdit*>(w)) {
      m->clear();
      if (!clear) m->setText(V);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(V);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      memo->setPlainText(clear ? ControlesSQL::ClearedMemoText(memo->objectName()) : V);
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
      rich->clear();
      if (!clear) {
        if (F->dataType() == FieldType::Blob) {
          // The counterpart of ValorSQL for fields, which compresses a blob before saving. The
          // text itself decides whether it is shown as HTML or as plain text.
          const QString t = QString::fromUtf8(DecompressData(F->asBytes()));
          if (Qt::mightBeRichText(t)) rich->setHtml(t);
          else rich->setPlainText(t);
        } else {
          rich->setPlainText(V);
        }
      }
    } else if (auto* dt = qobject_cast<QDateTimeEdit*>(w)) {
      if (!clear && !F->isNull()) dt->setDateTime(F->asDateTime());
    } else if (auto* sp = qobject_cast<QSpinBox*>(w)) {
      sp->setValue(clear ? 0 : V.toInt());
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
      if (clear || V.trimmed().isEmpty()) {
        cb->setCurrentIndex(-1);
        if (cb->isEditable()) cb->setEditText(QString());
      } else if (const int at = cb->findText(V); at >= 0) {
        cb->setCurrentIndex(at);
      } else if (!cb->isEditable()) {
        // A stored value missing from a fixed list is added, so that the row shows its own value
        // and saves it back unchanged. The entry remains in the box for later rows.
        cb->addItem(V);
        cb->setCurrentIndex(cb->count() - 1);
      } else {
        cb->setEditText(V);
      }
    } else if (auto* lb = qobject_cast<QListWidget*>(w)) {
      if (clear) {
        lb->setCurrentRow(lb->count() > 0 ? 0 : -1);
      } else {
        const auto found = lb->findItems(V, Qt::MatchExactly);
        lb->setCurrentRow(!found.isEmpty() && V == F->asString() ? lb->row(found.first()) : -1);
      }
    } else if (isRadioGroup(w)) {
      const auto items = radioItems(static_cast<QGroupBox*>(w));
      int pick = clear ? 0 : -1;
      if (!clear) {
        // The stored value may be a caption or a number, and the caption is tried first. With
        // items A, B and C, a stored "B" checks the second, "2" counts from 0 and checks C, and
        // any other text gives -1 and checks none.
        for (int k = 0; k < items.size(); ++k)
          if (items[k]->text() == V) pick = k;
        if (pick < 0) pick = ValorInteiro(F);
      }
      // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
      // lifted while the states are set. Otherwise a row with no choice would keep the choice of
      // the row before it.
      for (QRadioButton* r : items) r->setAutoExclusive(false);
      for (int k = 0; k < items.size(); ++k) items[k]->setChecked(k == pick);
      for (QRadioButton* r : items) r->setAutoExclusive(true);
    } else if (auto* ck = qobject_cast<QCheckBox*>(w)) {
      ck->setChecked(!clear && (V == QLatin1String("SIM") || V == QLatin1String("1")));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      // Pages are matched by object name, the same text that ValorSQL saves for a tab widget; a
      // name not found shows page 0.
      int page = 0;
      if (!clear)
        for (int k = 0; k < tabs->count(); ++k)
          if (tabs->widget(k)->objectName() == F->asString()) page = k;
      if (tabs->count() > 0) tabs->setCurrentIndex(page);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setTitle(V);
    }
  }
  return true;
}

// Insert means a new row: child datasets are emptied and linked, but no child rows are read from
// the server.
bool Tsist_Controles_Botoes::CarregarTabela(bool Insert) {
  PaintFreeze freeze(Local);
  if (FPanelCadastro && FPanelBusca && FPanelCadastroCentral) {
    // The width comes from whichever panel is not hidden. Only minimum sizes are raised, so a form
    // larger than the window keeps its size.
    int W = !FPanelCadastro->isHidden() ? FPanelCadastro->width() : !FPanelBusca->isHidden() ? FPanelBusca->width() : 0;
    W -= 20;
    FPanelCadastroCentral->move(0, FPanelCadastroCentral->y());
    if (FPanelCadastroCentral->width() < W) FPanelCadastroCentral->setMinimumWidth(W);
    if (FPanelCadastroCentral->height() < FPanelCadastro->height())
      FPanelCadastroCentral->setMinimumHeight(FPanelCadastro->height());
  }
  if ((!Query->active() || Query->isEmpty()) && State == TState::Editar) {
    ShowMessageBox(kNenhum);
    return false;
  }
  struct UpdatingGuard {
    bool& b;
    ~UpdatingGuard() { b = false; }
  } guard{Updating};
  // The guard resets this on every way out, including an exception from the host's CarregarTabela
  // handler.
  Updating = true;
  TClientDataSet* source = Query;
  // A host dataset with this name holds a one-row copy of the current list row. Widgets are then
  // loaded from the copy, and SalvarTable writes it in place of the query. For a new row it gets a
  // blank record.
  if (auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + Query->objectName())) {
    if (ds->active()) ds->emptyDataSet();
    else ds->createDataSet();
    ds->append();
    if (Query->active() && !Query->isEmpty() && State != TState::Inserir)
      for (int i = 0; i < Query->fieldCount(); ++i)
        if (TDataField* f = ds->findField(Query->field(i)->fieldName())) f->setValue(Query->field(i)->value());
    ds->post();
    source = ds;
  }
  CarregarValores(source, State);
  // btClick moves to Visualizar only after this method returns, so child rows are also read on the
  // way into viewing. The test skips them for a reload made while already viewing.
  if (State != TState::Visualizar) {
    IndexTabEstrutura(Query);
    if (!Insert) {
      IndexTabDados(Query);
      IndexTabFirst(Query);
    }
  }
  if (TControlesHost* h = HostOf(Local); h && h->CarregarTabela) h->CarregarTabela();
  return true;
}

// The first of three passes over the child tables: this one empties and links every dataset,
// IndexTabDados fills them, and IndexTabFirst moves each to its first row. All three recurse along
// the "qr_" fields, so a chain of child tables must not lead back to itself.
void Tsist_Controles_Botoes::IndexTabEstrutura(TClientDataSet* T) {
  for (int i = 0; i < T->fieldCount(); ++i) {
    const QString name = T->field(i)->fieldName();
    if (!beginsWithQr(name)) continue;
    auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + name.mid(3));
    if (!ds) continue;
    if (ds->active()) ds->emptyDataSet();
    else ds->createDataSet();
    linkChildRows(ds, T);
    IndexTabEstrutura(ds);
  }
}

void Tsist_Controles_Botoes::linkChildRows(TClientDataSet* ds, TClientDataSet* parent) {
  parentOf_[ds] = parent;
  // The parent is updated at each load, but the signal is connected once per dataset. A second
  // connection would run onChildRowAppended twice for each new row.
  if (linked_.contains(ds)) return;
  linked_.insert(ds);
  connect(ds, &TClientDataSet::stateChanged, this, [this, ds] {
    if (ds->state() == TClientDataSet::State::Insert && !loadingChildren_) onChildRowAppended(ds);
  });
}

void Tsist_Controles_Botoes::onChildRowAppended(TClientDataSet* ds) {
  // A row added while a row of the parent dataset is current belongs to that
  // row: its indice names the parent's id, or, for a parent not saved yet, a
  // provisional id below 1 that the parent row takes for this (such a row is
  // still inserted, and its id is never written).
  TClientDataSet* parent = parentOf_.value(ds);
  TDataField* indice = ds->findField(QStringLiteral("indice"));
  // Direct children of the list's row need no link in memory, since all of them belong to the one
  // row being saved. An indice that is already set is left alone.
  if (!parent || parent == Query || !indice || !indice->isNull() || !parent->active()) return;
  TDataField* pid = parent->findField(QStringLiteral("id"));
  if (!pid) return;
  const bool parentPending = parent->state() == TClientDataSet::State::Insert;
  if (!parentPending && parent->isEmpty()) return;
  if (pid->isNull()) {
    // A parent row at rest must be opened for editing and posted to take the id. One that is still
    // being inserted takes it directly and stays open for the user.
    if (!parentPending) parent->edit();
    // Each call gives a new negative number: provisional ids differ from each other and from saved
    // ids, which the scripts take to start at 1.
    pid->setValue(-(++provisionalIds_));
    if (!parentPending) parent->post();
  }
  indice->setValue(pid->value());
}

bool Tsist_Controles_Botoes::belongsToParentRow(const TClientDataSet* ds, const TClientDataSet* parent) const {
  // Children of the one row saved (the list's row, or a dataset of one row) are all its own.
  if (parent == Query || parent->recordCount() <= 1) return true;
  const TDataField* indice = ds->findField(QStringLiteral("indice"));
  const TDataField* pid = parent->findField(QStringLiteral("id"));
  if (!indice || !pid) return true;
  // A row that names no parent goes with the first one, never with every one.
  if (indice->isNull()) return parent->recNo() == 1;
  // A parent with a null id has no children here, as adding one would have given it a provisional
  // id.
  return !pid->isNull() && pid->asString() == indice->asString();
}

void Tsist_Controles_Botoes::IndexTabDados(TClientDataSet* T) {
  for (int i = 0; i < T->fieldCount(); ++i) {
    const QString name = T->field(i)->fieldName();
    if (!beginsWithQr(name)) continue;
    const QString X = name.mid(3);
    auto* q = HostComponentAs<TListQuery>(X);
    auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + X);
    if (!q || !ds || ds == q) continue;
    q->close();
    // Only a query without SQL of its own gets this default; :id is then filled below from the
    // parent's id field.
    if (q->sql().trimmed().isEmpty()) q->setSQL(QStringLiteral("select * from ") + X + QStringLiteral(" where indice = :id"));
    // Parameters are matched by name with fields of T and take the values of its current row, so T
    // must stand on the right row. A name without a field in T keeps whatever value the host has
    // set.
    for (const QString& p : q->paramNames())
      if (TDataField* f = T->findField(p)) q->setParam(p, f->asString());
    q->open();
    // Restores the value it found rather than false, because the nested call below ends while the
    // outer loop is still loading. Meanwhile the flag keeps onChildRowAppended away from loaded
    // rows.
    struct Loading {
      bool& b;
      bool was;
      ~Loading() { b = was; }
    } loading{loadingChildren_, loadingChildren_};
    for (q->first(); !q->eof(); q->next()) {
      loadingChildren_ = true;
      ds->append();
      for (int k = 0; k < ds->fieldCount(); ++k)
        if (TDataField* src = q->findField(ds->field(k)->fieldName())) ds->field(k)->setValue(src->value());
      ds->post();
      // The row is posted and current at this point, so the level below reads its parameters from
      // it. Grandchildren of all rows gather in one dataset and are told apart at saving by their
      // indice.
      IndexTabDados(ds);
    }
  }
}

void Tsist_Controles_Botoes::IndexTabFirst(TClientDataSet* T) {
  for (int i = 0; i < T->fieldCount(); ++i) {
    const QString name = T->field(i)->fieldName();
    if (!beginsWithQr(name)) continue;
    auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + name.mid(3));
    if (!ds || !ds->active()) continue;
    // Loading appends rows and so leaves each dataset on its last one. Going down only after the
    // move makes every level start from the first row.
    ds->first();
    IndexTabFirst(ds);
  }
}

// ------------------------------------------------------------ new and edit

bool Tsist_Controles_Botoes::NovoTable() {
  TControlesHost* h = HostOf(Local);
  if (h && h->BeforeInsert) h->BeforeInsert();
  PaintFreeze freeze(Local);
  // Cleared before loading, so statements the host queues from CarregarTabela or AfterInsert
  // belong to this row and survive until it is saved or cancelled.
  SQLSalvar.clear();
  SQLCancelar.clear();
  if (CarregarTabela(true) && h && h->AfterInsert) h->AfterInsert();
  return true;
}

bool Tsist_Controles_Botoes::EditarTable() {
  if (!Query->active() || Query->isEmpty()) {
    ShowMessageBox(kNenhum);
    return false;
  }
  TControlesHost* h = HostOf(Local);
  if (h && h->BeforeEdit) h->BeforeEdit();
  if (State == TState::Visualizar || CarregarTabela(false)) {
    // Cleared after loading here, so statements meant for this edit must be queued from AfterEdit
    // onwards.
    SQLSalvar.clear();
    SQLCancelar.clear();
    if (h && h->AfterEdit) h->AfterEdit();
  }
  return true;
}

// --------------------------------------------------------------------- save

QString Tsist_Controles_Botoes::assignment(const QString& name, const QString& value, bool rawLiteral) const {
  // Every piece begins with a comma because the list it joins always opens with the chave
  // assignment. Empty text is written as null.
  if (value.isEmpty()) return QStringLiteral(", ") + name + QStringLiteral("= null");
  // A raw literal is already finished SQL, as a blob is; quoting it would store the text of the
  // literal instead of its bytes.
  return QStringLiteral(", ") + name + u'=' + (rawLiteral ? value : Connection().quote(value));
}

QString Tsist_Controles_Botoes::ValorSQL(const TDataField* Origem) const {
  if (Origem->dataType() == FieldType::Blob) {
    // The result is an SQL literal of the compressed bytes, so the caller must pass it to
    // assignment as raw. An empty blob gives empty text and becomes null.
    const QByteArray bytes = Origem->asBytes();
    return bytes.isEmpty() ? QString() : StreamToSQLBinary(CompressData(bytes));
  }
  // From the number itself: its text may be in exponent form ("5E-05").
  if (Origem->isFloat() || Origem->dataType() == FieldType::BCD)
    return Origem->isNull() ? ToSQLDecimal(QString()) : SQLDecimalOf(Origem->asFloat());
  const ValueKind k = TipoDe(Origem->fieldName());
  return ControlesSQL::ValorSQLPorNome(Origem->fieldName(), Origem->asString(), k).trimmed();
}

QString Tsist_Controles_Botoes::ValorSQL(QWidget* w) const {
  const QString name = w->objectName();
  // The first three letters are the "DBT" prefix, so a kind declared for valor applies to the
  // widget DBTvalor.
  const ValueKind k = TipoDe(name.mid(3));
  auto byName = [&](const QString& text) { return ControlesSQL::ValorSQLPorNome(name, text, k).trimmed(); };
  if (auto* e = qobject_cast<QLineEdit*>(w)) return byName(e->text());
  if (auto* l = qobject_cast<QLabel*>(w)) return byName(l->text());
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return byName(m->toPlainText());
  if (auto* r = qobject_cast<QTextEdit*>(w)) return byName(r->toPlainText());
  if (auto* c = qobject_cast<QComboBox*>(w)) return byName(c->currentText());
  if (auto* d = qobject_cast<QDateTimeEdit*>(w)) return byName(d->date().toString(QStringLiteral("dd/MM/yyyy")));
  if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
  if (auto* lb = qobject_cast<QListWidget*>(w)) return QString::number(lb->currentRow());
  if (auto* ck = qobject_cast<QCheckBox*>(w)) return ck->isChecked() ? QStringLiteral("SIM") : QStringLiteral("NÃO");
  if (auto* t = qobject_cast<QTabWidget*>(w)) return t->currentWidget() ? t->currentWidget()->objectName() : QString();
  if (isRadioGroup(w)) {
    // Saves the caption of the checked button, which is what CarregarValores looks for first. With
    // no button checked the text is empty and is stored as null.
    for (QRadioButton* r : radioItems(static_cast<QGroupBox*>(w)))
      if (r->isChecked()) return r->text().trimmed();
    return QString();
  }
  return QString();
}

// Builds the statement for one row followed by those of its child rows. A "ds_" dataset supplies
// values from its fields with a Tag of exactly 100; the list query supplies them from the host's
// widgets, for fields with a Tag above 0 that have one. State alone decides between UPDATE and
// INSERT.
QStringList Tsist_Controles_Botoes::ScriptSalvar(TClientDataSet* Tabela, const QString& K) {
  QStringList lines;
  // Every save writes a new key, in an update as well, because the statements for child rows find
  // their parent through it.
  QString assignments = QStringLiteral("chave=") + Connection().quote(K);
  QString table;
  if (Tabela != Query) {
    if (Tabela->state() == TClientDataSet::State::Insert || Tabela->state() == TClientDataSet::State::Edit)
      Tabela->post();
    table = Tabela->objectName().mid(3);
    for (int i = 0; i < Tabela->fieldCount(); ++i) {
      const TDataField* f = Tabela->field(i);
      if (f->Tag != 100) continue;
      assignments += assignment(f->fieldName(), provisionalId(f) ? QString() : ValorSQL(f),
                                f->dataType() == FieldType::Blob);
    }
  } else {
    table = Query->objectName();
    for (int i = 0; i < Query->fieldCount(); ++i) {
      const TDataField* f = Query->field(i);
      if (f->Tag <= 0) continue;
      QWidget* c = HostComponentAs<QWidget>(QStringLiteral("dbt") + f->fieldName());
      if (!c) continue;
      assignments += assignment(f->fieldName(), ValorSQL(c), false);
    }
  }
  // Holds place 0 for the parent's statement, which is completed further down. It must run before
  // the children's lines, since their lookup by chave finds the new key only once the parent is
  // written.
  lines << assignments;
  indexTabSalvar(Tabela, K, lines);
  if (State == TState::Editar) {
    const TDataField* id = Tabela->findField(QStringLiteral("id"));
    lines[0] = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments + QStringLiteral(" WHERE ID = ") +
               Connection().quote(id ? id->asString() : QString()) + u';';
  } else {
    lines[0] = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" SET ") + assignments + u';';
  }
  return lines;
}

void Tsist_Controles_Botoes::indexTabSalvar(TClientDataSet* T, const QString& chavePai, QStringList& lines) {
  const QString P = parentTableOf(T);
  for (int i = 0; i < T->fieldCount(); ++i) {
    const QString name = T->field(i)->fieldName();
    if (!beginsWithQr(name)) continue;
    const QString C = name.mid(3);
    auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + C);
    if (!ds || !ds->active()) continue;
    ds->checkBrowseMode();
    // The id of a new parent is not known while the script is written, so the server looks it up
    // by key when the line runs. Child rows get this as their indice whatever the dataset holds
    // there.
    const QString parentId = QStringLiteral("(select distinct id from ") + P + QStringLiteral(" where chave = ") +
                             Connection().quote(chavePai) + u')';
    qsizetype reserved = -1;
    if (State == TState::Editar) {
      reserved = lines.size();
      // An empty line keeps a place for the delete. It has to run before the inserts, whose new
      // ids are not in its list and would be removed too, yet the ids to keep are known only after
      // the loop.
      lines << QString();
    }
    // Starting with 0 keeps the list from being empty, which SQL would reject. Saved rows 7 and 9
    // give 0,7,9, and rows the user took out of the dataset are deleted.
    QString kept = QStringLiteral("0");
    // Remembered so that the user's row is current again after the walk, also when the save fails
    // and the form stays open.
    const int keepRec = ds->recNo();
    for (ds->first(); !ds->eof(); ds->next()) {
      // Each row of T writes only its own children.
      if (!belongsToParentRow(ds, T)) continue;
      // Each child row gets a key of its own, passed to the recursion below so that its children
      // can find it in the same way.
      const QString Kc = NewKey();
      QString a = QStringLiteral("chave = ") + Connection().quote(Kc);
      for (int k = 0; k < ds->fieldCount(); ++k) {
        const TDataField* f = ds->field(k);
        if (f->fieldName().compare(QLatin1String("indice"), Qt::CaseInsensitive) == 0)
          a += QStringLiteral(", indice = ") + parentId;
        else if (f->Tag == 100)
          a += assignment(f->fieldName(), provisionalId(f) ? QString() : ValorSQL(f), f->dataType() == FieldType::Blob);
      }
      const TDataField* idf = ds->findField(QStringLiteral("id"));
      const int id = idf && !idf->isNull() ? idf->asInteger() : 0;
      // A missing, null or provisional id means that the server does not know the row yet.
      if (id < 1) {
        lines << QStringLiteral("insert into ") + C + QStringLiteral(" set ") + a + u';';
      } else {
        kept += u',' + QString::number(id);
        lines << QStringLiteral("update ") + C + QStringLiteral(" set ") + a + QStringLiteral(" where id = ") +
                     QString::number(id) + u';';
      }
      // Has to run while ds still stands on this row, because belongsToParentRow compares with its
      // current id.
      indexTabSalvar(ds, Kc, lines);
    }
    if (keepRec > 0) ds->setRecNo(keepRec);
    if (reserved >= 0)
      lines[reserved] = QStringLiteral("delete from ") + C + QStringLiteral(" where indice = ") + parentId +
                        QStringLiteral(" and id not in (") + kept + QStringLiteral(");");
  }
}

bool Tsist_Controles_Botoes::FSalvarTable(TClientDataSet* Tabela, bool Atualizar) {
  QString K;
  try {
    // A record key drawn twice is drawn again and the script rebuilt.
    ExecInTransaction(
        [&] {
          // Drawn inside the function since it may run more than once. K must end up as the key of
          // the last attempt, as the saved row is looked up by it below.
          K = NewKey();
          QStringList lines = ScriptSalvar(Tabela, K);
          // The host's extra lines receive the same key and go into the same script, so they stand
          // or fall with the row.
          if (ScriptAdicional) lines << ScriptAdicional(Tabela, K);
          lastScript_ = lines.join(QStringLiteral("\r\n"));
          return lastScript_;
        },
        &Connection());
  } catch (const std::exception& e) {
    // Nothing of the row was written: the window keeps it for another try.
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + QString::fromUtf8(e.what()));
    return false;
  }
  if (Atualizar) {
    QString keyColumn;
    if (TDataField* f = Query->findField(QStringLiteral("chave"))) keyColumn = f->OriginColumn;
    if (keyColumn.trimmed().isEmpty()) keyColumn = QStringLiteral("CHAVE");
    const QuoteFn quote = [this](const QString& t) { return Connection().quote(t); };
    // The list then holds what was just saved instead of a page. As openList leaves pageSql_
    // alone, the page buttons treat this like a statement opened by the host.
    openList(ControlesSQL::SavedRowStatement(SQLSelect, keyColumn, K, quote));
  }
  return true;
}

bool Tsist_Controles_Botoes::SalvarTable() {
  TControlesHost* h = HostOf(Local);
  if (h && h->BeforePost) h->BeforePost();
  if (State == TState::Inserir || State == TState::Editar) {
    if (auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + Query->objectName())) {
      if (ds->state() != TClientDataSet::State::Edit && ds->state() != TClientDataSet::State::Insert) ds->edit();
      ds->post();
      ds->first();
      const int n = ds->recordCount();
      for (int r = 1; r <= n; ++r) {
        ds->setRecNo(r);
        // Each row gets its own script and key, and only the last one reopens the list. A failure
        // ends the loop with State unchanged, so the form stays open.
        if (!FSalvarTable(ds, r == n)) return false;
      }
    } else if (!FSalvarTable(Query, true)) {
      return false;
    }
  }
  if (!SQLSalvar.isEmpty()) {
    try {
      ExecInTransaction(QStringLiteral("/*ERRO_STM_000018*/\r") + SQLSalvar.join(QStringLiteral("\r\n")), &Connection());
    } catch (const std::exception& e) {
      // The row is saved already; saving it again would write it twice.
      ShowExceptionBox(e);
    }
  }
  SQLSalvar.clear();
  SQLCancelar.clear();
  // Set before AfterPost, so the host's handler already sees the register back in the list state.
  State = TState::Consultar;
  if (h && h->AfterPost) h->AfterPost();
  return true;
}

bool Tsist_Controles_Botoes::CancelarTable() {
  // If this throws, both lists and State stay as they were, so cancelling can be tried again.
  // btClick also calls this method on leaving the view, when there is often nothing queued.
  if (!SQLCancelar.isEmpty())
    ExecInTransaction(QStringLiteral("/*ERRO_STM_000019*/\r") + SQLCancelar.join(QStringLiteral("\r\n")), &Connection());
  SQLSalvar.clear();
  SQLCancelar.clear();
  if (TControlesHost* h = HostOf(Local); h && h->AfterCancel) h->AfterCancel();
  return true;
}

// Each level wraps the condition of the one above. For id 7 with child itens and grandchild lotes,
// it first deletes from lotes where indice in (select id from itens where indice = '7'), then from
// itens where indice = '7'. In the other order the inner select would find nothing.
void Tsist_Controles_Botoes::deleteChildren(TClientDataSet* T, const QString& parentTable,
                                           const QString& parentCondition, QStringList& lines) {
  Q_UNUSED(parentTable);
  for (int i = 0; i < T->fieldCount(); ++i) {
    const QString name = T->field(i)->fieldName();
    if (!beginsWithQr(name)) continue;
    const QString C = name.mid(3);
    const QString cond = QStringLiteral("indice ") + parentCondition;
    // Grandchildren first, found through the children of this parent.
    if (auto* ds = HostComponentAs<TClientDataSet>(QStringLiteral("ds_") + C))
      deleteChildren(ds, C, QStringLiteral("in (select id from ") + C + QStringLiteral(" where ") + cond + u')', lines);
    // The "qr_" field alone is enough to delete the direct children; the level below is reached
    // only when the host has a "ds_" dataset to read its fields from.
    lines << QStringLiteral("delete from ") + C + QStringLiteral(" where ") + cond + u';';
  }
}

void Tsist_Controles_Botoes::DeleteTable() {
  if (!Query->active() || Query->isEmpty()) {
    ShowMessageBox(kNenhum);
    return;
  }
  if (!AskYesNo(QStringLiteral("Deseja realmente EXCLUIR este cadastro?"))) return;
  // Comes after the question and before any statement is built, so a handler that throws here
  // leaves the row untouched.
  if (TControlesHost* h = HostOf(Local); h && h->BeforeDelete) h->BeforeDelete();
  const TDataField* idf = Query->findField(QStringLiteral("ID"));
  const QString id = Connection().quote(idf ? idf->asString() : QString());
  QStringList lines;
  deleteChildren(Query, Query->objectName(), QStringLiteral("= ") + id, lines);
  lines << QStringLiteral("delete from ") + Query->objectName() + QStringLiteral(" where id =") + id;
  lastScript_ = lines.join(QStringLiteral("\r\n"));
  // If this throws, the lines below do not run: the window keeps its state, and safeClick shows
  // the message.
  ExecInTransaction(lastScript_, &Connection());
  Query->refresh();
  // The row may have been deleted from the form view, so the window is sent back to the list.
  btClick(btConsultar);
}

// -------------------------------------------------------- editing and keys

void Tsist_Controles_Botoes::CadastroFormCreate(QWidget* host) {
  // Only widgets that exist now are bound; controls the host creates later get neither the
  // handlers nor the focus colour.
  host->installEventFilter(this);
  const QList<QWidget*> all = host->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (isOwn(w)) continue;
    if (Tag(w) >= 100) setBase(w, kWhite);
    const bool kind = qobject_cast<QLineEdit*>(w) || qobject_cast<QDateTimeEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                      qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                      qobject_cast<QSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w);
    // An editable combo box's own line edit is reached through the combo box.
    if (!kind || qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
      continue;
    w->installEventFilter(this);
    // eventFilter also receives events of the host and of our own widgets, and this set tells it
    // which ones to treat as form controls.
    bound_.insert(w);
  }
}

// Key is passed by reference, and 0 means that the key has been used up. In the grid, Delete
// empties the search box and Backspace drops its last character, although the focus is not there;
// for these two keys the host is not asked.
void Tsist_Controles_Botoes::CadastroOnKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
  if (Sender == DBGrid && (Key == Qt::Key_Delete || Key == Qt::Key_Backspace)) {
    if (Key == Qt::Key_Delete) EditBusca->clear();
    else EditBusca->setText(EditBusca->text().chopped(EditBusca->text().isEmpty() ? 0 : 1));
  } else if (TControlesHost* h = handlersFor(Sender); h && h->OnKeyDown) {
    h->OnKeyDown(Sender, Key, Shift);
  }
  if (Key == Qt::Key_Escape) {
    auto* cb = qobject_cast<QComboBox*>(Sender);
    // With the list of a combo box open, Escape closes just the list and does not cancel the whole
    // edit.
    if (cb && cb->view() && cb->view()->isVisible()) {
      cb->hidePopup();
      Key = 0;
      return;
    }
    // A disabled action ignores the trigger, so Escape cancels only in the states where applyRules
    // enables ActCancelar.
    ActCancelar->trigger();
    Key = 0;
  }
}

void Tsist_Controles_Botoes::CadastroOnKeyUp(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift) {
  if (TControlesHost* h = handlersFor(Sender); h && h->OnKeyUp) h->OnKeyUp(Sender, Key, Shift);
}

void Tsist_Controles_Botoes::CadastroOnKeyPress(QObject* Sender, QChar& Key) {
  if (TControlesHost* h = handlersFor(Sender); h && h->OnKeyPress) h->OnKeyPress(Sender, Key);
  // The host's handler used the character up, so neither Enter nor the amount rules apply to it.
  if (Key.isNull()) return;
  if (Key == u'\r') {
    Key = QChar();
    auto* w = qobject_cast<QWidget*>(Sender);
    // The event reached the host itself, so the move starts from the control that has the focus,
    // if it lies inside the host.
    if (w == Local || !w) {
      QWidget* f = QApplication::focusWidget();
      FocusNextControl(f && Local->isAncestorOf(f) ? f : Local);
    } else {
      FocusNextControl(w);
    }
    return;
  }
  const auto kind = memoKind(Sender);
  if (!kind) return;
  auto* memo = static_cast<QPlainTextEdit*>(Sender);
  const TypedAmount::KeyResult r = *kind == TypedAmount::Kind::Money
                                       ? TypedAmount::moneyKey(memo->toPlainText(), Key)
                                       : TypedAmount::measureKey(memo->toPlainText(), Key, *kind);
  // Used up whether or not the amount accepts it: a character that does not fit is dropped instead
  // of being typed by the memo.
  Key = QChar();
  if (!r.changed) return;
  memo->setPlainText(r.text);
  // setPlainText puts the caret back at the start, so it is placed again after each key.
  setMemoCaret(memo, r.caret);
}

void Tsist_Controles_Botoes::CadastroOnEnter(QObject* Sender) {
  auto* w = qobject_cast<QWidget*>(Sender);
  if (w && Tag(w) >= 100) setBase(w, kFocus);
  if (const auto kind = memoKind(Sender)) {
    auto* memo = static_cast<QPlainTextEdit*>(Sender);
    const int len = int(memo->toPlainText().size());
    // In a text of 6 characters the caret goes to 6 for Money, 3 for Area and 4 for other kinds;
    // shorter texts are handled by the clamp in setMemoCaret.
    setMemoCaret(memo, *kind == TypedAmount::Kind::Money ? len : *kind == TypedAmount::Kind::Area ? len - 3 : len - 2);
  }
  if (TControlesHost* h = handlersFor(Sender); h && h->OnEnter) h->OnEnter(Sender);
}

void Tsist_Controles_Botoes::CadastroOnExit(QObject* Sender) {
  TControlesHost* h = handlersFor(Sender);
  auto* w = qobject_cast<QWidget*>(Sender);
  if (w && Tag(w) >= 100) {
    setBase(w, kWhite);
    // Only controls with a Tag of 100 or more trigger a refresh of the host on leaving, and it
    // runs before OnExit.
    if (h && h->Atualizar) h->Atualizar(Sender);
  }
  if (h && h->OnExit) h->OnExit(Sender);
  auto* edit = qobject_cast<QLineEdit*>(Sender);
  // Works on the text as the host's handlers left it. Six characters or fewer are not checked.
  if (!edit || !edit->objectName().contains(QLatin1String("CPF_CNPJ")) || edit->text().size() <= 6) return;
  try {
    // An empty result stands for an invalid number; the user can return to the field or leave the
    // text as typed.
    const QString formatted = FormatCpfCnpj(edit->text());
    if (!formatted.isEmpty()) edit->setText(formatted);
    else if (AskYesNo(QStringLiteral("CPF/CNPJ inválido. Deseja corrigir?"))) edit->setFocus();
  } catch (...) {
  }
}

// The one filter for the host, the form panel, the grid, the search box and the bound controls.
// Returning true keeps the event from the widget, false lets it continue. Standard exceptions from
// handlers end here, because they must not pass through Qt, and the event then counts as used.
bool Tsist_Controles_Botoes::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  try {
    if (watched == FPanelCadastro && t == QEvent::MouseButtonDblClick) {
      DblClick(watched);
      return false;
    }
    if ((watched == ImageOcutar || watched == ImageExibir || watched == PanelRodapeControle) &&
        t == QEvent::MouseButtonRelease) {
      ImageExibirClick();
      return true;
    }
    if (watched == DBGrid->viewport() && t == QEvent::MouseMove) {
      auto* me = static_cast<QMouseEvent*>(event);
      const int col = DBGrid->columnAt(int(me->position().x()));
      TDataField* f = col >= 0 ? DBGrid->dataModel()->fieldOf(col) : nullptr;
      const bool icon = f && f->fieldName().left(3).compare(QLatin1String("IMG"), Qt::CaseInsensitive) == 0 &&
                        !Query->isEmpty();
      DBGrid->viewport()->setCursor(icon ? Qt::PointingHandCursor : Qt::ArrowCursor);
      if (TControlesHost* h = HostOf(Local); h && h->DBGridMouseMove)
        h->DBGridMouseMove(DBGrid, me->modifiers(), int(me->position().x()), int(me->position().y()));
      return false;
    }
    // Everything below deals with keys and focus only; the mouse cases had to come before this
    // exit.
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::FocusIn && t != QEvent::FocusOut)
      return false;
    if (watched == EditBusca) {
      if (t != QEvent::KeyPress) return false;
      auto* ke = static_cast<QKeyEvent*>(event);
      // Asked first, so that Alt with an arrow moves the grid. Apart from Enter, the remaining
      // keys go on to the line edit.
      if (EditBuscaKeyDown(ke->key(), ke->modifiers())) return true;
      QChar c = KeyCharOf(*ke);
      if (c == u'\r') {
        EditBuscaKeyPress(EditBusca, c);
        return true;
      }
      return false;
    }
    if (watched == DBGrid) {
      if (t != QEvent::KeyPress) return false;
      auto* ke = static_cast<QKeyEvent*>(event);
      int key = ke->key();
      CadastroOnKeyDown(DBGrid, key, ke->modifiers());
      if (key == 0 || ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Backspace) return true;
      QChar c = KeyCharOf(*ke);
      // Keys without a character, such as the arrows, continue to the grid for its own navigation.
      if (c.isNull()) return false;
      EditBuscaKeyPress(DBGrid, c);
      // Characters are kept from the grid, where Qt's own keyboard search would move the current
      // row.
      return true;
    }
    const bool isHost = watched == Local;
    if (!isHost && !bound_.contains(watched)) return false;
    if (t == QEvent::FocusIn) {
      if (!isHost) CadastroOnEnter(watched);
      return false;
    }
    if (t == QEvent::FocusOut) {
      if (!isHost) CadastroOnExit(watched);
      return false;
    }
    auto* ke = static_cast<QKeyEvent*>(event);
    int key = ke->key();
    if (t == QEvent::KeyRelease) {
      if (!isHost) CadastroOnKeyUp(watched, key, ke->modifiers());
      return key == 0;
    }
    if (!isHost) {
      CadastroOnKeyDown(watched, key, ke->modifiers());
      if (key == 0) return true;
    }
    // The host gets this far too: Qt hands a key on to the parent when the focused control leaves
    // it unused, so Enter still moves the focus from there.
    QChar c = KeyCharOf(*ke);
    if (c.isNull()) return false;
    const QChar before = c;
    CadastroOnKeyPress(watched, c);
    if (c.isNull()) return true;
    if (c != before) {
      // The host changed the key: the control gets the new character instead.
      QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), QString(c));
      // Taken off while the new key is delivered, or the event would come back here and be changed
      // once more.
      watched->removeEventFilter(this);
      QCoreApplication::sendEvent(watched, &changed);
      watched->installEventFilter(this);
      return true;
    }
    return false;
  } catch (const EEditorAbort&) {
    // A handler that throws this cancels the key or event silently.
    return true;
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return true;
  }
}
