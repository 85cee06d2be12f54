/*
 * Feeds scripted answers to dialogs and logs what each one showed. Both entry points first log the
 * dialog through record, then take answers from the front of one shared queue. run calls them
 * directly on a dialog that is already visible, while runModal lets a timer-driven LoopAnswerer
 * call them from inside the loop it is given. The queue is not tied to particular dialogs: an
 * answer goes to the dialog being served when its turn comes. reset empties the queue, so answers
 * are pushed after it.
 */
#include "core/ui/DialogScript.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <exception>

namespace {
// Only stored and reported here: run and runModal check neither flag, so the caller chooses
// between them.
bool g_active = false;
bool g_modalLoop = false;
std::deque<DialogScript::Answer> g_answers;
DialogScript::Handler g_handler;
QList<DialogScript::Shown> g_shown;

// Returns an index and not a reference, because a dialog opened by an answer appends to the same
// list and may move its elements.
qsizetype record(QDialog& dialog) {
  DialogScript::Shown s;
  s.kind = dialog.property("scriptKind").toString();
  if (s.kind.isEmpty()) s.kind = QString::fromLatin1(dialog.metaObject()->className());
  s.name = dialog.objectName();
  s.title = dialog.property("scriptTitle").toString();
  s.text = dialog.property("scriptText").toString();
  s.buttons = dialog.property("scriptButtons").toStringList();
  g_shown << s;
  return g_shown.size() - 1;
}

// Gives one dialog its answers from inside its modal loop.
class LoopAnswerer : public QObject {
 public:
  LoopAnswerer(QDialog& dialog, qsizetype index) : dialog_(&dialog), index_(index) {}
  // The zero delay puts the first step off until the modal loop handles events. With this as
  // context, a pending call is dropped when the answerer is destroyed.
  void start() { QTimer::singleShot(0, this, [this] { step(); }); }
  std::exception_ptr error;

 private:
  void step() {
    if (!dialog_ || !dialog_->isVisible()) return;
    // A user types into the dialog once it is in front; wait for that, boundedly.
    // On a loaded machine the platform's activation can be lost between two
    // dialogs: ask for it again, as a user would click on the dialog.
    if (QApplication::activeWindow() != dialog_ && waits_++ < 200) {
      if (waits_ % 40 == 0) dialog_->activateWindow();
      // At most 200 polls of 5 ms, about one second, are spent per dialog, since waits_ is not
      // reset between answers. After that the answer is given even to an inactive window.
      QTimer::singleShot(5, this, [this] { step(); });
      return;
    }
    try {
      if (!g_answers.empty()) {
        // Taken off the queue before it runs, so that a dialog opened by this answer gets the next
        // one and not the same again.
        DialogScript::Answer a = std::move(g_answers.front());
        g_answers.pop_front();
        any_ = true;
        a(*dialog_);
      } else if (g_handler && !any_) {
        any_ = true;
        DialogScript::Handler h = g_handler;
        h(*dialog_, g_shown[index_]);
      } else {
        if (!any_) g_shown[index_].answered = false;
        // A dialog that refuses to close when nothing is left to answer
        // would spin here for ever: the second refusal ends it outright.
        if (refused_++ > 0) dialog_->done(QDialog::Rejected);
        else dialog_->reject();
        if (dialog_ && dialog_->isVisible()) start();
        return;
      }
    } catch (...) {
      // Kept here because an exception must not travel through Qt's event loop; runModal throws it
      // again once the loop has returned.
      error = std::current_exception();
      if (dialog_) dialog_->reject();
      return;
    }
    if (dialog_ && dialog_->isVisible()) start();
  }
  // Turns null if an answer deletes the dialog, hence the tests after each call.
  QPointer<QDialog> dialog_;
  qsizetype index_;
  // Once set, the handler gets no turn on this dialog, and the dialog stays logged as answered.
  bool any_ = false;
  int waits_ = 0;
  int refused_ = 0;
};
}  // namespace

namespace DialogScript {

void reset() {
  g_active = true;
  g_answers.clear();
  g_handler = nullptr;
  g_shown.clear();
}

void disable() {
  reset();
  g_active = false;
}

bool active() { return g_active; }

void setModalLoop(bool on) { g_modalLoop = on; }
bool modalLoop() { return g_modalLoop; }

void push(Answer answer) { g_answers.push_back(std::move(answer)); }

void pushKey(int key, const QString& text) {
  push([key, text](QDialog& d) { sendKey(&d, key, text); });
}

void pushClick(const QString& objectName) {
  push([objectName](QDialog& d) {
    auto* w = d.findChild<QWidget*>(objectName);
    // A name that matches no child does nothing, yet the answer is used up.
    if (w) click(w);
  });
}

void setHandler(Handler handler) { g_handler = std::move(handler); }
int pending() { return int(g_answers.size()); }
const QList<Shown>& shown() { return g_shown; }

QStringList texts() {
  QStringList out;
  for (const Shown& s : g_shown) out << s.text;
  return out;
}

void sendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers mods) {
  QWidget* w = target;
  // Prefers the application's focus widget when it lies inside the target, then the one the target
  // itself remembers, and last the target.
  if (QWidget* f = QApplication::focusWidget(); f && target->isAncestorOf(f)) w = f;
  else if (QWidget* f2 = target->focusWidget()) w = f2;
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  if (target) QApplication::sendEvent(w, &release);
}

void click(QWidget* target) {
  const QPointF p(target->width() / 2.0, target->height() / 2.0);
  const QPointF g = target->mapToGlobal(p);
  QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

int runModal(QDialog& dialog, const std::function<int()>& loop) {
  LoopAnswerer answerer(dialog, record(dialog));
  answerer.start();
  const int result = loop();
  if (answerer.error) std::rethrow_exception(answerer.error);
  return result;
}

void run(QDialog& dialog) {
  const qsizetype index = record(dialog);
  // A copy, so what the handler receives stays valid while nested dialogs extend the log.
  const Shown s = g_shown[index];
  bool any = false;
  // An answer that leaves the dialog open is followed by the next in the queue. The handler gets
  // one turn, and none after a queued answer.
  while (dialog.isVisible()) {
    if (!g_answers.empty()) {
      Answer a = std::move(g_answers.front());
      g_answers.pop_front();
      any = true;
      a(dialog);
    } else if (g_handler && !any) {
      any = true;
      Handler h = g_handler;
      h(dialog, s);
    } else {
      break;
    }
  }
  if (dialog.isVisible()) {
    if (!any) g_shown[index].answered = false;
    dialog.reject();
    if (dialog.isVisible()) dialog.done(QDialog::Rejected);
  }
}

}  // namespace DialogScript
