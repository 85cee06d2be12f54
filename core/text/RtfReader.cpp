/*
 * Turns RTF bytes into QTextDocument content in a single forward pass. parse() splits the input
 * into braces, control words and text bytes; a stack of groups holds the formatting in force,
 * copied at '{' and dropped at '}'. Text gathers in runs_ until a paragraph or cell ends, and
 * flushParagraph then writes it at cursor_, entering or leaving a table first when needed. Table
 * rows and cells are created lazily, when their first paragraph arrives, so the row and cell flags
 * must stay in step with cursor_.
 */
#include "core/text/RtfReader.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <vector>

#include "core/kernel/Cp1252.h"
#include "core/text/RtfWriter.h"

namespace {

// Bounds that keep hostile input from costing more than its size.
constexpr int kMaxDepth = 512;
constexpr int kMaxCells = 63;  // per row, as the word processors allow
constexpr int kMaxTableRows = 100000;

// Where the text of a group goes. Nested groups inherit it, so everything inside a skipped group
// is skipped too.
enum class Dest { Text, Skip, FontTable, ColorTable };

struct CharState {
  int font = -1;        // -1: the default font
  int halfPoints = 24;  // \fs
  bool bold = false, italic = false, underline = false, strike = false;
  int color = 0;      // \cf; 0 = automatic
  int background = 0; // \highlight / \cb
  int vertical = 0;   // 1 super, 2 sub
};

struct TabStop {
  int twips = 0;
  QTextOption::TabType type = QTextOption::LeftTab;
};

// Paragraph formatting as read, with distances in twips. It is converted only in blockFormat(),
// when the paragraph is written.
struct ParState {
  Qt::Alignment align = Qt::AlignLeft;
  int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
  int sl = 0;
  bool slmult = false;
  std::vector<TabStop> tabs;
  // Set by \tqr, \tqc or \tqdec for the next \tx only: "\tqr\tx4320\tx5000" gives a right tab and
  // then a left one.
  QTextOption::TabType nextTab = QTextOption::LeftTab;
  bool inTable = false;
  bool pageBreakBefore = false;
};

// The state saved by '{' and restored by '}'.
struct Group {
  Dest dest = Dest::Text;
  CharState ch;
  ParState par;
  int uc = 1;
};

struct Run {
  QString text;
  QTextCharFormat format;
};

struct CellDef {
  // The cell's right edge measured from the row's start, not its width.
  int rightTwips = 0;
  bool border = false;
};

class Parser {
 public:
  Parser(const QByteArray& in, QTextDocument& doc) : in_(in), doc_(doc), cursor_(&doc) {}

  void run() {
    doc_.clear();
    // Undo stays off after reading, so a caller that wants it must turn it on again.
    doc_.setUndoRedoEnabled(false);
    cursor_ = QTextCursor(&doc_);
    cursor_.beginEditBlock();
    // This base group is never popped, so stack_.back() is valid even with no braces or too many
    // closing ones.
    stack_.push_back(Group{});
    parse();
    finishDocument();
    // The edit block belongs to the document, so it closes correctly although cursor_ has been
    // replaced by table cursors meanwhile.
    cursor_.endEditBlock();
  }

 private:
  // ------------------------------------------------------------ tokens

