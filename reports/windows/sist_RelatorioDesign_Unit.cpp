/*
 * Edits one report definition: its title, group, icon and layout, the questions it asks, and the
 * tables with their SQL, filters and fields. FormCreate copies the definition into working
 * packets, and only FormClose, after a save, writes them back to the owner. Filters and fields are
 * nested in each table row, so the dialog holds those of the current table unpacked:
 * ClientDS_TabelasBeforePost packs them into row current_ and ClientDS_TabelasAfterScroll unpacks
 * the next row, in that order. The grids mirror the packets row by row, and filling_ marks changes
 * made by the code so that the signal handlers do not take them for typing.
 */
#include "reports/windows/sist_RelatorioDesign_Unit.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/sist_KernelMSG_Unit.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/definitions/ReportQueryBuilder.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/engine/LayoutModel.h"
#include "reports/runner/ReportAccount.h"
#include "reports/runner/ReportPrinting.h"
#include "reports/runner/ReportSqlText.h"
#include "reports/runner/sist_RelatorioPreview_Unit.h"
#include "reports/runner/sist_Relatorio_Unit.h"

// Held in a replaceable function so that the file dialog can be swapped for something else. An
// empty result means no file was chosen, which edIconeDblClick takes as a cue to offer deletion.
std::function<QString()> Tsist_RelatorioDesign::PickIcon = [] {
  return QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral("Bitmaps (*.bmp)"));
};

namespace {
// The position in each of these lists is the column number in its grid, and cellEdited uses it to
// find the field to write. Some columns are also addressed by number, such as opcoes as 6 here, so
// a changed order must be followed there and in the captions.
const QStringList kPerguntaFields = {QStringLiteral("id"),      QStringLiteral("descricao"), QStringLiteral("tipo"),
                                     QStringLiteral("mascara"), QStringLiteral("tamanho"),   QStringLiteral("default"),
                                     QStringLiteral("opcoes")};
const QStringList kTabelaFields = {QStringLiteral("tabela"), QStringLiteral("titulo"), QStringLiteral("id")};
// Column 4, field, is hidden in the grid and is filled by cellEdited when campo changes.
const QStringList kFiltroFields = {QStringLiteral("grupo"), QStringLiteral("campo"), QStringLiteral("operador"),
                                   QStringLiteral("valor"), QStringLiteral("field"), QStringLiteral("ordem")};
// The captions of this grid differ from the field names: the column headed "ID" holds ordem, and
// the one headed "Campo" holds titulo.
const QStringList kFieldFields = {QStringLiteral("ordem"), QStringLiteral("nome"), QStringLiteral("titulo"),
                                  QStringLiteral("tipo"), QStringLiteral("tamanho"), QStringLiteral("mascara")};

const QStringList kTipos = {QStringLiteral("Texto"), QStringLiteral("Data"),  QStringLiteral("Lista"),
                            QStringLiteral("Opções"), QStringLiteral("Check"), QStringLiteral("Moeda"),
                            QStringLiteral("Assinatura")};
// These texts are stored in the definition exactly as written here, and inserirFiltro sets the
// first one by its literal text. A changed spelling would no longer match the filters already
// stored.
const QStringList kOperadores = {QStringLiteral("Igual á"),          QStringLiteral("Menor Que"),
                                 QStringLiteral("Maior Que"),        QStringLiteral("Diferente de"),
                                 QStringLiteral("Menor ou Igual á"), QStringLiteral("Maior ou Igual á"),
                                 QStringLiteral("Começa Por"),       QStringLiteral("Termina Por"),
                                 QStringLiteral("Contém"),           QStringLiteral("Contido Em")};

// A column whose cells are chosen from a list (editable: other text may be typed).
class ChoiceDelegate : public QStyledItemDelegate {
 public:
  // Takes a function and not a fixed list: createEditor calls it each time a cell is opened, so
  // the choices follow the fields and questions as they are at that moment.
  ChoiceDelegate(std::function<QStringList()> choices, bool editable, QObject* parent)
      : QStyledItemDelegate(parent), choices_(std::move(choices)), editable_(editable) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* c = new QComboBox(parent);
    c->setEditable(editable_);
    c->addItems(choices_());
    return c;
  }
  // In a list that is not editable, a text without a matching entry cannot be selected and the box
  // stays on its first entry. Stored values must therefore be spelled like the choices.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  std::function<QStringList()> choices_;
  bool editable_;
};

// Makes an empty grid with one column per caption. The last column stretches to fill the grid, so
// its given width does not hold. Whole rows are selected, one at a time, because the delete
// actions work on the current row.
QTableWidget* makeGrid(const QString& name, const QStringList& captions, const QList<int>& widths, QWidget* parent) {
  auto* g = new QTableWidget(0, int(captions.size()), parent);
  g->setObjectName(name);
  g->setHorizontalHeaderLabels(captions);
  for (int i = 0; i < widths.size(); ++i) g->setColumnWidth(i, widths[i]);
  g->verticalHeader()->setDefaultSectionSize(20);
  g->verticalHeader()->setFixedWidth(14);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->horizontalHeader()->setStretchLastSection(true);
  g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  return g;
}

