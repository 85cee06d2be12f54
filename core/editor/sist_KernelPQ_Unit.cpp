/*
 * Runs the search of a register window: it turns the typed text into a filter, counts the matches,
 * fetches one page into Qry and copies it into the editor's dataset, which the grid shows. The
 * page buttons move LimitMIN and fetch again, either by a keyset statement for the form's own
 * query or by rewriting the limit of the statement in Qry. ownSql_, the page fields and
 * reverseRows_ describe the statement last run and have to change together with it. Keys typed in
 * the grid feed the search box, and the column set is loaded per user.
 */
#include "core/editor/sist_KernelPQ_Unit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/controller/ControlesSQL.h"
#include "core/controller/ListPager.h"
#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/ModalDialog.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/TTabela.h"
#include "core/editor/sist_KernelBT_Unit.h"
#include "core/editor/sist_KernelPQ_Cfg_Unit.h"
#include "core/grid/GridLayoutStore.h"
#include "core/ui/Icons.h"
#include "core/ui/Panels.h"
#include "core/kernel/UiHooks.h"

namespace {
const QColor kOrange(0x00, 0x80, 0xFF);  // $FF8000

QFrame* frame(QWidget* parent, const char* name) {
  auto* f = new QFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  return f;
}

QLabel* imageButton(QWidget* parent, const char* name, const char* icon) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFixedWidth(46);
  l->setAlignment(Qt::AlignCenter);
  l->setPixmap(Icons::render(QStringLiteral(":/icons/symbolic/%1.svg").arg(QLatin1String(icon)), QSize(22, 22), Qt::white));
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, kOrange);
  l->setPalette(p);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}
}  // namespace

Tsist_KernelPQ::Tsist_KernelPQ(QWidget* owner) : QWidget(owner), owner_(owner) {
  setObjectName(QStringLiteral("sist_KernelPQ"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);

  Qry = NewQryCONSULTA();

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setHandleWidth(15);
  top->addWidget(Splitter1);
  DBGrid = new TDBGrid(Splitter1);
  DBGrid->setObjectName(QStringLiteral("DBGrid"));
  Pan_GridPesquisa = frame(Splitter1, "Pan_GridPesquisa");
  Pan_GridPesquisa->setFixedHeight(52);
  Splitter1->addWidget(DBGrid);
  Splitter1->addWidget(Pan_GridPesquisa);
  Splitter1->setStretchFactor(0, 1);

  auto* bar = new QHBoxLayout(Pan_GridPesquisa);
  bar->setContentsMargins(0, 0, 0, 0);
  Pan_EdtPesquisa = frame(Pan_GridPesquisa, "Pan_EdtPesquisa");
  auto* el = new QHBoxLayout(Pan_EdtPesquisa);
  el->setContentsMargins(0, 0, 0, 0);
  EditBusca = new QLineEdit(Pan_EdtPesquisa);
  EditBusca->setObjectName(QStringLiteral("EditBusca"));
  EditBusca->setFrame(false);
  EditBusca->setPlaceholderText(QStringLiteral("Pesquisa de Palavra"));
  QFont ef(QStringLiteral("Arial"));
  ef.setPixelSize(25);
  ef.setBold(true);
  EditBusca->setFont(ef);
  QPalette ep = EditBusca->palette();
  ep.setColor(QPalette::Text, Qt::blue);
  EditBusca->setPalette(ep);
  el->addWidget(EditBusca, 1);
  PnPesquisar = frame(Pan_EdtPesquisa, "PnPesquisar");
  auto* pl = new QHBoxLayout(PnPesquisar);
  pl->setContentsMargins(0, 0, 0, 0);
  Image2 = imageButton(PnPesquisar, "Image2", "edit-find");
  pl->addWidget(Image2);
  el->addWidget(PnPesquisar);
  bar->addWidget(Pan_EdtPesquisa, 1);
  bar->addSpacing(4);

  pnFiltro = frame(Pan_GridPesquisa, "pnFiltro");
  auto* fl = new QHBoxLayout(pnFiltro);
  fl->setContentsMargins(0, 0, 0, 0);
  Image4 = imageButton(pnFiltro, "Image4", "view-list-bullet");
  fl->addWidget(Image4);
  bar->addWidget(pnFiltro);
  bar->addSpacing(4);

  PanelPaginacao = frame(Pan_GridPesquisa, "PanelPaginacao");
  auto* pg = new QVBoxLayout(PanelPaginacao);
  pg->setContentsMargins(1, 0, 1, 0);
  pg->setSpacing(0);
  Label9 = new QLabel(QStringLiteral("Paginação da Pesquisa"), PanelPaginacao);
  Label9->setObjectName(QStringLiteral("Label9"));
  Label9->setAlignment(Qt::AlignCenter);
  Label9->setAutoFillBackground(true);
  QPalette lp = Label9->palette();
  lp.setColor(QPalette::Window, QColor(0x88, 0xA6, 0xAC));  // $ACA688
  lp.setColor(QPalette::WindowText, Qt::white);
  Label9->setPalette(lp);
  QFont lf = Label9->font();
  lf.setBold(true);
  Label9->setFont(lf);
  pg->addWidget(Label9);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  for (int i = 0; i < 5; ++i) {
    // Two digits with a leading zero, so i = 0 reads 01. The caption is more than decoration:
    // btP1Click passes it to pageStart to find the page.
    btP[i] = new QPushButton(QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), PanelPaginacao);
    btP[i]->setObjectName(QStringLiteral("btP%1").arg(i + 1));
    btP[i]->setFlat(true);
    btP[i]->setFixedSize(30, 31);
    btP[i]->setEnabled(false);
    buttons->addWidget(btP[i]);
    connect(btP[i], &QPushButton::clicked, this, [this, i] {
      try {
        btP1Click(i);
      } catch (const std::exception& e) {
        UiHooks::showException(e);
      }
    });
  }
  pg->addLayout(buttons);
  // Five buttons of 30 pixels and a 1-pixel margin on each side make 152.
  PanelPaginacao->setFixedWidth(5 * 30 + 2);
  bar->addWidget(PanelPaginacao);
  bar->addSpacing(4);

  pnConfigurar = frame(Pan_GridPesquisa, "pnConfigurar");
  auto* cl = new QHBoxLayout(pnConfigurar);
  cl->setContentsMargins(0, 0, 0, 0);
  Image3 = imageButton(pnConfigurar, "Image3", "preferences-system");
  cl->addWidget(Image3);
  bar->addWidget(pnConfigurar);

  // A frame and its icon are both watched, since a click lands on whichever lies under the mouse;
  // the edit and the grid are watched for their keys.
  for (QObject* o : {static_cast<QObject*>(PnPesquisar), static_cast<QObject*>(Image2),
                     static_cast<QObject*>(pnConfigurar), static_cast<QObject*>(Image3),
                     static_cast<QObject*>(EditBusca), static_cast<QObject*>(DBGrid)})
    o->installEventFilter(this);
  connect(DBGrid, &TDBGrid::titleClicked, this, [this](int column, Qt::KeyboardModifiers m) {
    DBGridTitleClick(column, m.testFlag(Qt::ControlModifier));
  });
  connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { DBGridDblClick(); });
}

