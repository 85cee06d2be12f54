#pragma once
// Scripted answers for modal dialogs. When scripting is on (tests, headless
// runs), the kernel's modal routines record what each dialog shows and let
// the next queued answer (or the handler) act on it: press keys, click
// panels, fill fields. A dialog nobody answers is cancelled and recorded as
// unanswered, so a test never hangs on it.
//
// In the modal-loop mode each dialog runs its routine's real modal loop and
// the answers are given from inside it, one at a time, once the dialog is the
// active window: keys then go to the control that has the focus, as a user's
// would, and a dialog hidden by another one ends its loop as it would for the
// user. Otherwise the dialog is shown without a loop and answered at once.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace DialogScript {
struct Shown {
  QString kind;     // "message", "question", "exception", or the dialog's class
  QString name;     // the dialog's object name
  QString title;
  QString text;
  QStringList buttons;  // captions of the visible buttons
  bool answered = true;
};
using Answer = std::function<void(QDialog& dialog)>;
using Handler = std::function<void(QDialog& dialog, const Shown& shown)>;

// Turns scripting on and forgets queued answers, the handler and the log;
// the modal-loop mode stays as it was.
void reset();
// Answers from inside the dialogs' real modal loops (see above).
void setModalLoop(bool on);
bool modalLoop();
// Turns scripting off (real modal loops again).
void disable();
bool active();

void push(Answer answer);
// A key press sent to the dialog (text for printable keys: "S", "N", "1").
void pushKey(int key, const QString& text = QString());
// A left click on the dialog's child of that object name.
void pushClick(const QString& objectName);
// Asked for every dialog once the queue is empty.
void setHandler(Handler handler);
int pending();
const QList<Shown>& shown();
// The texts shown so far, in order.
QStringList texts();

// Sends a key to the widget the way a user would (to the focused child when there is one).
void sendKey(QWidget* target, int key, const QString& text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier);
void click(QWidget* target);

// Used by ShowModalDimmed: records the dialog and answers it until it closes.
void run(QDialog& dialog);
// Used by the modal routines in the modal-loop mode: records the dialog,
// answers it from inside `loop` (the routine's own modal loop, which returns
// the dialog's result) and returns what the loop returns. An exception of an
// answer closes the dialog and passes on after the loop has ended.
int runModal(QDialog& dialog, const std::function<int()>& loop);
}  // namespace DialogScript
