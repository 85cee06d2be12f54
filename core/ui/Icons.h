#pragma once
// The program's pictures: one table says which icon of the embedded set
// (core/resources/icons, from the Papirus theme) each tile, menu entry,
// button and image-list index shows, and at which colour one-colour icons
// are drawn.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace Icons {
// Where a picture is used; the key names the use inside its place.
//   "tile"   start-page tiles, by component name
//   "menu"   drop-down entries of "Menu Principal", by tag
//   "button" top bar, tab strip, title panels and status pictures, by component name
//   "choice" the choice dialog's image list, by index 0 to 9
//   "grid"   the register lists' 16-pixel image list, by index 0 and 1
//   "picture" large pictures of dialogs, by component name
struct Use {
  QString place;
  QString key;
  QString file;  // resource path, ":/icons/..."
  QColor tint;   // invalid: the icon's own colours
};

const QList<Use>& all();
// The use of that place and key; an empty file when none is mapped.
Use find(const QString& place, const QString& key);
// The picture of a use at that size (logical pixels); a null pixmap when none is mapped.
QPixmap pixmap(const QString& place, const QString& key, const QSize& size);
inline QPixmap pixmap(const QString& place, int key, const QSize& size) {
  return pixmap(place, QString::number(key), size);
}
// A picture of the embedded set at that size, tinted when the colour is valid.
QPixmap render(const QString& file, const QSize& size, const QColor& tint = QColor());
}  // namespace Icons
