/*
 * Lays out RTF to learn where it may be cut, then slices it by arithmetic on the stored positions.
 * prepare comes first: it puts the RTF and its break positions into the item, and forcedBreak and
 * split read them from there without another layout. Break positions and richOffset are measured
 * from the top of the whole text, while rect holds one slice, which shows the text from richOffset
 * to richOffset plus the rect's height.
 */
#include "reports/engine/RichTextObject.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>

#include "core/kernel/Compression.h"
#include "core/text/RtfReader.h"

namespace {

// Tolerance for comparing positions, so that a break at a slice's own top does not count as a new
// cut and give an empty slice.
constexpr double kEps = 0.01;

void blockBreaks(QAbstractTextDocumentLayout* l, const QTextBlock& b, QList<double>& out) {
  const QRectF r = l->blockBoundingRect(b);
  const QTextLayout* tl = b.layout();
  for (int i = 0; tl && i < tl->lineCount(); ++i) {
    const QTextLine line = tl->lineAt(i);
    // Lines are placed relative to their block: one at y 15, 15 high, in a block at 100 ends at
    // 130.
    out.append(r.top() + line.y() + line.height());
  }
  out.append(r.bottom());
}

void collect(QTextDocument& doc, QTextFrame* frame, QList<double>& breaks, QList<double>& pages) {
  QAbstractTextDocumentLayout* l = doc.documentLayout();
  for (auto it = frame->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(child)) {
        // A table is cut between its rows only.
        for (int r = 0; r < table->rows(); ++r) {
          double bottom = 0;
          for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            for (auto ci = cell.begin(); !ci.atEnd(); ++ci)
              if (!ci.currentFrame()) bottom = std::max(bottom, l->blockBoundingRect(ci.currentBlock()).bottom());
          }
          // The tallest cell decides where a row ends; the last row is left to the table's own
          // bottom, added below.
          if (r + 1 < table->rows()) breaks.append(bottom + table->format().cellPadding());
        }
        breaks.append(l->frameBoundingRect(table).bottom());
      } else {
        collect(doc, child, breaks, pages);
      }
      continue;
    }
    const QTextBlock b = it.currentBlock();
    if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
      const double top = l->blockBoundingRect(b).top();
      if (top > kEps) pages.append(top);
    }
    blockBreaks(l, b, breaks);
  }
}

}  // namespace

namespace RichTextObject {

QByteArray rtfOf(const QByteArray& stored) {
  const QByteArray bytes = DecompressData(stored);
  if (RtfReader::isRtf(bytes)) return bytes;
  // Plain text: each line a paragraph, the characters escaped.
  QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\uc1 ";
  const QString text = QString::fromUtf8(bytes);
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\n') out += "\\par ";
    else if (u == '\r') continue;
    else if (u == '\\' || u == '{' || u == '}') out += '\\', out += char(u);
    else if (u >= 0x20 && u < 0x80) out += char(u);
    else if (u >= 0x20) out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
  }
  out += '}';
  return out;
}

std::unique_ptr<QTextDocument> layout(const QByteArray& rtf, double width) {
  auto doc = RtfReader::read(rtf);
  doc->setDocumentMargin(0);
  // Qt stops wrapping at a negative text width, which gaps wider than the object would otherwise
  // produce.
  doc->setTextWidth(std::max(1.0, width));
  doc->documentLayout();  // lays out now
  (void)doc->size();
  return doc;
}

void prepare(PreparedItem& it, const QByteArray& rtf, bool stretch) {
  it.kind = PreparedItem::RichText;
  it.richText = rtf;
  it.richOffset = 0;
  it.richBreaks.clear();
  it.richPageBreaks.clear();
  auto doc = layout(rtf, it.rect.width() - 2 * it.gapX);
  collect(*doc, doc->rootFrame(), it.richBreaks, it.richPageBreaks);
  // split stops at the first break past its limit, so the order matters.
  std::sort(it.richBreaks.begin(), it.richBreaks.end());
  it.richBreaks.erase(std::unique(it.richBreaks.begin(), it.richBreaks.end()), it.richBreaks.end());
  std::sort(it.richPageBreaks.begin(), it.richPageBreaks.end());
  if (stretch) it.rect.setHeight(doc->size().height());
}

double forcedBreak(const PreparedItem& it) {
  if (it.kind != PreparedItem::RichText) return -1;
  const double end = it.richOffset + it.rect.height();
  for (double p : it.richPageBreaks)
    if (p > it.richOffset + kEps && p < end - kEps) return p - it.richOffset;
  return -1;
}

// With richOffset 100, cut 50 and breaks at 120, 140 and 160, the limit is 150 and the cut falls
// at 140: upper becomes 40 high, lower starts at offset 140 and is 40 shorter. Both must be
// objects other than `it`, which is still read after they are changed.
bool split(const PreparedItem& it, double cut, PreparedItem& upper, PreparedItem& lower, bool force) {
  const double limit = it.richOffset + cut;
  double at = -1;
  for (double b : it.richBreaks) {
    if (b <= it.richOffset + kEps) continue;
    if (b > limit + kEps) break;
    at = b;
  }
  // An explicit page break inside the part that fits cuts there.
  for (double p : it.richPageBreaks)
    if (p > it.richOffset + kEps && p <= limit + kEps) {
      at = p;
      break;
    }
  if (at < 0 && force && cut > kEps) at = limit;
  if (at < 0) return false;
  upper = it;
  lower = it;
  upper.rect.setHeight(at - it.richOffset);
  lower.richOffset = at;
  lower.rect = QRectF(it.rect.left(), 0, it.rect.width(), std::max(0.0, it.rect.height() - (at - it.richOffset)));
  return true;
}

}  // namespace RichTextObject
