/*
 * Lets the user edit the rows of one index of sistema_cadastro_itens in a modal grid of up to five
 * text columns. EditCadastroItens() loads the rows into an in-memory table, sets up the columns,
 * shows the dialog and writes the rows back only if it was closed through Salvar. Editing touches
 * only that table, so leaving in another way discards the changes. An open cell editor holds text
 * the table does not have yet, so the buttons first commit or revert it where that matters.
 */
#include "core/settings/sist_Configuracoes_Listas_Unit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <numeric>

#include "core/dataset/TClientDataSet.h"
#include "core/dataset/TDBGrid.h"
#include "core/ui/AppComponents.h"
#include "core/ui/ModalDimmed.h"
#include "core/ui/Panels.h"

namespace {
// A cell editor that only offers its items.
class PickListDelegate : public QStyledItemDelegate {
 public:
  PickListDelegate(QStringList items, QObject* parent) : QStyledItemDelegate(parent), items_(std::move(items)) {}
  // The combo box is not editable, so typing cannot produce a value outside the items.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("PickList"));
    c->addItems(items_);
    return c;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* c = static_cast<QComboBox*>(editor);
    // findText gives -1 for a stored value that is not an item, which leaves the box blank instead
    // of showing the first item as if it were stored.
    c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    auto* c = static_cast<QComboBox*>(editor);
    // With nothing chosen the cell keeps its old value, so opening and closing the editor does not
    // erase a value outside the list.
    if (c->currentIndex() >= 0) model->setData(index, c->currentText());
  }

 private:
  QStringList items_;
};

// The grid lets the navigator end an open cell editor.
class ListGrid : public TDBGrid {
 public:
  using TDBGrid::TDBGrid;
  // Writes the open editor's text to the model and then closes it. The order matters, because
  // closing alone would drop the text. Without an open editor on the current cell it does nothing.
  void commit() {
    if (QWidget* ed = indexWidget(currentIndex())) {
      commitData(ed);
      closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
  }
  // Closes the open editor without committing, so the cell keeps the value it had before editing
  // began. Rows already added or deleted are not undone.
  void revert() {
    if (QWidget* ed = indexWidget(currentIndex())) closeEditor(ed, QAbstractItemDelegate::RevertModelCache);
  }
};

QToolButton* navButton(const QString& name, const QString& text, const QString& hint, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setFixedSize(30, 25);
  return b;
}
}  // namespace

// Adds 90 pixels to the column widths and stays at least 100 below the screen width. Columns of
// 200 and 150 ask for 440; columns of 600 and 400 ask for 1090 but get 924 on a screen of 1024.
int ListEditorWidth(const QList<int>& larguras, int screenWidth) {
  const int wanted = 90 + std::accumulate(larguras.begin(), larguras.end(), 0);
  return std::min(wanted, screenWidth - 100);
}