  void parse() {
    const qsizetype n = in_.size();
    while (pos_ < n) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        skipFallback_ = 0;
        // Nothing is pushed here, and skipGroupContent() also consumes the matching '}', so the
        // stack stays balanced.
        if (int(stack_.size()) >= kMaxDepth) {
          skipGroupContent();
          continue;
        }
        // The copy lets the inner group start with the outer formatting; its own changes vanish at
        // '}'.
        stack_.push_back(stack_.back());
        afterBrace_ = true;
        continue;
      }
      if (c == '}') {
        ++pos_;
        skipFallback_ = 0;
        closeGroup();
        continue;
      }
      const bool wasAfterBrace = afterBrace_;
      afterBrace_ = false;
      if (c == '\\') {
        ++pos_;
        controlWord(wasAfterBrace);
        continue;
      }
      ++pos_;
      // Raw line ends in the file only wrap the source and are not text.
      if (c == '\r' || c == '\n') continue;
      textByte(uchar(c));
    }
  }

  // A group deeper than the bound is passed over whole.
  void skipGroupContent() {
    int depth = 1;
    while (pos_ < in_.size() && depth > 0) {
      const char c = in_[pos_++];
      // Passes over the escaped character too, so "\{" and "\}" do not change the depth.
      if (c == '\\') {
        if (pos_ < in_.size()) ++pos_;
      } else if (c == '{') {
        ++depth;
      } else if (c == '}') {
        --depth;
      }
    }
  }

  void closeGroup() {
    if (stack_.size() <= 1) return;  // unbalanced '}'
    // The document's own group: its last paragraph ends with it.
    if (stack_.size() == 2) finishDocument();
    Group closing = stack_.back();
    // A font entry closed without its ';' still gets its name registered here.
    if (closing.dest == Dest::FontTable && fontNumber_ >= 0) finishFontName();
    stack_.pop_back();
    if (closing.dest == Dest::FontTable && stack_.back().dest != Dest::FontTable) fontNumber_ = -1;
  }

  void controlWord(bool afterBrace) {
    const qsizetype n = in_.size();
    if (pos_ >= n) return;
    const char c = in_[pos_];
    if (!isLetter(c)) {
      ++pos_;
      controlSymbol(c, afterBrace);
      return;
    }
    const qsizetype start = pos_;
    while (pos_ < n && isLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const QByteArray word = in_.mid(start, pos_ - start);
    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    // A '-' is a sign only before a digit; in "\par-x" it stays in the input and becomes text.
    if (pos_ < n && in_[pos_] == '-' && pos_ + 1 < n && isDigit(in_[pos_ + 1])) {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < n && isDigit(in_[pos_])) {
      // Digits after the tenth are consumed but not added, so value cannot overflow. A parameter
      // of 9999999999 is then clamped to 2147483647.
      if (digits < 10) value = value * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
    }
    hasParam = digits > 0;
    // One space after a control word is its delimiter; a second one is text.
    if (pos_ < n && in_[pos_] == ' ') ++pos_;
    int param = int(std::clamp<long long>(negative ? -value : value, -2147483647LL, 2147483647LL));
    handleWord(word, hasParam, param);
  }

  void controlSymbol(char c, bool afterBrace) {
    switch (c) {
      case '\'': {
        // An escape cut off by the end of input ends the parse instead of reading past it.
        if (pos_ + 2 > in_.size()) {
          pos_ = in_.size();
          return;
        }
        bool ok = false;
        const int v = in_.mid(pos_, 2).toInt(&ok, 16);
        pos_ += 2;
        if (ok) textByte(uchar(v));
        return;
      }
      case '*':
        // An ignorable destination: this reader knows none of them.
        stack_.back().dest = Dest::Skip;
        return;
      case '~': textChar(QChar(0x00A0)); return;
      case '-': textChar(QChar(0x00AD)); return;
      case '_': textChar(QChar(0x2011)); return;
      case '\\': case '{': case '}': textByte(uchar(c)); return;
      case '\r': case '\n': endParagraph(); return;  // "\" at a line end is \par
      case '\t': textChar(QLatin1Char('\t')); return;
      default: return;
    }
  }

  static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // ------------------------------------------------------------ words

  void handleWord(const QByteArray& w, bool hasParam, int p) {
    Group& g = stack_.back();
    CharState& ch = g.ch;
    ParState& par = g.par;
    // A toggle word without a number switches on: \b and \b1 are bold, \b0 is not.
    const bool on = !hasParam || p != 0;
    if (w != "u" && !(w == "uc")) skipFallback_ = 0;
    if (g.dest == Dest::Skip) {
      // \bin is followed by p raw bytes that may contain braces or backslashes. They must be
      // jumped over even in a skipped group, or the group nesting would be lost.
      if (w == "bin" && hasParam && p > 0) pos_ = std::min<qsizetype>(in_.size(), pos_ + p);
      return;
    }

    // Destinations.
    if (w == "fonttbl") { g.dest = Dest::FontTable; return; }
    if (w == "colortbl") { g.dest = Dest::ColorTable; colors_.clear(); colorPending_ = QColor(0, 0, 0); colorTouched_ = false; return; }
    // Each of these marks the current group as skipped until its '}'. The result group of a field
    // is not listed, so its text is read as ordinary text.
    static const char* const kSkipped[] = {"stylesheet", "info", "pict", "header", "footer", "headerl", "headerr",
                                           "headerf", "footerl", "footerr", "footerf", "footnote", "object",
                                           "listtable", "listoverridetable", "revtbl", "rsidtbl", "generator",
                                           "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
                                           "datastore", "filetbl", "fldinst", "annotation", "atnid", "atnauthor",
                                           "bkmkstart", "bkmkend", "nonshppict", "shp", "listtext", "pntext",
                                           "pntxta", "pntxtb", "mmathPr", "objdata", "template", "docvar"};
    for (const char* s : kSkipped)
      if (w == s) { g.dest = Dest::Skip; return; }
    if (w == "bin") {
      if (hasParam && p > 0) pos_ = std::min<qsizetype>(in_.size(), pos_ + p);
      return;
    }

    if (g.dest == Dest::FontTable) {
      if (w == "f" && hasParam) {
        if (fontNumber_ >= 0) finishFontName();
        fontNumber_ = p;
        fontName_.clear();
      }
      return;
    }
    if (g.dest == Dest::ColorTable) {
      if (w == "red") colorPending_.setRed(std::clamp(p, 0, 255)), colorTouched_ = true;
      else if (w == "green") colorPending_.setGreen(std::clamp(p, 0, 255)), colorTouched_ = true;
      else if (w == "blue") colorPending_.setBlue(std::clamp(p, 0, 255)), colorTouched_ = true;
      return;
    }

    // Document.
    if (w == "deff") { defaultFont_ = p; return; }
    if (w == "uc") { g.uc = std::clamp(p, 0, 10); return; }
    if (w == "u") {
      int v = p;
      if (v < 0) v += 65536;
      textChar(QChar(char16_t(v & 0xFFFF)));
      skipFallback_ = g.uc;
      return;
    }

    // Characters.
    if (w == "plain") { ch = CharState{}; return; }
    if (w == "b") { ch.bold = on; return; }
    if (w == "i") { ch.italic = on; return; }
    if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth") { ch.underline = on; return; }
    if (w == "ulnone") { ch.underline = false; return; }
    if (w == "strike" || w == "striked") { ch.strike = on; return; }
    if (w == "f") { ch.font = p; return; }
    // The size is in half points: a missing or non-positive value falls back to 24, which is 12
    // pt, and the ceiling of 3276 is 1638 pt.
    if (w == "fs") { ch.halfPoints = hasParam && p > 0 ? std::min(p, 3276) : 24; return; }
    if (w == "cf") { ch.color = std::max(0, p); return; }
    if (w == "highlight" || w == "cb" || w == "chcbpat") { ch.background = std::max(0, p); return; }
    if (w == "super") { ch.vertical = 1; return; }
    if (w == "sub") { ch.vertical = 2; return; }
    if (w == "nosupersub") { ch.vertical = 0; return; }

    // Special characters.
    if (w == "tab") { textChar(QLatin1Char('\t')); return; }
    if (w == "line") { textChar(QChar(QChar::LineSeparator)); return; }
    if (w == "emdash") { textChar(QChar(0x2014)); return; }
    if (w == "endash") { textChar(QChar(0x2013)); return; }
    if (w == "emspace") { textChar(QChar(0x2003)); return; }
    if (w == "enspace") { textChar(QChar(0x2002)); return; }
    if (w == "bullet") { textChar(QChar(0x2022)); return; }
    if (w == "lquote") { textChar(QChar(0x2018)); return; }
    if (w == "rquote") { textChar(QChar(0x2019)); return; }
    if (w == "ldblquote") { textChar(QChar(0x201C)); return; }
    if (w == "rdblquote") { textChar(QChar(0x201D)); return; }

    // Paragraphs.
    if (w == "par") { endParagraph(); return; }
    // Also clears inTable, so the next paragraph leaves the table unless \intbl follows or \cell
    // ends it.
    if (w == "pard") {
      par = ParState{};
      pardSinceFlush_ = true;
      return;
    }
    if (w == "ql") { par.align = Qt::AlignLeft; return; }
    if (w == "qc") { par.align = Qt::AlignHCenter; return; }
    if (w == "qr") { par.align = Qt::AlignRight; return; }
    if (w == "qj") { par.align = Qt::AlignJustify; return; }
    if (w == "li") { par.li = p; return; }
    if (w == "ri") { par.ri = p; return; }
    if (w == "fi") { par.fi = p; return; }
    if (w == "sb") { par.sb = p; return; }
    if (w == "sa") { par.sa = p; return; }
    if (w == "sl") { par.sl = p; return; }
    if (w == "slmult") { par.slmult = on; return; }
    if (w == "tqr") { par.nextTab = QTextOption::RightTab; return; }
    if (w == "tqc") { par.nextTab = QTextOption::CenterTab; return; }
    if (w == "tqdec") { par.nextTab = QTextOption::DelimiterTab; return; }
    if (w == "tx") {
      if (par.tabs.size() < 64) par.tabs.push_back({p, par.nextTab});
      par.nextTab = QTextOption::LeftTab;
      return;
    }
    if (w == "pagebb") { par.pageBreakBefore = on; return; }
    if (w == "page") { pageBreak(); return; }
    if (w == "sbknone") { sectionBreakPage_ = false; return; }
    if (w == "sbkpage" || w == "sbkcol" || w == "sbkeven" || w == "sbkodd") { sectionBreakPage_ = true; return; }
    // A section end closes the paragraph either way; unless \sbknone was given, the next paragraph
    // also starts a new page.
    if (w == "sect") {
      if (sectionBreakPage_) pageBreak();
      else endParagraph();
      return;
    }
    if (w == "sectd") { sectionBreakPage_ = true; return; }

    // Tables.
    if (w == "intbl") { par.inTable = true; return; }
    // Only the definition is reset. It is applied when the row's first paragraph arrives, and a
    // row without its own \trowd reuses the last one.
    if (w == "trowd") {
      rowDef_.clear();
      pendingCellBorder_ = false;
      return;
    }
    if (w == "trgaph") { rowGap_ = std::clamp(p, 0, 14400); return; }
    if (w.startsWith("clbrdr")) { inCellBorder_ = true; return; }
    if (w == "brdrnone") { inCellBorder_ = false; return; }
    // Any border style on a cell side marks the whole cell as bordered; width and colour words
    // alone do not.
    if (w.startsWith("brdr") && w != "brdrw" && w != "brdrcf") {
      if (inCellBorder_) pendingCellBorder_ = true;
      return;
    }
    // Ends one cell definition, so the border words must come before it. Definitions past the
    // limit are ignored.
    if (w == "cellx") {
      if (int(rowDef_.size()) < kMaxCells) rowDef_.push_back({p, pendingCellBorder_});
      pendingCellBorder_ = false;
      inCellBorder_ = false;
      return;
    }
    // Nested cells and rows are treated as plain ones, so a nested table's cells join the one
    // table being built.
    if (w == "cell" || w == "nestcell") { endCell(); return; }
    if (w == "row" || w == "nestrow") { endRow(); return; }
  }

  // ------------------------------------------------------------ text

  void textByte(uchar b) {
    Group& g = stack_.back();
    // Counted before the destination is looked at, so one fallback byte is used up whatever group
    // it stands in.
    if (skipFallback_ > 0) {
      --skipFallback_;
      return;
    }
    if (g.dest == Dest::Skip) return;
    if (g.dest == Dest::FontTable) {
      if (b == ';') finishFontName();
      else if (fontNumber_ >= 0 && fontName_.size() < 256) fontName_.append(char(b));
      return;
    }
    if (g.dest == Dest::ColorTable) {
      if (b == ';') {
        // An entry without components becomes an invalid colour, meaning automatic. In
        // "\colortbl;\red255\green0\blue0;" entry 0 is invalid and entry 1 is red, so \cf1 selects
        // red.
        colors_.push_back(colorTouched_ ? colorPending_ : QColor());
        colorPending_ = QColor(0, 0, 0);
        colorTouched_ = false;
      }
      return;
    }
    const char c = char(b);
    textChar(b < 0x80 ? QChar(QLatin1Char(c)) : Cp1252::decode(&c, 1).at(0));
  }

  void textChar(QChar c) {
    Group& g = stack_.back();
    // Needed besides the check in textByte(), because symbols such as "\~" come here directly,
    // even inside a skipped group.
    if (g.dest != Dest::Text) return;
    if (c.unicode() < 0x20 && c != QLatin1Char('\t')) return;
    const QTextCharFormat f = charFormat(g.ch);
    // A new run starts only when the format differs, which also keeps both halves of a surrogate
    // pair together when their format is the same.
    if (runs_.empty() || runs_.back().format != f) runs_.push_back({QString(), f});
    runs_.back().text.append(c);
  }

  // Called at ';', at the next \f and at the closing brace. Resetting fontNumber_ makes stray
  // bytes between entries harmless, and a repeated font number replaces the earlier name.
  void finishFontName() {
    QString name = Cp1252::decode(fontName_).trimmed();
    if (name.endsWith(QLatin1Char(';'))) name.chop(1);
    if (fontNumber_ >= 0 && !name.isEmpty() && fonts_.size() < 4096) fonts_.insert(fontNumber_, name);
    fontName_.clear();
    fontNumber_ = -1;
  }

  QString fontFamily(int f) const {
    // A font number absent from the table falls back to the \deff font, and from there to Times
    // New Roman.
    auto it = fonts_.constFind(f < 0 ? defaultFont_ : f);
    if (it == fonts_.constEnd()) it = fonts_.constFind(defaultFont_);
    return it == fonts_.constEnd() ? QStringLiteral("Times New Roman") : it.value();
  }

  QTextCharFormat charFormat(const CharState& s) const {
    QTextCharFormat f;
    f.setFontFamilies({fontFamily(s.font)});
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold) f.setFontWeight(QFont::Bold);
    if (s.italic) f.setFontItalic(true);
    if (s.underline) f.setFontUnderline(true);
    if (s.strike) f.setFontStrikeOut(true);
    // Index 0, an index beyond the table and an invalid entry all leave the colour unset, so the
    // document's default applies.
    if (s.color > 0 && s.color < int(colors_.size()) && colors_[s.color].isValid())
      f.setForeground(colors_[s.color]);
    if (s.background > 0 && s.background < int(colors_.size()) && colors_[s.background].isValid())
      f.setBackground(colors_[s.background]);
    if (s.vertical == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (s.vertical == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
  }

  QTextBlockFormat blockFormat(const ParState& p) const {
    QTextBlockFormat f;
    f.setAlignment(p.align);
    if (p.li) f.setLeftMargin(p.li / kTwipsPerPixel);
    if (p.ri) f.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.fi) f.setTextIndent(p.fi / kTwipsPerPixel);
    if (p.sb) f.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa) f.setBottomMargin(p.sa / kTwipsPerPixel);
    // With \slmult the value is in 240ths of a line, so 360 gives 150 percent. Otherwise a
    // negative value is an exact height and a positive one a minimum.
    if (p.sl != 0) {
      if (p.slmult && p.sl > 0)
        f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
      else if (p.sl < 0)
        f.setLineHeight(-p.sl / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
      else
        f.setLineHeight(p.sl / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
    }
    if (!p.tabs.empty()) {
      QList<QTextOption::Tab> tabs;
      for (const TabStop& t : p.tabs) tabs.append(QTextOption::Tab(t.twips / kTwipsPerPixel, t.type));
      f.setTabPositions(tabs);
    }
    if (p.pageBreakBefore) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
  }

  // ------------------------------------------------------------ structure

  // Writes the buffered runs as one paragraph at the cursor.
  void flushParagraph(bool ended) {
    if (!ended && runs_.empty()) return;
    const ParState par = stack_.back().par;
    // The table must be entered or left before any block is inserted, because these steps move
    // cursor_ and change needNewBlock_.
    const bool wantTable = par.inTable || forceCell_;
    if (wantTable && !table_) startTable();
    // Only a paragraph outside the table ends it, so two tables with nothing between them are read
    // as one.
    if (!wantTable && table_) leaveTable();
    if (wantTable) {
      advanceRowIfPending();
      ensureCell();
    }
    // A new cell already holds one empty block, which its first paragraph takes over. In "A\par
    // B\cell" A fills that block and B inserts a second; inserting for A as well would leave a
    // blank line on top.
    if (wantTable && cellStart_) {
      cellStart_ = false;
    } else if (needNewBlock_) {
      cursor_.insertBlock();
    }
    QTextBlockFormat bf = blockFormat(par);
    // A break is carried by the paragraph after it, since Qt stores page breaks in the block
    // format.
    if (pageBreakPending_) {
      bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      pageBreakPending_ = false;
    }
    cursor_.setBlockFormat(bf);
    // Gives an empty paragraph the font in force, so its line keeps the right height.
    cursor_.setBlockCharFormat(runs_.empty() ? charFormat(stack_.back().ch) : runs_.front().format);
    for (const Run& r : runs_) cursor_.insertText(r.text, r.format);
    runs_.clear();
    needNewBlock_ = true;
    pardSinceFlush_ = false;
    flushedAny_ = true;
  }

  void endParagraph() { flushParagraph(true); }

  // A last paragraph without \par: text, or formatting begun with \pard.
  // An empty document still gets its paragraph's formats.
  void finishDocument() {
    if (!runs_.empty() || pardSinceFlush_ || !flushedAny_) flushParagraph(true);
  }

  void pageBreak() {
    // Flushes only when there is text, so \page right after \par adds no empty paragraph, and two
    // in a row give a single break.
    if (!runs_.empty()) flushParagraph(true);
    pageBreakPending_ = true;
  }

  void startTable() {
    // The table goes after the paragraph before it; an unused block is taken over.
    QTextTableFormat tf;
    tf.setCellSpacing(0);
    tf.setCellPadding(rowGap_ / kTwipsPerPixel);
    tf.setBorderCollapse(true);
    tf.setBorder(0);
    tf.setAlignment(Qt::AlignLeft);
    // A table without any \cellx starts with one column, and ensureCell() widens it as cells
    // arrive.
    table_ = cursor_.insertTable(1, std::max(1, int(rowDef_.size())), tf);
    row_ = 0;
    col_ = 0;
    cellEntered_ = false;
    nextRowPending_ = false;
    applyRowDef();
  }

  void applyRowDef() {
    if (!table_ || rowDef_.empty()) return;
    // Columns are only added; a row with fewer cells leaves the rest of its cells empty.
    if (int(rowDef_.size()) > table_->columns()) table_->appendColumns(int(rowDef_.size()) - table_->columns());
    QTextTableFormat tf = table_->format();
    QList<QTextLength> widths;
    int left = 0;
    bool border = false;
    for (const CellDef& c : rowDef_) {
      // Widths are differences between edges: \cellx2000\cellx5000 gives 2000 and 3000 twips.
      // Edges that run backwards give 0 rather than a negative width.
      widths.append(QTextLength(QTextLength::FixedLength, std::max(0, c.rightTwips - left) / kTwipsPerPixel));
      left = c.rightTwips;
      border = border || c.border;
    }
    while (widths.size() < table_->columns()) widths.append(QTextLength());
    // Qt keeps widths and border for the table as a whole, so the first row sets them and one
    // bordered cell there borders the entire table.
    if (row_ == 0) {
      tf.setColumnWidthConstraints(widths);
      tf.setBorder(border ? 1 : 0);
    }
    table_->setFormat(tf);
  }

  // Moves the cursor into the current cell once; later paragraphs of that cell return at the top
  // and continue where the cursor stands.
  void ensureCell() {
    if (cellEntered_) return;
    // A row may hold more cells than it defined. Each extra one adds a column up to the limit, and
    // beyond it the text goes into the last column.
    if (col_ >= table_->columns()) {
      if (table_->columns() >= kMaxCells) col_ = table_->columns() - 1;
      else table_->appendColumns(col_ + 1 - table_->columns());
    }
    cursor_ = table_->cellAt(row_, col_).firstCursorPosition();
    cellEntered_ = true;
    cellStart_ = true;
    needNewBlock_ = false;
  }

  // A cell's last paragraph ends with \cell, not \par.
  void endCell() {
    if (!table_) startTable();
    advanceRowIfPending();
    ensureCell();
    // An empty cell still gets its paragraph's formats, because cellStart_ is set on entry and
    // cleared by the first flush.
    if (!runs_.empty() || cellStart_ || pardSinceFlush_) {
      // Keeps the text in the cell even when \intbl is missing; otherwise flushParagraph() would
      // leave the table and write below it.
      forceCell_ = true;
      flushParagraph(true);
      forceCell_ = false;
    }
    ++col_;
    cellEntered_ = false;
  }

  void endRow() {
    if (!table_) return;
    // Text left before \row without a closing \cell is stored as a last cell instead of leaking
    // into the next row.
    if (!runs_.empty()) endCell();
    // The next row is added when its first paragraph comes.
    nextRowPending_ = true;
    cellEntered_ = false;
    cellStart_ = false;
  }

  void advanceRowIfPending() {
    if (!table_ || !nextRowPending_) return;
    nextRowPending_ = false;
    // At the bound no row is added and row_ stays on the last one.
    if (table_->rows() >= kMaxTableRows) return;
    table_->appendRows(1);
    ++row_;
    col_ = 0;
    cellEntered_ = false;
    // The new row may define more cells than the table has columns.
    applyRowDef();
  }

  void leaveTable() {
    // Qt keeps a block after a table, so moving on from the last cell lands in it. The next
    // paragraph takes it over, which is why needNewBlock_ is cleared.
    cursor_ = table_->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    table_ = nullptr;
    needNewBlock_ = false;
    cellStart_ = false;
    cellEntered_ = false;
    nextRowPending_ = false;
  }

 private:
  // Held by reference, so the bytes must outlive the parser; read() uses it within one expression.
  const QByteArray& in_;
  QTextDocument& doc_;
  QTextCursor cursor_;
  qsizetype pos_ = 0;
  std::vector<Group> stack_;
  bool afterBrace_ = false;
  int skipFallback_ = 0;

  QHash<int, QString> fonts_;
  int defaultFont_ = 0;
  int fontNumber_ = -1;
  QByteArray fontName_;
  std::vector<QColor> colors_;
  QColor colorPending_;
  bool colorTouched_ = false;

  std::vector<Run> runs_;
  bool forceCell_ = false;
  // Set by \pard and cleared by a flush: tells finishDocument() and endCell() that a paragraph was
  // begun even without text.
  bool pardSinceFlush_ = false;
  bool flushedAny_ = false;
  // True once the block at the cursor is used, so the next paragraph must insert its own.
  bool needNewBlock_ = false;
  bool pageBreakPending_ = false;
  // Kept for the document rather than per group; a section break starts a page unless told
  // otherwise.
  bool sectionBreakPage_ = true;

  std::vector<CellDef> rowDef_;
  bool inCellBorder_ = false;
  bool pendingCellBorder_ = false;
  int rowGap_ = 0;
  // Null outside a table. The document owns the object, so it is not deleted here.
  QTextTable* table_ = nullptr;
  int row_ = 0, col_ = 0;
  // The cell has been entered but nothing is written in it yet, whereas cellEntered_ stays set
  // until the cell or row ends.
  bool cellStart_ = false;
  bool cellEntered_ = false;
  bool nextRowPending_ = false;
};

}  // namespace

// Does not ask isRtf() first: bytes without an RTF header are read as plain text in the base
// group.
void RtfReader::read(const QByteArray& rtf, QTextDocument& document) {
  Parser(rtf, document).run();
}

std::unique_ptr<QTextDocument> RtfReader::read(const QByteArray& rtf) {
  auto doc = std::make_unique<QTextDocument>();
  read(rtf, *doc);
  return doc;
}

// Compares the first bytes only, so leading blanks or a byte order mark give false.
bool RtfReader::isRtf(const QByteArray& bytes) { return bytes.startsWith("{\\rtf"); }
