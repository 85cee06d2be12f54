#pragma once
// Starting external programs (the update service's console commands and the
// program's own restart) and the system's temporary folder.
#include <QString>
#include <QtGlobal>

// How the started program's window is to be shown (16-bit show state).
namespace ShowWindow {
constexpr quint16 Hide = 0;
constexpr quint16 Normal = 1;
constexpr quint16 Minimized = 2;
constexpr quint16 Maximized = 3;
constexpr quint16 Show = 5;
}  // namespace ShowWindow

// The exit code reported for a program that is still running.
constexpr int kStillActive = 259;
// Longest command line RunProgram accepts.
constexpr int kMaxCommandLine = 512;

// Starts commandLine (the program, then its arguments; double quotes group
// blanks) as a new process with the program's environment and current folder,
// and returns its exit code: after it ends when wait, otherwise kStillActive.
// A hidden program's console output is discarded. Returns -1 when the program
// cannot be started or the command line is empty or longer than kMaxCommandLine.
int RunProgram(const QString& commandLine, quint16 showWindow, bool wait);

// The system's folder for temporary files, ending with '/'; empty when the
// system cannot tell it.
QString GetTempDir();