Tsist_Configuracoes_Listas::Tsist_Configuracoes_Listas(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_Configuracoes_Listas"));
  SetPanelColor(this, QColor(0xFEFEFE));
  setFixedHeight(358);
  resize(400, 358);

  Table = new TClientDataSet(QStringLiteral("sistema_cadastro_itens"), this);
  // Fields v1 to v5 exist whatever the caller shows; SetupColumns(), LoadRows() and Rows() rely on
  // this count and order.
  for (int i = 1; i <= 5; ++i) Table->addField(QStringLiteral("v%1").arg(i), FieldType::String);
  Table->createDataSet();

  QVBoxLayout* root = MakeFramelessDialog(this, QStringLiteral("    Configurar Itens"), &form_ImgClose,
                                          {.onClose = [this] { close(); }, .titlePanel = &PnTitulo});

  auto* body = new QVBoxLayout;
  body->setContentsMargins(20, 12, 20, 12);
  body->setSpacing(6);
  root->addLayout(body, 1);
  // Must be a ListGrid, since commitEditor() and revertEditor() cast DBGrid1 to that type without
  // a check.
  auto* grid = new ListGrid(this);
  DBGrid1 = grid;
  DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
  DBGrid1->dataModel()->setEditable(true);
  DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  DBGrid1->setDataSet(Table);
  body->addWidget(DBGrid1, 1);

  DBNavigator1 = new QFrame(this);
  DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
  auto* nav = new QHBoxLayout(DBNavigator1);
  nav->setContentsMargins(0, 0, 0, 0);
  nav->setSpacing(0);
  nbInsert = navButton(QStringLiteral("nbInsert"), QStringLiteral("+"), QStringLiteral("Inserir"), DBNavigator1);
  nbDelete = navButton(QStringLiteral("nbDelete"), QStringLiteral("−"), QStringLiteral("Excluir"), DBNavigator1);
  nbEdit = navButton(QStringLiteral("nbEdit"), QStringLiteral("▲"), QStringLiteral("Editar"), DBNavigator1);
  nbPost = navButton(QStringLiteral("nbPost"), QStringLiteral("✓"), QStringLiteral("Gravar"), DBNavigator1);
  nbCancel = navButton(QStringLiteral("nbCancel"), QStringLiteral("✕"), QStringLiteral("Cancelar"), DBNavigator1);
  for (QToolButton* b : {nbInsert, nbDelete, nbEdit, nbPost, nbCancel}) nav->addWidget(b);
  nav->addStretch(1);
  body->addWidget(DBNavigator1);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(20, 0, 20, 16);
  bar->setSpacing(10);
  bar->addStretch(1);
  btCancelar = new TPanelButton(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), 2, this);
  btCancelar->setFixedSize(100, 39);
  btSalvar = new TPanelButton(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), 1, this);
  btSalvar->setFixedSize(100, 39);
  bar->addWidget(btCancelar);
  bar->addWidget(btSalvar);
  root->addLayout(bar);

  connect(nbInsert, &QToolButton::clicked, this, [this] {
    // Text still in an editor has to reach its own row before append() moves the current record.
    commitEditor();
    Table->append();
    // The blank row is posted at once, so it belongs to the table before anything is typed, and
    // cancelling the cell editor does not remove it.
    Table->post();
    const int col = DBGrid1->selectedIndex() >= 0 ? DBGrid1->selectedIndex() : 0;
    // Model rows count from 0, so the new last record is recordCount() - 1. The column stays where
    // the user was, or is the first when none is selected.
    const QModelIndex idx = DBGrid1->model()->index(Table->recordCount() - 1, col);
    DBGrid1->setCurrentIndex(idx);
    DBGrid1->edit(idx);
  });
  connect(nbDelete, &QToolButton::clicked, this, [this] {
    // The editor is closed first, so that it does not outlive the row it belongs to.
    revertEditor();
    if (!Table->isEmpty()) Table->deleteRecord();
  });
  connect(nbEdit, &QToolButton::clicked, this, [this] {
    if (DBGrid1->currentIndex().isValid()) DBGrid1->edit(DBGrid1->currentIndex());
  });
  connect(nbPost, &QToolButton::clicked, this, &Tsist_Configuracoes_Listas::commitEditor);
  connect(nbCancel, &QToolButton::clicked, this, &Tsist_Configuracoes_Listas::revertEditor);
  connect(btSalvar, &TPanelButton::clicked, this, &Tsist_Configuracoes_Listas::btSalvarClick);
  connect(btCancelar, &TPanelButton::clicked, this, &QDialog::close);
}

void Tsist_Configuracoes_Listas::commitEditor() { static_cast<ListGrid*>(DBGrid1)->commit(); }
void Tsist_Configuracoes_Listas::revertEditor() { static_cast<ListGrid*>(DBGrid1)->revert(); }

// Replaces the table's contents, so rows left from an earlier use of the form disappear. The
// controls are disabled during the filling to avoid updating the grid for each row, and must be
// enabled again before it is shown.
void Tsist_Configuracoes_Listas::LoadRows(const QList<TParams>& rows) {
  Table->emptyDataSet();
  Table->disableControls();
  for (const TParams& p : rows) {
    Table->append();
    // Parameters are numbered from 1 and fields from 0, hence the shift: parameter 1 goes to v1.
    for (int i = 1; i <= 5; ++i) Table->field(i - 1)->setAsString(p.value(i));
    Table->post();
  }
  Table->enableControls();
  Table->first();
}

