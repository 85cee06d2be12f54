/*
 * Writes prepared pages as plain text: a PAGE entry with number and size, then the page's items in
 * list order, each in a form chosen by its kind. Small helpers bring numbers, rectangles and
 * alignments to fixed short forms, so that equal layouts give equal text.
 */
#include "reports/engine/PreparedReport.h"

namespace {

// Rounding goes through a whole number of tenths: 12.34 becomes 123 and prints as 12.3, while
// -0.04 becomes 0, so "-0.0" does not appear. The value times ten must fit an int.
QString num(double v) { return QString::number(qRound(v * 10) / 10.0, 'f', 1); }
QString rectText(const QRectF& r) {
  return num(r.x()) + QLatin1Char(',') + num(r.y()) + QLatin1Char(' ') + num(r.width()) + QLatin1Char('x') +
         num(r.height());
}
QString alignText(HAlign h) {
  switch (h) {
    case HAlign::Left: return QStringLiteral("L");
    case HAlign::Right: return QStringLiteral("R");
    case HAlign::Center: return QStringLiteral("C");
    case HAlign::Justify: return QStringLiteral("J");
  }
  return QString();
}

}  // namespace

QString PreparedReport::dump() const {
  QString out;
  for (int p = 0; p < pages.size(); ++p) {
    const PreparedPage& page = pages[p];
    out += QStringLiteral("PAGE %1 %2x%3mm\n").arg(p + 1).arg(num(page.widthMm), num(page.heightMm));
    for (const PreparedItem& it : page.items) {
      switch (it.kind) {
        case PreparedItem::Text: {
          QString style;
          if (it.font.bold) style += QLatin1Char('B');
          if (it.font.italic) style += QLatin1Char('I');
          if (it.font.underline) style += QLatin1Char('U');
          out += QStringLiteral("TEXT %1 %2 \"%3\" %4%5 %6")
                     .arg(it.name, rectText(it.rect), it.font.name, num(it.font.sizePt), style, alignText(it.hAlign));
          // The lines are joined on after arg() has run, so a percent sign and digit in the text
          // are not taken for a place marker. An item without lines prints an empty pair of
          // quotes.
          out += QStringLiteral(" \"") + it.lines.join(QStringLiteral("|")) + QStringLiteral("\"\n");
          break;
        }
        case PreparedItem::Line:
          out += QStringLiteral("LINE %1 %2,%3 %4,%5\n")
                     .arg(it.name, num(it.p1.x()), num(it.p1.y()), num(it.p2.x()), num(it.p2.y()));
          break;
        case PreparedItem::Rect: out += QStringLiteral("RECT %1 %2\n").arg(it.name, rectText(it.rect)); break;
        case PreparedItem::Image:
          out += QStringLiteral("IMAGE %1 %2 %3 bytes\n").arg(it.name, rectText(it.rect)).arg(it.image.size());
          break;
        case PreparedItem::Barcode:
          out += QStringLiteral("BARCODE %1 %2 %3 \"%4\"\n").arg(it.name, rectText(it.rect), it.barType, it.code);
          break;
        case PreparedItem::RichText: out += QStringLiteral("RICH %1 %2\n").arg(it.name, rectText(it.rect)); break;
      }
    }
  }
  return out;
}
