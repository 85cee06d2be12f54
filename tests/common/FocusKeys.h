// Keys for dialogs driven through their real modal loop: always sent to the
// control that has the focus, never to the dialog object.
#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QtTest>

namespace FocusKeys {

// The control that has the focus; after a message box closed the focus
// comes back to the dialog below a moment later.
inline QWidget* focused()
{
    QDeadlineTimer deadline(2000);
    while (!QApplication::focusWidget() && !deadline.hasExpired())
        QTest::qWait(5);
    return QApplication::focusWidget();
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
