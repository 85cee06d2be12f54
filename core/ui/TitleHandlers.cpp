/*
 * Drags windows by their title panels and recolours button-like controls under the mouse. Two
 * shared event filters turn Qt events into calls to the handlers, which can also be called
 * directly. A press stores the grab point, moves shift the window by the distance from it, and a
 * release ends the drag. Hovering saves a caption colour on the control itself, and leaving puts
 * it back.
 */
#include "core/ui/TitleHandlers.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

#include "core/ui/AppStyle.h"
#include "core/ui/Panels.h"

namespace {
// Where the title panel was pressed, in its own coordinates; one drag at a time uses it.
int g_x0 = 0;
int g_y0 = 0;
bool g_dragging = false;

class TitleFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        TitleMouseDown(o, m->button(), p.x(), p.y());
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        TitleMouseUp(o, m->button(), p.x(), p.y());
        break;
      }
      case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
        TitleMouseMove(o, p.x(), p.y());
        break;
      }
      default:
        break;
    }
    // The event is only watched: returning false lets the control handle it as usual.
    return false;
  }
};

class HoverFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Enter) HoverMouseEnter(o);
    else if (e->type() == QEvent::Leave) HoverMouseLeave(o);
    return false;
  }
};

TitleFilter* titleFilter() {
  // One filter serves every control and is never deleted. Installing it twice on a control does
  // not double the calls, as Qt keeps a filter once per object.
  static auto* f = new TitleFilter();
  return f;
}
HoverFilter* hoverFilter() {
  static auto* f = new HoverFilter();
  return f;
}

// The control a hover event is about: images stand for their parent.
QWidget* hoverTarget(QObject* sender) {
  auto* w = qobject_cast<QWidget*>(sender);
  if (!w) return nullptr;
  // This test comes first because a TImage is also a QFrame, through QLabel.
  if (qobject_cast<TImage*>(w)) return w->parentWidget();
  return qobject_cast<QFrame*>(w) ? w : nullptr;
}
}  // namespace

void TitleMouseDown(QObject*, Qt::MouseButton, int x, int y) {
  g_x0 = x;
  g_y0 = y;
  g_dragging = true;
}

void TitleMouseUp(QObject*, Qt::MouseButton, int, int) { g_dragging = false; }

bool TitleDragging() { return g_dragging; }

void TitleMouseMove(QObject* sender, int x, int y) {
  if (!g_dragging) return;
  auto* w = qobject_cast<QWidget*>(sender);
  if (!w) return;
  QWidget* form = w->window();
  if (!form || form == w) return;
  // The panel moves along with its window, so the grab point stays valid. Pressed at x 10 and
  // moved to x 14, a window at 100 goes to 104, and the pointer is at x 10 again.
  form->move(form->x() + x - g_x0, form->y() + y - g_y0);
}

void HoverMouseEnter(QObject* sender) {
  if (!sender) return;
  if (qobject_cast<TImage*>(sender)) {
    HoverMouseEnter(static_cast<QWidget*>(sender)->parentWidget());
    return;
  }
  QWidget* w = hoverTarget(sender);
  // A disabled button does not light up.
  if (!w || !w->isEnabled()) return;
  SetPanelColor(w, HoverColor());
  // Dark captions (the grey buttons of tag 4) turn white so they still read on the hover colour.
  const QColor text = TextColor(w);
  if (ContrastRatio(text, HoverColor()) < 4.5) {
    // The property exists only while the caption is recoloured, which tells HoverMouseLeave
    // whether there is a colour to restore.
    w->setProperty("ledranoRestText", text);
    SetTextColor(w, Qt::white);
  }
}

void HoverMouseLeave(QObject* sender) {
  if (!sender) return;
  if (qobject_cast<TImage*>(sender)) {
    HoverMouseLeave(static_cast<QWidget*>(sender)->parentWidget());
    return;
  }
  QWidget* w = hoverTarget(sender);
  // A control disabled under the mouse keeps the colours it was given for that state.
  if (!w || !w->isEnabled()) return;
  switch (Tag(w)) {
    case 1:
    case 2:
    case 4: SetPanelColor(w, TagColor(Tag(w))); break;
    case 3: SetParentColor(w); break;
    default: break;
  }
  const QVariant rest = w->property("ledranoRestText");
  if (rest.isValid()) {
    SetTextColor(w, rest.value<QColor>());
    w->setProperty("ledranoRestText", QVariant());
  }
}

void BindTitleHandlers(QWidget* titlePanel) { titlePanel->installEventFilter(titleFilter()); }

void BindHoverHandlers(QWidget* control) { control->installEventFilter(hoverFilter()); }
