/*
 * Shows the scanner's focused page over the host's whole area, with its neighbours at the sides,
 * and lets the mouse drag, turn, scroll and zoom it. Carregar loads the three images and sizes
 * FRect, the rectangle that painting, dragging and centring share. It leaves the position as it
 * was, so a placement such as Centralizar has to follow it.
 */
#include "imaging/pageset/TSmartPreview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "core/kernel/ImageHelpers.h"
#include "imaging/pageset/TSmartScanner.h"
#include "imaging/pageset/TSmartThumbnail.h"
#include "imaging/pageset/TSmartThumbnailItem.h"

namespace {
constexpr int kSlideStep = 40;
constexpr int kGap = 10;
}  // namespace

TSmartPreview::TSmartPreview(TSmartScanner* scanner, QWidget* host) : QWidget(host), scanner_(scanner) {
  setObjectName(QStringLiteral("TSmartPreview"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  back_ = host ? host->palette().color(QPalette::Window) : palette().color(QPalette::Window);
  slide_.setInterval(10);
  connect(&slide_, &QTimer::timeout, this, &TSmartPreview::step);
  FollowHost(host);
}

void TSmartPreview::FollowHost(QWidget* host) {
  if (!host) return;
  if (parentWidget() != host) setParent(host);
  host->removeEventFilter(this);
  host->installEventFilter(this);
  setGeometry(host->rect());
  // Qt hides a widget when its parent changes, so it has to be shown again.
  show();
}

bool TSmartPreview::eventFilter(QObject* o, QEvent* e) {
  // Only the present parent counts; a former host may still have this filter installed.
  if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(o, e);
}

// Integer steps from left to right: width 1000 at zoom 120 gives 900, then 1080.
int TSmartPreview::DisplayWidth() const { return width() * 90 / 100 * FZoom / 100; }
int TSmartPreview::CenterLeft() const { return (width() - FRect.width()) / 2; }

QImage TSmartPreview::scaled(int index, int w) {
  const QList<TSmartThumbnailItem*> items = scanner_->Itens();
  // An index outside the set gives a null image, so the first and last pages have no neighbour on
  // that side.
  if (index < 0 || index >= items.size() || w <= 0) return QImage();
  const QString base = items[index]->FFileName();
  for (const Cached& c : cache_)
    if (c.base == base && c.width == w && !c.image.isNull()) return c.image;
  QImage bmp = items[index]->Bitmap();
  if (bmp.isNull()) return bmp;
  ResizeBitmapToWidth(bmp, w);
  // New entries go in front and a hit does not move its entry, so the one loaded longest ago is
  // dropped first.
  cache_.prepend({base, w, bmp});
  while (cache_.size() > 6) cache_.removeLast();
  return bmp;
}

void TSmartPreview::Carregar() {
  const int w = DisplayWidth();
  const int f = scanner_->FFocused;
  IMGS[0] = scaled(f - 1, w);
  IMGS[1] = scaled(f, w);
  IMGS[2] = scaled(f + 1, w);
  FRect.setSize(IMGS[1].size());
  FMouseDown = false;
}

void TSmartPreview::Centralizar(bool animated) {
  if (!animated) {
    slide_.stop();
    FCentralizando = false;
    FRect.moveLeft(CenterLeft());
    update();
    return;
  }
  // From here the timer moves the page; step ends the slide by calling back with false.
  FCentralizando = true;
  slide_.start();
}

void TSmartPreview::step() {
  const int target = CenterLeft();
  const int left = FRect.left();
  // The last stretch is a jump, so the page cannot swing past the centre: from 130 to a target of
  // 50 it goes to 90, then straight to 50.
  if (std::abs(target - left) <= kSlideStep) {
    Centralizar(false);
    return;
  }
  FRect.moveLeft(left + (target > left ? kSlideStep : -kSlideStep));
  update();
}

void TSmartPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), back_);
  if (IMGS[1].isNull()) return;
  p.drawImage(FRect.topLeft(), IMGS[1]);
  // Neighbours are drawn at top 0 however far the page is scrolled, and only when it leaves room
  // on their side.
  if (!IMGS[0].isNull() && FRect.left() > 0) p.drawImage(FRect.left() - kGap - IMGS[0].width(), 0, IMGS[0]);
  if (!IMGS[2].isNull() && FRect.left() + FRect.width() < width()) p.drawImage(FRect.left() + FRect.width() + kGap, 0, IMGS[2]);
}

void TSmartPreview::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  slide_.stop();
  FCentralizando = false;
  FMouseDown = true;
  FPoint = e->position().toPoint();
}

void TSmartPreview::mouseMoveEvent(QMouseEvent* e) {
  if (!FMouseDown || IMGS[1].isNull()) return;
  const QPoint at = e->position().toPoint();
  const QPoint d = at - FPoint;
  FPoint = at;
  const int left = FRect.left() + d.x();
  // A page 1200 high in a widget 800 high can move between -400 and 0; a shorter one stays at 0,
  // since min keeps the lower bound from exceeding the upper.
  const int top = std::clamp(FRect.top() + d.y(), std::min(0, height() - FRect.height()), 0);
  FRect.moveTo(left, top);
  const int quarter = width() / 4;
  const int count = scanner_->Count();
  const int f = scanner_->FFocused;
  if (left < -quarter && f + 1 < count) {
    // The next page starts where it was drawn and slides in.
    const int from = left + FRect.width() + kGap;
    FMouseDown = false;
    scanner_->FFocused = f + 1;
    scanner_->UpdateFocus();
    FRect.moveLeft(from);
    return;
  }
  if (left > quarter && f > 0) {
    // Read before the focus changes, while IMGS[0] is still the page being turned to.
    const int prevWidth = IMGS[0].width();
    FMouseDown = false;
    scanner_->FFocused = f - 1;
    scanner_->UpdateFocus();
    FRect.moveLeft(left - kGap - prevWidth);
    return;
  }
  update();
}

void TSmartPreview::mouseReleaseEvent(QMouseEvent*) {
  // A page turn during the drag has already cleared the flag, so this release starts no centring.
  if (!FMouseDown) return;
  FMouseDown = false;
  // A drag that did not reach the next page gives the page back to the centre.
  Centralizar(true);
}

void TSmartPreview::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  e->accept();
  if (delta == 0 || IMGS[1].isNull()) return;
  if (e->modifiers() & Qt::ControlModifier) {
    const int zoom = FZoom + (delta > 0 ? 20 : -20);
    if (zoom < 100 || zoom > 200) return;
    const double factor = delta > 0 ? 1.2 : 1.0 / 1.2;
    FZoom = zoom;
    FRect.moveTo(int(FRect.left() * factor), int(FRect.top() * factor));
    const int top = FRect.top();
    Carregar();
    // The limit depends on the page height at the new zoom, so it can only be applied after
    // Carregar.
    FRect.moveTop(std::clamp(top, std::min(0, height() - FRect.height()), 0));
    Centralizar(false);
    return;
  }
  // Wheel away from the clerk shows the lower part of the page.
  const int top = std::clamp(FRect.top() + (delta > 0 ? 200 : -200), std::min(0, height() - FRect.height()), 0);
  FRect.moveTop(top);
  update();
}

void TSmartPreview::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (scanner_->Count() == 0 || !scanner_->FUpdate) return;
  // Display widths follow the widget's width, so images cached for the old size are dropped.
  cache_.clear();
  Carregar();
  Centralizar(false);
}
