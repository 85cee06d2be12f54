/*
 * Shows a dialog modally through a replaceable runner held for the whole process, using
 * ShowModalDimmed while none is set.
 */
#include "core/dataset/ModalDialog.h"

#include "core/ui/ModalDimmed.h"

namespace ModalDialog {
namespace {
Runner& runner() {
  static Runner r;
  return r;
}
}  // namespace

void setRunner(Runner r) { runner() = std::move(r); }

int run(QDialog& dialog) {
  if (runner()) return runner()(dialog);
  return ShowModalDimmed(&dialog);
}
}  // namespace ModalDialog
