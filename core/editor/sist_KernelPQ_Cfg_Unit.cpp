/*
 * Builds a frameless dialog that lists the search grid's columns with tick boxes and writes each
 * tick straight to the grid. fill copies the columns into the list, so KernelPQ has to be set
 * before it is called; after that a list row serves as the index of the grid column. Reloading
 * puts the default search columns back, and confirming stores the grid's current set under the
 * user and the search form's layout key. Cancelling only closes the dialog and does not undo ticks
 * already applied.
 */
#include "core/editor/sist_KernelPQ_Cfg_Unit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

#include "core/ui/TitleHandlers.h"
#include <QPushButton>
#include <QVBoxLayout>

#include "core/dataset/TDBGrid.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/editor/sist_KernelPQ_Unit.h"
#include "core/grid/GridLayoutStore.h"
#include "core/kernel/UiHooks.h"

namespace {
// Sets both the Window and the Button roles, so the same call serves frames, labels and push
// buttons.
void paint(QWidget* w, const QColor& c, const QColor& text = Qt::white) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Button, c);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::ButtonText, text);
  w->setPalette(p);
}
}  // namespace

Tsist_KernelPQ_Cfg::Tsist_KernelPQ_Cfg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("sist_KernelPQ_Cfg"));
  setWindowTitle(QStringLiteral("Selecionar Colunas"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setFixedSize(306, 404);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 8);

  PnTitulo = new QFrame(this);
  PnTitulo->setObjectName(QStringLiteral("PnTitulo"));
  PnTitulo->setFixedHeight(35);
  paint(PnTitulo, QColor(0x34, 0x47, 0x4B));  // $4B4734
  auto* tl = new QHBoxLayout(PnTitulo);
  auto* caption = new QLabel(QStringLiteral("    Configurar Busca"), PnTitulo);
  caption->setObjectName(QStringLiteral("PnTituloCaption"));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  paint(caption, QColor(0x34, 0x47, 0x4B));
  tl->addWidget(caption, 1);
  n = new QLabel(QStringLiteral("×"), PnTitulo);
  n->setObjectName(QStringLiteral("n"));
  n->setCursor(Qt::PointingHandCursor);
  paint(n, QColor(0x34, 0x47, 0x4B));
  tl->addWidget(n);
  top->addWidget(PnTitulo);

  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  top->addWidget(CheckListBox1, 1);

  auto* buttons = new QHBoxLayout;
  form_btReload = new QPushButton(this);
  form_btReload->setObjectName(QStringLiteral("form_btReload"));
  paint(form_btReload, QColor(0xE3, 0xE3, 0xE3), Qt::black);
  auto* rl = new QHBoxLayout(form_btReload);
  rl->setContentsMargins(0, 0, 0, 0);
  // The label lies over the button and receives the mouse release itself, which is why eventFilter
  // handles it beside the button's clicked signal.
  form_btReloadImg = new QLabel(QStringLiteral("↻"), form_btReload);
  form_btReloadImg->setObjectName(QStringLiteral("form_btReloadImg"));
  form_btReloadImg->setAlignment(Qt::AlignCenter);
  rl->addWidget(form_btReloadImg);
  form_btReload->setFixedWidth(40);
  form_btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  form_btCancelar->setObjectName(QStringLiteral("form_btCancelar"));
  paint(form_btCancelar, QColor(0xBB, 0x3B, 0x3B));  // $3B3BBB
  form_btCancelar->setFont(bold);
  form_btConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
  form_btConfirmar->setObjectName(QStringLiteral("form_btConfirmar"));
  paint(form_btConfirmar, QColor(0x00, 0x80, 0xFF));  // $FF8000
  form_btConfirmar->setFont(bold);
  buttons->addWidget(form_btReload);
  buttons->addStretch();
  buttons->addWidget(form_btCancelar);
  buttons->addWidget(form_btConfirmar);
  top->addLayout(buttons);

  connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged also fires while fill sets flags and ticks; the guard keeps those changes from
    // being written back to the grid.
    if (!filling_) CheckListBox1ClickCheck(CheckListBox1->row(item), item->checkState() == Qt::Checked);
  });
  connect(form_btReload, &QPushButton::clicked, this, &Tsist_KernelPQ_Cfg::form_btReloadClick);
  connect(form_btCancelar, &QPushButton::clicked, this, &Tsist_KernelPQ_Cfg::form_btCancelarClick);
  connect(form_btConfirmar, &QPushButton::clicked, this, &Tsist_KernelPQ_Cfg::form_btConfirmarClick);
  // The title drags the dialog like every other title panel of the program.
  BindTitleHandlers(PnTitulo);
  for (QWidget* w : {static_cast<QWidget*>(n), static_cast<QWidget*>(form_btReloadImg)}) w->installEventFilter(this);
}

void Tsist_KernelPQ_Cfg::fill() {
  // Raised before the first item: each one enters the list unticked, so an unguarded setFlags
  // would hide the very column being read.
  filling_ = true;
  CheckListBox1->clear();
  if (KernelPQ) {
    for (const TColumn& c : KernelPQ->DBGrid->columns()) {
      auto* item = new QListWidgetItem(c.title, CheckListBox1);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
  }
  filling_ = false;
}

void Tsist_KernelPQ_Cfg::CheckListBox1ClickCheck(int row, bool checked) {
  // Row and column index agree because fill adds the items in grid order, hidden columns included.
  if (KernelPQ) KernelPQ->DBGrid->setColumnVisible(row, checked);
}

void Tsist_KernelPQ_Cfg::form_btReloadClick() {
  if (!KernelPQ) return;
  // Takes effect in the grid at once but is stored only by confirming. The list is filled again
  // afterwards so that its rows match the new columns.
  KernelPQ->DBGrid->setColumns(KernelPQ->searchColumns());
  fill();
}

void Tsist_KernelPQ_Cfg::form_btCancelarClick() { reject(); }

void Tsist_KernelPQ_Cfg::form_btConfirmarClick() {
  if (!KernelPQ) return;
  try {
    QList<TColumn> cols = KernelPQ->DBGrid->columns();
    // titleBold marks the sorted columns of the moment, so the bold flags are cleared before the
    // columns are serialised and do not come back with the stored layout.
    for (TColumn& c : cols) c.titleBold = c.bold = false;
    KernelPQ->DBGrid->setColumns(cols);
    // User and layout key are the pair CarregarPreferencias loads with; storing under another
    // would leave the layout unfound.
    GridLayoutStore::save(KernelPQ->Qry->connection(), GridLayoutStore::Writer::SearchForm, Tsist_KernelPQ::userId(),
                          KernelPQ->layoutKey(), GridColumns::toBytes(cols));
  } catch (const std::exception& e) {
    UiHooks::showException(e);
    // A failed store leaves the dialog open, with the columns still applied to the grid.
    return;
  }
  accept();
}

bool Tsist_KernelPQ_Cfg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  if (watched == n) {
    form_btCancelarClick();
    return true;
  }
  if (watched == form_btReloadImg) {
    form_btReloadClick();
    return true;
  }
  return false;
}
