#include "core/dataset/ModalDialog.h"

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
  return dialog.exec();
}
}  // namespace ModalDialog