Tsist_KernelPQ::~Tsist_KernelPQ() = default;

int Tsist_KernelPQ::limit() { return sist_DModule ? sist_DModule->LIMITE : 100; }
int Tsist_KernelPQ::userId() { return sist_DModule ? sist_DModule->UsuarioID : 0; }

// Loading and storing both use this key, so it must give the same result at both times. It comes
// from the dataset when FormOf finds a form for it, otherwise from the owner's object name, or
// from an empty name without an owner.
QString Tsist_KernelPQ::layoutKey() const {
  if (Tabela && Tabela->Tabela && FormOf(Tabela->Tabela)) return GridLayoutStore::keyFor(Tabela->Tabela);
  return GridLayoutStore::key(owner_ ? owner_->objectName() : QString());
}

QList<TColumn> Tsist_KernelPQ::searchColumns() const {
  QList<TColumn> out;
  if (!Tabela) return out;
  for (const DB_Field& e : Tabela->Fields) {
    // Entries without a field object or not marked for search are left out. A field that is not
    // Visible still gets a column, only hidden, so the column chooser can tick it.
    if (!e.Busca || !e.Campo) continue;
    TColumn c;
    c.fieldName = e.Campo->fieldName();
    c.title = e.Campo->displayName();
    c.width = GridColumns::defaultWidth(*e.Campo, DBGrid ? DBGrid->font() : font());
    c.visible = e.Campo->Visible;
    out << c;
  }
  return out;
}

void Tsist_KernelPQ::applyLayout(const QList<TColumn>& columns) {
  QList<TColumn> cols = columns;
  // Caps wide columns only: a stored 350 becomes 200, while 120 stays.
  for (TColumn& c : cols) c.width = std::min(c.width, 200);
  DBGrid->setColumns(cols);
}

