/*
 * Turns a mask string into a list of slots, one per displayed character, and edits text against
 * that list. The constructor cuts off the tail and builds the slots; afterwards the mask does not
 * change. The editing methods keep no text of their own: they take the text and cursor and hand
 * back a new Edit, so the caller holds the state. Positions in the text and in the slot list are
 * the same, which is why text of another length is first passed through format.
 */
#include "core/ui/EditMask.h"

#include <QStringList>

EditMask::EditMask(const QString& maskText) {
  QString mask = maskText;
  // The tail ";save;blank": the last two unescaped semicolons.
  QList<int> semis;
  for (int i = 0; i < mask.size(); ++i) {
    if (mask[i] == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    if (mask[i] == QLatin1Char(';')) semis << i;
  }
  if (semis.size() >= 2) {
    // For "00/00/0000;1;_" the semicolons stand at 10 and 12, so save is "1", blank is "_" and the
    // mask left over is "00/00/0000".
    const int a = semis[semis.size() - 2];
    const int b = semis.last();
    const QString save = mask.mid(a + 1, b - a - 1);
    const QString blank = mask.mid(b + 1);
    keepLiterals_ = save != QLatin1String("0");
    if (!blank.isEmpty()) blank_ = blank.at(0);
    mask = mask.left(a);
  } else if (semis.size() == 1) {
    // With a single semicolon the tail holds only the save flag, and the blank character keeps its
    // default.
    keepLiterals_ = mask.mid(semis[0] + 1) != QLatin1String("0");
    mask = mask.left(semis[0]);
  }
  // The mode in force is copied into each slot as it is made, so a case mark affects only the
  // slots after it and takes up no position itself.
  Case mode = Case::None;
  for (int i = 0; i < mask.size(); ++i) {
    const QChar c = mask[i];
    Slot s;
    s.caseMode = mode;
    switch (c.unicode()) {
      case '!':
        continue;
      case '>':
        if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('<')) {
          mode = Case::None;
          ++i;
        } else {
          mode = Case::Upper;
        }
        continue;
      case '<':
        if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
          mode = Case::None;
          ++i;
        } else {
          mode = Case::Lower;
        }
        continue;
      case '\\':
        // A backslash that ends the mask has nothing to escape and adds no slot.
        if (i + 1 < mask.size()) {
          s.ch = mask[++i];
          slots_ << s;
        }
        continue;
      case '0': s.kind = Kind::Digit; s.required = true; break;
      case '9': s.kind = Kind::Digit; break;
      case '#': s.kind = Kind::DigitOrSign; break;
      case 'A': s.kind = Kind::Alnum; s.required = true; break;
      case 'a': s.kind = Kind::Alnum; break;
      case 'L': s.kind = Kind::Letter; s.required = true; break;
      case 'l': s.kind = Kind::Letter; break;
      case 'C': s.kind = Kind::Any; s.required = true; break;
      case 'c': s.kind = Kind::Any; break;
      default: s.ch = c; break;
    }
    slots_ << s;
  }
}

bool EditMask::isLiteral(int pos) const { return pos >= 0 && pos < length() && slots_[pos].kind == Kind::Literal; }
QChar EditMask::literal(int pos) const { return isLiteral(pos) ? slots_[pos].ch : QChar(); }
bool EditMask::isRequired(int pos) const { return pos >= 0 && pos < length() && slots_[pos].required; }

bool EditMask::accepts(int pos, QChar c) const {
  if (pos < 0 || pos >= length()) return false;
  switch (slots_[pos].kind) {
    case Kind::Literal: return false;
    case Kind::Digit: return c.isDigit();
    case Kind::DigitOrSign: return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case Kind::Alnum: return c.isLetterOrNumber();
    case Kind::Letter: return c.isLetter();
    // The blank character is refused because, once in the text, it could not be told from an empty
    // position.
    case Kind::Any: return !c.isNull() && c != blank_;
  }
  return false;
}

// Indexes the slots without a range check: callers pass a position that accepts has already
// approved.
QChar EditMask::convert(int pos, QChar c) const {
  switch (slots_[pos].caseMode) {
    case Case::Upper: return c.toUpper();
    case Case::Lower: return c.toLower();
    default: return c;
  }
}

int EditMask::skipLiterals(int pos) const {
  while (pos < length() && isLiteral(pos)) ++pos;
  return pos;
}

