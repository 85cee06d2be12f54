#pragma once
// Grid column titles shown whole: a column starts at least as wide as its
// title in the header's own font, sort indicator and margins included.
class QHeaderView;

// The width that shows the section's title whole.
int TitleWidth(const QHeaderView* header, int section);
// Widens every section narrower than its title; wider ones keep their width.
void WidenSectionsToTitles(QHeaderView* header);
