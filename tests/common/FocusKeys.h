// Keys for dialogs driven through their real modal loop: always sent to the
// control that has the focus, never to the dialog object.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QtTest>

namespace FocusKeys {

// The control that has the focus, or the window in front when none of its
// controls takes the focus (a message box), as a key from the keyboard goes.
// After a dialog closed the one below comes to the front a moment later; on a
// loaded machine that activation can be lost, and the dialog in front is then
// activated again, as a user's click would.
inline QWidget* focused()
{
    const auto ready = [] {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* active = QApplication::activeWindow();
        if (modal && active != modal)
            return static_cast<QWidget*>(nullptr);
        if (QWidget* f = QApplication::focusWidget())
            return f;
        return active && active->isVisible() ? active : nullptr;
    };
    QDeadlineTimer deadline(5000);
    int waits = 0;
    QWidget* w = ready();
    while (!w && !deadline.hasExpired()) {
        if (++waits % 40 == 0) {
            if (QWidget* front = QApplication::activeModalWidget())
                front->activateWindow();
        }
        QTest::qWait(5);
        w = ready();
    }
    return w ? w : QApplication::focusWidget();
}

inline void key(Qt::Key k)
{
    if (QWidget* w = focused())
        QTest::keyClick(w, k);
}

// Any text, accents included, as key presses carrying it.
inline void typeText(const QString& text)
{
    for (const QChar ch : text) {
        QWidget* w = focused();
        if (!w)
            return;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace FocusKeys
