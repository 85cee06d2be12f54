#pragma once
// The silent end of an editor operation whose failure was already shown:
// callers stop without a further message.
#include "core/kernel/Exceptions.h"

class EEditorAbort : public Exception {
 public:
  EEditorAbort() : Exception(QStringLiteral("Operation aborted")) {}
  QString className() const override { return QStringLiteral("EAbort"); }
};
