#pragma once
// The rich-text object: a deed's RTF laid out at the object's width, shown a
// slice at a time so that it flows across pages. The layout gives the places
// where the text may be cut (line and table-row bottoms) and where it must be
// (explicit page breaks); the renderer lays it out again the same way.
#include <QByteArray>
#include <QList>
#include <memory>

#include "reports/engine/PreparedReport.h"

class QTextDocument;

namespace RichTextObject {

// The text of a field or a template: zlib-compressed or plain RTF; plain text
// that is not RTF becomes one paragraph per line.
QByteArray rtfOf(const QByteArray& stored);

// Laid out at that width (template units), margins none.
std::unique_ptr<QTextDocument> layout(const QByteArray& rtf, double width);

// Fills the item's text, breaks and height (when `stretch`, the height of the
// whole text; otherwise the designed height stays).
void prepare(PreparedItem& item, const QByteArray& rtf, bool stretch);

// The item's first explicit page break below its top, relative to the item,
// or a negative number.
double forcedBreak(const PreparedItem& item);

// Cuts the item `cut` units below its top at the last line that fits there
// (at `cut` itself with `force`, for a line taller than the page). False when
// no line fits and not forced: the item should move whole.
bool split(const PreparedItem& item, double cut, PreparedItem& upper, PreparedItem& lower, bool force = false);

}  // namespace RichTextObject