void Tsist_KernelPQ::CarregarPreferencias() {
  QList<TColumn> cols = DBGrid->columns();
  try {
    const GridLayoutStore::Stored s = GridLayoutStore::load(Qry->connection(), userId(), layoutKey());
    // Nothing stored keeps the columns the grid already has; stored bytes that cannot be parsed,
    // or a load that throws, fall back to the default search columns.
    if (s.found && !s.isNull && !s.value.isEmpty()) {
      const auto parsed = GridColumns::fromBytes(s.value);
      cols = parsed ? *parsed : searchColumns();
    }
  } catch (const std::exception&) {
    cols = searchColumns();
  }
  if (cols.isEmpty()) cols = searchColumns();
  if (Tabela) DBGrid->setDataSet(Tabela->Tabela);
  applyLayout(cols);
}

void Tsist_KernelPQ::runSearch(QObject* sender) {
  try {
    PnPesquisarClick(sender);
  } catch (const std::exception& e) {
    UiHooks::showException(e);
  }
}

void Tsist_KernelPQ::PnPesquisarClick(QObject* sender) {
  if (!Tabela) return;
  TDataField* column = DBGrid->selectedField();
  // The sender is null for Enter and the clicked widget for the search button, and the filter is
  // told which. No filter means no search, and the page on show stays as it is.
  const auto f = SearchSql::filter(EditBusca->text(), sender != nullptr, column, Qry->connection());
  if (!f) return;

  QList<TColumn> cols = DBGrid->columns();
  for (TColumn& c : cols) c.titleBold = c.bold = false;
  DBGrid->setColumns(cols);

  const QString table = Tabela->Tabela->objectName();
  if (CarregarQryCount) {
    CarregarQryCount(*Qry, table, *f);
  } else {
    Qry->close();
    Qry->setSQL(SearchSql::countStatement(table, *f));
    Qry->open();
  }
  Qry->first();
  LimitTOTAL = Qry->eof() ? 0 : Qry->field(0).asInteger();
  LimitMIN = 0;

  const QString ord = SearchSql::order(column ? column->fieldName() : QStringLiteral("ID"));
  // Cleared before the page query, so a host's CarregarQry or a table without NUMERO leaves it
  // empty, and btP1Click then only rewrites the limit of the statement in Qry.
  ownSql_.clear();
  reverseRows_ = false;
  if (CarregarQry) {
    CarregarQry(*Qry, table, *f, ord, LimitMIN);
  } else {
    const bool hasNumero = Tabela->Tabela->findField(QStringLiteral("NUMERO")) != nullptr;
    Qry->close();
    Qry->setSQL(SearchSql::pageStatement(table, *f, ord, hasNumero, LimitMIN, limit()));
    Qry->open();
    // Only an order made total by the number can be read from the end or by keyset.
    if (hasNumero) {
      // Read back from the query, so btP1Click can tell by comparison whether Qry still holds this
      // statement.
      ownSql_ = Qry->sql();
      // Filter, column and table are kept as used here, because the search text and the selected
      // column may have changed by the time a page button is clicked.
      pageFilter_ = QStringLiteral("WHERE 1 AND ") + *f;
      pageColumn_ = column ? column->fieldName() : QStringLiteral("ID");
      pageTable_ = table;
    }
  }
  CarregarDataSet();
}

void Tsist_KernelPQ::CarregarDataSet() {
  if (!Tabela) return;
  TClientDataSet& ds = *Tabela->Tabela;
  // Read-only is lifted and the controls are off during the copy. Both exits restore the two, go
  // to the first row and refresh the pager, so the window stays usable after an error.
  const bool wasReadOnly = ds.readOnly();
  ds.disableControls();
  try {
    ds.setReadOnly(false);
    if (ds.active()) ds.emptyDataSet();
    else ds.createDataSet();
    std::vector<TDataField*> target;
    // Fields are looked up once by column name instead of once per row; a column without a
    // matching field gives null and is skipped below.
    for (int c = 0; c < Qry->fieldCount(); ++c) target.push_back(ds.findField(Qry->result().column(c).name));
    const int rows = Qry->recordCount();
    for (int i = 0; i < rows; ++i) {
      // Record numbers start at 1. With 3 rows the plain order visits 1, 2, 3 and the reversed one
      // 3, 2, 1, which puts a page read from the end back into display order.
      Qry->setRecNo(reverseRows_ ? rows - i : i + 1);
      ds.append();
      for (int c = 0; c < Qry->fieldCount(); ++c)
        if (target[size_t(c)]) target[size_t(c)]->setValue(Qry->field(c).value());
      ds.post();
    }
  } catch (...) {
    ds.setReadOnly(wasReadOnly);
    ds.first();
    ds.enableControls();
    UpdatePaginacao();
    throw;
  }
  ds.setReadOnly(wasReadOnly);
  ds.first();
  ds.enableControls();
  UpdatePaginacao();
}

