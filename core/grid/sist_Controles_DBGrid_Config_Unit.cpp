/*
 * Lists a grid's columns as checkable items and passes each tick straight to the grid.
 * ConfigurarDBGrid reuses the open window or makes one, points it at the grid and then calls fill,
 * so list rows follow the grid's column order. Restoring rebuilds the columns from the dataset's
 * fields and refills the list. Storing the layout and the limit happens only on saving. A window
 * on its way out gives up its object name, the key by which instance finds it.
 */
#include "core/grid/sist_Controles_DBGrid_Config_Unit.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <climits>

#include "core/data/sist_DModule_Unit.h"
#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/grid/GridLayoutStore.h"
#include "core/kernel/UiHooks.h"

Tsist_Controles_DBGrid_Config::Tsist_Controles_DBGrid_Config(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sist_Controles_DBGrid_Config"));
  setWindowTitle(QStringLiteral("Selecionar Colunas"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  setFixedSize(333, 187);

  // Fixed places as the window was designed.
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  CheckListBox1->setGeometry(8, 8, 316, 145);
  Button3 = new QPushButton(QStringLiteral("Restaurar"), this);
  Button3->setObjectName(QStringLiteral("Button3"));
  Button3->setGeometry(7, 156, 74, 25);
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("Bevel1"));
  box->setFrameShape(QFrame::Box);
  box->setGeometry(85, 157, 84, 25);
  Label1 = new QLabel(QStringLiteral("Limite"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(91, 163);
  SpinEdit1 = new QSpinBox(this);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  // The spin box's own default range of 0 to 99 would turn a LIMITE of 100 into 99.
  SpinEdit1->setRange(INT_MIN, INT_MAX);
  SpinEdit1->setGeometry(122, 158, 45, 22);
  Button1 = new QPushButton(QStringLiteral("Cancelar"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(172, 156, 74, 25);
  Button2 = new QPushButton(QStringLiteral("Salvar"), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(250, 156, 74, 25);

  connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) CheckListBox1ClickCheck(CheckListBox1->row(item), item->checkState() == Qt::Checked);
  });
  connect(Button3, &QPushButton::clicked, this, &Tsist_Controles_DBGrid_Config::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &Tsist_Controles_DBGrid_Config::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &Tsist_Controles_DBGrid_Config::Button1Click);
}

Tsist_Controles_DBGrid_Config* Tsist_Controles_DBGrid_Config::instance() {
  // A hidden window waiting for deletion can still be in this list; its cleared name is what keeps
  // it from being found.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("sist_Controles_DBGrid_Config"))
      if (auto* c = qobject_cast<Tsist_Controles_DBGrid_Config*>(w)) return c;
  return nullptr;
}

void Tsist_Controles_DBGrid_Config::fill() {
  // Setting flags and check states emits itemChanged as a user's click does; without this flag the
  // refill would write back to the grid while its columns are being read.
  filling_ = true;
  CheckListBox1->clear();
  // The guarded pointer turns null if the grid is destroyed while this window is open; the list
  // then stays empty.
  if (DBGrid) {
    for (const TColumn& c : DBGrid->columns()) {
      auto* item = new QListWidgetItem(c.title, CheckListBox1);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
  }
  filling_ = false;
}

void Tsist_Controles_DBGrid_Config::CheckListBox1ClickCheck(int row, bool checked) {
  // The row serves as the column index, which holds because fill adds one item per column, hidden
  // ones included.
  if (DBGrid) DBGrid->setColumnVisible(row, checked);
}

void Tsist_Controles_DBGrid_Config::Button3Click() {
  if (!DBGrid || !DBGrid->dataSet()) return;
  // The new set replaces the grid's present columns entirely, so changes held only in those
  // columns are lost.
  QList<TColumn> cols = GridColumns::fromFields(*DBGrid->dataSet(), DBGrid->font());
  for (TColumn& c : cols) {
    // A column whose field is hidden keeps its place, unticked and with width 0, so list rows and
    // column indexes still match.
    if (!DBGrid->dataSet()->findField(c.fieldName)->Visible) {
      c.title = QStringLiteral("@Calculado");
      c.visible = false;
      c.width = 0;
    } else {
      c.visible = true;
    }
  }
  DBGrid->setColumns(cols);
  fill();
}

void Tsist_Controles_DBGrid_Config::Button2Click() {
  if (!DBGrid) return;
  try {
    QList<TColumn> cols = DBGrid->columns();
    // The cleared copy goes both to the grid and into the store, so the two agree.
    for (TColumn& c : cols) c.titleBold = c.bold = false;
    DBGrid->setColumns(cols);
    TClientDataSet* ds = DBGrid->dataSet();
    if (ds) ds->setSort({});
    DbConnection& db = DefaultConnection();
    GridLayoutStore::save(db, GridLayoutStore::Writer::ColumnChooser, sist_DModule ? sist_DModule->UsuarioID : 0,
                          GridLayoutStore::keyFor(ds), GridColumns::toBytes(cols));
    if (sist_DModule) {
      // Reached only when the layout was stored; if that throws, the old limit remains and the
      // window stays open for another try.
      sist_DModule->LIMITE = SpinEdit1->value();
      if (sist_DModule->ConfigIni)
        sist_DModule->ConfigIni->writeInteger(QStringLiteral("SISTEMA"), QStringLiteral("LIMITE"), SpinEdit1->value());
    }
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    return;
  }
  // Renamed at once, so a new call opens a fresh window instead of this one.
  setObjectName(QString());
  hide();
  // This runs inside the button's own clicked signal, so deletion must wait for the event loop.
  deleteLater();
}

// Closes without storing anything; column changes already made by ticks or by restoring stay on
// the grid.
void Tsist_Controles_DBGrid_Config::Button1Click() {
  // Renamed at once, so a new call opens a fresh window instead of this one.
  setObjectName(QString());
  hide();
  deleteLater();
}

void ConfigurarDBGrid(TDBGrid* Grid) {
  Tsist_Controles_DBGrid_Config* w = Tsist_Controles_DBGrid_Config::instance();
  if (!w) w = new Tsist_Controles_DBGrid_Config;
  w->DBGrid = Grid;
  w->fill();
  // Set on each call, so a number typed earlier but not saved is replaced; 100 applies without a
  // data module.
  w->SpinEdit1->setValue(sist_DModule ? sist_DModule->LIMITE : 100);
  w->show();
}
