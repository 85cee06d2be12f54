/*
 * A dialog that lists the act catalogue, narrows it while the user types, and hands back the code
 * of the chosen row in vCodigo. Carregar fills rows_ and the table together, and row r of the
 * table stays rows_[r] because filtering hides rows and does not remove them. The list and the
 * name–value editor are two panels of which one is shown at a time: openEditor fills and shows the
 * editor, showGrid returns to the list. Saving sends the editor's values through
 * AtoCatalog::saveSql, reloads the list and returns to it.
 */
#include "cashier/acts/View_Caixa_Ato_Busca.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashier/acts/AtoCatalog.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"
#include "core/login/UserAuth.h"
#include "core/login/sist_LoginPermissao_Unit.h"
#include "core/ui/Buttons.h"
#include "core/ui/Panels.h"
#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
  return MakeKeyButton(name, caption, parent, 30);
}
// Positions in AtoCatalog::columns(), counted from 0; they must follow any change of its order.
constexpr int kCodigo = 4, kDescricao = 8, kAbreviada = 9;
}  // namespace

TAtd_AtoBusca::TAtd_AtoBusca(QWidget* parent, DbConnection* connection) : QDialog(parent), connection_(connection) {
  // The act form looks for an existing window under this object name, so the two strings must stay
  // equal.
  setObjectName(QStringLiteral("Atd_AtoBusca"));
  setWindowTitle(QStringLiteral("Tabela de Atos"));
  setProperty("scriptTitle", windowTitle());
  resize(980, 560);
  // Result 2 differs from both Accepted (1) and Rejected (0); it marks a close without a pick.
  QVBoxLayout* root =
      MakeFramelessDialog(this, QStringLiteral("    Tabela de Atos"), &ImgClose,
                          {.closeName = QStringLiteral("ImgClose"), .onClose = [this] { done(2); }, .spacing = -1});

  const QList<AtoCatalog::Column>& cols = AtoCatalog::columns();
  PnGrid = new QWidget(this);
  PnGrid->setObjectName(QStringLiteral("PnGrid"));
  auto* g = new QVBoxLayout(PnGrid);
  edBusca = new QLineEdit(PnGrid);
  edBusca->setObjectName(QStringLiteral("edBusca"));
  edBusca->setPlaceholderText(QStringLiteral("Buscar por código ou descrição"));
  edBusca->setClearButtonEnabled(true);
  g->addWidget(edBusca);
  atos = new QTableWidget(0, int(cols.size()), PnGrid);
  atos->setObjectName(QStringLiteral("atos"));
  QStringList labels;
  for (const auto& c : cols) labels << c.label;
  atos->setHorizontalHeaderLabels(labels);
  atos->setSelectionBehavior(QAbstractItemView::SelectRows);
  atos->setSelectionMode(QAbstractItemView::SingleSelection);
  atos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  atos->verticalHeader()->setVisible(false);
  atos->verticalHeader()->setDefaultSectionSize(20);
  atos->setAlternatingRowColors(true);
  g->addWidget(atos, 1);
  root->addWidget(PnGrid, 1);

  PnCadastro = new QWidget(this);
  PnCadastro->setObjectName(QStringLiteral("PnCadastro"));
  auto* c = new QVBoxLayout(PnCadastro);
  vlCadastro = new QTableWidget(int(cols.size()), 2, PnCadastro);
  vlCadastro->setObjectName(QStringLiteral("vlCadastro"));
  vlCadastro->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Valor")});
  vlCadastro->verticalHeader()->setVisible(false);
  vlCadastro->verticalHeader()->setDefaultSectionSize(20);
  vlCadastro->horizontalHeader()->setStretchLastSection(true);
  vlCadastro->setColumnWidth(0, 260);
  // The triggers apply to the whole table; openEditor takes the editable flag off the labels and
  // the identifier.
  vlCadastro->setEditTriggers(QAbstractItemView::AllEditTriggers);
  c->addWidget(vlCadastro, 1);
  root->addWidget(PnCadastro, 1);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 0, 12, 12);
  bar->addStretch(1);
  btDuplicar = button(QStringLiteral("btDuplicar"), QStringLiteral("Duplicar"), this);
  btEditar = button(QStringLiteral("btEditar"), QStringLiteral("Editar"), this);
  btFechar = button(QStringLiteral("btFechar"), QStringLiteral("Fechar"), this);
  btSalvar = button(QStringLiteral("btSalvar"), QStringLiteral("Salvar"), this);
  btCancelar = button(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), this);
  for (QPushButton* b : {btDuplicar, btEditar, btFechar, btSalvar, btCancelar}) bar->addWidget(b);
  root->addLayout(bar);

  // Both widgets share eventFilter, which lets typing and navigation pass between the list and the
  // search box.
  atos->installEventFilter(this);
  edBusca->installEventFilter(this);
  connect(edBusca, &QLineEdit::textChanged, this, [this] { filter(); });
  connect(atos, &QTableWidget::cellDoubleClicked, this, [this] { pick(); });
  connect(btEditar, &QPushButton::clicked, this, &TAtd_AtoBusca::btEditarClick);
  connect(btDuplicar, &QPushButton::clicked, this, &TAtd_AtoBusca::btDuplicarClick);
  connect(btSalvar, &QPushButton::clicked, this, &TAtd_AtoBusca::btSalvarClick);
  connect(btCancelar, &QPushButton::clicked, this, &TAtd_AtoBusca::btCancelarClick);
  connect(btFechar, &QPushButton::clicked, this, [this] { done(2); });

  // Both calls need the widgets built above: Carregar fills and filters the table, and showGrid
  // hides the editor panel and its buttons.
  Carregar();
  showGrid();
}