// Makes a small bar with an insert and a delete action. The actions are connected with parent as
// context, so the callbacks, which capture the dialog, end with it. The object names are derived
// from name, for example DBNavigatorTabelas_Inserir.
QToolBar* makeNavigator(const QString& name, QWidget* parent, const std::function<void()>& insert, const std::function<void()>& remove) {
  auto* bar = new QToolBar(parent);
  bar->setObjectName(name);
  bar->setIconSize(QSize(16, 16));
  QAction* a = bar->addAction(QIcon(QStringLiteral(":/designer/list-add.svg")), QStringLiteral("Inserir"));
  a->setObjectName(name + QStringLiteral("_Inserir"));
  QObject::connect(a, &QAction::triggered, parent, insert);
  QAction* r = bar->addAction(QIcon(QStringLiteral(":/designer/list-remove.svg")), QStringLiteral("Excluir"));
  r->setObjectName(name + QStringLiteral("_Excluir"));
  QObject::connect(r, &QAction::triggered, parent, remove);
  return bar;
}

// Turns the text of a cell into the type its packet field declares. For an integer field " 12 "
// becomes 12, a blank cell becomes null and not 0, and text that is not a number becomes 0. A
// boolean is true only for exactly "True"; other types, and unknown fields, keep the text.
QVariant cellValue(const DataPacket& p, const QString& field, const QString& text) {
  const int i = p.fieldIndex(field);
  const QString t = i >= 0 ? p.fields[i].fieldType() : QString();
  if (t == QLatin1String("i4") || t == QLatin1String("i2") || t == QLatin1String("i8"))
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed().toInt());
  if (t == QLatin1String("boolean")) return text == QLatin1String("True");
  return text;
}

// Keeps the packet's row order, so a position in the result is also a row number; cellEdited
// relies on this to get from a field's title to its name.
QStringList columnOf(const DataPacket& p, const QString& field) {
  QStringList out;
  for (int r = 0; r < p.rowCount(); ++r) out << p.text(r, field);
  return out;
}
}  // namespace

