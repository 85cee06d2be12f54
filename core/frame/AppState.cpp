#include "core/frame/AppState.h"

#include <QCoreApplication>
#include <atomic>

namespace {
std::atomic<bool> g_terminate{false};
}

void RequestTerminate() {
  g_terminate = true;
  // Ends the message loop after the current message (or at once when it starts).
  if (QCoreApplication::instance()) QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
}

bool TerminateRequested() { return g_terminate; }
void ResetTerminateRequest() { g_terminate = false; }
