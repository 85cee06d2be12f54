#pragma once
// The workstation's temporary page files: a private folder per user, base
// names of 20 digits (the moment to the millisecond and a counter), each
// name taken by creating its ".JPG" exclusively, and the daily cleaning.
#include <QDate>
#include <QString>

namespace PageFiles {
// The user's page folder (created with mode 0700; an existing one that is
// not ours or is open to others is refused with Exception).
QString Folder();
// The folder tests and the benchmark point the module at; empty: the default.
void SetFolderForTests(const QString& folder);
// A new base name in the folder, its ".JPG" created empty and exclusively.
QString NewBaseName();
// Deletes the page files (20 digits, ".BMP" or ".JPG") of days before today;
// returns how many went.
int CleanEarlierDays(const QDate& today = QDate::currentDate());
// Whether a file name has the form of a page file.
bool IsPageFileName(const QString& fileName);
// Removes both files of a base name.
void RemovePage(const QString& base);
// Hands both files of a base name to the remover thread: a set of hundreds
// of pages goes without the window waiting for the disk. Whatever is handed
// over is removed before the program ends (or, after a crash, by the daily
// cleaning).
void RemovePageLater(const QString& base);
// Waits until every removal handed over so far is done.
void AwaitRemovals();
}  // namespace PageFiles
