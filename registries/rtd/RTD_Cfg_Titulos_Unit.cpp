/*
 * Builds the dialog that keeps the titles of the register and, for each title, a list of party
 * figures with two flags. The constructor creates the widgets, an in-memory dataset for the
 * figures and the title query, then hands the form and that query to the controller. The figure
 * buttons, the text box and clicks on the grid all work on that one dataset. Inserting, deleting,
 * editing and posting a figure go ahead only while the controller is inserting or editing a title.
 * The grid allows no typing in its cells, so the flags are painted by a delegate and changed by
 * clicks.
 */
#include "registries/rtd/RTD_Cfg_Titulos_Unit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/controller/ControlesSQL.h"
#include "core/controller/TListQuery.h"
#include "core/controller/sist_Controles_Botoes_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/ui/Panels.h"
#include "registries/rtd/RtdTitulos.h"

namespace {
// Odd rows white, even rows $F8F8F8; the two flags drawn as images.
class FlagDelegate : public QStyledItemDelegate {
 public:
  // The grid is both the parent and the stored pointer, so the delegate is destroyed with the grid
  // it reads.
  FlagDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  // Rows count from zero, so the first line shown is white. Cells of the two flag columns are
  // drawn wholly by hand; the rest go to the base class after the row colour is laid down.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    if (!selected) p->fillRect(option.rect, index.row() % 2 == 0 ? QColor(Qt::white) : QColor(0xF8, 0xF8, 0xF8));
    const TDataField* f = fieldAt(index.column());
    const bool flag = f && (f->fieldName() == QLatin1String("padrao") || f->fieldName() == QLatin1String("apresentante"));
    if (!flag) {
      QStyleOptionViewItem o(option);
      if (!selected) o.backgroundBrush = Qt::NoBrush;
      QStyledItemDelegate::paint(p, o, index);
      return;
    }
    // Flag cells do not reach the base class, so the selection colour has to be painted here or a
    // selected row would show a gap.
    if (selected) p->fillRect(option.rect, option.palette.highlight());
    // A 14 by 14 box near the middle of the cell. In a cell 100 wide starting at 0,0 the centre is
    // x 49, so the box starts at x 41, y 3 and ends at x 54, y 16. The tick below then runs from
    // 44,9 down to 47,13 and up to 52,6.
    const QRect box(option.rect.center().x() - 10 + 2, option.rect.top() + 1 + 2, 14, 14);
    p->setPen(QColor(0x34, 0x47, 0x4B));
    p->setBrush(Qt::white);
    p->drawRect(box);
    // Only the displayed text "1" gets the tick; a zero or an empty value leaves the box blank.
    if (index.data(Qt::DisplayRole).toString() == QLatin1String("1")) {
      p->setPen(QPen(QColor(0x2E, 0x7D, 0x32), 2));
      p->drawLine(box.left() + 3, box.center().y(), box.center().x(), box.bottom() - 3);
      p->drawLine(box.center().x(), box.bottom() - 3, box.right() - 2, box.top() + 3);
    }
  }

 private:
  // Maps a view column to its field through the grid's column list, so the flags are found by name
  // wherever their columns stand. A column out of range or a grid without a dataset gives null,
  // which paint treats as an ordinary cell.
  const TDataField* fieldAt(int col) const {
    if (col < 0 || col >= grid_->columns().size()) return nullptr;
    TClientDataSet* ds = grid_->dataSet();
    return ds ? ds->findField(grid_->columns()[col].fieldName) : nullptr;
  }
  TDBGrid* grid_;
};

// Push buttons in a QDialog react to Enter by default. That is turned off here because Enter in
// edFigura stores a figure and must not press a navigator button as well.
QPushButton* nav(const char* name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setFixedWidth(34);
  return b;
}
}  // namespace

