#pragma once
// The start-up and shut-down of the main program, in their order.
#include <QString>
#include <memory>

class Tsist_DModule;
class Tsist_Principal;

struct LedranoProgram {
  LedranoProgram();
  ~LedranoProgram();
  std::unique_ptr<Tsist_DModule> dmodule;
  std::unique_ptr<Tsist_Principal> principal;
};

// Title, splash, data module (config.ini at configPath; empty: beside the
// program), main window with the attendance desk and the start page, then
// the login. False when the program was told to end before the main window.
bool StartLedrano(LedranoProgram& program, const QString& configPath = QString());
// Main window (which stops the update checker), then the data module.
void StopLedrano(LedranoProgram& program);
