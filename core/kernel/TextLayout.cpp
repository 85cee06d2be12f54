/*
 * Lays out plain text by character count: fixed columns, wrapping, centring and justified lines.
 * JustifyText cuts a text into lines and has JustifyLine widen the gaps of all but the last. The
 * functions keep no state and return new strings.
 */
#include "core/kernel/TextLayout.h"

#include <algorithm>

namespace {
// Trim as the stamps always did: every control character and blank goes,
// other white space (a no-break space) stays.
QString trimBlanks(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b].unicode() <= 0x20) ++b;
  while (e > b && s[e - 1].unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

QString blanks(qsizetype count) { return QString(std::max<qsizetype>(count, 0), u' '); }
}  // namespace

QString DigitsOnly(const QString& Text) {
  QString out;
  out.reserve(Text.size());
  for (QChar c : Text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

QString RepeatText(const QString& Piece, int Count) {
  return Count > 0 ? Piece.repeated(Count) : QString();
}

// First and Last are 1-based and both included. Numeric keeps only digits and pads with zeros on
// the left, so "4-2" in three columns gives "042"; a value too long loses its right end. Line
// should already reach column First - 1, since a shorter one is not padded.
QString SetColumnValue(const QString& Line, int First, int Last, const QString& Value,
                       bool Numeric) {
  const qsizetype width = qsizetype(Last) - First + 1;
  QString field;
  if (width > 0) {
    if (Numeric) {
      const QString digits = DigitsOnly(Value);
      field = digits.size() >= width ? digits.left(width)
                                     : QString(width - digits.size(), u'0') + digits;
    } else {
      field = Value.size() >= width ? Value.left(width) : Value + blanks(width - Value.size());
    }
  }
  const qsizetype head = std::max(First - 1, 0);
  const qsizetype tail = std::max(Last, 0);
  return Line.left(head) + field + (tail < Line.size() ? Line.mid(tail) : QString());
}

QString WrapAtBlanks(const QString& Text, int Width) {
  const qsizetype n = Text.size();
  if (Width < 1 || n <= Width) return Text;
  QString s = Text;
  qsizetype p = 0;
  while (p < n - 1) {
    // A stretch without blanks is left unbroken and skipped, so a long word can exceed Width.
    if (!QStringView(s).mid(p, Width).contains(u' ')) {
      p += Width;
      continue;
    }
    if (p + Width >= n) break;
    // Break at the last blank that still ends a line of at most Width characters.
    qsizetype q = p + Width;
    while (q >= p && s[q] != u' ') --q;
    // The CR replaces the blank, so the length n stays right.
    s[q] = QChar(13);
    p = q + 1;
  }
  return s;
}

QString CenterText(const QString& Text, const QString& Fill, int Width) {
  if (Width <= 0) return QString();
  QString s = Text;
  if (!Fill.isEmpty()) {
    // Fills right first, then left: "ab" with "-" to 5 gives "-ab--".
    while (s.size() < Width) {
      s += Fill;
      if (s.size() < Width) s.prepend(Fill);
    }
  }
  return s.left(Width);
}

QString JustifyLine(const QString& Line, int Width) {
  if (Line.size() >= Width) return Line.left(std::max(Width, 0));
  qsizetype toAdd = Width - Line.size();
  QString s = Line;
  QString run(1, u' ');
  qsizetype p = 0;
  while (toAdd > 0) {
    if (run.size() > s.size()) {
      // No gap left to widen (a single word): fill on the right instead.
      s += blanks(toAdd);
      break;
    }
    // Widens gaps from left to right; when none is found within 100 characters, run grows and the
    // pass restarts. "a b c" to 8 gives three blanks, then two.
    const qsizetype k = QStringView(s).mid(p, 100).indexOf(run);
    if (k >= 0) {
      const qsizetype end = p + k + run.size();
      s.insert(end, u' ');
      p = end + 1;
      --toAdd;
    } else {
      run += u' ';
      p = 0;
    }
  }
  return s;
}

QStringList JustifyText(const QString& Text, int Width) {
  QStringList lines;
  if (Width < 1) return lines;
  QString rest = Text;
  while (!rest.isEmpty()) {
    QString line = rest.left(Width);
    const bool more = rest.size() > Width;
    if (more && rest[Width] != u' ' && line.contains(u' '))
      line = line.left(line.lastIndexOf(u' ') + 1);
    // Measured before justifying, because the added blanks are not part of rest.
    const qsizetype taken = line.size();
    if (more)
      line = JustifyLine(trimBlanks(line), Width);
    else
      line += blanks(std::min<qsizetype>(Width - line.size(), 42));
    lines << line;
    rest = trimBlanks(rest.mid(taken));
  }
  return lines;
}
