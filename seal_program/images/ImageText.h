#pragma once
// Text of the seal and fee images: the fonts they name, with metric-twin free
// fonts first so that every machine lays them out alike, and the lines that
// size their height to their text.
#include <QFont>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

namespace SealProgram::ImageText {

enum class Family { Default, Arial };

// A font of that many pixels.
QFont Font(Family family, int pixels, bool bold);
// The height of the text wrapped at word boundaries in that width (one line
// of height for an empty text when emptyHasHeight).
int WrappedHeight(const QFont& font, int width, const QString& text, bool emptyHasHeight = true);
// The largest font of the family, from `pixels` down to `minPixels`, in which
// the text fits on one line of that width; none when it fits in none.
std::optional<QFont> FitOnOneLine(Family family, int pixels, int minPixels, bool bold, int width, const QString& text);
// Draws the text in the rectangle with the alignment, wrapping at words.
void Draw(QPainter& p, const QRect& rect, const QFont& font, int alignment, const QString& text);
// The scale of the screen the images are drawn for (1 without a screen).
qreal ScreenScale();

}  // namespace SealProgram::ImageText
