#pragma once
// The start and end of Ledrano2019 around its main window.
#include <QString>

class QApplication;

namespace SealProgram {

// In order: the program's title, the named styles and look, the kernel's
// message boxes, then the settings. A config.ini that does not name the
// database (or whose password does not open) is reported and the program
// ends before any connection is made. Returns whether it may go on.
bool StartSealProgram(QApplication& app);
// At exit: the data module with its SQL log, then the settings.
void StopSealProgram();

}  // namespace SealProgram
