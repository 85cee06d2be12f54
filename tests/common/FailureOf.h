#pragma once
// The message of the Exception a call raises; empty when it raises none.
#include <QString>
#include <functional>

#include "core/kernel/Exceptions.h"

inline QString failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message();
  }
  return QString();
}
