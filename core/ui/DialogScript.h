#pragma once
// Scripted answers for modal dialogs. When scripting is on (tests, headless
// runs), ShowModalDimmed shows the dialog without a modal loop, records what
// it shows and lets the next queued answer (or the handler) act on it: press
// keys, click panels, fill fields. A dialog nobody answers is cancelled and
// recorded as unanswered, so a test never hangs on it.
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

// Turns scripting on and forgets queued answers, the handler and the log.
void reset();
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
}  // namespace DialogScript
