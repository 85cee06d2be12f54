#pragma once
// Registers every module's windows and seams with the frame. The program and
// the gallery both call it, so the gallery shows the windows the program opens.
void InstallModules();
