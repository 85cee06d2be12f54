#pragma once
// The framework's own dialogs the protest exchange's file builders use: the
// plain message box, the layout question, the folder choice and the save
// dialog. Each runs through ShowModalPlain, so tests answer it by script.
#include <QString>
#include <optional>

#include "protest_exchange/bureau/BureauLayout.h"

namespace FrameworkDialogs {
// The plain message box: the text and "OK".
void ShowMessage(const QString& text);
// "Selecione o layout" with the buttons "CNP", "SERASA" and "BOA VISTA"
// (objects btLayoutCNP, btLayoutSERASA, btLayoutBOA_VISTA); none when closed.
std::optional<TLayout> AskLayout();
// A folder; empty when cancelled. The dialog may create a new folder.
QString SelectDirectory(const QString& start = QString());
// The save dialog (object name given): a file name with the default suffix
// added when the user types none; empty when cancelled.
QString PromptSaveFile(const QString& objectName, const QString& filter, const QString& folder,
                       const QString& proposedName, const QString& defaultSuffix);
}  // namespace FrameworkDialogs
