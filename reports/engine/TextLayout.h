#pragma once
// Fonts and line breaking shared by the layout and every output, so that
// what the layout measured is what gets printed.
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include "reports/engine/ReportTemplate.h"

namespace TextLayout {
// The free font printed in place of a Windows font name.
QString freeFamily(const QString& windowsName);
// The font of a text object (point size as in the template).
QFont font(const FontSpec& spec);
// Width of the text and line height in template units.
double textWidth(const FontSpec& spec, const QString& text);
double lineHeight(const FontSpec& spec);
double ascent(const FontSpec& spec);
// Breaks the text into lines that fit the width (template units); CR LF and
// LF end paragraphs. paragraphEnds marks each paragraph's last line.
// No wider than this, without measuring.
double widthBound(const FontSpec& spec, const QString& text);
// widths, when given, gets each line's width as measured here (-1: not
// measured, the line fits the width with room to spare).
QStringList wrap(const FontSpec& spec, const QString& text, double width, bool wordWrap,
                 QList<bool>* paragraphEnds = nullptr, QList<double>* widths = nullptr);
}  // namespace TextLayout
