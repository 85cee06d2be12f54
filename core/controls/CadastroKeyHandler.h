#pragma once
// The key handler the main window publishes for the entry fields of register
// forms: Enter moves to the next field, and right-aligned edits named as
// money, area or length fields are typed from the right.
#include <QChar>
#include <QObject>

class QWidget;

// A form (a module window or a window) that wants the keys first implements
// this; the handler calls it before its own rules and then sees the key as
// the form left it.
class KeyPressHost {
 public:
  virtual ~KeyPressHost() = default;
  virtual void OnKeyPress(QObject* sender, QChar& key) = 0;
};

// Key is the typed character ('\r' Enter, '\b' Backspace); a null key afterwards
// means the key was swallowed.
void CadastroOnKeyPress(QObject* sender, QChar& key);

// Moves the focus from the widget to the next one of its form's tab order
// (FormOf: the module window or the window), going round inside the form;
// from a form itself, on from the control of the form that has the focus.
void FocusNextControl(QWidget* from);

// Routes the control's key presses through CadastroOnKeyPress.
void InstallCadastroKeyHandler(QWidget* control);

// The key a key press stands for (null for keys without a character).
class QKeyEvent;
QChar KeyCharOf(const QKeyEvent& event);

// A money box typed from the right ("R$ 1.234,56"): a printable key or
// Backspace rewrites the edit's text; true when the key was taken.
class QLineEdit;
bool TypeMoneyKey(QLineEdit* edit, const QKeyEvent& event);
