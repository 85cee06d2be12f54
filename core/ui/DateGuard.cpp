/*
 * Watches a date edit through an event filter and shows a message when its text is not a date.
 * Enter, a digit that had no effect and loss of focus lead to the same refusal, which waits for
 * the current event to finish, shows the message and brings the focus back to the day. One flag
 * keeps these paths from setting each other off.
 */
#include "core/ui/DateGuard.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "core/ui/sist_KernelMSG_Unit.h"

namespace {
bool textIsDate(const QDateTimeEdit* e) {
  const QString text = e->findChild<QLineEdit*>()->text();
  return e->locale().toDateTime(text, e->displayFormat()).isValid() || e->locale().toDate(text, e->displayFormat()).isValid();
}

class Guard : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* edit = static_cast<QDateTimeEdit*>(o);
    // The message box takes the focus from the edit; without this test that FocusOut could call
    // for another message.
    if (busy_) return false;
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (textIsDate(edit)) return false;
        refuse(edit);
        // True swallows the key, so Enter does not move on from a wrong date.
        return true;
      }
      // The edit drops a digit that would make a day the month does not
      // have; a digit that changed nothing was such a one.
      if (k->text().size() == 1 && k->text().at(0).isDigit()) {
        const QString before = edit->findChild<QLineEdit*>()->text();
        QPointer<QDateTimeEdit> guarded(edit);
        QTimer::singleShot(0, this, [this, guarded, before] {
          if (guarded && !busy_ && guarded->hasFocus() && guarded->findChild<QLineEdit*>()->text() == before)
            refuse(guarded);
        });
      }
      return false;
    }
    if (e->type() == QEvent::FocusOut && !textIsDate(edit)) refuse(edit);
    return false;
  }

 private:
  // The message runs after the event, once the edit has handled it.
  void refuse(QDateTimeEdit* edit) {
    busy_ = true;
    QPointer<QDateTimeEdit> guarded(edit);
    QTimer::singleShot(0, this, [this, guarded] {
      ShowMessageBox(QString::fromUtf8(InvalidDateText()));
      if (guarded) {
        guarded->activateWindow();
        guarded->setFocus(Qt::OtherFocusReason);
        guarded->setSelectedSection(QDateTimeEdit::DaySection);
      }
      busy_ = false;
    });
  }
  bool busy_ = false;
};
}  // namespace

const char* InvalidDateText() { return "Data inválida."; }

void GuardTypedDate(QDateTimeEdit* edit) {
  // The property marks the edit, so a second call does not add a second filter and with it a
  // second message.
  if (!edit || edit->property("ledranoDateGuard").toBool()) return;
  edit->setProperty("ledranoDateGuard", true);
  edit->installEventFilter(new Guard(edit));
}
