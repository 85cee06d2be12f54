/*
 * Maps pixel widths to width classes, computes column widths from the spans stored per class, and
 * converts those spans to and from text. Both conversions rely on ScreenTypeName, so its spellings
 * are also the stored format.
 */
#include "core/controls/GridSystemVCL_Types.h"

#include <QStringList>
#include <cmath>

TScreenType ScreenTypeOf(int w) {
  if (w < 576) return TScreenType::ScreenExtraSmall;
  if (w < 768) return TScreenType::ScreenSmall;
  if (w < 992) return TScreenType::ScreenMedium;
  if (w < 1200) return TScreenType::ScreenLarge;
  return TScreenType::ScreenExtraLarge;
}

QString ScreenTypeName(TScreenType t) {
  switch (t) {
    case TScreenType::ScreenExtraSmall: return QStringLiteral("ScreenExtraSmall");
    case TScreenType::ScreenSmall: return QStringLiteral("ScreenSmall");
    case TScreenType::ScreenMedium: return QStringLiteral("ScreenMedium");
    case TScreenType::ScreenLarge: return QStringLiteral("ScreenLarge");
    case TScreenType::ScreenExtraLarge: return QStringLiteral("ScreenExtraLarge");
  }
  return QString();
}

std::optional<TScreenType> ScreenTypeFromName(const QString& name) {
  // Walks the enum by number, so the classes must stay contiguous from zero with ScreenExtraLarge
  // last.
  for (int i = 0; i <= int(TScreenType::ScreenExtraLarge); ++i) {
    const auto t = TScreenType(i);
    if (ScreenTypeName(t).compare(name.trimmed(), Qt::CaseInsensitive) == 0) return t;
  }
  return std::nullopt;
}

int GSVCLColumnWidthFor(int rowWidth, const TColumnsDictionary& columns) {
  const int base = rowWidth - 12;
  const TScreenType s = ScreenTypeOf(rowWidth);
  // An entry for the row's own class wins. A row of 812 is ScreenMedium with base 800, so span 6
  // gives 400; the integer division drops any fraction.
  if (auto it = columns.find(s); it != columns.end()) return it->second * base / 12;
  bool lower = false;
  for (const auto& [t, span] : columns) {
    if (t < s) lower = true;
  }
  if (!lower) return base;
  // Work up through the classes to the one above the row's, each entry
  // taking its share of the running width.
  double w = base;
  // A row of 1012 is ScreenLarge with base 1000: entries ScreenSmall=6 and ScreenMedium=6 take it
  // to 500 and then 250. The cap keeps the index inside the enum for the widest class.
  const int last = std::min(int(s) + 1, int(TScreenType::ScreenExtraLarge));
  for (int i = 0; i <= last; ++i) {
    if (i == int(s)) continue;
    if (auto it = columns.find(TScreenType(i)); it != columns.end()) w = std::nearbyint(w * it->second / 12.0);
  }
  return int(w);
}

QString WriteDataColumns(const TColumnsDictionary& columns) {
  QStringList lines;
  for (const auto& [t, span] : columns) lines << ScreenTypeName(t) + QLatin1Char('=') + QString::number(span);
  return lines.join(QLatin1Char('\n'));
}

TColumnsDictionary ReadDataColumns(const QString& text) {
  TColumnsDictionary out;
  for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const auto t = ScreenTypeFromName(line.left(eq));
    bool ok = false;
    const int v = line.mid(eq + 1).trimmed().toInt(&ok);
    // The range is checked on the int, before the cast to eight bits could wrap a large number
    // into a valid span. Lines that fail are skipped, and a repeated class keeps its last value.
    if (t && ok && v >= 1 && v <= 12) out[*t] = GSVCLColumnWidth(v);
  }
  return out;
}
