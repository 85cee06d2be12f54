#pragma once
// Modal display of the data layer's dialogs; tests replace the runner to
// answer the dialog by script.
#include <QDialog>
#include <functional>

namespace ModalDialog {
using Runner = std::function<int(QDialog&)>;
// Null restores the kernel's dimmed modal display.
void setRunner(Runner runner);
int run(QDialog& dialog);
}  // namespace ModalDialog
