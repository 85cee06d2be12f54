/*
 * Checks fixed-width files block by block and hands out their lines. feed finds the line ends and
 * refuses bad bytes, line checks the width, and record checks type, place and sequence number.
 * With records on, each line waits in pending_ until the next arrives, because only then is it
 * known not to be the last. Byte and width faults throw at once, while a record fault is stored
 * and thrown by finish, which must be called once after the last block. ReadFixedLines and
 * ReadRecordFile run the same scanner over a whole file in memory.
 */
#include "core/kernel/RecordFile.h"

#include "core/kernel/Cp1252.h"

#include <algorithm>
#include <cstring>

namespace {
bool undefinedInCp1252(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

QString recordName(QChar type) {
  switch (type.unicode()) {
    case u'0': return QStringLiteral("header");
    case u'1': return QStringLiteral("detalhe");
    case u'9': return QStringLiteral("trailler");
    default: return QString();
  }
}
}  // namespace

void FailRecordLine(int line, int column, const QString& what) {
  throw ERecordFileError(QStringLiteral("Linha %1, coluna %2: ").arg(line).arg(column) + what, line, column);
}

// Column 3 with width 2 reads indexes 2 and 3. A field that runs past the line gives -1, as a
// non-digit does. Up to 18 digits fit the result.
qint64 RecordNumber(const QString& line, int column, int width) {
  if (column < 1 || column - 1 + width > line.size()) return -1;
  qint64 v = 0;
  for (int k = column - 1; k < column - 1 + width; ++k) {
    const QChar c = line[k];
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c.unicode() - u'0');
  }
  return v;
}