// Keeps a reference to the owner, which must outlive the dialog. The packets start empty but with
// their field structure, the widgets are built and connected next, and FormCreate fills them last.
Tsist_RelatorioDesign::Tsist_RelatorioDesign(ReportDefinition& owner, QWidget* parent)
    : QDialog(parent),
      ClientDS_Tabelas(ReportDefinition::newTabelas()),
      ClientDS_Pergunta(ReportDefinition::newPerguntas()),
      ClientDS_Filtros(ReportDefinition::newFiltros()),
      ClientDS_Fields(ReportDefinition::newFields()),
      owner_(owner) {
  setObjectName(QStringLiteral("sist_RelatorioDesign"));
  setWindowTitle(QStringLiteral("Configurar relatório"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  resize(744, 547);
  setStyleSheet(QStringLiteral("Tsist_RelatorioDesign { background: #F2F2F2; }"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xF2, 0xF2, 0xF2));
  setPalette(pal);

  // Top panel.
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("PanelTopo"));
  top->setFixedHeight(139);
  auto* tg = new QGridLayout(top);
  tg->setContentsMargins(6, 4, 6, 4);
  tg->setHorizontalSpacing(8);
  tg->setVerticalSpacing(2);
  edTitulo = new QLineEdit(top);
  edTitulo->setObjectName(QStringLiteral("edTitulo"));
  edGrupo = new QComboBox(top);
  edGrupo->setObjectName(QStringLiteral("edGrupo"));
  edGrupo->setEditable(true);
  btnGrupoMais = new QToolButton(top);
  btnGrupoMais->setObjectName(QStringLiteral("btnGrupoMais"));
  btnGrupoMais->setText(QStringLiteral("+"));
  edDescricao = new QPlainTextEdit(top);
  edDescricao->setObjectName(QStringLiteral("edDescricao"));
  edIcone = new QLabel(top);
  edIcone->setObjectName(QStringLiteral("edIcone"));
  edIcone->setFixedSize(89, 70);
  edIcone->setAlignment(Qt::AlignCenter);
  edIcone->setFrameShape(QFrame::Panel);
  edIcone->setFrameShadow(QFrame::Sunken);
  edIcone->setStyleSheet(QStringLiteral("QLabel#edIcone { background: silver; }"));
  // A label has no double click signal, so the dialog filters its events to catch one.
  edIcone->installEventFilter(this);
  CheckBoxExibir = new QCheckBox(QStringLiteral("Exibir"), top);
  CheckBoxExibir->setObjectName(QStringLiteral("CheckBoxExibir"));
  edLayout = new QListWidget(top);
  edLayout->setObjectName(QStringLiteral("edLayout"));
  btnDesenhar = new QPushButton(QStringLiteral("Desenhar"), top);
  btnDesenhar->setObjectName(QStringLiteral("btnDesenhar"));
  btnDesenhar->setIcon(QIcon(QStringLiteral(":/designer/document-edit.svg")));
  btnSalvar = new QPushButton(QStringLiteral("Salvar / Sair"), top);
  btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
  btnSalvar->setIcon(QIcon(QStringLiteral(":/designer/document-save.svg")));
  btnFechar = new QPushButton(QStringLiteral("Cancelar / Sair"), top);
  btnFechar->setObjectName(QStringLiteral("btnFechar"));
  btnFechar->setIcon(QIcon(QStringLiteral(":/designer/edit-delete.svg")));
  // Keeps the Enter key in a field of the dialog from pressing one of these buttons.
  for (QPushButton* b : {btnDesenhar, btnSalvar, btnFechar}) b->setAutoDefault(false);
  auto* grupoRow = new QHBoxLayout;
  grupoRow->setSpacing(2);
  grupoRow->addWidget(edGrupo, 1);
  grupoRow->addWidget(btnGrupoMais);
  tg->addWidget(new QLabel(QStringLiteral("Titulo"), top), 0, 0);
  tg->addWidget(new QLabel(QStringLiteral("Grupo"), top), 0, 1);
  tg->addWidget(new QLabel(QStringLiteral("Icone (Click Duplo)"), top), 0, 2);
  tg->addWidget(new QLabel(QStringLiteral("Layout"), top), 0, 3);
  tg->addWidget(edTitulo, 1, 0);
  tg->addLayout(grupoRow, 1, 1);
  tg->addWidget(edIcone, 1, 2, 3, 1);
  tg->addWidget(edLayout, 1, 3, 3, 1);
  tg->addWidget(new QLabel(QStringLiteral("Descrição"), top), 2, 0, 1, 2);
  tg->addWidget(edDescricao, 3, 0, 1, 2);
  tg->addWidget(CheckBoxExibir, 4, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnDesenhar);
  buttons->addWidget(btnSalvar);
  buttons->addWidget(btnFechar);
  buttons->addStretch();
  tg->addLayout(buttons, 0, 4, 5, 1);
  tg->setColumnStretch(0, 3);
  tg->setColumnStretch(1, 2);
  tg->setColumnStretch(3, 2);

  // Lower part.
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  auto* codigo = new QWidget(PageControl);
  codigo->setObjectName(QStringLiteral("TabCodigo"));
  auto* cl = new QVBoxLayout(codigo);
  SynMemoQuery = new QPlainTextEdit(codigo);
  SynMemoQuery->setObjectName(QStringLiteral("SynMemoQuery"));
  SynMemoQuery->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
  SynMemoQuery->setLineWrapMode(QPlainTextEdit::NoWrap);
  cl->addWidget(SynMemoQuery, 1);
  cl->addWidget(new QLabel(QStringLiteral("01. Para criar todo o filtro digite na consulta where 1"), codigo));
  cl->addWidget(new QLabel(QStringLiteral("02. Para substituir os campos digite {n}, n = numero do identificador"), codigo));

  auto* projeto = new QWidget(PageControl);
  projeto->setObjectName(QStringLiteral("TabProjeto"));
  auto* pl = new QGridLayout(projeto);
  pl->addWidget(new QLabel(QStringLiteral("Parametros de Filtragem"), projeto), 0, 0, 1, 2);
  DBGridPergunta = makeGrid(QStringLiteral("DBGridPergunta"),
                            {QStringLiteral("id"), QStringLiteral("descricao"), QStringLiteral("tipo"), QStringLiteral("mascara"),
                             QStringLiteral("tamanho"), QStringLiteral("default"), QStringLiteral("opcoes")},
                            {55, 114, 62, 74, 44, 89, 22}, projeto);
  // A view does not take ownership of its delegates, so each one is given the grid as parent to be
  // freed with it.
  DBGridPergunta->setItemDelegateForColumn(2, new ChoiceDelegate([] { return kTipos; }, false, DBGridPergunta));
  pl->addWidget(makeNavigator(QStringLiteral("DBNavigatorPergunta"), this, [this] { inserirPergunta(); }, [this] { excluirPergunta(); }), 1, 0);
  CheckBoxGerarSql = new QCheckBox(QStringLiteral("Gerar consulta"), projeto);
  CheckBoxGerarSql->setObjectName(QStringLiteral("CheckBoxGerarSql"));
  pl->addWidget(CheckBoxGerarSql, 1, 1, Qt::AlignRight);
  pl->addWidget(DBGridPergunta, 2, 0);
  DBMemoOpcoes = new QPlainTextEdit(projeto);
  DBMemoOpcoes->setObjectName(QStringLiteral("DBMemoOpcoes"));
  DBMemoOpcoes->setPlaceholderText(QStringLiteral("Opções separadas por vírgula"));
  DBMemoOpcoes->setMaximumWidth(170);
  pl->addWidget(DBMemoOpcoes, 2, 1);

  PageControlProjeto = new QTabWidget(projeto);
  PageControlProjeto->setObjectName(QStringLiteral("PageControlProjeto"));
  auto* tabTabelas = new QWidget(PageControlProjeto);
  auto* ttl = new QVBoxLayout(tabTabelas);
  DBGridTabelas = makeGrid(QStringLiteral("DBGridTabelas"),
                           {QStringLiteral("Nome da tabela no BD"), QStringLiteral("Título da tabela no relatório"), QStringLiteral("id")},
                           {179, 184, 40}, tabTabelas);
  ttl->addWidget(makeNavigator(QStringLiteral("DBNavigatorTabelas"), this, [this] { inserirTabela(); }, [this] { excluirTabela(); }));
  ttl->addWidget(DBGridTabelas);
  auto* tabFiltros = new QWidget(PageControlProjeto);
  auto* tfl = new QVBoxLayout(tabFiltros);
  DBGridFiltros = makeGrid(QStringLiteral("DBGridFiltros"),
                           {QStringLiteral("Op. Grupo"), QStringLiteral("Campo"), QStringLiteral("Operador"), QStringLiteral("Valor"),
                            QStringLiteral("field"), QStringLiteral("ordem")},
                           {61, 142, 120, 143, 60, 40}, tabFiltros);
  DBGridFiltros->setColumnHidden(4, true);
  // Offers the titles of the current table's fields, but other text may be typed as well. Only a
  // title that is in the list gives the filter a field name.
  DBGridFiltros->setItemDelegateForColumn(1, new ChoiceDelegate([this] { return columnOf(ClientDS_Fields, QStringLiteral("titulo")); }, true, DBGridFiltros));
  DBGridFiltros->setItemDelegateForColumn(2, new ChoiceDelegate([] { return kOperadores; }, false, DBGridFiltros));
  // Offers one placeholder per question as the value to compare with. The packet is copied before
  // sorting, since sorting the original would break its row by row match with the question grid.
  DBGridFiltros->setItemDelegateForColumn(3, new ChoiceDelegate([this] {
    QStringList ids;
    DataPacket p = ClientDS_Pergunta;
    p.sortBy(QStringLiteral("id"));
    for (int r = 0; r < p.rowCount(); ++r) ids << ReportSqlText::placeholderOf(p.value(r, QStringLiteral("id")).toInt());
    return ids;
  }, true, DBGridFiltros));
  tfl->addWidget(makeNavigator(QStringLiteral("DBNavigatorFiltros"), this, [this] { inserirFiltro(); }, [this] { excluirFiltro(); }));
  tfl->addWidget(DBGridFiltros);
  auto* tabFields = new QWidget(PageControlProjeto);
  auto* tdl = new QVBoxLayout(tabFields);
  DBGridFields = makeGrid(QStringLiteral("DBGridFields"),
                          {QStringLiteral("ID"), QStringLiteral("Nome"), QStringLiteral("Campo"), QStringLiteral("Tipo"),
                           QStringLiteral("Tamanho"), QStringLiteral("Mascara")},
                          {26, 120, 189, 80, 47, 80}, tabFields);
  DBGridFields->setItemDelegateForColumn(3, new ChoiceDelegate([] {
    return QStringList{QStringLiteral("Inteiro"), QStringLiteral("Númerico"), QStringLiteral("Texto"), QStringLiteral("Data/Hora"),
                       QStringLiteral("Data"), QStringLiteral("Time")};
  }, false, DBGridFields));
  tdl->addWidget(makeNavigator(QStringLiteral("DBNavigatorFields"), this, [this] { inserirCampo(); }, [this] { excluirCampo(); }));
  tdl->addWidget(DBGridFields);
  PageControlProjeto->addTab(tabTabelas, QStringLiteral("Lista de Tabelas"));
  PageControlProjeto->addTab(tabFiltros, QStringLiteral("Relação de filtros da tabela"));
  PageControlProjeto->addTab(tabFields, QStringLiteral("Campos da Tabela"));
  pl->addWidget(PageControlProjeto, 3, 0, 1, 2);
  pl->setRowStretch(2, 2);
  pl->setRowStretch(3, 3);
  PageControl->addTab(codigo, QStringLiteral("Código"));
  PageControl->addTab(projeto, QStringLiteral("Projeto"));

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addWidget(top);
  lay->addWidget(PageControl, 1);

  connect(btnSalvar, &QPushButton::clicked, this, &Tsist_RelatorioDesign::btnSalvarClick);
  connect(btnFechar, &QPushButton::clicked, this, &Tsist_RelatorioDesign::btnFecharClick);
  connect(btnDesenhar, &QPushButton::clicked, this, &Tsist_RelatorioDesign::btnDesenharClick);
  // itemChanged also fires when the code sets a cell, so cellEdited leaves at once while filling_
  // is set. The same holds for the three grids below.
  connect(DBGridPergunta, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
    cellEdited(DBGridPergunta, ClientDS_Pergunta, kPerguntaFields, i->row(), i->column());
  });
  connect(DBGridTabelas, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
    cellEdited(DBGridTabelas, ClientDS_Tabelas, kTabelaFields, i->row(), i->column());
  });
  connect(DBGridFiltros, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
    cellEdited(DBGridFiltros, ClientDS_Filtros, kFiltroFields, i->row(), i->column());
  });
  connect(DBGridFields, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
    cellEdited(DBGridFields, ClientDS_Fields, kFieldFields, i->row(), i->column());
  });
  // On a change of table the old row must be stored before the new one is loaded: current_ still
  // names the old row in the first call, and the second replaces the working packets. A move
  // between columns of the same row does nothing.
  connect(DBGridTabelas, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev, int) {
    if (filling_ || row == prev) return;
    ClientDS_TabelasBeforePost();
    ClientDS_TabelasAfterScroll(row);
  });
  // Shows the options of the selected question in the memo. Without filling_, the memo's
  // textChanged would write the text straight back as an edit.
  connect(DBGridPergunta, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    filling_ = true;
    DBMemoOpcoes->setPlainText(row >= 0 && row < ClientDS_Pergunta.rowCount() ? ClientDS_Pergunta.text(row, QStringLiteral("opcoes")) : QString());
    filling_ = false;
  });
  // Typing in the memo goes to the packet and also to the grid's options cell, which is updated
  // under filling_ so that it does not come back through cellEdited.
  connect(DBMemoOpcoes, &QPlainTextEdit::textChanged, this, [this] {
    const int row = DBGridPergunta->currentRow();
    if (filling_ || row < 0 || row >= ClientDS_Pergunta.rowCount()) return;
    ClientDS_Pergunta.setValue(row, QStringLiteral("opcoes"), DBMemoOpcoes->toPlainText());
    filling_ = true;
    DBGridPergunta->item(row, 6)->setText(DBMemoOpcoes->toPlainText());
    filling_ = false;
  });
  // ClientDS_TabelasAfterScroll also sets this box when it loads a table; the test on filling_
  // keeps that from generating the SQL anew.
  connect(CheckBoxGerarSql, &QCheckBox::toggled, this, [this](bool on) {
    if (!filling_) gerarSqlToggled(on);
  });
  FormCreate();
}