TRTD_Cfg_Titulos::TRTD_Cfg_Titulos(DbConnection* db, QWidget* parent) : QDialog(parent), db_(db) {
  setObjectName(QStringLiteral("RTD_Cfg_Titulos"));
  setWindowTitle(QStringLiteral("    RTD - Cadastro de Titulos"));
  resize(820, 560);
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("    RTD - Cadastro de Titulos"), this);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  top->addWidget(title, 1);
  for (auto [name, caption] : std::initializer_list<std::pair<const char*, const char*>>{
           {"btNovo", "Novo"}, {"btVisualizar", "Visualizar"}, {"btSalvar", "Salvar"}, {"btCancelar", "Cancelar"},
           {"btConsultar", "Consultar"}}) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    top->addWidget(b);
  }
  auto* fechar = new QPushButton(QStringLiteral("X"), this);
  fechar->setObjectName(QStringLiteral("form_ImgClose"));
  fechar->setFixedWidth(28);
  connect(fechar, &QPushButton::clicked, this, &QDialog::reject);
  top->addWidget(fechar);
  root->addLayout(top);
  // Hidden and placed in no layout, so it takes no room in the window.
  auto* botoes = new QWidget(this);
  botoes->setObjectName(QStringLiteral("PanelBotoes"));
  botoes->hide();
  auto* busca = new QWidget(this);
  busca->setObjectName(QStringLiteral("PanelBusca"));
  // Constructing the layout with the panel as parent installs it, so no pointer needs to be kept.
  new QVBoxLayout(busca);
  root->addWidget(busca, 1);
  auto* cadastro = new QScrollArea(this);
  cadastro->setObjectName(QStringLiteral("PanelCadastro"));
  cadastro->setWidgetResizable(true);
  auto* central = new QWidget;
  central->setObjectName(QStringLiteral("PanelCadastroCentral"));
  auto* cl = new QVBoxLayout(central);
  auto* form = new QFormLayout();
  DBTID = new QLineEdit(central);
  DBTID->setObjectName(QStringLiteral("DBTID"));
  DBTID->setReadOnly(true);
  DBTID->setFixedWidth(90);
  DBTTIPO = new QComboBox(central);
  DBTTIPO->setObjectName(QStringLiteral("DBTTIPO"));
  // The combo is not editable, so the type of a title can only be picked from these five texts.
  DBTTIPO->addItems({QStringLiteral("DIVERSOS"), QStringLiteral("ALIENA"), QStringLiteral("eDUT"),
                     QStringLiteral("NOTIFICAÇÃO"), QStringLiteral("RPJ")});
  DBTNATUREZA = new QLineEdit(central);
  DBTNATUREZA->setObjectName(QStringLiteral("DBTNATUREZA"));
  DBTNATUREZA->setMaxLength(100);
  // textEdited comes from typing and not from setText, so the handler does not call itself.
  // setText sends the cursor to the end, hence the saved position: typing b between A and C gives
  // "AbC" with the cursor at 2, and after the change to "ABC" it is put back at 2.
  connect(DBTNATUREZA, &QLineEdit::textEdited, DBTNATUREZA, [this](const QString& t) {
    const int at = DBTNATUREZA->cursorPosition();
    DBTNATUREZA->setText(t.toUpper());
    DBTNATUREZA->setCursorPosition(at);
  });
  form->addRow(QStringLiteral("Identificador"), DBTID);
  form->addRow(QStringLiteral("Tipo de Registro"), DBTTIPO);
  form->addRow(QStringLiteral("Natureza do Ato"), DBTNATUREZA);
  cl->addLayout(form);
  dbgFiguras = new TDBGrid(central);
  dbgFiguras->setObjectName(QStringLiteral("dbgFiguras"));
  dbgFiguras->setItemDelegate(new FlagDelegate(dbgFiguras));
  dbgFiguras->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Without tracking, move events arrive only while a button is held, and eventFilter could not
  // change the cursor on a plain hover. The filter sits on the viewport because that widget, not
  // the grid, receives the mouse.
  dbgFiguras->viewport()->setMouseTracking(true);
  dbgFiguras->viewport()->installEventFilter(this);
  cl->addWidget(dbgFiguras, 1);
  auto* navl = new QHBoxLayout();
  nvFirst = nav("nvFirst", QStringLiteral("|<"), central);
  nvPrior = nav("nvPrior", QStringLiteral("<"), central);
  nvNext = nav("nvNext", QStringLiteral(">"), central);
  nvLast = nav("nvLast", QStringLiteral(">|"), central);
  nvInsert = nav("nvInsert", QStringLiteral("+"), central);
  nvDelete = nav("nvDelete", QStringLiteral("-"), central);
  nvEdit = nav("nvEdit", QStringLiteral("▲"), central);
  nvPost = nav("nvPost", QStringLiteral("✓"), central);
  nvCancel = nav("nvCancel", QStringLiteral("✗"), central);
  for (QPushButton* b : {nvFirst, nvPrior, nvNext, nvLast, nvInsert, nvDelete, nvEdit, nvPost, nvCancel}) navl->addWidget(b);
  edFigura = new QLineEdit(central);
  edFigura->setObjectName(QStringLiteral("edFigura"));
  edFigura->setMaxLength(40);
  edFigura->setPlaceholderText(QStringLiteral("Figura"));
  navl->addWidget(edFigura, 1);
  cl->addLayout(navl);
  cadastro->setWidget(central);
  root->addWidget(cadastro, 2);

  // The figures of the current title. Both keys stay hidden; indice holds the id of the title, as
  // the query below selects on it.
  ds_tb_rtd_titulos_partes = new TClientDataSet(QStringLiteral("ds_tb_rtd_titulos_partes"), this);
  ds_tb_rtd_titulos_partes->addField(QStringLiteral("id"), FieldType::Integer)->Visible = false;
  ds_tb_rtd_titulos_partes->addField(QStringLiteral("indice"), FieldType::Integer)->Visible = false;
  TDataField* fig = ds_tb_rtd_titulos_partes->addField(QStringLiteral("figura"), FieldType::String);
  fig->Tag = 100;
  fig->DisplayLabel = QStringLiteral("Figura");
  TDataField* pad = ds_tb_rtd_titulos_partes->addField(QStringLiteral("padrao"), FieldType::Integer);
  pad->Tag = 100;
  pad->DisplayLabel = QStringLiteral("Padrão");
  TDataField* apr = ds_tb_rtd_titulos_partes->addField(QStringLiteral("apresentante"), FieldType::Integer);
  apr->Tag = 100;
  apr->DisplayLabel = QStringLiteral("Apresentante");
  ds_tb_rtd_titulos_partes->createDataSet();
  dbgFiguras->setDataSet(ds_tb_rtd_titulos_partes);
  dbgFiguras->rebuildColumns();
  tb_rtd_titulos_partes = new TListQuery(QStringLiteral("tb_rtd_titulos_partes"), this);
  tb_rtd_titulos_partes->setConnection(db_);
  tb_rtd_titulos_partes->setSQL(QStringLiteral("select * from tb_rtd_titulos_partes where indice = :id order by id"));

  tb_rtd_titulos = new TListQuery(QStringLiteral("tb_rtd_titulos"), this);
  tb_rtd_titulos->setConnection(db_);
  tb_rtd_titulos->setSQL(ControlesSQL::EmptyListStatement(
      QStringLiteral("select *, '' as qr_tb_rtd_titulos_partes from tb_rtd_titulos <%WHERE%> "), QStringLiteral("id")));
  tb_rtd_titulos->open();
  // Names are compared in lower case, so the case the database reports does not matter. Everything
  // but these three columns is hidden, including the extra one added in the select, and a column
  // added to the table later stays hidden until it is named here.
  for (int i = 0; i < tb_rtd_titulos->fieldCount(); ++i) {
    TDataField* x = tb_rtd_titulos->field(i);
    const QString n = x->fieldName().toLower();
    x->Visible = n == QLatin1String("id") || n == QLatin1String("tipo") || n == QLatin1String("natureza");
    if (n == QLatin1String("id")) {
      x->DisplayFormat = QStringLiteral("000000");
      x->DisplayLabel = QStringLiteral("Identificador");
    } else if (n == QLatin1String("tipo")) {
      x->DisplayLabel = QStringLiteral("Tipo de Registro");
    } else if (n == QLatin1String("natureza")) {
      x->DisplayLabel = QStringLiteral("Natureza do Ato");
    }
  }
  // The select repeats the text used to open the query above, extra column included, which
  // ListSQL() does not have. The two copies have to change together, as the field setup was made
  // on the first.
  Controles = NewControlesBotoes(this, tb_rtd_titulos,
                                 QStringLiteral("select *, '' as qr_tb_rtd_titulos_partes from tb_rtd_titulos <%WHERE%> "),
                                 false, QString());
  for (const char* c : {"tipo", "natureza"}) tb_rtd_titulos->findField(QString::fromLatin1(c))->Tag = 1;

  // The four moves work in any state, while delete and edit also need a title being inserted or
  // edited and at least one row.
  TClientDataSet* ds = ds_tb_rtd_titulos_partes;
  connect(nvFirst, &QPushButton::clicked, this, [ds] { ds->first(); });
  connect(nvPrior, &QPushButton::clicked, this, [ds] { ds->prior(); });
  connect(nvNext, &QPushButton::clicked, this, [ds] { ds->next(); });
  connect(nvLast, &QPushButton::clicked, this, [ds] { ds->last(); });
  connect(nvInsert, &QPushButton::clicked, this, [this] { FiguraInserir(); });
  connect(nvDelete, &QPushButton::clicked, this, [this, ds] {
    if (editando() && !ds->isEmpty()) ds->deleteRecord();
  });
  connect(nvEdit, &QPushButton::clicked, this, [this, ds] {
    if (editando() && !ds->isEmpty()) ds->edit();
  });
  connect(nvPost, &QPushButton::clicked, this, [this] { FiguraGravar(); });
  connect(nvCancel, &QPushButton::clicked, this, [ds] { ds->cancel(); });
  connect(edFigura, &QLineEdit::returnPressed, this, [this] { FiguraGravar(); });
  // The text box follows the current row only in browse state. While a row is being inserted or
  // edited, the box holds text not yet stored, and refreshing it would wipe what was typed.
  connect(ds, &TClientDataSet::currentChanged, this, [this, ds] {
    if (ds->state() == TClientDataSet::State::Browse)
      edFigura->setText(ds->isEmpty() ? QString() : ds->fieldByName(QStringLiteral("figura"))->asString());
  });
  // The column number is turned into a field name here, so FiguraCellClick does not depend on the
  // order of the columns. The row is passed on counted from zero.
  connect(dbgFiguras, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
    const int c = i.column();
    if (c < 0 || c >= dbgFiguras->columns().size()) return;
    FiguraCellClick(i.row(), dbgFiguras->columns()[c].fieldName);
  });
}