DbConnection& TAtd_AtoBusca::db() { return connection_ ? *connection_ : DefaultConnection(); }

void TAtd_AtoBusca::Carregar() {
  rows_ = AtoCatalog::load(db());
  atos->setRowCount(int(rows_.size()));
  const QList<AtoCatalog::Column>& cols = AtoCatalog::columns();
  for (int r = 0; r < rows_.size(); ++r) {
    for (int c = 0; c < cols.size(); ++c) {
      QString text = rows_[r].value(c);
      // The padding is for the cell alone: 123 is shown as 000123 while rows_ keeps the loaded
      // text.
      if (c == kCodigo) text = QStringLiteral("%1").arg(text.toInt(), 6, 10, QLatin1Char('0'));
      auto* item = new QTableWidgetItem(text);
      if (cols[c].kind == AtoCatalog::Kind::Decimal || cols[c].kind == AtoCatalog::Kind::Integer)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the item and deletes the one it replaces, so a reload needs
      // no clearing.
      atos->setItem(r, c, item);
    }
  }
  atos->resizeColumnsToContents();
  // Set after the automatic sizing, which would otherwise override this width.
  atos->setColumnWidth(kDescricao, 320);
  // Hidden flags belong to row numbers, and after a reload a number may stand for another act, so
  // the search is applied again.
  filter();
}

// Hides the rows whose code, description and short description lack the search text; the
// descriptions are compared without regard to case. The current row is kept while it stays
// visible, otherwise the first visible row becomes current. With no match the selection is
// cleared, but the current index may still point at a hidden row, which is why pick and openEditor
// test isRowHidden.
void TAtd_AtoBusca::filter() {
  const QString t = edBusca->text().trimmed();
  int first = -1;
  for (int r = 0; r < rows_.size(); ++r) {
    const bool show = t.isEmpty() || rows_[r].value(kCodigo).contains(t) ||
                      rows_[r].value(kDescricao).contains(t, Qt::CaseInsensitive) ||
                      rows_[r].value(kAbreviada).contains(t, Qt::CaseInsensitive);
    atos->setRowHidden(r, !show);
    if (show && first < 0) first = r;
  }
  const int cur = atos->currentRow();
  if (cur < 0 || atos->isRowHidden(cur)) {
    if (first >= 0) atos->setCurrentCell(first, kCodigo);
    else atos->clearSelection();
  }
}

void TAtd_AtoBusca::showGrid() {
  PnCadastro->hide();
  PnGrid->show();
  btSalvar->hide();
  btCancelar->hide();
  btDuplicar->show();
  btEditar->show();
  btFechar->show();
  // With the focus on the list, typing reaches eventFilter and starts a search at once.
  atos->setFocus();
}

void TAtd_AtoBusca::pick() {
  const int r = atos->currentRow();
  if (r < 0 || r >= rows_.size() || atos->isRowHidden(r)) return;
  // The code is taken from rows_, without the zeros the cell shows.
  vCodigo = rows_[r].value(kCodigo);
  done(QDialog::Accepted);
}

// A logged-in user who holds the right passes directly; otherwise AskPermission decides. The
// pointer is tested first because the data module may be absent.
bool TAtd_AtoBusca::mayEdit() {
  const QString code = QString::fromLatin1(AtoCatalog::kEditRight);
  if (sist_DModule && sist_DModule->UsuarioID > 0 &&
      UserAuth::ReadRights(db(), sist_DModule->UsuarioID, code).consultar)
    return true;
  return AskPermission(code);
}

