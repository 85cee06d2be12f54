/*
 * Keeps the registry of gallery sections and the steps they share for taking pictures and
 * answering dialogs. Section objects add their routines to one map while the program starts.
 * Pictures all end in save(), whose counter numbers them across sections. Dialogs reach
 * pictureAnd()'s handler, which saves them and then lets the given answer close them.
 */
#include "core/app/gallery/GalleryKit.h"

#include <QApplication>
#include <QPainter>
#include <QSet>
#include <map>

#include "core/frame/sist_Principal_Unit.h"

namespace Gallery {
QString g_out;
int g_count = 0;
Tsist_Principal* g_main = nullptr;

// The map is a local static, so it exists by the time the first Section of another source file
// registers, whatever the order of static construction.
std::map<std::string, std::function<void()>>& sections() {
  static std::map<std::string, std::function<void()>> all;
  return all;
}

// A key used twice keeps just the later routine.
Section::Section(const char* key, std::function<void()> run) { sections()[key] = std::move(run); }

Tsist_Principal& mainWindow() { return *g_main; }

void settle() {
  // Handling one event can post another, such as a layout followed by a paint, hence several
  // rounds.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void save(const QImage& img, const QString& name) {
  // The counter is padded to two digits: 7 gives "07_name.png".
  const QString file = QStringLiteral("%1/%2_%3.png").arg(g_out).arg(++g_count, 2, 10, QLatin1Char('0')).arg(name);
  img.save(file);
  qInfo("%s", qPrintable(file));
}

void saveMain(const QString& name) {
  settle();
  save(g_main->grab().toImage(), name);
}

void saveDialog(QDialog& d, const QString& name) {
  // The handler is asked again while a dialog stays open: one picture each.
  static QSet<QDialog*> seen;
  // Dialogs are known by address for the whole run, so ones to be pictured separately must be
  // alive together.
  if (seen.contains(&d)) return;
  seen.insert(&d);
  settle();
  // A message before the main window exists (a connection error, say) is
  // pictured on its own.
  if (!g_main) {
    save(d.grab().toImage(), name);
    return;
  }
  QImage img = g_main->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(img.rect(), QColor(0, 0, 0, 160));
  // The dialog's screen position is turned into main window coordinates, the ones the picture is
  // painted in.
  const QPoint at = g_main->mapFromGlobal(d.mapToGlobal(QPoint(0, 0)));
  p.drawPixmap(at, d.grab());
  p.end();
  save(img, name);
}

void dismiss(QDialog& d) {
  // Names are tried in this order; a hidden button is passed over, and if no click closes the
  // dialog, reject() does.
  for (const char* name : {"btCancelar", "form_btCancelar", "BtNAO", "btFechar", "form_ImgClose"}) {
    if (auto* w = d.findChild<QWidget*>(QString::fromLatin1(name)); w && w->isVisible()) {
      DialogScript::click(w);
      if (!d.isVisible()) return;
    }
  }
  d.reject();
}

void pictureAnd(std::function<void(QDialog&, const DialogScript::Shown&)> answer) {
  DialogScript::setHandler([answer](QDialog& d, const DialogScript::Shown& shown) {
    saveDialog(d, d.objectName().isEmpty() ? shown.kind : d.objectName());
    answer(d, shown);
  });
}

void pictureAndDismiss() {
  pictureAnd([](QDialog& d, const DialogScript::Shown&) { dismiss(d); });
}
}  // namespace Gallery
