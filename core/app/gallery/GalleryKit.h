#pragma once
// The gallery's shared steps: each module adds a section of its own in a file
// of this folder, registered with a Gallery::Section, and pictures its windows
// with these routines. Sections run in the order of their keys.
#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

#include "core/ui/DialogScript.h"

class Tsist_Principal;

namespace Gallery {
// The main window the pictures are taken over.
Tsist_Principal& mainWindow();
// Lets pending paints and layouts happen.
void settle();
// Saves a picture as OUTDIR/NN_name.png.
void save(const QImage& img, const QString& name);
// The main window as it stands.
void saveMain(const QString& name);
// The main window dimmed, with the dialog on top where it stands on the screen;
// a dialog still open when asked again is pictured once.
void saveDialog(QDialog& d, const QString& name);
// Closes a pictured dialog as its user would: its cancel or close button.
void dismiss(QDialog& d);
// Every dialog shown is pictured, then dismissed (the default handler).
void pictureAndDismiss();
// Every dialog shown is pictured, then `answer` decides (it must end the dialog).
void pictureAnd(std::function<void(QDialog&, const DialogScript::Shown&)> answer);

// A module's part of the gallery.
struct Section {
  Section(const char* key, std::function<void()> run);
};
}  // namespace Gallery