// Fills the editor from the current row, one line per catalogue column in the same order.
// Permission is asked for only once a visible row is known to be current. The cells are set anew
// at each opening, so nothing typed in a cancelled edit remains.
void TAtd_AtoBusca::openEditor(bool duplicate) {
  const int r = atos->currentRow();
  if (r < 0 || r >= rows_.size() || atos->isRowHidden(r)) return;
  if (!mayEdit()) return;
  const QList<AtoCatalog::Column>& cols = AtoCatalog::columns();
  for (int c = 0; c < cols.size(); ++c) {
    auto* label = new QTableWidgetItem(cols[c].label);
    label->setFlags(Qt::ItemIsEnabled);
    vlCadastro->setItem(c, 0, label);
    // A duplicate starts without an identifier, and that makes saveSql insert a row instead of
    // updating this one.
    auto* value = new QTableWidgetItem(c == 0 && duplicate ? QString() : rows_[r].value(c));
    // The identifier is the database's.
    if (c == 0) value->setFlags(Qt::ItemIsEnabled);
    vlCadastro->setItem(c, 1, value);
  }
  PnGrid->hide();
  btDuplicar->hide();
  btEditar->hide();
  btFechar->hide();
  PnCadastro->show();
  btSalvar->show();
  btCancelar->show();
  vlCadastro->setCurrentCell(1, 1);
  vlCadastro->setFocus();
}

void TAtd_AtoBusca::btEditarClick() { openEditor(false); }
void TAtd_AtoBusca::btDuplicarClick() { openEditor(true); }
void TAtd_AtoBusca::btCancelarClick() { showGrid(); }

void TAtd_AtoBusca::btSalvarClick() {
  // Leaving the cell commits the value being typed.
  vlCadastro->setCurrentIndex(QModelIndex());
  QStringList values;
  // The values must follow column order, since saveSql reads them by position; a cell without an
  // item counts as empty.
  for (int c = 0; c < vlCadastro->rowCount(); ++c) values << (vlCadastro->item(c, 1) ? vlCadastro->item(c, 1)->text() : QString());
  try {
    // saveSql runs before the transaction call, so an invalid date or number stops the save with
    // nothing executed. The editor stays open with the typed values after an Exception.
    ExecInTransaction(AtoCatalog::saveSql(db(), values), &db());
  } catch (const Exception& e) {
    ShowMessageBox(QStringLiteral("Ocorreu o seguinte erro: ") + e.message());
    return;
  }
  // Used to make the edited row current again after the reload. An inserted row has no identifier
  // here and is not looked for, and an edited row whose validity no longer covers today is not in
  // the list.
  const QString id = values.value(0);
  Carregar();
  showGrid();
  for (int r = 0; r < rows_.size(); ++r)
    if (!id.isEmpty() && rows_[r].value(0) == id) atos->setCurrentCell(r, kCodigo);
}

// Returning true consumes the key, returning false lets the widget handle it as usual. Keys
// without printable text, such as the arrows or Escape, are left to the list.
bool TAtd_AtoBusca::eventFilter(QObject* o, QEvent* e) {
  if (e->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(e);
  if (o == atos) {
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      pick();
      return true;
    }
    // Typing in the list searches.
    if (!k->text().isEmpty() && k->text().front().isPrint()) {
      edBusca->setFocus();
      // The character that triggered the search is inserted by hand, as the list received its key
      // event.
      edBusca->insert(k->text());
      return true;
    }
    return false;
  }
  if (o == edBusca) {
    switch (k->key()) {
      case Qt::Key_Down:
      case Qt::Key_Up:
      case Qt::Key_PageDown:
      case Qt::Key_PageUp:
        atos->setFocus();
        // The key is sent on to the list so that the first press already moves the row. It passes
        // through this filter again, now with the list as its object.
        QCoreApplication::sendEvent(atos, e);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        pick();
        return true;
      default: return false;
    }
  }
  return false;
}

void TAtd_AtoBusca::keyPressEvent(QKeyEvent* e) {
  // Enter never closes the window by itself.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  // Escape in the editor returns to the list and drops the edit; in the list it goes on to
  // QDialog, which rejects the dialog.
  if (e->key() == Qt::Key_Escape && PnCadastro->isVisible()) {
    showGrid();
    return;
  }
  QDialog::keyPressEvent(e);
}
