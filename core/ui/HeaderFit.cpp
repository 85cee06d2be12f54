#include "core/ui/HeaderFit.h"

#include <QAbstractItemModel>
#include <QHeaderView>

int TitleWidth(const QHeaderView* header, int section) {
  // The style's own hint holds the title, the margins and the sort arrow.
  return header->sectionSizeHint(section);
}

void WidenSectionsToTitles(QHeaderView* header) {
  if (!header->model()) return;
  // The look's bold titles and padding come with the polish.
  header->ensurePolished();
  for (int s = 0; s < header->count(); ++s) {
    const int need = TitleWidth(header, s);
    if (header->sectionSize(s) < need) header->resizeSection(s, need);
  }
}
