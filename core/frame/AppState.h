#pragma once
// The application's terminate request: set by the close buttons, read by the
// start-up sequence before it builds the main window.
void RequestTerminate();
bool TerminateRequested();
void ResetTerminateRequest();
