#pragma once
// The shared handlers of the program's dialogs: a title panel drags its
// window, and panels or labels used as buttons change colour under the mouse.
#include <QPoint>
#include <Qt>

class QObject;
class QWidget;

// X, Y are the pointer's position inside the sender.
void TitleMouseDown(QObject* sender, Qt::MouseButton button, int x, int y);
void TitleMouseUp(QObject* sender, Qt::MouseButton button, int x, int y);
void TitleMouseMove(QObject* sender, int x, int y);
bool TitleDragging();

// Under the mouse a panel or label turns #496369; on leaving it takes the
// colour of its tag (1 #0080FF, 2 #BB3B3B, 3 its parent's, 4 #E3E3E3).
// An image passes the event to its parent.
void HoverMouseEnter(QObject* sender);
void HoverMouseLeave(QObject* sender);

// Routes the control's mouse events to the handlers above.
void BindTitleHandlers(QWidget* titlePanel);
void BindHoverHandlers(QWidget* control);
