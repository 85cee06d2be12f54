#pragma once
// The few places where the data layer must reach the user: the message box,
// the yes/no question and the error box of unhandled exceptions. The window
// kit installs the real dialogs at start-up; until then (and in plain logic
// tests) messages go to the log and questions are answered "no".
#include <QString>
#include <exception>
#include <functional>

namespace UiHooks {
using MessageFn = std::function<void(const QString& text)>;
using QuestionFn = std::function<bool(const QString& text)>;
using ExceptionFn = std::function<void(const std::exception& e)>;

void setMessageBox(MessageFn fn);
void setAskYesNo(QuestionFn fn);
void setExceptionBox(ExceptionFn fn);

void showMessage(const QString& text);
bool askYesNo(const QString& text);
// The framework's standard error box: shows the exception and lets the program go on.
void showException(const std::exception& e);
}  // namespace UiHooks
