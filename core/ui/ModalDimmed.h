#pragma once
// Modal dialogs over a darkened screen. One half-transparent black overlay
// exists while at least one dialog is open this way; nested dialogs share it
// and the one below comes back to the front when the upper one closes.
#include <QList>
#include <QRect>
#include <QSize>

class QDialog;
class QPainter;
class QPixmap;
class QWidget;

// Shows the form modally over the overlay and returns its result. The caller
// creates and frees the form. An exception from the dialog passes on after
// the stack entry (and the overlay, when it was the last) is gone.
int ShowModalDimmed(QDialog* form);

// Shows the form modally without the overlay (answered by script like the rest).
int ShowModalPlain(QDialog* form);

namespace DimmedModal {
// The window the overlay belongs to (the main window); none: a window of its own.
void setHost(QWidget* host);
QWidget* host();
// The overlay while dialogs are open, else null.
QWidget* overlay();
int stackDepth();
QList<QDialog*> stack();
// The work area of the monitor nearest to the application window.
QRect workArea();
// The host when it is shown: an overlay over it is a child of it.
QWidget* shownHost();
// Paints the dimming: the picture of the window below (none over the
// screen) under black at 160 of 255.
void paintShade(QPainter& p, const QRect& r, const QPixmap& below);
// Where a window of that size goes: centred over the window it belongs to,
// then moved inside the work area (its top left corner kept inside when it
// is larger than the area).
QRect placeOver(const QSize& size, const QRect& over, const QRect& area);
// Places a dialog not placed by its own code over its parent's window, else
// over the host when it is shown, else over the work area.
void place(QDialog* form);
}  // namespace DimmedModal
