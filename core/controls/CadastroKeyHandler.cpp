#include "core/controls/CadastroKeyHandler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "core/kernel/TypedAmount.h"

namespace {

QWidget* formOf(QObject* sender) {
  auto* w = qobject_cast<QWidget*>(sender);
  if (!w) return nullptr;
  return w->window();
}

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
  QWidget* w = from->nextInFocusChain();
  while (w && w != from) {
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == from->window()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
    w = w->nextInFocusChain();
  }
}

void CadastroOnKeyPress(QObject* sender, QChar& key) {
  QWidget* form = formOf(sender);
  if (auto* host = dynamic_cast<KeyPressHost*>(form)) host->OnKeyPress(sender, key);
  if (key.isNull()) return;

  if (key == u'\r') {
    key = QChar();
    auto* w = qobject_cast<QWidget*>(sender);
    FocusNextControl(w && !w->isWindow() ? w : QApplication::focusWidget());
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
  key = QChar();
  if (!r.changed) return;
  edit->setText(r.text);
  edit->setCursorPosition(r.caret);
}

void InstallCadastroKeyHandler(QWidget* control) {
  static QObject* owner = new QObject(qApp);
  static KeyFilter* filter = new KeyFilter(owner);
  control->installEventFilter(filter);
}
