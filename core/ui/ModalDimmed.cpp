#include "core/ui/ModalDimmed.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include "core/ui/DialogScript.h"
#include "core/ui/Panels.h"

namespace {
class DimOverlay : public QWidget {
 public:
  explicit DimOverlay(QWidget* host)
      : QWidget(host, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("DimmingOverlay"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(DimmedModal::workArea());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 160));
  }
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
}  // namespace DimmedModal