TRTD_Cfg_Titulos::~TRTD_Cfg_Titulos() = default;

bool TRTD_Cfg_Titulos::eventFilter(QObject* watched, QEvent* event) {
  // A hand over the two flag columns, which change by a click.
  if (watched == dbgFiguras->viewport() && event->type() == QEvent::MouseMove) {
    // The position is already in viewport coordinates, as columnAt expects. Past the last column
    // it returns -1, which leaves the name empty and gives the arrow.
    const int c = dbgFiguras->columnAt(static_cast<QMouseEvent*>(event)->position().toPoint().x());
    const QString f = c >= 0 && c < dbgFiguras->columns().size() ? dbgFiguras->columns()[c].fieldName : QString();
    dbgFiguras->viewport()->setCursor(f == QLatin1String("padrao") || f == QLatin1String("apresentante")
                                          ? Qt::PointingHandCursor
                                          : Qt::ArrowCursor);
  }
  // The move is not consumed, so the grid still handles it.
  return QDialog::eventFilter(watched, event);
}

// Controles is null until the constructor receives it from NewControlesBotoes, and counts as not
// editing until then.
bool TRTD_Cfg_Titulos::editando() const {
  return Controles && (Controles->State == TState::Inserir || Controles->State == TState::Editar);
}

void TRTD_Cfg_Titulos::FiguraInserir() {
  if (!editando()) return;
  TClientDataSet* ds = ds_tb_rtd_titulos_partes;
  // Counted before the append so that the new row is not included: with two figures present,
  // apresentanteOfNew receives 2. The row is left unposted, and FiguraGravar posts it once the
  // name is typed.
  const int count = ds->recordCount();
  ds->append();
  ds->fieldByName(QStringLiteral("padrao"))->setValue(0);
  ds->fieldByName(QStringLiteral("apresentante"))->setValue(RtdTitulos::apresentanteOfNew(count));
  edFigura->clear();
  edFigura->setFocus();
}