qint64 RecordNumber(QByteArrayView line, int column, int width) {
  if (column < 1 || column - 1 + width > line.size()) return -1;
  qint64 v = 0;
  for (qsizetype k = column - 1; k < column - 1 + width; ++k) {
    const char c = line[k];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

namespace {
struct BadBytes {
  bool bad[256] = {};
  BadBytes() {
    // CR is marked bad here as well; feed decides when one is allowed. LF does not get this far,
    // since feed cuts the lines at it.
    for (int b = 0; b < 256; ++b) bad[b] = undefinedInCp1252((unsigned char)b) || b < 0x20 || b == 0x7F;
  }
};
const BadBytes kBad;

[[noreturn]] void failByte(int line, int column, unsigned char b) {
  FailRecordLine(line, column,
                 QStringLiteral("o byte 0x%1 não é um caractere da página de código do arquivo (Windows-1252).")
                     .arg(QString::number(b, 16).toUpper().rightJustified(2, u'0')));
}
}  // namespace

RecordFileScanner::RecordFileScanner(const RecordFileLayout& layout, bool records, LineFn onLine)
    : layout_(layout), records_(records), onLine_(std::move(onLine)) {
  // Ten to the power of the field width: 6 digits give 1000000, the point at which sequence
  // numbers start again from 0.
  for (int k = 0; k < layout_.sequenceWidth; ++k) modulus_ *= 10;
  carry_.reserve(layout_.width);
  pending_.reserve(layout_.width);
}

void RecordFileScanner::feed(QByteArrayView block) {
  const char* p = block.data();
  const qsizetype size = block.size();
  if (size > 0) any_ = true;
  qsizetype at = 0;
  while (at < size) {
    const void* found = std::memchr(p + at, '\n', size_t(size - at));
    const qsizetype end = found ? static_cast<const char*>(found) - p : size;
    // The bytes of the line so far, a held-back CR first: it was inside the line.
    if (crHeld_ && end > at) failByte(number_ + 1, int(length_), '\r');
    if (end > at) crHeld_ = false;
    for (qsizetype i = at; i < end; ++i) {
      // Eight printable ASCII bytes at once (no byte below 0x20, none 0x7F or above).
      if (i + 8 <= end) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        constexpr quint64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        // Each test raises the high bit for a byte below 0x20 (low), equal to 0x7F (del) or from
        // 0x80 up (w itself). A borrow between bytes can flag a good one, but that only sends it
        // to the table below; a bad byte is not missed.
        const quint64 low = (w - ones * 0x20) & ~w;
        const quint64 del = ((w ^ (ones * 0x7F)) - ones) & ~(w ^ (ones * 0x7F));
        if (((low | del | w) & highs) == 0) {
          // Seven here and one from the loop make the eight bytes just checked.
          i += 7;
          continue;
        }
      }
      const auto b = static_cast<unsigned char>(p[i]);
      if (kBad.bad[b]) {
        // A CR just before the LF ends the line; at a block's end it may.
        if (b == '\r' && i == end - 1) {
          crHeld_ = true;
          continue;
        }
        failByte(number_ + 1, int(length_ + (i - at)) + 1, b);
      }
    }
    // A line that lies whole in this block is passed on as a view, without a copy; only one split
    // between blocks goes through carry_.
    const bool direct = found && length_ == 0;
    if (!direct) {
      // carry_ stops at the layout's width, so an overlong line cannot fill memory, while length_
      // keeps counting for the error message.
      const qsizetype room = layout_.width - carry_.size();
      if (room > 0) carry_.append(p + at, std::min(room, end - at));
    }
    length_ += end - at;
    if (!found) break;
    // line reads length_ and crHeld_, so both are reset only after it returns.
    line(direct ? QByteArrayView(p + at, end - at) : QByteArrayView(carry_), true);
    carry_.clear();
    length_ = 0;
    crHeld_ = false;
    at = end + 1;
  }
}

void RecordFileScanner::line(QByteArrayView bytes, bool terminated) {
  ++number_;
  qsizetype size = length_;
  if (crHeld_) {
    // At the end of the file no LF can follow, so a held CR is a stray byte.
    if (!terminated) failByte(number_, int(length_), '\r');
    --size;
  }
  // Names the first column that is missing or too many: with width 400, a line of 398 gives column
  // 399 and one of 405 gives column 401.
  if (size != layout_.width)
    FailRecordLine(number_, int(std::min<qsizetype>(size, layout_.width)) + 1,
                   QStringLiteral("a linha tem %1 caracteres; o arquivo tem linhas de %2.").arg(size).arg(layout_.width));
  const QByteArrayView l = bytes.first(layout_.width);
  if (!records_) {
    onLine_(l, number_, false);
    return;
  }
  // After a record fault, lines are still counted and measured, so that a later byte or width
  // fault can take precedence.
  if (faulted_) return;
  if (havePending_) {
    record(pending_, number_ - 2, false);
    if (faulted_) return;
    onLine_(pending_, number_ - 1, false);
  }
  pending_.resize(l.size());
  // Copied because the view points into the caller's block or into carry_, which is cleared next.
  std::memcpy(pending_.data(), l.data(), size_t(l.size()));
  havePending_ = true;
}

void RecordFileScanner::finish() {
  if (length_ > 0) line(QByteArrayView(carry_), false);
  carry_.clear();
  length_ = 0;
  crHeld_ = false;
  if (!records_) return;
  if (!any_) FailRecordLine(1, 1, QStringLiteral("o arquivo está vazio."));
  if (havePending_ && !faulted_) record(pending_, number_ - 1, true);
  if (faulted_) throw ERecordFileError(fault_, faultLine_, faultColumn_);
  // A lone header passes record, since the first line is only expected to be "0"; the missing
  // trailer is caught here.
  if (number_ < 2) FailRecordLine(number_ + 1, 1, QStringLiteral("o arquivo termina sem o trailler (registro \"9\")."));
  onLine_(pending_, number_, true);
  havePending_ = false;
}

void RecordFileScanner::record(QByteArrayView l, int i, bool last) {
  const int number = i + 1;
  // Stores the fault instead of throwing. Each use returns at once, and faulted_ stops further
  // records, so the first fault is the one reported.
  const auto defer = [&](int line, int column, const QString& what) {
    faulted_ = true;
    faultLine_ = line;
    faultColumn_ = column;
    fault_ = QStringLiteral("Linha %1, coluna %2: ").arg(line).arg(column) + what;
  };
  const char t = l[0];
  const QChar type = Cp1252::decode(l.data(), 1).at(0);
  if (t != '0' && t != '1' && t != '9')
    return defer(number, 1, QStringLiteral("tipo de registro desconhecido \"%1\" (esperado 0, 1 ou 9).").arg(type));
  // A "9" before the end is accepted at this point, so that the test further down can report the
  // line after it as the misplaced one.
  const char expected = i == 0 ? '0' : (t == '9' || last) ? '9' : '1';
  if (t != expected) {
    if (last && t == '1')
      return defer(number, 1, QStringLiteral("o arquivo termina sem o trailler (registro \"9\"): está incompleto."));
    const QChar e = QLatin1Char(expected);
    return defer(number, 1,
                 QStringLiteral("registro \"%1\" (%2) fora de lugar; esperado \"%3\" (%4).")
                     .arg(type)
                     .arg(recordName(type), QString(e), recordName(e)));
  }
  if (t == '9' && !last) return defer(number + 1, 1, QStringLiteral("há registros depois do trailler."));
  // The number wraps at its width: a file longer than the field counts on from 0.
  const qint64 seq = RecordNumber(l, layout_.sequenceColumn, layout_.sequenceWidth);
  // Distance forward around the wrap: from 999999 to 0 with six digits is 1. A repeat gives 0 and
  // a step back from 5 to 3 gives 999998; both are refused, as only less than half the range
  // counts as forward. The first record must be 1 even when gaps are allowed.
  const qint64 step = (seq - previous_ + modulus_) % modulus_;
  const bool inOrder = seq >= 0 && (layout_.sequenceGaps && i > 0 ? step > 0 && step < modulus_ / 2
                                                                  : seq == number % modulus_);
  if (!inOrder)
    return defer(number, layout_.sequenceColumn,
                 QStringLiteral("o número sequencial do registro é \"%1\"; esperado %2.")
                     .arg(Cp1252::decode(l.data() + layout_.sequenceColumn - 1, layout_.sequenceWidth))
                     .arg(layout_.sequenceGaps && i > 0 ? QStringLiteral("um número depois de %1").arg(previous_)
                                                        : QString::number(number % modulus_)));
  previous_ = seq;
}

QStringList ReadFixedLines(const QByteArray& bytes, int width) {
  QStringList lines;
  lines.reserve(bytes.size() / (width + 1) + 1);
  // The sequence columns can be 0 because without records they are not read. Decoding makes the
  // copy that outlives the view.
  RecordFileScanner scan({width, 0, 0, false}, false,
                         [&](QByteArrayView l, int, bool) { lines << Cp1252::decode(l.data(), l.size()); });
  scan.feed(bytes);
  scan.finish();
  return lines;
}

QStringList ReadRecordFile(const QByteArray& bytes, const RecordFileLayout& layout) {
  QStringList lines;
  lines.reserve(bytes.size() / (layout.width + 1) + 1);
  RecordFileScanner scan(layout, true,
                         [&](QByteArrayView l, int, bool) { lines << Cp1252::decode(l.data(), l.size()); });
  scan.feed(bytes);
  scan.finish();
  return lines;
}
