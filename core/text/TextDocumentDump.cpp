/*
 * Writes the content and formats of a QTextDocument as lines of plain text that can be compared.
 * One recursive walk follows the frame tree: a table is printed with its cells on the spot,
 * another child frame is entered with one more blank of indent, and a block gives a P line
 * followed by one line per run. The small helpers fix how numbers, formats and characters are
 * spelled, so that equal values give equal text.
 */
#include "core/text/TextDocumentDump.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

// Two decimals in the C locale, whatever the default locale is: 12 gives 12.00.
QString num(double v) { return QString::number(v, 'f', 2); }

// Unset values stay visible here: a missing family prints as - and a missing size as 0.00, where
// the RTF writer puts Times New Roman and 12 points.
QString charText(const QTextCharFormat& f) {
  QString s;
  const QStringList families = f.fontFamilies().toStringList();
  s += families.isEmpty() ? QStringLiteral("-") : families.front();
  s += QLatin1Char(' ') + num(f.fontPointSize());
  // The same limit as in the RTF writer, so DemiBold and Bold both print as b.
  if (f.fontWeight() >= QFont::DemiBold) s += QStringLiteral(" b");
  if (f.fontItalic()) s += QStringLiteral(" i");
  if (f.fontUnderline()) s += QStringLiteral(" u");
  if (f.fontStrikeOut()) s += QStringLiteral(" s");
  if (f.hasProperty(QTextFormat::ForegroundBrush)) s += QStringLiteral(" fg") + f.foreground().color().name();
  if (f.hasProperty(QTextFormat::BackgroundBrush)) s += QStringLiteral(" bg") + f.background().color().name();
  if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) s += QStringLiteral(" sup");
  if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) s += QStringLiteral(" sub");
  return s;
}

QString blockText(const QTextBlockFormat& f) {
  QString s;
  const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
  s += (a & Qt::AlignJustify) ? QStringLiteral("J") : (a & Qt::AlignHCenter) ? QStringLiteral("C")
                                                    : (a & Qt::AlignRight)   ? QStringLiteral("R")
                                                                             : QStringLiteral("L");
  s += QStringLiteral(" li%1 ri%2 fi%3 sb%4 sa%5")
           .arg(num(f.leftMargin()), num(f.rightMargin()), num(f.textIndent()), num(f.topMargin()), num(f.bottomMargin()));
  // The type is printed as its enum number, so a proportional height of 150 percent gives
  // lh1:150.00.
  if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
    s += QStringLiteral(" lh%1:%2").arg(f.lineHeightType()).arg(num(f.lineHeight()));
  for (const QTextOption::Tab& t : f.tabPositions()) s += QStringLiteral(" tab%1:%2").arg(int(t.type)).arg(num(t.position));
  if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) s += QStringLiteral(" PAGE");
  return s;
}

QString escaped(const QString& t) {
  QString s;
  for (QChar c : t) {
    if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() >= 0x7F)
      s += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
    else
      s += c;
  }
  return s;
}

void dumpFrame(QTextFrame* frame, QString& out, const QString& indent) {
  for (auto it = frame->begin(); !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(child)) {
        const QTextTableFormat tf = table->format();
        out += indent + QStringLiteral("TABLE %1x%2 border%3 pad%4")
                            .arg(table->rows())
                            .arg(table->columns())
                            .arg(num(tf.border()), num(tf.cellPadding()));
        for (const QTextLength& w : tf.columnWidthConstraints())
          out += QStringLiteral(" w%1:%2").arg(int(w.type())).arg(num(w.rawValue()));
        out += QLatin1Char('\n');
        for (int r = 0; r < table->rows(); ++r)
          for (int c = 0; c < table->columns(); ++c) {
            // A merged cell is returned for every position it covers, so its content is printed
            // again under each of them.
            const QTextTableCell cell = table->cellAt(r, c);
            out += indent + QStringLiteral(" CELL %1,%2\n").arg(r).arg(c);
            for (auto ci = cell.begin(); !ci.atEnd(); ++ci) {
              if (ci.currentFrame()) continue;
              const QTextBlock b = ci.currentBlock();
              out += indent + QStringLiteral("  P ") + blockText(b.blockFormat()) + QLatin1Char('\n');
              for (auto f = b.begin(); !f.atEnd(); ++f)
                out += indent + QStringLiteral("   [") + charText(f.fragment().charFormat()) + QStringLiteral("] ") +
                       escaped(f.fragment().text()) + QLatin1Char('\n');
            }
          }
      } else {
        dumpFrame(child, out, indent + QLatin1Char(' '));
      }
      continue;
    }
    const QTextBlock b = it.currentBlock();
    out += indent + QStringLiteral("P ") + blockText(b.blockFormat());
    // An empty paragraph has no run line, so its character format is shown here.
    if (b.length() <= 1) out += QStringLiteral(" {") + charText(b.charFormat()) + QLatin1Char('}');
    out += QLatin1Char('\n');
    for (auto f = b.begin(); !f.atEnd(); ++f)
      out += indent + QStringLiteral(" [") + charText(f.fragment().charFormat()) + QStringLiteral("] ") +
             escaped(f.fragment().text()) + QLatin1Char('\n');
  }
}

}  // namespace

QString DumpTextDocument(const QTextDocument& document) {
  QString out;
  dumpFrame(document.rootFrame(), out, QString());
  return out;
}