void Tsist_KernelPQ::UpdatePaginacao() {
  const SearchSql::Pager p = SearchSql::pager(LimitTOTAL, LimitMIN, limit());
  for (int i = 0; i < 5; ++i) {
    btP[i]->setText(p.captions[size_t(i)]);
    btP[i]->setEnabled(p.enabled[size_t(i)]);
    btP[i]->setFixedWidth(p.buttonWidth);
  }
  PanelPaginacao->setFixedWidth(p.panelWidth);
}

void Tsist_KernelPQ::btP1Click(int i) {
  if (i < 0 || i > 4) return;
  // Saved before LimitMIN moves: the plan needs the offset of the rows still on show as well as
  // the one wanted.
  const int shownMin = LimitMIN;
  LimitMIN = SearchSql::pageStart(i, btP[i]->text(), limit());
  std::optional<QString> sql;
  bool reverse = false;
  // Taken only while Qry still holds the form's own statement; for other SQL the kept filter and
  // order would not describe the rows.
  if (!ownSql_.isEmpty() && Qry->sql() == ownSql_) {
    // Deep pages without walking the offset; the rows are those of the plain statement.
    ListPager::Request r;
    r.filter = pageFilter_;
    r.column = pageColumn_;
    r.hasNumero = true;
    r.limitMin = LimitMIN;
    r.limite = limit();
    r.total = LimitTOTAL;
    r.shownMin = shownMin;
    r.shownRows = Qry->recordCount();
    if (r.shownRows > 0) {
      // pageBoundary counts result rows from 0. With 100 rows read in reverse, the first on show
      // is row 99 and the last is row 0.
      r.shownFirst = pageBoundary(reverseRows_ ? r.shownRows - 1 : 0);
      r.shownLast = pageBoundary(reverseRows_ ? 0 : r.shownRows - 1);
    }
    const ListPager::Plan plan = ListPager::PlanFor(r);
    reverse = plan.reverseRows;
    sql = QStringLiteral("SELECT * \rFROM ") + pageTable_ + u'\r' + plan.where + u'\r' + plan.limit;
  } else {
    sql = SearchSql::withLimit(Qry->sql(), LimitMIN, limit());
  }
  if (!sql) return;
  Qry->close();
  Qry->setSQL(*sql);
  reverseRows_ = false;
  Qry->open();
  reverseRows_ = reverse;
  // Follows the new statement; otherwise the next click would find no match and leave the keyset
  // path.
  if (!ownSql_.isEmpty()) ownSql_ = *sql;
  CarregarDataSet();
}

// Gives the SQL text of one result row's sort keys. An inner nullopt is a NULL in that key; an
// outer one means the row cannot serve as a boundary, because a key column is missing from the
// result or its type is not handled.
std::optional<QList<std::optional<QString>>> Tsist_KernelPQ::pageBoundary(int row) const {
  const DbResult& res = Qry->result();
  QList<std::optional<QString>> values;
  for (const ListPager::Key& k : ListPager::TotalOrder(pageColumn_, true)) {
    const int c = res.columnIndex(k.column);
    if (c < 0) return std::nullopt;
    if (res.isNull(row, c)) {
      values << std::nullopt;
      continue;
    }
    // The server's own text of the value reads back to the same value.
    switch (res.column(c).type) {
      case DbType::Integer:
      case DbType::LargeInt:
        values << res.text(row, c);
        break;
      case DbType::String:
      case DbType::Date:
      case DbType::DateTime:
      case DbType::Time:
        values << Qry->connection().quote(res.text(row, c));
        break;
      default:
        return std::nullopt;
    }
  }
  return values;
}

