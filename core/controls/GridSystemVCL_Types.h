#pragma once
// Width classes and spans of the twelve-column responsive grid.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

enum class TScreenType { ScreenExtraSmall, ScreenSmall, ScreenMedium, ScreenLarge, ScreenExtraLarge };
using GSVCLColumnWidth = uint8_t;  // 1..12
using TColumnsDictionary = std::map<TScreenType, GSVCLColumnWidth>;

// The width class of a width: <576, 576-767, 768-991, 992-1199, >=1200.
TScreenType ScreenTypeOf(int width);
QString ScreenTypeName(TScreenType t);
std::optional<TScreenType> ScreenTypeFromName(const QString& name);

// The width of a column in a row of that width (before margins).
int GSVCLColumnWidthFor(int rowWidth, const TColumnsDictionary& columns);

// The stored "DataColumns" form: one "ScreenMedium=6" line per entry.
QString WriteDataColumns(const TColumnsDictionary& columns);
TColumnsDictionary ReadDataColumns(const QString& text);
