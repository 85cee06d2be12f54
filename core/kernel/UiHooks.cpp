/*
 * Keeps the installed dialog functions behind one mutex and forwards each call to the one set, or
 * to the log when there is none.
 */
#include "core/kernel/UiHooks.h"

#include <QDebug>
#include <mutex>

#include "core/kernel/Exceptions.h"

namespace {
std::mutex g_mutex;
UiHooks::MessageFn g_message;
UiHooks::QuestionFn g_question;
UiHooks::ExceptionFn g_exception;
}  // namespace

namespace UiHooks {

void setMessageBox(MessageFn fn) {
  std::lock_guard<std::mutex> l(g_mutex);
  g_message = std::move(fn);
}
void setAskYesNo(QuestionFn fn) {
  std::lock_guard<std::mutex> l(g_mutex);
  g_question = std::move(fn);
}
void setExceptionBox(ExceptionFn fn) {
  std::lock_guard<std::mutex> l(g_mutex);
  g_exception = std::move(fn);
}

void showMessage(const QString& text) {
  // The function is copied under the lock and called after its release. The mutex is not
  // recursive, so a dialog that showed another message while it was held would deadlock.
  MessageFn fn;
  {
    std::lock_guard<std::mutex> l(g_mutex);
    fn = g_message;
  }
  if (fn) fn(text);
  else qWarning().noquote() << text;
}

bool askYesNo(const QString& text) {
  QuestionFn fn;
  {
    std::lock_guard<std::mutex> l(g_mutex);
    fn = g_question;
  }
  if (fn) return fn(text);
  qWarning().noquote() << text << "-> Não";
  return false;
}

void showException(const std::exception& e) {
  ExceptionFn fn;
  {
    std::lock_guard<std::mutex> l(g_mutex);
    fn = g_exception;
  }
  if (fn) {
    fn(e);
    return;
  }
  if (const auto* ex = dynamic_cast<const Exception*>(&e)) qWarning().noquote() << ex->message();
  else qWarning() << e.what();
}

}  // namespace UiHooks