// Serves both the post button and Enter in the text box. After FiguraInserir the open new row is
// filled and posted; in browse state the current row is put in edit and renamed. With no rows in
// browse state nothing happens, so a figure must first be inserted. The name is trimmed and put in
// upper case, " comprador " becoming "COMPRADOR".
void TRTD_Cfg_Titulos::FiguraGravar() {
  TClientDataSet* ds = ds_tb_rtd_titulos_partes;
  if (!editando()) return;
  if (ds->state() == TClientDataSet::State::Browse) {
    if (ds->isEmpty()) return;
    ds->edit();
  }
  ds->fieldByName(QStringLiteral("figura"))->setValue(edFigura->text().trimmed().toUpper());
  ds->post();
}

// Takes the row counted from zero, while dataset records count from one: a click on the third line
// comes as row 2 and moves to record 3.
void TRTD_Cfg_Titulos::FiguraCellClick(int row, const QString& column) {
  TClientDataSet* ds = ds_tb_rtd_titulos_partes;
  if (!editando() || ds->isEmpty() || row < 0 || row >= ds->recordCount()) return;
  if (column == QLatin1String("padrao")) {
    ds->setRecNo(row + 1);
    ds->edit();
    TDataField* f = ds->fieldByName(QStringLiteral("padrao"));
    // A 1 becomes 0 and any other value becomes 1; the other rows keep their own flag.
    f->setValue(f->asInteger() == 1 ? 0 : 1);
    ds->post();
  } else if (column == QLatin1String("apresentante")) {
    // The flags of all rows are needed because toggleApresentante decides the whole column from
    // one click. They are read with valueAt, which takes the record number and so needs no move of
    // the current row. The list counts from zero, hence row goes in unchanged and out[r - 1]
    // belongs to record r.
    QList<int> flags;
    const int idx = ds->fieldByName(QStringLiteral("apresentante"))->index();
    for (int r = 1; r <= ds->recordCount(); ++r) flags << ds->valueAt(r, idx).toInt();
    const QList<int> out = RtdTitulos::toggleApresentante(flags, row);
    // Every row rewritten, the grid back on the row that was current.
    ds->disableControls();
    for (int r = 1; r <= ds->recordCount(); ++r) {
      ds->setRecNo(r);
      ds->edit();
      ds->fieldByName(QStringLiteral("apresentante"))->setValue(out[r - 1]);
      ds->post();
    }
    ds->setRecNo(row + 1);
    // Pairs with disableControls above; a return placed between the two would leave the controls
    // disabled.
    ds->enableControls();
  }
}
