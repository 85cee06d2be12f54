#pragma once
// Text for the console and the matrix printers: passed through the OEM code
// page (850) and read back in the ANSI code page (Windows-1252), so that each
// accented letter becomes the ANSI character with its OEM byte's value.
#include <QString>

// At most the first 255 characters are converted, up to the first zero
// character; characters without an OEM byte become '?'.
QString ToOemText(const QString& text);