// Copies the table in its present order, with all five values per row, including those of hidden
// columns, so they are not lost when the rows are saved. Records count from 1 in valueAt(), its
// columns from 0.
QList<TParams> Tsist_Configuracoes_Listas::Rows() const {
  QList<TParams> out;
  for (int r = 1; r <= Table->recordCount(); ++r) {
    TParams p;
    for (int i = 1; i <= 5; ++i) p.setValue(i, Table->valueAt(r, i - 1).toString());
    out << p;
  }
  return out;
}

// Widths decide what is shown: a column is visible only if it has an entry in larguras. Two widths
// show v1 and v2 and hide the rest, even if more titles are given. Entries beyond the fifth are
// ignored.
void Tsist_Configuracoes_Listas::SetupColumns(const QStringList& titulos, const QList<int>& larguras,
                                              const QList<TTipos>& tipos) {
  QList<TColumn> cols;
  for (int i = 0; i < 5; ++i) {
    TColumn c;
    c.fieldName = QStringLiteral("v%1").arg(i + 1);
    c.title = c.fieldName;
    c.visible = false;
    cols << c;
  }
  for (int i = 0; i < titulos.size() && i < 5; ++i) cols[i].title = titulos[i];
  for (int i = 0; i < 5; ++i) {
    if (i < tipos.size() && tipos[i] == TTipos::tpLogico)
      DBGrid1->setItemDelegateForColumn(i, new PickListDelegate({QStringLiteral("SIM"), QStringLiteral("NÃO")}, DBGrid1));
    else
      DBGrid1->setItemDelegateForColumn(i, nullptr);
  }
  for (int i = 0; i < larguras.size() && i < 5; ++i) {
    cols[i].width = larguras[i];
    cols[i].visible = true;
  }
  DBGrid1->setColumns(cols);
}

void Tsist_Configuracoes_Listas::btSalvarClick() {
  // Has to come before closing, or the text of a cell still being edited would be missing from
  // Rows().
  commitEditor();
  Resultado = true;
  close();
}

// Enter saves only when no control inside the dialog has the focus. Otherwise it is swallowed
// here, because QDialog would use it to press a default button. Other keys keep the usual
// handling, so Escape closes without saving.
void Tsist_Configuracoes_Listas::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    QWidget* f = focusWidget();
    if (!f || f == this || !isAncestorOf(f)) {
      btSalvarClick();
      return;
    }
    return;
  }
  QDialog::keyPressEvent(e);
}

// Treats each titled column as plain text and hands over to the full version.
bool EditCadastroItens(const QString& indice, const QStringList& titulos, const QList<int>& larguras) {
  QList<TTipos> tipos;
  for (int i = 0; i < titulos.size(); ++i) tipos << TTipos::tpTexto;
  return EditCadastroItens(indice, titulos, larguras, tipos);
}

bool EditCadastroItens(const QString& indice, const QStringList& titulos, const QList<int>& larguras,
                       const QList<TTipos>& tipos) {
  Tsist_Configuracoes_Listas* form =
      FindOwnedForm<Tsist_Configuracoes_Listas>(QStringLiteral("sist_Configuracoes_Listas"));
  // Owns the form only when none existed. It must live until the end of the function, because the
  // rows are read from the form after the dialog has closed.
  std::unique_ptr<Tsist_Configuracoes_Listas> owned;
  if (!form) {
    owned = std::make_unique<Tsist_Configuracoes_Listas>();
    form = owned.get();
  }
  // A reused form may still hold true from its last use, which would make a cancelled dialog look
  // saved.
  form->Resultado = false;
  form->LoadRows(ReadCadastroItensForEdit(indice));
  form->SetupColumns(titulos, larguras, tipos);
  const QScreen* screen = form->screen();
  const int screenWidth = screen ? screen->geometry().width() : 1024;
  form->setFixedWidth(ListEditorWidth(larguras, screenWidth));
  ShowModalDimmed(form);
  if (!form->Resultado) return false;
  SaveCadastroItens(indice, form->Rows());
  return true;
}
