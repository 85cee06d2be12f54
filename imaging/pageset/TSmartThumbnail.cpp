/*
 * Lays the page tiles out in a scroll area that fills its host, and turns keys and the wheel into
 * moves of the focus or of a page. UpdateItens does the whole layout: Prepare derives the cell
 * size, the loaders are told the tile size, the tiles get their numbers and place sets their
 * positions. The order of Itens is the page order that the scanner numbers and loads by, so a
 * change to it needs SyncStates and then UpdateItens. Nothing is laid out while the scanner's
 * FUpdate is off.
 */
#include "imaging/pageset/TSmartThumbnail.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "imaging/pageset/PageDialogs.h"
#include "imaging/pageset/TSmartScanner.h"
#include "imaging/pageset/TSmartThumbnailItem.h"
#include "core/ui/ModalDimmed.h"

TSmartThumbnail::TSmartThumbnail(TSmartScanner* scanner, QWidget* host) : QScrollArea(host), FSmartScanner(scanner) {
  setObjectName(QStringLiteral("TSmartThumbnail"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setFocusPolicy(Qt::StrongFocus);
  auto* container = new QWidget;
  container->setObjectName(QStringLiteral("ThumbnailContainer"));
  setWidget(container);
  setStyleSheet(QStringLiteral("QScrollBar:vertical { width: %1px; } QScrollBar:horizontal { height: %1px; }")
                    .arg(kScrollButton));
  verticalScrollBar()->setSingleStep(10);
  FollowHost(host);
}

TSmartThumbnail::~TSmartThumbnail() {
  // The tiles remove their files while the strip is still whole.
  qDeleteAll(Itens);
  Itens.clear();
}

void TSmartThumbnail::FollowHost(QWidget* host) {
  if (!host) return;
  if (parentWidget() != host) setParent(host);
  host->removeEventFilter(this);
  host->installEventFilter(this);
  setGeometry(host->rect());
  // Needed after a change of parent, since setParent hides the widget.
  show();
}

bool TSmartThumbnail::eventFilter(QObject* o, QEvent* e) {
  // A former host may still send its events here; while the strip is detached or under another
  // parent they are ignored.
  if (o == parentWidget() && e->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    UpdateItens();
  }
  return QScrollArea::eventFilter(o, e);
}

void TSmartThumbnail::Prepare() {
  const int w = width(), h = height();
  // With neither set, the longer side decides, and the choice stays for later calls. A wide strip
  // 200 high gets one row of 140 by 200 cells, a tall one 200 wide one column of 200 by 260.
  if (FLinhas == 0 && FColunas == 0) {
    if (w > h)
      FLinhas = 1;
    else
      FColunas = 1;
  }
  if (FLinhas != 0 && FColunas == 0) {
    FItensHeight = h / FLinhas;
    FItensWidth = int(FItensHeight * 0.7);
  } else if (FColunas != 0 && FLinhas == 0) {
    FItensWidth = w / FColunas;
    FItensHeight = int(FItensWidth * 1.3);
  } else if (FColunas != 0 && FLinhas != 0) {
    if (Align == HostAlign::Left || Align == HostAlign::Right) {
      FColunas = 1;
      FItensWidth = w;
      FItensHeight = int(w * 1.35);
      FLinhas = FItensHeight > 0 ? h / FItensHeight : 0;
    } else if (Align == HostAlign::Top || Align == HostAlign::Bottom) {
      FLinhas = 1;
      FItensHeight = h;
      FItensWidth = int(h * 0.7);
      FColunas = FItensWidth > 0 ? w / FItensWidth : 0;
    }
  }
}

QSize TSmartThumbnail::TileSize() const {
  if (Align == HostAlign::Client) return {FItensWidth, FItensHeight};
  // Leaves room for the scroll bar, and stays at 1 or more because a picture is not fitted to an
  // empty tile.
  return {std::max(1, FItensWidth - kScrollButton - 2), std::max(1, FItensHeight - kScrollButton - 2)};
}

void TSmartThumbnail::place() {
  const QSize tile = TileSize();
  const int n = int(Itens.size());
  QSize area;
  for (int i = 0; i < n; ++i) {
    QRect r;
    if (Align == HostAlign::Left || Align == HostAlign::Right) {
      r = QRect(0, i * tile.height(), tile.width(), tile.height());
    } else if (Align == HostAlign::Top || Align == HostAlign::Bottom) {
      r = QRect(i * tile.width(), 0, tile.width(), tile.height());
    } else if (FLinhas == 0) {
      // A width of 500 with cells of 140 by 200 gives 3 per row, so index 4 lands in column 1, row
      // 1, at (140, 200).
      const int perRow = std::max(1, width() / std::max(1, FItensWidth));
      r = QRect((i % perRow) * FItensWidth, (i / perRow) * FItensHeight, FItensWidth, FItensHeight);
    } else {
      const int perColumn = std::max(1, height() / std::max(1, FItensHeight));
      r = QRect((i / perColumn) * FItensWidth, (i % perColumn) * FItensHeight, FItensWidth, FItensHeight);
    }
    Itens[i]->setGeometry(r);
    // QRect's right and bottom are the last pixel inside, hence the + 1. The container is not
    // resized by the scroll area, so this sum sets the scroll range.
    area = area.expandedTo(QSize(r.right() + 1, r.bottom() + 1));
  }
  widget()->resize(area.expandedTo(QSize(1, 1)));
}

void TSmartThumbnail::UpdateItens() {
  if (!FSmartScanner->FUpdate || Itens.isEmpty()) return;
  setUpdatesEnabled(false);
  Prepare();
  FSmartScanner->SetLoaderTile(TileSize());
  const std::vector<PageRules::PageNumber> numbers = FSmartScanner->Numbers();
  for (int i = 0; i < Itens.size(); ++i) Itens[i]->SetNumber(numbers[size_t(i)], i == 0);
  place();
  setUpdatesEnabled(true);
  update();
}

// Changes only the list; the tiles keep their old places and numbers until the caller runs
// UpdateItens.
void TSmartThumbnail::Swap(int a, int b) {
  if (a < 0 || b < 0 || a >= Itens.size() || b >= Itens.size()) return;
  Itens.swapItemsAt(a, b);
  FSmartScanner->SyncStates();
}

void TSmartThumbnail::Remove(TSmartThumbnailItem* item) {
  const int index = int(Itens.indexOf(item));
  if (index < 0) return;
  // Out of the list first, as Removed rebuilds the walk's list from it; deleted last, as Removed
  // still reads the tile's state.
  Itens.removeAt(index);
  FSmartScanner->Removed(item);
  delete item;
  if (FSmartScanner->FFocused >= Itens.size()) FSmartScanner->FFocused = int(Itens.size()) - 1;
  UpdateItens();
  FSmartScanner->UpdateFocus();
}

void TSmartThumbnail::KeyDown(int key, Qt::KeyboardModifiers shift) {
  TSmartScanner* s = FSmartScanner;
  if (Itens.isEmpty()) return;
  const int before = s->FFocused;
  // Whole tiles that fit the height: 900 with cells of 270 gives 3, so a page key moves the focus
  // by 4.
  const int visible = FItensHeight > 0 ? height() / FItensHeight : 0;
  const bool ctrl = shift & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Up: s->FFocused = before - 1; break;
    case Qt::Key_Down: s->FFocused = before + 1; break;
    case Qt::Key_PageUp: s->FFocused = before - visible - 1; break;
    case Qt::Key_PageDown: s->FFocused = before + visible + 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const QImage page = Itens[before]->Bitmap();
      if (!page.isNull()) {
        TPageViewer viewer(page, window());
        ShowModalPlain(&viewer);
      }
      return;
    }
    case Qt::Key_Delete: s->ExecutarFuncao(TFuncao::Excluir); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (!ctrl) return;
      {
        const int other = before + (key == Qt::Key_Left ? -1 : 1);
        if (other < 0 || other >= Itens.size()) return;
        Swap(before, other);
        s->FFocused = other;
        UpdateItens();
      }
      break;
    default: return;
  }
  // A move past either end is dropped, not shortened: from index 8 of 10 pages, a step of 4 stays
  // at 8.
  if (s->FFocused < 0 || s->FFocused >= Itens.size()) s->FFocused = before;
  if (s->FFocused != before || key == Qt::Key_Left || key == Qt::Key_Right) s->UpdateFocus();
}

void TSmartThumbnail::MouseWheel(int delta) {
  TSmartScanner* s = FSmartScanner;
  const int before = s->FFocused;
  // Moves for a delta of exactly one notch; other values, such as 240 or 30, leave the focus
  // alone.
  if (delta == 120 && before > 0) s->FFocused = before - 1;
  if (delta == -120 && before + 1 < Itens.size()) s->FFocused = before + 1;
  if (s->FFocused != before) s->UpdateFocus();
}

void TSmartThumbnail::keyPressEvent(QKeyEvent* e) {
  KeyDown(e->key(), e->modifiers());
  e->accept();
}

void TSmartThumbnail::wheelEvent(QWheelEvent* e) {
  MouseWheel(e->angleDelta().y());
  e->accept();
}

void TSmartThumbnail::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  // First reached from the constructor's FollowHost, when Itens is still empty and the call
  // returns at once.
  UpdateItens();
}
