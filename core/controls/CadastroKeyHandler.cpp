/*
 * Turns key presses in entry fields into focus moves or amounts typed from the right. One filter,
 * shared by the controls it is installed on, reduces a key press to a single character and passes
 * it by reference to the form first, then to the Enter rule, then to the amount rule. What is left
 * in that character decides the event: null stops it, a different one is sent in its place, and an
 * unchanged one goes on to the control.
 */
#include "core/controls/CadastroKeyHandler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "core/kernel/TypedAmount.h"
#include "core/ui/Panels.h"

namespace {

class KeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    QChar key = KeyCharOf(*ke);
    if (key.isNull()) return false;
    const QChar before = key;
    CadastroOnKeyPress(watched, key);
    if (key.isNull()) return true;
    if (key != before) {
      // The form changed the key: deliver the new character instead.
      QKeyEvent changed(QEvent::KeyPress, 0, ke->modifiers(), QString(key));
      // sendEvent runs the control's filters again, so with this one still installed the replaced
      // character would go through the form's rules a second time.
      removeFromWatched(watched);
      QCoreApplication::sendEvent(watched, &changed);
      watched->installEventFilter(this);
      return true;
    }
    return false;
  }

 private:
  void removeFromWatched(QObject* watched) { watched->removeEventFilter(this); }
};

}  // namespace

QChar KeyCharOf(const QKeyEvent& e) {
  switch (e.key()) {
    // These keys carry control characters as text, which the test below turns into null, so they
    // are mapped first.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QChar(u'\r');
    case Qt::Key_Backspace:
      return QChar(u'\b');
    default:
      break;
  }
  const QString t = e.text();
  if (t.isEmpty() || (t[0].unicode() < 32 && t[0] != u'\x1b')) return QChar();
  return t[0];
}

void FocusNextControl(QWidget* from) {
  if (!from) return;
  // The tab order of a module window goes round inside it: the main window's
  // chain runs on into the other module tabs.
  QWidget* form = FormOf(from);
  if (from == form) {
    QWidget* f = QApplication::focusWidget();
    // With the focus outside the form there is no control to move on from, so the first one in the
    // chain that accepts Tab is taken.
    if (!f || !form->isAncestorOf(f)) {
      for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain())
        if (form->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
          w->setFocus(Qt::TabFocusReason);
          return;
        }
      return;
    }
    from = f;
  }
  QWidget* w = from->nextInFocusChain();
  while (w && w != from) {
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && (!form || form->isAncestorOf(w))) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
    w = w->nextInFocusChain();
  }
}

void CadastroOnKeyPress(QObject* sender, QChar& key) {
  // The form of a field in a module tab is the module window, not the main window.
  QWidget* form = FormOf(sender);
  if (auto* host = dynamic_cast<KeyPressHost*>(form)) host->OnKeyPress(sender, key);
  if (key.isNull()) return;

  if (key == u'\r') {
    key = QChar();
    auto* w = qobject_cast<QWidget*>(sender);
    FocusNextControl(w ? w : QApplication::focusWidget());
    return;
  }

  auto* edit = qobject_cast<QLineEdit*>(sender);
  if (!edit || !(edit->alignment() & Qt::AlignRight)) return;
  const auto kind = TypedAmount::kindFromName(edit->objectName());
  if (!kind) return;
  TypedAmount::KeyResult r;
  if (*kind == TypedAmount::Kind::Money) {
    TypedAmount::MoneyOptions o;
    o.minusFlipsSign = true;
    r = TypedAmount::moneyKey(edit->text(), key, o);
  } else {
    r = TypedAmount::measureKey(edit->text(), key, *kind);
  }
  // Swallowed even when the text stays the same, so a character the amount rejects never reaches
  // the edit. setText moves the caret to the end, hence the caret is placed after it.
  key = QChar();
  if (!r.changed) return;
  edit->setText(r.text);
  edit->setCursorPosition(r.caret);
}

bool TypeMoneyKey(QLineEdit* edit, const QKeyEvent& event) {
  const QChar c = KeyCharOf(event);
  // Enter and Escape are not printable, so they give false and stay with the caller.
  if (c.isNull() || !(c.isPrint() || c == u'\b')) return false;
  const TypedAmount::KeyResult r = TypedAmount::moneyKey(edit->text(), c);
  if (r.changed) {
    edit->setText(r.text);
    edit->setCursorPosition(r.caret);
  }
  return true;
}

void InstallCadastroKeyHandler(QWidget* control) {
  // The filter holds no state, so one serves every control passed in. It belongs to the
  // application object, which must exist at the first call.
  static QObject* owner = new QObject(qApp);
  static KeyFilter* filter = new KeyFilter(owner);
  control->installEventFilter(filter);
}
