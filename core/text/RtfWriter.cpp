/*
 * Turns a QTextDocument into one RTF byte string. A first walk over the frames gathers fonts and
 * colours, a second writes the text with numbers that point into those two lists, and only then is
 * the header with the finished tables put in front. Frames lead to blocks and tables, and a block
 * writes its paragraph words followed by one braced group per run. Both walks must derive family
 * and colour alike, or the numbers would not match.
 */
#include "core/text/RtfWriter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>

#include "core/kernel/Cp1252.h"

namespace {

int twips(double pixels) { return int(std::lround(pixels * kTwipsPerPixel)); }

// Shared by collectFormat and charWords, so that the name looked up is the very name that was
// stored.
QString familyOf(const QTextCharFormat& f) {
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty() && !families.front().isEmpty()) return families.front();
  return QStringLiteral("Times New Roman");
}

class Writer {
 public:
  explicit Writer(const QTextDocument& doc) : doc_(doc) {}

  // The body is built before the header because charWords can still add a colour through
  // colorIndex; the colour table is written from the final list.
  QByteArray run() {
    collect(doc_.rootFrame());
    QByteArray body;
    writeFrame(doc_.rootFrame(), body, false);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
      out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
      escapeInto(fonts_[i], out);
      out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QColor& c : colors_)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ';';
    out += "}\n";
    out += body;
    out += "}\n";
    return out;
  }

 private:
  // ------------------------------------------------------------ tables of fonts and colours

  void collectFormat(const QTextCharFormat& f) {
    const QString family = familyOf(f);
    if (!fonts_.contains(family)) fonts_.append(family);
    if (f.hasProperty(QTextFormat::ForegroundBrush)) colorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush)) colorIndex(f.background().color());
  }

  void collect(QTextFrame* frame) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        collect(child);
        continue;
      }
      const QTextBlock b = it.currentBlock();
      collectFormat(b.charFormat());
      for (auto f = b.begin(); !f.atEnd(); ++f) collectFormat(f.fragment().charFormat());
    }
    if (fonts_.isEmpty()) fonts_.append(QStringLiteral("Times New Roman"));
  }

  // Finds or adds a colour and returns its number in the colour table, counted from 1 because the
  // table's lone first semicolon is entry 0, the automatic colour. rgb() leaves out transparency,
  // so colours that differ only in alpha share an entry.
  int colorIndex(const QColor& c) {
    const QColor rgb = c.toRgb();
    for (int i = 0; i < colors_.size(); ++i)
      if (colors_[i].rgb() == rgb.rgb()) return i + 1;
    colors_.append(rgb);
    return int(colors_.size());
  }

  // ------------------------------------------------------------ text

  static void escapeInto(const QString& text, QByteArray& out) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      const char16_t u = c.unicode();
      if (u == '\\' || u == '{' || u == '}') {
        out += '\\';
        out += char(u);
      } else if (u == '\t') {
        // The blank ends the control word and is not text; without it, letters that follow would
        // be read as part of the word.
        out += "\\tab ";
      } else if (u == QChar::LineSeparator || u == '\n') {
        out += "\\line ";
      } else if (u == 0x00A0) {
        // Code page 1252 has this character and the soft hyphen too, so these branches must stand
        // before the canEncode test to give the RTF symbols.
        out += "\\~";
      } else if (u == 0x00AD) {
        out += "\\-";
      } else if (u == 0x2011) {
        out += "\\_";
      } else if (u >= 0x20 && u < 0x80) {
        out += char(u);
      } else if (u < 0x20) {
        // other control characters have no place in a paragraph
      } else if (Cp1252::canEncode(QString(c))) {
        const QByteArray b = Cp1252::encode(QString(c));
        out += "\\'" + QByteArray::number(uchar(b[0]), 16).rightJustified(2, '0');
      } else {
        // Beyond the code page: the UTF-16 unit as a signed 16-bit number, "?" for readers without Unicode.
        out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
      }
    }
  }

  // Needs collect to have run, because indexOf gives -1 for a family that is not in the list.
  QByteArray charWords(const QTextCharFormat& f) {
    QByteArray w;
    w += "\\f" + QByteArray::number(fonts_.indexOf(familyOf(f)));
    const double pt = f.fontPointSize() > 0 ? f.fontPointSize() : 12.0;
    // \fs counts half points: 11.5 pt becomes 23, and an unset size, reported as 0, becomes 12 pt
    // and so 24.
    w += "\\fs" + QByteArray::number(int(std::lround(pt * 2)));
    if (f.fontWeight() >= QFont::DemiBold) w += "\\b";
    if (f.fontItalic()) w += "\\i";
    if (f.fontUnderline()) w += "\\ul";
    if (f.fontStrikeOut()) w += "\\strike";
    if (f.hasProperty(QTextFormat::ForegroundBrush)) w += "\\cf" + QByteArray::number(colorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush))
      w += "\\highlight" + QByteArray::number(colorIndex(f.background().color()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) w += "\\super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) w += "\\sub";
    return w;
  }

  QByteArray parWords(const QTextBlockFormat& f, bool inTable) {
    // \pard clears what the previous paragraph set, so only values other than zero have to follow.
    // It clears \intbl as well, which is therefore repeated for each paragraph in a cell.
    QByteArray w = "\\pard";
    if (inTable) w += "\\intbl";
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify) w += "\\qj";
    else if (a & Qt::AlignHCenter) w += "\\qc";
    else if (a & Qt::AlignRight) w += "\\qr";
    else w += "\\ql";
    if (f.leftMargin()) w += "\\li" + QByteArray::number(twips(f.leftMargin()));
    if (f.rightMargin()) w += "\\ri" + QByteArray::number(twips(f.rightMargin()));
    if (f.textIndent()) w += "\\fi" + QByteArray::number(twips(f.textIndent()));
    if (f.topMargin()) w += "\\sb" + QByteArray::number(twips(f.topMargin()));
    if (f.bottomMargin()) w += "\\sa" + QByteArray::number(twips(f.bottomMargin()));
    switch (f.lineHeightType()) {
      // With \slmult1 a single line counts 240, so 150 percent gives 360. At 100 percent nothing
      // is written, as that is the default.
      case QTextBlockFormat::ProportionalHeight:
        if (f.lineHeight() != 100)
          w += "\\sl" + QByteArray::number(int(std::lround(f.lineHeight() * 240 / 100))) + "\\slmult1";
        break;
      // A negative \sl means exactly this height, a positive one at least this height: 20 pixels
      // fixed give \sl-300.
      case QTextBlockFormat::FixedHeight: w += "\\sl-" + QByteArray::number(twips(f.lineHeight())) + "\\slmult0"; break;
      case QTextBlockFormat::MinimumHeight: w += "\\sl" + QByteArray::number(twips(f.lineHeight())) + "\\slmult0"; break;
      default: break;
    }
    for (const QTextOption::Tab& t : f.tabPositions()) {
      // The kind word has to come before the \tx it applies to; a left tab has none.
      if (t.type == QTextOption::RightTab) w += "\\tqr";
      else if (t.type == QTextOption::CenterTab) w += "\\tqc";
      else if (t.type == QTextOption::DelimiterTab) w += "\\tqdec";
      w += "\\tx" + QByteArray::number(twips(t.position));
    }
    return w;
  }

  // Leaves the paragraph open: the caller ends it, with \par or \cell where one is needed.
  void writeBlock(const QTextBlock& b, QByteArray& out, bool inTable) {
    const QTextBlockFormat bf = b.blockFormat();
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) out += "\\page\n";
    out += parWords(bf, inTable);
    bool any = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid() || frag.text().isEmpty()) continue;
      // The braces keep the run's formatting from reaching the next run, so charWords need not
      // switch anything off.
      out += '{' + charWords(frag.charFormat()) + ' ';
      escapeInto(frag.text(), out);
      out += '}';
      any = true;
    }
    // An empty paragraph keeps its font for its height.
    if (!any) out += "\\plain" + charWords(b.charFormat()) + ' ';
  }

  void writeTable(QTextTable* table, QByteArray& out) {
    const QTextTableFormat tf = table->format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    const int cols = table->columns();
    // Columns without a fixed width share a 16 cm line.
    const double lineWidth = 16.0 / 2.54 * 96;
    for (int r = 0; r < table->rows(); ++r) {
      out += "\\trowd\\trgaph" + QByteArray::number(twips(tf.cellPadding())) + "\\trleft0";
      int right = 0;
      for (int c = 0; c < cols; ++c) {
        double w = lineWidth / cols;
        if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) w = widths[c].rawValue();
        // \cellx takes the right edge of a cell, not its width, so the widths are summed: three
        // free columns of about 201.6 pixels end at 3024, 6048 and 9072.
        right += twips(w);
        if (tf.border() > 0)
          out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
        out += "\\cellx" + QByteArray::number(right);
      }
      out += '\n';
      for (int c = 0; c < cols; ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        // cellAt returns a merged cell for every position it covers. Only its top left position
        // writes the content; the others get an empty cell, so that the row has as many \cell as
        // \cellx.
        if (!cell.isValid() || cell.row() != r || cell.column() != c) {
          out += "\\pard\\intbl\\cell\n";
          continue;
        }
        bool first = true;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (it.currentFrame()) continue;  // nested tables are flattened away
          if (!first) out += "\\par\n";
          writeBlock(it.currentBlock(), out, true);
          first = false;
        }
        if (first) out += "\\pard\\intbl";
        out += "\\cell\n";
      }
      out += "\\row\n";
    }
  }

  // Each paragraph ends with \par but the document's last; a table is
  // followed by the paragraph that always comes after it.
  void writeFrame(QTextFrame* frame, QByteArray& out, bool inTable) {
    // Listed first because a block has to know whether it is the last item and whether a frame
    // stands before it.
    QList<QTextFrame::iterator> items;
    for (auto it = frame->begin(); !it.atEnd(); ++it) items.append(it);
    for (qsizetype i = 0; i < items.size(); ++i) {
      const QTextFrame::iterator& it = items[i];
      if (QTextFrame* child = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) writeTable(table, out);
        else writeFrame(child, out, inTable);
        continue;
      }
      const QTextBlock b = it.currentBlock();
      const bool last = i + 1 == items.size();
      const bool afterTable = i > 0 && items[i - 1].currentFrame();
      // The empty block that a table always has after it, at the end.
      if (last && afterTable && b.length() <= 1 && !(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        continue;
      writeBlock(b, out, inTable);
      out += last ? "\n" : "\\par\n";
    }
  }

  const QTextDocument& doc_;
  // The position in this list is the \f number, so entries are only appended, never moved.
  QStringList fonts_;
  QList<QColor> colors_;
};

}  // namespace

QByteArray RtfWriter::write(const QTextDocument& document) { return Writer(document).run(); }
