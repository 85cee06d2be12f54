#pragma once
// Small pieces the seal program's windows share: handlers whose errors end in
// the standard error box, the folder picker, the logged-in user, captions.
#include <QString>
#include <exception>

#include "core/ui/sist_KernelMSG_Unit.h"

class QLabel;
class QWidget;

namespace SealProgram {

// Runs a handler; an error it raises is shown in the standard error box.
template <class F>
void Guarded(F&& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowExceptionBox(e);
  }
}

// The system's folder picker with that title; empty when cancelled.
QString AskFolder(const QString& title);

// The login of the user logged in (empty before the login).
QString LoggedLogin();
void SetLoggedLogin(const QString& login);

// A caption over a field, as the seal program's filters show them.
QWidget* Captioned(const QString& caption, QWidget* field, QWidget* parent);

}  // namespace SealProgram