bool Tsist_RelatorioDesign::eventFilter(QObject* o, QEvent* e) {
  if (o == edIcone && e->type() == QEvent::MouseButtonDblClick) {
    edIconeDblClick();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

// Takes copies of the owner's packets and template, so cancelling needs no undo. The packets are
// sorted before the grids are filled, because from then on both must keep the same row order.
void Tsist_RelatorioDesign::FormCreate() {
  PageControl->setCurrentIndex(0);
  PageControlProjeto->setCurrentIndex(0);
  edTitulo->setText(owner_.FTitulo);
  edGrupo->setEditText(owner_.FGrupo);
  edDescricao->setPlainText(owner_.FDescricao);
  CheckBoxExibir->setChecked(owner_.FExibir == QLatin1String("SIM"));
  edLayout->addItem(QStringLiteral("Personalizado"));
  // A failure to read the layout models is shown, but the dialog still opens with the entries
  // added so far, "Personalizado" at least.
  try {
    TQryCONSULTA q;
    q.setSQL(QStringLiteral("select titulo from sistema_relatorios_modelo"));
    q.open();
    for (q.first(); !q.eof(); q.next()) edLayout->addItem(q.field(0).asString());
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
  // A definition without a layout, or with one whose title is no longer in the list, falls back to
  // the first entry, "Personalizado".
  const auto found = edLayout->findItems(owner_.FLayout, Qt::MatchExactly);
  edLayout->setCurrentItem(!owner_.FLayout.isEmpty() && !found.isEmpty() ? found.first() : edLayout->item(0));
  // The decoded image serves for display; iconChanged_ stays false, so iconBitmap still returns
  // the owner's original bytes.
  if (!owner_.FIcone.isEmpty()) icon_.loadFromData(owner_.FIcone);
  if (!icon_.isNull()) edIcone->setPixmap(QPixmap::fromImage(icon_));
  ClientDS_Pergunta = owner_.ClientDS_Pegunta;
  ClientDS_Pergunta.sortBy(QStringLiteral("id"));
  ClientDS_Tabelas = owner_.ClientDS_Tabelas;
  ClientDS_Tabelas.sortBy(QStringLiteral("id"));
  Report = owner_.Report;
  fillGrid(DBGridPergunta, ClientDS_Pergunta, kPerguntaFields);
  fillGrid(DBGridTabelas, ClientDS_Tabelas, kTabelaFields);
  // Loads the first table directly, or clears the lower part when there is none. The grid's cell
  // is then set under filling_, so the change handler does not store and load the row a second
  // time.
  ClientDS_TabelasAfterScroll(ClientDS_Tabelas.rowCount() > 0 ? 0 : -1);
  if (ClientDS_Tabelas.rowCount() > 0) {
    filling_ = true;
    DBGridTabelas->setCurrentCell(0, 0);
    filling_ = false;
  }
}

// Rebuilds all cells from the packet, which also undoes any difference between the two. The
// earlier value of filling_ is put back at the end and not simply cleared, since
// ClientDS_TabelasAfterScroll calls this while it still needs the flag set.
void Tsist_RelatorioDesign::fillGrid(QTableWidget* grid, const DataPacket& p, const QStringList& fields) {
  const bool was = filling_;
  filling_ = true;
  grid->setRowCount(p.rowCount());
  for (int r = 0; r < p.rowCount(); ++r)
    for (int c = 0; c < fields.size(); ++c) {
      QString text = p.text(r, fields[c]);
      auto* item = new QTableWidgetItem(text);
      const bool autoinc = p.fieldIndex(fields[c]) >= 0 && p.fields[p.fieldIndex(fields[c])].subType() == QLatin1String("Autoinc");
      // Numbers the packet assigns itself cannot be typed over, so the item is left without the
      // editable flag. In the question grid the cell shows the placeholder to use in the SQL in
      // place of the bare number.
      if (autoinc) {
        if (grid == DBGridPergunta) item->setText(ReportSqlText::placeholderOf(text.toInt()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      }
      grid->setItem(r, c, item);
    }
  filling_ = was;
}

// Writes one typed cell into the packet and updates whatever depends on it. It serves four grids
// and tells the packets apart by address, so it must be given the dialog's own packets and not
// copies.
void Tsist_RelatorioDesign::cellEdited(QTableWidget* grid, DataPacket& p, const QStringList& fields, int row, int col) {
  if (filling_ || row < 0 || row >= p.rowCount() || col >= fields.size()) return;
  const QString text = grid->item(row, col)->text();
  p.setValue(row, fields[col], cellValue(p, fields[col], text));
  if (&p == &ClientDS_Filtros && fields[col] == QLatin1String("campo")) {
    // The field's name stands at the title's place in the field list.
    const int at = int(columnOf(ClientDS_Fields, QStringLiteral("titulo")).indexOf(text));
    // With the titles "Código" and "Nome", choosing "Nome" gives at = 1, and nome is read from row
    // 1 of the field list. A typed text that is not a title clears the field name, so no name of
    // an earlier choice is left behind.
    const QString nome = at >= 0 ? ClientDS_Fields.text(at, QStringLiteral("nome")) : QString();
    p.setValue(row, QStringLiteral("field"), nome);
    filling_ = true;
    grid->item(row, 4)->setText(nome);
    filling_ = false;
  }
  // The memo shows only the current question, so an edit of the options in another row must not
  // reach it.
  if (&p == &ClientDS_Pergunta && fields[col] == QLatin1String("opcoes") && grid->currentRow() == row) {
    filling_ = true;
    DBMemoOpcoes->setPlainText(text);
    filling_ = false;
  }
}

// Makes the given row the current table and unpacks its SQL, filters and fields into the working
// packets. Whatever those held is replaced, so edits to the previous table survive only if
// ClientDS_TabelasBeforePost ran first. A row outside the list, such as -1, empties the lower part
// and leaves no current table.
void Tsist_RelatorioDesign::ClientDS_TabelasAfterScroll(int row) {
  current_ = row >= 0 && row < ClientDS_Tabelas.rowCount() ? row : -1;
  filling_ = true;
  if (current_ < 0) {
    SynMemoQuery->clear();
    ClientDS_Filtros = ReportDefinition::newFiltros();
    ClientDS_Fields = ReportDefinition::newFields();
    CheckBoxGerarSql->setChecked(false);
  } else {
    SynMemoQuery->setPlainText(ClientDS_Tabelas.text(current_, QStringLiteral("sql")));
    ClientDS_Filtros = ClientDS_Tabelas.nested(current_, QStringLiteral("tab_filtros"));
    // A table without stored filters yields a packet that has no fields; the empty structure is
    // put in its place so that rows can be added and cells written.
    if (ClientDS_Filtros.fieldCount() == 0) ClientDS_Filtros = ReportDefinition::newFiltros();
    ClientDS_Fields = ClientDS_Tabelas.nested(current_, QStringLiteral("tab_fields"));
    if (ClientDS_Fields.fieldCount() == 0) ClientDS_Fields = ReportDefinition::newFields();
    // Sorted before the grids are filled, so grid rows and packet rows stay equal.
    ClientDS_Filtros.sortBy(QStringLiteral("ordem"));
    ClientDS_Fields.sortBy(QStringLiteral("ordem"));
    CheckBoxGerarSql->setChecked(ClientDS_Tabelas.value(current_, QStringLiteral("gerar_sql")).toBool());
  }
  // Generated SQL can be read but not typed over, because storing the table builds it anew and
  // would discard the changes.
  SynMemoQuery->setReadOnly(CheckBoxGerarSql->isChecked());
  fillGrid(DBGridFiltros, ClientDS_Filtros, kFiltroFields);
  fillGrid(DBGridFields, ClientDS_Fields, kFieldFields);
  filling_ = false;
}

// Packs the working state back into row current_; without a current table it does nothing. It must
// run before another table is loaded, before saving and before designing, since edits to filters,
// fields and SQL otherwise exist only in the dialog.
void Tsist_RelatorioDesign::ClientDS_TabelasBeforePost() {
  if (current_ < 0 || current_ >= ClientDS_Tabelas.rowCount()) return;
  // A table left without a title takes its database name, and the grid cell is updated to show it.
  if (ClientDS_Tabelas.text(current_, QStringLiteral("titulo")).isEmpty()) {
    ClientDS_Tabelas.setValue(current_, QStringLiteral("titulo"), ClientDS_Tabelas.value(current_, QStringLiteral("tabela")));
    filling_ = true;
    DBGridTabelas->item(current_, 1)->setText(ClientDS_Tabelas.text(current_, QStringLiteral("titulo")));
    filling_ = false;
  }
  // An empty list is stored as empty text and not as a packet without rows.
  ClientDS_Tabelas.setValue(current_, QStringLiteral("tab_filtros"), ClientDS_Filtros.rowCount() ? ClientDS_Filtros.writeText() : QString());
  ClientDS_Tabelas.setValue(current_, QStringLiteral("tab_fields"), ClientDS_Fields.rowCount() ? ClientDS_Fields.writeText() : QString());
  ClientDS_Tabelas.setValue(current_, QStringLiteral("gerar_sql"), CheckBoxGerarSql->isChecked());
  // Hand-written SQL is stored as typed. Otherwise it is generated again here, so that changes
  // made to the table, fields or filters after the box was ticked are included.
  if (!CheckBoxGerarSql->isChecked()) {
    ClientDS_Tabelas.setValue(current_, QStringLiteral("sql"), SynMemoQuery->toPlainText());
  } else {
    try {
      // generate runs before setValue, so if it throws, the row keeps the SQL it had and the user
      // sees the error.
      ClientDS_Tabelas.setValue(current_, QStringLiteral("sql"),
                                ReportQueryBuilder::generate(ClientDS_Tabelas.text(current_, QStringLiteral("tabela")), ClientDS_Fields,
                                                             ClientDS_Filtros, ReportAccount::connection()));
    } catch (const std::exception& e) {
      ShowExceptionBox(e);
    }
  }
}

// Switching generation off only unlocks the editor and keeps the text, so generated SQL can serve
// as a starting point for manual changes. Switching it on builds the SQL at once.
void Tsist_RelatorioDesign::gerarSqlToggled(bool on) {
  if (current_ < 0) return;
  SynMemoQuery->setReadOnly(on);
  if (!on) return;
  try {
    const QString tabela = ClientDS_Tabelas.text(current_, QStringLiteral("tabela"));
    DbConnection& db = ReportAccount::connection();
    // The field list comes from the table when it is empty.
    if (ClientDS_Fields.rowCount() == 0 && !tabela.trimmed().isEmpty()) {
      // A list that already has rows is left alone, so field choices made by hand survive
      // switching the box off and on.
      ClientDS_Fields = ReportQueryBuilder::fieldsOfTable(tabela, db);
      fillGrid(DBGridFields, ClientDS_Fields, kFieldFields);
    }
    // The SQL is complete before the editor is touched, so a failure leaves the text that was
    // there.
    const QString sql = ReportQueryBuilder::generate(tabela, ClientDS_Fields, ClientDS_Filtros, db);
    filling_ = true;
    SynMemoQuery->setPlainText(sql);
    filling_ = false;
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

// A new question starts as "Texto" with size 0, and the cursor goes to its description in column
// 1.
void Tsist_RelatorioDesign::inserirPergunta() {
  const int r = ClientDS_Pergunta.appendRow();
  ClientDS_Pergunta.setValue(r, QStringLiteral("tipo"), QStringLiteral("Texto"));
  ClientDS_Pergunta.setValue(r, QStringLiteral("tamanho"), 0);
  fillGrid(DBGridPergunta, ClientDS_Pergunta, kPerguntaFields);
  DBGridPergunta->setCurrentCell(r, 1);
}

// The remaining questions keep their ids, so placeholders that already stand in the SQL still mean
// the same question.
void Tsist_RelatorioDesign::excluirPergunta() {
  const int r = DBGridPergunta->currentRow();
  if (r < 0 || r >= ClientDS_Pergunta.rowCount()) return;
  ClientDS_Pergunta.rows.removeAt(r);
  // Attributes belong to rows by position and must be removed with them, or those of later rows
  // would shift to the wrong row. The list may be shorter than the rows, hence the size test; the
  // other delete methods do the same.
  if (r < ClientDS_Pergunta.rowAttributes.size()) ClientDS_Pergunta.rowAttributes.removeAt(r);
  fillGrid(DBGridPergunta, ClientDS_Pergunta, kPerguntaFields);
}

// The current table is stored first because loading the new, empty row replaces the working
// packets. The new row starts with hand-written SQL.
void Tsist_RelatorioDesign::inserirTabela() {
  ClientDS_TabelasBeforePost();
  const int r = ClientDS_Tabelas.appendRow();
  ClientDS_Tabelas.setValue(r, QStringLiteral("gerar_sql"), false);
  fillGrid(DBGridTabelas, ClientDS_Tabelas, kTabelaFields);
  ClientDS_TabelasAfterScroll(r);
  // The new row is already loaded, so the grid's change handler is kept from storing and loading
  // it again.
  filling_ = true;
  DBGridTabelas->setCurrentCell(r, 0);
  filling_ = false;
}

// The working packets are not stored first, as they belong to the row being removed.
void Tsist_RelatorioDesign::excluirTabela() {
  const int r = current_;
  if (r < 0) return;
  ClientDS_Tabelas.rows.removeAt(r);
  if (r < ClientDS_Tabelas.rowAttributes.size()) ClientDS_Tabelas.rowAttributes.removeAt(r);
  // Until the next row is loaded no table is current, so nothing can be stored into the row that
  // has moved up to the old index.
  current_ = -1;
  fillGrid(DBGridTabelas, ClientDS_Tabelas, kTabelaFields);
  // Moves to the row that took the deleted one's place, or to the new last one: removing row 2 of
  // three gives min(2, 1) = 1. Removing the only table gives -1, which clears the lower part.
  const int next = std::min(r, ClientDS_Tabelas.rowCount() - 1);
  ClientDS_TabelasAfterScroll(next);
  filling_ = true;
  if (next >= 0) DBGridTabelas->setCurrentCell(next, 0);
  filling_ = false;
}

// Filters belong to a table, so without a current one there is nothing to add to. The default
// operator must be one of the texts in kOperadores.
void Tsist_RelatorioDesign::inserirFiltro() {
  if (current_ < 0) return;
  const int r = ClientDS_Filtros.appendRow();
  ClientDS_Filtros.setValue(r, QStringLiteral("operador"), QStringLiteral("Igual á"));
  fillGrid(DBGridFiltros, ClientDS_Filtros, kFiltroFields);
  DBGridFiltros->setCurrentCell(r, 1);
}

// Takes the filter out of the working packet only; the table row follows when
// ClientDS_TabelasBeforePost next packs it.
void Tsist_RelatorioDesign::excluirFiltro() {
  const int r = DBGridFiltros->currentRow();
  if (r < 0 || r >= ClientDS_Filtros.rowCount()) return;
  ClientDS_Filtros.rows.removeAt(r);
  if (r < ClientDS_Filtros.rowAttributes.size()) ClientDS_Filtros.rowAttributes.removeAt(r);
  fillGrid(DBGridFiltros, ClientDS_Filtros, kFiltroFields);
}

// Like filters, fields need a current table. The new field starts as "Texto", one of the types
// offered in that column.
void Tsist_RelatorioDesign::inserirCampo() {
  if (current_ < 0) return;
  const int r = ClientDS_Fields.appendRow();
  ClientDS_Fields.setValue(r, QStringLiteral("tipo"), QStringLiteral("Texto"));
  fillGrid(DBGridFields, ClientDS_Fields, kFieldFields);
  DBGridFields->setCurrentCell(r, 1);
}

// The change reaches the table row, and with it any generated SQL, when the table is next stored.
void Tsist_RelatorioDesign::excluirCampo() {
  const int r = DBGridFields->currentRow();
  if (r < 0 || r >= ClientDS_Fields.rowCount()) return;
  ClientDS_Fields.rows.removeAt(r);
  if (r < ClientDS_Fields.rowAttributes.size()) ClientDS_Fields.rowAttributes.removeAt(r);
  fillGrid(DBGridFields, ClientDS_Fields, kFieldFields);
}

// The order matters: the current table is packed first, and Ok must be true before close(),
// because closing calls FormClose at once and that copies nothing while Ok is false.
void Tsist_RelatorioDesign::btnSalvarClick() {
  ClientDS_TabelasBeforePost();
  Ok = true;
  close();
}

void Tsist_RelatorioDesign::btnFecharClick() { close(); }

// Save, cancel and the window's own close button all pass through here; only save has set Ok, so
// the other two count as cancelling.
void Tsist_RelatorioDesign::closeEvent(QCloseEvent* e) {
  FormClose();
  QDialog::closeEvent(e);
}

// The one place that writes the edited values to the owner. The icon is not among them: it is
// fetched separately through iconBitmap.
void Tsist_RelatorioDesign::FormClose() {
  if (!Ok) return;
  owner_.FTitulo = edTitulo->text();
  owner_.FGrupo = edGrupo->currentText();
  owner_.FDescricao = edDescricao->toPlainText();
  owner_.FLayout = edLayout->currentItem() ? edLayout->currentItem()->text() : QStringLiteral("Personalizado");
  owner_.FExibir = CheckBoxExibir->isChecked() ? QStringLiteral("SIM") : QStringLiteral("NÃO");
  owner_.ClientDS_Tabelas = ClientDS_Tabelas;
  owner_.ClientDS_Pegunta = ClientDS_Pergunta;
  // The owner's template is replaced only if the designer reported a change in this session.
  if (Desenhado) owner_.Report = Report;
}

// Opens the layout designer on the working template, with the data sets the current, still unsaved
// definition would give. The current table is stored first so that the runner sees its latest SQL.
void Tsist_RelatorioDesign::btnDesenharClick() {
  ClientDS_TabelasBeforePost();
  // The runner's data sets, built from the current SQL without asking anything.
  TRelatorio runner;
  runner.FTitulo = edTitulo->text();
  runner.ClientDS_Tabelas = ClientDS_Tabelas;
  runner.ClientDS_Pegunta = ClientDS_Pergunta;
  try {
    // False keeps the filter questions off the screen, and twelve answers of "-1" are supplied in
    // their place. If the data sets cannot be built the designer is not opened.
    runner.CarregarTabelas(false, QStringList(12, QStringLiteral("-1")));
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
    return;
  }
  DesignerData data;
  for (const auto& m : runner.Master) data.dataSets << m->name();
  // Gives the designer the column names of one data set. The set is opened on the first request
  // and reused while active; if opening fails, the error is shown and the list comes back empty.
  // The lambda refers to runner, which stays alive because it is a local of this method and the
  // designer returns before it ends.
  data.fields = [&runner](const QString& name) {
    QStringList out;
    for (const auto& m : runner.Master) {
      if (m->name() != name) continue;
      try {
        // Only the columns are wanted: the SQL runs on the report account as it stands.
        if (!m->query().active()) m->open();
        for (int i = 0; i < m->query().fieldCount(); ++i) out << m->query().field(i).fieldName();
      } catch (const std::exception& e) {
        ShowExceptionBox(e);
      }
    }
    return out;
  };
  // Each question's description is offered as a variable name.
  for (int r = 0; r < ClientDS_Pergunta.rowCount(); ++r) data.variables << ClientDS_Pergunta.text(r, QStringLiteral("descricao"));
  const QString layout = edLayout->currentItem() ? edLayout->currentItem()->text() : QString();
  // The layout model is applied to a copy, so previewing does not alter the template being
  // designed. The layout name is the one selected when the designer was opened.
  data.preview = [&runner, layout](const ReportTemplate& t) {
    ReportTemplate shown = t;
    if (!layout.isEmpty() && layout != QLatin1String("Personalizado")) {
      TQryCONSULTA q;
      q.setSQL(QStringLiteral("select xmlreport from sistema_relatorios_modelo where titulo = :titulo"));
      q.setParam(QStringLiteral("titulo"), layout);
      q.open();
      // If the model no longer exists or has no content, the preview shows the report's own
      // layout.
      if (!q.isEmpty() && !q.field(0).isNull()) ApplyLayoutModel(shown, ReportTemplate::read(ReportBlob::decompress(q.field(0).asBytes())));
    }
    // The template is loaded and the variables are set before prepare, which builds the pages from
    // both.
    runner.Report.loadTemplate(shown);
    runner.VarUpdate();
    const PreparedReport prepared = runner.Report.prepare();
    PrintOptions options;
    options.printer = ReportPrinting::currentPrinter();
    options.showDialog = true;
    ShowReportPreview(prepared, runner.FTitulo, options, runner.Matrix);
  };
  // Desenhado is only ever raised, so closing a later designer session without changes does not
  // lose those of an earlier one.
  if (DesenharRelatorio(Report, data)) Desenhado = true;
}

// Choosing no file is also the way to remove the icon, after a question. A file that cannot be
// read as an image leaves the icon unchanged.
void Tsist_RelatorioDesign::edIconeDblClick() {
  const QString file = PickIcon ? PickIcon() : QString();
  if (file.isEmpty()) {
    if (AskYesNo(QStringLiteral("Apagar icone?"))) {
      icon_ = QImage();
      iconChanged_ = true;
      edIcone->clear();
    }
    return;
  }
  QImage img(file);
  if (img.isNull()) return;
  // Forced to the 35 by 35 size the catalogue's buttons use, without keeping proportions: a 70 by
  // 35 picture is squeezed to half its width.
  icon_ = img.scaled(35, 35, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  iconChanged_ = true;
  edIcone->setPixmap(QPixmap::fromImage(icon_));
}

// Runs the dialog and tells whether it was saved. Ok is reset first so that an earlier save does
// not count for this run. The argument is not used: the definition edited is the one given to the
// constructor.
bool Tsist_RelatorioDesign::execute(ReportDefinition&) {
  Ok = false;
  ShowModalPlain(this);
  return Ok;
}

bool Tsist_RelatorioDesign::exibir() const { return CheckBoxExibir->isChecked(); }

// Returns the icon's bytes to store. An untouched icon comes back as the owner's own bytes, or
// empty if they could not be read as an image; a deleted one is empty; a newly chosen one is
// written out as a BMP of the scaled picture.
QByteArray Tsist_RelatorioDesign::iconBitmap() const {
  // An icon left alone is stored with its own bytes.
  if (!iconChanged_) return icon_.isNull() ? QByteArray() : owner_.FIcone;
  if (icon_.isNull()) return QByteArray();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  icon_.save(&buf, "BMP");
  return bytes;
}
