#include "reports/output/RichTextPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include "reports/engine/RichTextObject.h"

namespace {

// The slices of one deed follow each other page after page: keep the last layout.
struct LastLayout {
  QByteArray rtf;
  double width = -1;
  std::unique_ptr<QTextDocument> doc;
};

LastLayout last;

// Freed with the application, not after it: a document holds fonts.
void dropLastLayout() { last = LastLayout(); }

QTextDocument& layoutFor(const QByteArray& rtf, double width) {
  static const bool registered = (qAddPostRoutine(dropLastLayout), true);
  (void)registered;
  if (!last.doc || last.width != width || last.rtf != rtf) {
    last.doc = RichTextObject::layout(rtf, width);
    last.rtf = rtf;
    last.width = width;
  }
  return *last.doc;
}

}  // namespace

namespace RichTextPainter {

void paint(QPainter& p, const PreparedItem& it, const QRectF& rect, double scale) {
  if (it.richText.isEmpty() || it.rect.height() <= 0) return;
  const double width = it.rect.width() - 2 * it.gapX;
  QTextDocument& doc = layoutFor(it.richText, width);
  QAbstractTextDocumentLayout* layout = doc.documentLayout();
  const double top = it.richOffset;
  const double bottom = it.richOffset + it.rect.height();
  constexpr double kEps = 0.5;
  p.save();
  p.setClipRect(rect, Qt::IntersectClip);
  p.translate(rect.left() + it.gapX * scale, rect.top());
  p.scale(scale, scale);
  p.translate(0, -top);
  p.setPen(Qt::black);
  // Paragraphs line by line: the document's own drawing also paints the line
  // above a clip, which would put a line of a page's text on the next page too.
  for (auto f = doc.rootFrame()->begin(); !f.atEnd(); ++f) {
    if (QTextFrame* frame = f.currentFrame()) {
      const QRectF box = layout->frameBoundingRect(frame);
      if (box.bottom() <= top + kEps || box.top() >= bottom - kEps) continue;
      // Tables are cut between rows, so a clip to the slice keeps whole rows.
      QAbstractTextDocumentLayout::PaintContext ctx;
      ctx.clip = box.adjusted(0, kEps, 0, -kEps).intersected(QRectF(0, top + kEps, width, bottom - top - 2 * kEps));
      ctx.palette.setColor(QPalette::Text, Qt::black);
      layout->draw(&p, ctx);
      continue;
    }
    const QTextBlock block = f.currentBlock();
    const QTextLayout* tl = block.layout();
    if (!tl) continue;
    const QPointF pos = tl->position();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const double lineTop = pos.y() + line.y();
      if (lineTop + line.height() <= top + kEps || lineTop >= bottom - kEps) continue;
      line.draw(&p, pos);
    }
  }
  p.restore();
}

}  // namespace RichTextPainter