void Tsist_KernelPQ::DBGridTitleClick(int column, bool ctrl) {
  TClientDataSet* ds = DBGrid->dataSet();
  // The sort works on the rows already loaded, without a new query, so it covers the current page
  // only. With one row or none there is nothing to sort, and an index outside the columns is
  // ignored.
  if (!ds || ds->recordCount() <= 1 || column < 0 || column >= DBGrid->columns().size()) return;
  const QList<SortKey> keys = SearchSql::titleClick(ds->sortKeys(), DBGrid->columns()[column].fieldName, ctrl);
  QList<TColumn> cols = DBGrid->columns();
  for (TColumn& c : cols) {
    c.titleBold = false;
    for (const SortKey& k : keys)
      if (k.fieldName.compare(c.fieldName, Qt::CaseInsensitive) == 0) c.titleBold = true;
  }
  DBGrid->setColumns(cols);
  if (keys.isEmpty()) ds->setSort({});
  else ds->setSort(keys, QStringLiteral("result_order%1").arg(QRandomGenerator::global()->bounded(1000)));
}

void Tsist_KernelPQ::DBGridDblClick() {
  if (!Tabela || !Tabela->KernelBT || Tabela->Tabela->recordCount() == 0) return;
  try {
    // Goes through the bar's own click, so a double click brings the same area switch, error
    // display and signal as the Visualizar panel.
    Tabela->KernelBT->Ct_Voltar_PnClick(Tabela->KernelBT->Ct_Visualizar_Pn);
  } catch (...) {
  }
}

void Tsist_KernelPQ::pnConfigurarClick() {
  Tsist_KernelPQ_Cfg* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("sist_KernelPQ_Cfg")) dialog = qobject_cast<Tsist_KernelPQ_Cfg*>(w);
  // Owns the dialog only when this call made it; one found among the top-level windows is reused
  // and stays alive.
  std::unique_ptr<Tsist_KernelPQ_Cfg> own;
  if (!dialog) {
    own = std::make_unique<Tsist_KernelPQ_Cfg>();
    dialog = own.get();
  }
  dialog->KernelPQ = this;
  dialog->fill();
  ModalDialog::run(*dialog);
}

namespace {
// The nearest visible column beside the selected one; -1 at the edge.
int nearestVisible(const TDBGrid& grid, int from, int step) {
  // With columns 0 to 3 and column 1 hidden, a step of -1 from 2 skips 1 and gives 0; from 3 a
  // step of 1 gives -1.
  for (int i = from + step; i >= 0 && i < grid.columns().size(); i += step)
    if (grid.columns()[i].visible) return i;
  return -1;
}
}  // namespace

bool Tsist_KernelPQ::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == PnPesquisar || watched == Image2) {
      runSearch(watched);
      return true;
    }
    if (watched == pnConfigurar || watched == Image3) {
      pnConfigurarClick();
      return true;
    }
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  if (watched == EditBusca) {
    if (enter) {
      runSearch(nullptr);
      return true;
    }
    // Without Alt the edit handles the key itself; with it the arrows move the grid's row or
    // column while the focus stays in the edit.
    if (!(k->modifiers() & Qt::AltModifier)) return false;
    TClientDataSet* ds = DBGrid->dataSet();
    switch (k->key()) {
      case Qt::Key_Down:
        if (ds) ds->next();
        return true;
      case Qt::Key_Up:
        if (ds) ds->prior();
        return true;
      case Qt::Key_Left:
      case Qt::Key_Right: {
        const int to = nearestVisible(*DBGrid, DBGrid->selectedIndex(), k->key() == Qt::Key_Left ? -1 : 1);
        if (to >= 0) DBGrid->setSelectedIndex(to);
        return true;
      }
      default:
        return false;
    }
  }
  if (watched == DBGrid) {
    if (enter) {
      runSearch(nullptr);
      return true;
    }
    // Delete and Backspace act on the search text rather than on the grid's rows: Delete empties
    // it, Backspace removes the last character.
    if (k->key() == Qt::Key_Delete) {
      EditBusca->clear();
      return true;
    }
    if (k->key() == Qt::Key_Backspace) {
      QString t = EditBusca->text();
      t.chop(1);
      EditBusca->setText(t);
      return true;
    }
    const QString text = k->text();
    // Arrow and function keys carry no text and go on to the grid. Only a to z are raised to
    // capitals here; typedIntoSearch then decides whether the character joins the search text.
    if (text.size() == 1) {
      QChar c = text[0];
      if (c >= u'a' && c <= u'z') c = c.toUpper();
      if (SearchSql::typedIntoSearch(c)) {
        EditBusca->setText(EditBusca->text() + c);
        EditBusca->setCursorPosition(int(EditBusca->text().size()));
        return true;
      }
    }
  }
  return false;
}