QString EditMask::emptyText() const {
  QString t;
  for (const Slot& s : slots_) t += s.kind == Kind::Literal ? s.ch : blank_;
  return t;
}

// With the mask "00/00/0000", "31122024" becomes "31/12/2024": at each slash the value has a
// digit, so the literal is kept from the mask and no character is used up.
QString EditMask::format(const QString& value) const {
  QString t = emptyText();
  int j = 0;
  for (int i = 0; i < length(); ++i) {
    if (isLiteral(i)) {
      if (j < value.size() && value[j] == slots_[i].ch) ++j;
      continue;
    }
    while (j < value.size()) {
      const QChar c = value[j++];
      if (accepts(i, c)) {
        t[i] = convert(i, c);
        break;
      }
      // A blank or space that does not fit leaves this position empty and moves on to the next, so
      // gaps in a stored value keep their place.
      if (c == blank_ || c == QLatin1Char(' ')) break;
    }
  }
  return t;
}

QString EditMask::stored(const QString& text) const {
  if (keepLiterals_ || isEmpty()) return text;
  QString out;
  // "12/34" under the mask "00/00;0" is stored as "1234". Blanks of positions not filled stay in
  // the result.
  for (int i = 0; i < text.size(); ++i)
    if (!isLiteral(i)) out += text[i];
  return out;
}

bool EditMask::isComplete(const QString& text) const {
  if (text == emptyText()) return true;
  for (int i = 0; i < length(); ++i)
    if (isRequired(i) && (i >= text.size() || text[i] == blank_)) return false;
  return true;
}

EditMask::Edit EditMask::type(const QString& text, int cursor, QChar c) const {
  // Starts as a refusal; each successful path below sets accepted.
  Edit e{text.size() == length() ? text : format(text), cursor, false};
  int p = qBound(0, cursor, length());
  // The separator just passed by the automatic skip is typed again: nothing to do.
  if (p > 0 && isLiteral(p - 1) && literal(p - 1) == c && !isLiteral(p)) {
    e.accepted = true;
    return e;
  }
  while (p < length() && isLiteral(p)) {
    if (literal(p) == c) {
      e.cursor = skipLiterals(p + 1);
      e.accepted = true;
      return e;
    }
    ++p;
  }
  if (p >= length()) return e;
  if (accepts(p, c)) {
    e.text[p] = convert(p, c);
    // Typing "1" at cursor 1 of "3_/__/____" gives "31/__/____" with the cursor at 3, already past
    // the slash.
    e.cursor = skipLiterals(p + 1);
    e.accepted = true;
    return e;
  }
  // A separator typed early jumps to the part after it.
  for (int q = p + 1; q < length(); ++q) {
    // "/" typed at cursor 1 of "1_/__/____" moves the cursor to 3. The text is not changed, so
    // position 1 stays blank.
    if (isLiteral(q) && literal(q) == c) {
      e.cursor = skipLiterals(q + 1);
      e.accepted = true;
      return e;
    }
  }
  return e;
}

EditMask::Edit EditMask::backspace(const QString& text, int cursor) const {
  Edit e{text.size() == length() ? text : format(text), cursor, false};
  // Steps left over literals: at cursor 3 of "12/__" the "2" is blanked and the cursor goes to 1.
  // Later characters do not move up.
  int p = qMin(cursor, length()) - 1;
  while (p >= 0 && isLiteral(p)) --p;
  if (p < 0) return e;
  e.text[p] = blank_;
  e.cursor = p;
  e.accepted = true;
  return e;
}

EditMask::Edit EditMask::del(const QString& text, int cursor) const {
  Edit e{text.size() == length() ? text : format(text), cursor, false};
  // Blanks the first input position at or after the cursor, passing over literals; the cursor
  // itself stays where it was.
  const int p = skipLiterals(qMax(0, cursor));
  if (p >= length()) return e;
  e.text[p] = blank_;
  e.accepted = true;
  return e;
}

EditMask::Edit EditMask::clear(const QString& text, int from, int to) const {
  Edit e{text.size() == length() ? text : format(text), from, true};
  // The range is cut to the mask's length and literals are left alone, while the cursor returned
  // is from as it was passed.
  for (int i = qMax(0, from); i < qMin(to, length()); ++i)
    if (!isLiteral(i)) e.text[i] = blank_;
  return e;
}
