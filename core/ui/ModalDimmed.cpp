#include "core/ui/ModalDimmed.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

namespace {
class DimOverlay : public QWidget {
 public:
  // Over a shown main window the overlay is a child of it that paints a
  // darkened picture of the window: no second top-level surface, so it looks
  // the same with and without a compositing manager. Without a main window
  // (a dialog of its own) it is a half-transparent window over the screen.
  explicit DimOverlay(QWidget* host)
      : QWidget(host, host && host->isVisible() ? Qt::Widget
                                                : Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("DimmingOverlay"));
    if (!isWindow()) {
      picture_ = host->grab();
      setAttribute(Qt::WA_OpaquePaintEvent);
      setGeometry(host->rect());
      return;
    }
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(DimmedModal::workArea());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    DimmedModal::paintShade(p, rect(), picture_);
  }

 private:
  QPixmap picture_;
};

QPointer<QWidget> g_host;
QPointer<QWidget> g_overlay;
QList<QPointer<QDialog>> g_stack;

void destroyOverlay() {
  if (g_overlay) {
    g_overlay->hide();
    delete g_overlay.data();
  }
  g_overlay = nullptr;
}

// Pops the dialog's entry however the dialog ended.
struct StackEntry {
  ~StackEntry() {
    if (!g_stack.isEmpty()) g_stack.removeLast();
    while (!g_stack.isEmpty() && !g_stack.last()) g_stack.removeLast();
    if (g_stack.isEmpty()) {
      destroyOverlay();
    } else {
      QDialog* top = g_stack.last();
      BringToFront(top);
      top->activateWindow();
    }
  }
};
}  // namespace

int ShowModalDimmed(QDialog* form) {
  DimmedModal::place(form);
  if (!g_overlay) g_overlay = new DimOverlay(g_host);
  g_overlay->show();
  BringToFront(g_overlay);
  g_stack.append(form);
  StackEntry entry;
  if (DialogScript::active() && DialogScript::modalLoop())
    return DialogScript::runModal(*form, [form] { return form->exec(); });
  if (DialogScript::active()) {
    form->setResult(0);
    form->show();
    BringToFront(form);
    DialogScript::run(*form);
    form->hide();
    return form->result();
  }
  return form->exec();
}

int ShowModalPlain(QDialog* form) {
  DimmedModal::place(form);
  if (DialogScript::active() && DialogScript::modalLoop())
    return DialogScript::runModal(*form, [form] { return form->exec(); });
  if (DialogScript::active()) {
    form->setResult(0);
    form->show();
    DialogScript::run(*form);
    form->hide();
    return form->result();
  }
  return form->exec();
}

namespace DimmedModal {
void setHost(QWidget* host) { g_host = host; }
QWidget* host() { return g_host; }
QWidget* shownHost() { return g_host && g_host->isVisible() ? g_host.data() : nullptr; }
void paintShade(QPainter& p, const QRect& r, const QPixmap& below) {
  if (!below.isNull()) p.drawPixmap(r, below);
  p.fillRect(r, QColor(0, 0, 0, 160));
}
QWidget* overlay() { return g_overlay; }
int stackDepth() { return int(g_stack.size()); }
QList<QDialog*> stack() {
  QList<QDialog*> out;
  for (const auto& d : g_stack) out << d.data();
  return out;
}
QRect workArea() {
  QScreen* screen = nullptr;
  if (QWidget* w = QApplication::activeWindow()) screen = w->screen();
  if (!screen && g_host) screen = g_host->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

QRect placeOver(const QSize& size, const QRect& over, const QRect& area) {
  QRect r(QPoint(0, 0), size);
  r.moveCenter(over.center());
  // Qt's own placement of a window not yet mapped allows for a frame these
  // borderless dialogs do not have, and lands them over the main title bar.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

void place(QDialog* form) {
  if (!form || !form->isWindow() || form->isVisible() || form->testAttribute(Qt::WA_Moved)) return;
  form->ensurePolished();
  if (!form->testAttribute(Qt::WA_Resized)) form->adjustSize();
  QRect over = workArea();
  if (QWidget* p = form->parentWidget()) over = p->window()->geometry();
  else if (g_host && g_host->isVisible()) over = g_host->geometry();
  form->move(placeOver(form->size(), over, workArea()).topLeft());
}
}  // namespace DimmedModal
