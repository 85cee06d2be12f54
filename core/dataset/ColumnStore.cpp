/*
 * Stores table rows column by column in compact form. A typed column has parallel arrays with one
 * entry a row: a state, a word with the value or its place, and for text a length; the characters
 * lie in chunks, and values of an unexpected type go to a side list. Variant columns use plain
 * cells instead. Rows are written through put() and read back by value() or compare(). Replaced
 * texts leave dead bytes that setRow compacts later. SortKeys prepares collation keys of a text
 * column so that a sort compares bytes.
 */
#include "core/dataset/ColumnStore.h"

#include <unicode/ucol.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {
// Text goes into chunks of this size (a longer value gets one of its own), so
// a growing column never copies what it holds.
constexpr uint32_t kChunk = 64 * 1024;

// The order of values of any type, for cells kept as they came.
int compareVariants(const QVariant& a, const QVariant& b) {
  const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
  // Nulls are equal to each other and come before any value.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  switch (a.typeId()) {
    case QMetaType::QString:
      return QString::localeAwareCompare(a.toString(), b.toString());
    case QMetaType::Double: {
      const double x = a.toDouble(), y = b.toDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::Bool: {
      const QPartialOrdering o = QVariant::compare(a, b);
      return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    }
    default: {
      const QByteArray x = a.toByteArray(), y = b.toByteArray();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
  }
}

template <typename T>
int order(T x, T y) {
  return x < y ? -1 : (x > y ? 1 : 0);
}

// A text cell as UTF-16 without allocating for short values.
struct Utf16 {
  // Wide text is not copied: data points straight into the chunk, which must outlive this object.
  // Narrow text is expanded into small, or into big above 128 characters. As data may point into
  // small, the object must not be copied or moved.
  char16_t small[128];
  std::vector<char16_t> big;
  const char16_t* data = nullptr;
  qsizetype size = 0;
  Utf16(const char* bytes, uint32_t length, bool wide) {
    size = length;
    if (wide) {
      data = reinterpret_cast<const char16_t*>(bytes);
      return;
    }
    char16_t* out = small;
    if (length > std::size(small)) {
      big.resize(length);
      out = big.data();
    }
    // Latin-1 codes equal the first 256 UTF-16 units. The uchar cast matters: byte 0xE7 must
    // become 0x00E7, and a signed char would give 0xFFE7.
    for (uint32_t i = 0; i < length; ++i) out[i] = uchar(bytes[i]);
    data = out;
  }
  QStringView view() const { return QStringView(data, size); }
};

// The collator QString::localeAwareCompare uses for the default locale, with
// the same settings, opened by the sort that needs its keys.
struct Collator {
  // Null with binary false means that ICU could not provide the collator; SortKeys then builds no
  // keys.
  UCollator* c = nullptr;
  bool binary = false;  // the C locale orders by code unit
  Collator() {
    const QLocale locale;
    if (locale.language() == QLocale::C) {
      binary = true;
      return;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU names use underscores: "pt-BR" becomes "pt_BR".
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    c = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
      c = nullptr;
      return;
    }
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(c, UCOL_STRENGTH, UCOL_DEFAULT_STRENGTH, &status);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(c, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    // ICU calls do nothing once status holds an error, so this one test covers the four settings
    // above.
    if (U_FAILURE(status)) {
      ucol_close(c);
      c = nullptr;
    }
  }
  ~Collator() {
    if (c) ucol_close(c);
  }
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;
};
}  // namespace

// ------------------------------------------------------------------ columns

void ColumnStore::Words::reverse() {
  // After widen() small_ is empty, and reversing it does nothing.
  std::reverse(small_.begin(), small_.end());
  std::reverse(big_.begin(), big_.end());
}

void ColumnStore::Words::widen() {
  big_.reserve(small_.capacity());  // keeps the room a load reserved
  big_.assign(small_.begin(), small_.end());  // sign-extended
  // Swapping with an empty vector frees the memory; clear() would keep the capacity.
  std::vector<int32_t>().swap(small_);
  wide_ = true;
}

void ColumnStore::addColumn(Kind kind) {
  Column c;
  c.kind = kind;
  const size_t n = size_t(rows_);
  if (kind == Kind::Variant) {
    c.cells.resize(n);
  } else {
    // Rows that already exist get a null cell, so the new column is as long as the others.
    c.state.assign(n, Null);
    c.word.assign(n);
    if (kind == Kind::Text) c.length.assign(n, 0);
  }
  cols_.push_back(std::move(c));
}

void ColumnStore::clearColumns() {
  cols_.clear();
  rows_ = 0;
}

void ColumnStore::clearRows() {
  for (Column& c : cols_) {
    // A fresh column keeps only the kind. Chunks, counters and reserved room all go, so
    // reserveRows has to come after this call, not before it.
    Column fresh;
    fresh.kind = c.kind;
    c = std::move(fresh);
  }
  rows_ = 0;
}

uint64_t ColumnStore::storeText(Column& c, const QString& s, bool& wide) {
  const qsizetype n = s.size();
  const char16_t* u = reinterpret_cast<const char16_t*>(s.constData());
  wide = false;
  // One character above 0xFF makes the whole text wide: "é" (0xE9) takes one byte, while "€"
  // (0x20AC) makes every character of its text take two.
  for (qsizetype i = 0; i < n && !wide; ++i) wide = u[i] > 0xFF;
  const size_t bytes = size_t(n) * (wide ? 2 : 1);
  if (bytes > std::numeric_limits<uint32_t>::max()) throw std::length_error("text value too long");
  // UTF-16 at even offsets.
  if (wide && !c.chunks.empty() && (c.chunkUsed.back() & 1) && c.chunkUsed.back() < c.chunkSize.back())
    ++c.chunkUsed.back();
  // A text is never split over chunks. With 65,000 of 65,536 bytes used, 536 are left; a text of
  // 600 bytes opens a new chunk and those 536 stay unused.
  if (c.chunks.empty() || c.chunkSize.back() - c.chunkUsed.back() < bytes) {
    const uint32_t size = std::max<uint32_t>(kChunk, uint32_t(bytes));
    c.chunks.push_back(std::make_unique_for_overwrite<char[]>(size));
    c.chunkSize.push_back(size);
    c.chunkUsed.push_back(0);
  }
  const size_t chunk = c.chunks.size() - 1;
  const uint32_t at = c.chunkUsed[chunk];
  char* out = c.chunks[chunk].get() + at;
  if (wide) std::memcpy(out, u, bytes);
  else
    for (qsizetype i = 0; i < n; ++i) out[i] = char(u[i]);
  c.chunkUsed[chunk] += uint32_t(bytes);
  c.liveText += bytes;
  // Chunks hold 64 KiB, a longer value sits alone at 0: the place fits 16 bits.
  return uint64_t(chunk) << 16 | at;
}

const char* ColumnStore::textData(const Column& c, size_t row) {
  // Undoes the packing of storeText: chunk 2 at offset 300 is stored as 2 * 65536 + 300 = 131372,
  // and the shift and the mask give 2 and 300 back.
  const uint64_t w = c.word[row];
  return c.chunks[size_t(w >> 16)].get() + (w & 0xFFFF);
}

QString ColumnStore::textOf(const Column& c, size_t row) const {
  const uint8_t s = c.state[row];
  // A null QString and an empty one are kept apart: this state gives a null string, a length of 0
  // below a non-null empty one.
  if (s == NullString) return QString();
  const uint32_t n = c.length[row];
  if (s == Wide) return QString(reinterpret_cast<const QChar*>(textData(c, row)), qsizetype(n));
  if (n == 0) return QStringLiteral("");
  return QString::fromLatin1(textData(c, row), qsizetype(n));
}

void ColumnStore::release(Column& c, size_t row) {
  // Keeps the books for a cell about to be replaced or erased. It reads the old state, word and
  // length, so it must run before any of them changes. Text bytes stay in their chunk and are only
  // counted as dead; an entry of the side list is emptied but keeps its slot, because other cells
  // refer to theirs by index.
  const uint8_t s = c.state[row];
  if (s == Other) {
    c.others[size_t(c.word[row])] = QVariant();
    ++c.deadOthers;
  } else if (c.kind == Kind::Text && (s == Value || s == Wide)) {
    const size_t bytes = size_t(c.length[row]) * (s == Wide ? 2 : 1);
    c.deadText += bytes;
    c.liveText -= bytes;
  }
  c.state[row] = Null;
}

void ColumnStore::put(Column& c, size_t row, const QVariant& v) {
  // Does not release what the cell held before: setRow does that first, and appendRow passes a
  // cell it has just made.
  if (c.kind == Kind::Variant) {
    c.cells[row] = v;
    return;
  }
  if (!v.isValid() || v.isNull()) {
    c.state[row] = Null;
    return;
  }
  const int type = v.typeId();
  switch (c.kind) {
    case Kind::Integer:
      if (type == QMetaType::LongLong) {
        c.word.set(row, uint64_t(v.toLongLong()));
        c.state[row] = Value;
        return;
      }
      break;
    case Kind::Boolean:
      if (type == QMetaType::Bool) {
        c.word.set(row, v.toBool());
        c.state[row] = Value;
        return;
      }
      break;
    case Kind::Double:
      if (type == QMetaType::Double) {
        // The bits are kept unchanged, so the double comes back exactly.
        c.word.set(row, std::bit_cast<uint64_t>(v.toDouble()));
        c.state[row] = Value;
        return;
      }
      break;
    case Kind::Date:
      if (type == QMetaType::QDate) {
        c.word.set(row, uint64_t(v.toDate().toJulianDay()));
        c.state[row] = Value;
        return;
      }
      break;
    case Kind::Time:
      if (type == QMetaType::QTime) {
        const QTime t = v.toTime();
        // An invalid time is a value, not a null: it is kept as -1, which no time of day uses, and
        // value() turns it back into an invalid QTime.
        c.word.set(row, uint64_t(t.isValid() ? int64_t(t.msecsSinceStartOfDay()) : int64_t(-1)));
        c.state[row] = Value;
        return;
      }
      break;
    case Kind::DateTime:
      if (type == QMetaType::QDateTime) {
        // Local times by their instant: it gives the value back and orders as
        // the date-times do; others (another zone, invalid) stay as they are.
        const QDateTime dt = v.toDateTime();
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime) {
          c.word.set(row, uint64_t(dt.toMSecsSinceEpoch()));
          c.state[row] = Value;
          return;
        }
      }
      break;
    case Kind::Text:
      if (type == QMetaType::QString) {
        const QString s = v.toString();
        if (s.isNull()) {
          c.length[row] = 0;
          c.state[row] = NullString;
          return;
        }
        bool wide = false;
        c.word.set(row, storeText(c, s, wide));
        c.length[row] = uint32_t(s.size());
        c.state[row] = wide ? Wide : Value;
        return;
      }
      break;
    case Kind::Variant:
      break;
  }
  // Reached when the value's type does not fit the column, such as a string in an Integer column.
  // The variant is kept whole in the side list and the word holds its index, so value() returns it
  // unchanged.
  c.word.set(row, c.others.size());
  c.others.push_back(v);
  c.state[row] = Other;
}

void ColumnStore::reserveRows(int rows) {
  // A request below the present row count is raised to it.
  const size_t n = size_t(std::max(rows, rows_));
  for (Column& c : cols_) {
    if (c.kind == Kind::Variant) {
      c.cells.reserve(n);
      continue;
    }
    c.state.reserve(n);
    c.word.reserve(n);
    if (c.kind == Kind::Text) c.length.reserve(n);
  }
}

void ColumnStore::appendRow(const std::vector<QVariant>& values) {
  const size_t row = size_t(rows_);
  for (size_t i = 0; i < cols_.size(); ++i) {
    Column& c = cols_[i];
    if (c.kind == Kind::Variant) {
      // Values missing at the end of the list become nulls, and surplus ones are ignored.
      c.cells.push_back(i < values.size() ? values[i] : QVariant());
      continue;
    }
    // The arrays must grow before put(), which writes by index.
    c.state.push_back(Null);
    c.word.push_back(0);
    if (c.kind == Kind::Text) c.length.push_back(0);
    if (i < values.size()) put(c, row, values[i]);
  }
  ++rows_;
}

void ColumnStore::setRow(int row, const std::vector<QVariant>& values) {
  for (size_t i = 0; i < cols_.size(); ++i) {
    Column& c = cols_[i];
    if (c.kind != Kind::Variant) release(c, size_t(row));
    put(c, size_t(row), i < values.size() ? values[i] : QVariant());
    // Compacts when dead bytes exceed both 4096 and the live ones, so the copying is paid for by
    // the space won. With 5,000 dead, 4,000 live bytes lead to a compaction and 6,000 do not.
    if (c.kind == Kind::Text && c.deadText > 4096 && c.deadText > c.liveText) compactText(c);
    // The side list waits for more than 64 dead entries that are over half of it: 65 of 100
    // compact, 65 of 200 do not.
    if (c.deadOthers > 64 && c.deadOthers * 2 > c.others.size()) compactOthers(c);
  }
}

void ColumnStore::eraseRow(int row) {
  for (Column& c : cols_) {
    if (c.kind == Kind::Variant) {
      c.cells.erase(c.cells.begin() + row);
      continue;
    }
    // Must come before the erasing below, which removes the state and word it reads. The space
    // counted as dead here is reclaimed by a later setRow.
    release(c, size_t(row));
    c.state.erase(c.state.begin() + row);
    c.word.erase(size_t(row));
    if (c.kind == Kind::Text) c.length.erase(c.length.begin() + row);
  }
  --rows_;
}

void ColumnStore::reverseRows() {
  for (Column& c : cols_) {
    // Chunks and side list stay as they are, since each word moves with its row and still names
    // the right place. Arrays that a column kind does not use are empty and unaffected.
    std::reverse(c.cells.begin(), c.cells.end());
    std::reverse(c.state.begin(), c.state.end());
    c.word.reverse();
    std::reverse(c.length.begin(), c.length.end());
  }
}

void ColumnStore::compactText(Column& c) {
  Column fresh;
  fresh.kind = c.kind;
  for (size_t r = 0; r < c.state.size(); ++r) {
    const uint8_t s = c.state[r];
    if (s != Value && s != Wide) continue;
    // Reads from the old chunks while storeText fills the new ones, so the old ones may be
    // replaced only after the loop. State and length stay valid, because the same characters lead
    // to the same width again.
    const QString text = textOf(c, r);
    bool wide = false;
    c.word.set(r, storeText(fresh, text, wide));
  }
  c.chunks = std::move(fresh.chunks);
  c.chunkSize = std::move(fresh.chunkSize);
  c.chunkUsed = std::move(fresh.chunkUsed);
  c.liveText = fresh.liveText;
  c.deadText = 0;
}

void ColumnStore::compactOthers(Column& c) {
  std::vector<QVariant> kept;
  for (size_t r = 0; r < c.state.size(); ++r) {
    if (c.state[r] != Other) continue;
    // Live entries move up in row order and their words follow: entries 0 and 2 of three, with 1
    // dead, become 0 and 1 if their rows come in that order.
    kept.push_back(std::move(c.others[size_t(c.word[r])]));
    c.word.set(r, kept.size() - 1);
  }
  c.others = std::move(kept);
  c.deadOthers = 0;
}

// ------------------------------------------------------------------- reading

bool ColumnStore::isNull(int row, int col) const {
  const Column& c = cols_[size_t(col)];
  if (c.kind == Kind::Variant) {
    const QVariant& v = c.cells[size_t(row)];
    return !v.isValid() || v.isNull();
  }
  // A null QString stored in a text column has the state NullString and so does not count as null
  // here.
  return c.state[size_t(row)] == Null;
}

QVariant ColumnStore::value(int row, int col) const {
  const Column& c = cols_[size_t(col)];
  const size_t r = size_t(row);
  if (c.kind == Kind::Variant) return c.cells[r];
  const uint8_t s = c.state[r];
  if (s == Null) return QVariant();
  // Must be tested before the kind, because the word is an index here and not a value.
  if (s == Other) return c.others[size_t(c.word[r])];
  const uint64_t w = c.word[r];
  switch (c.kind) {
    case Kind::Integer:
      return QVariant::fromValue(qlonglong(int64_t(w)));
    case Kind::Boolean:
      return QVariant(w != 0);
    case Kind::Double:
      return QVariant(std::bit_cast<double>(w));
    case Kind::Date:
      return QVariant(QDate::fromJulianDay(qint64(int64_t(w))));
    case Kind::Time:
      return QVariant(int64_t(w) < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(int(w)));
    case Kind::DateTime:
      return QVariant(QDateTime::fromMSecsSinceEpoch(qint64(int64_t(w)), Qt::LocalTime));
    case Kind::Text:
      return QVariant(textOf(c, r));
    case Kind::Variant:
      break;
  }
  return QVariant();
}

std::vector<QVariant> ColumnStore::row(int row) const {
  std::vector<QVariant> out;
  out.reserve(cols_.size());
  for (int i = 0; i < columnCount(); ++i) out.push_back(value(row, i));
  return out;
}

int ColumnStore::compare(int col, int x, int y) const {
  const Column& c = cols_[size_t(col)];
  if (c.kind == Kind::Variant) return compareVariants(c.cells[size_t(x)], c.cells[size_t(y)]);
  const uint8_t sx = c.state[size_t(x)], sy = c.state[size_t(y)];
  // Nulls come first, in the same order as in compareVariants and SortKeys::compare.
  if (sx == Null || sy == Null) return sx == sy ? 0 : (sx == Null ? -1 : 1);
  // If one side is in the side list, the words are not comparable, so both cells are rebuilt as
  // variants.
  if (sx == Other || sy == Other) return compareVariants(value(x, col), value(y, col));
  const uint64_t wx = c.word[size_t(x)], wy = c.word[size_t(y)];
  switch (c.kind) {
    case Kind::Boolean:
      return order(wx, wy);
    case Kind::Double:
      return order(std::bit_cast<double>(wx), std::bit_cast<double>(wy));
    case Kind::Text: {
      // A null string has no place in the chunks, so it is compared as an empty text.
      const Utf16 a(sx == NullString ? "" : textData(c, size_t(x)), c.length[size_t(x)], sx == Wide);
      const Utf16 b(sy == NullString ? "" : textData(c, size_t(y)), c.length[size_t(y)], sy == Wide);
      return QString::localeAwareCompare(a.view(), b.view());
    }
    default:
      // Integers, dates, times and date-times order as signed numbers; unsigned, -1 would come
      // after every positive value.
      return order(int64_t(wx), int64_t(wy));
  }
}

ColumnStore::SortKeys::SortKeys(const ColumnStore& store, int col) : store_(&store), col_(col) {
  // Builds one key a row, with row r's bytes from offsets_[r] up to offsets_[r + 1]. Keys of 5, 0
  // and 7 bytes give the offsets 0, 5, 5, 12. Rows without a key of their own (null, empty, side
  // list) get an empty range, so row numbers still index directly. The keys describe the rows as
  // they are now: after a change to the column or its row order they must be built again, and the
  // store must outlive them.
  const Column& c = store.cols_[size_t(col)];
  if (c.kind != Kind::Text) return;
  Collator collator;
  if (!collator.binary && !collator.c) return;
  const size_t n = size_t(store.rows_);
  offsets_.reserve(n + 1);
  offsets_.push_back(0);
  // Room for the keys at once (a key takes about two bytes a character); the
  // part never written costs no memory.
  size_t chars = 0;
  for (size_t r = 0; r < n; ++r) chars += c.length[r];
  // 1,000 rows of 20 characters reserve 20,000 * 3 + 8,000 = 68,000 bytes.
  keys_.reserve(chars * 3 + n * 8);
  std::vector<uint8_t> key(256);
  for (size_t r = 0; r < n; ++r) {
    const uint8_t s = c.state[r];
    if (s == Value || s == Wide) {
      const Utf16 text(textData(c, r), c.length[r], s == Wide);
      if (collator.binary) {
        // Code units, big-endian, order as the strings do.
        for (qsizetype i = 0; i < text.size; ++i) {
          // With the high byte first, a bytewise comparison puts 0x00FF before 0x0100; the other
          // way round it would not.
          keys_.push_back(char(text.data[i] >> 8));
          keys_.push_back(char(text.data[i] & 0xFF));
        }
      } else if (text.size > 0) {
        int32_t need = ucol_getSortKey(collator.c, reinterpret_cast<const UChar*>(text.data), int32_t(text.size),
                                       key.data(), int32_t(key.size()));
        // ucol_getSortKey returns the size it needs even when the buffer is too small, so one
        // retry with a larger buffer is enough. The buffer keeps that size for later rows.
        if (need > int32_t(key.size())) {
          key.resize(size_t(need));
          need = ucol_getSortKey(collator.c, reinterpret_cast<const UChar*>(text.data), int32_t(text.size),
                                 key.data(), int32_t(key.size()));
        }
        // The key's terminating zero is left out.
        if (need > 0) keys_.insert(keys_.end(), key.begin(), key.begin() + (need - 1));
      }
    }
    if (keys_.size() > std::numeric_limits<uint32_t>::max()) {
      // Offsets have 32 bits. Keys that outgrow them are dropped altogether, leaving offsets_
      // empty as when there is no collator.
      offsets_.clear();
      keys_.clear();
      return;
    }
    offsets_.push_back(uint32_t(keys_.size()));
  }
}

int ColumnStore::SortKeys::compare(int x, int y) const {
  // Meant for a text column whose keys were built, since it indexes offsets_. It gives -1, 0 or 1,
  // as ColumnStore::compare does.
  const Column& c = store_->cols_[size_t(col_)];
  const uint8_t sx = c.state[size_t(x)], sy = c.state[size_t(y)];
  if (sx == Null || sy == Null) return sx == sy ? 0 : (sx == Null ? -1 : 1);
  // Side-list values have no key; the store compares the cells themselves.
  if (sx == Other || sy == Other) return store_->compare(col_, x, y);
  // An empty text orders before any other, as localeAwareCompare has it.
  const uint32_t lx = sx == NullString ? 0 : c.length[size_t(x)], ly = sy == NullString ? 0 : c.length[size_t(y)];
  if (lx == 0 || ly == 0) return lx == ly ? 0 : (lx == 0 ? -1 : 1);
  const uint32_t ax = offsets_[size_t(x)], nx = offsets_[size_t(x) + 1] - ax;
  const uint32_t ay = offsets_[size_t(y)], ny = offsets_[size_t(y) + 1] - ay;
  // memcmp compares as unsigned bytes, which collation keys need. If the common part is equal, the
  // shorter key comes first, which is what its omitted terminating zero would have decided.
  const int m = std::memcmp(keys_.data() + ax, keys_.data() + ay, std::min(nx, ny));
  if (m != 0) return m < 0 ? -1 : 1;
  return order(nx, ny);
}

size_t ColumnStore::bytesUsed() const {
  size_t total = 0;
  for (const Column& c : cols_) {
    // Counts reserved capacity, not just the part in use. Memory that a QVariant holds outside
    // itself is not included.
    total += c.state.capacity() + c.word.bytes() + c.length.capacity() * 4;
    total += (c.cells.capacity() + c.others.capacity()) * sizeof(QVariant);
    for (uint32_t s : c.chunkSize) total += s;
  }
  return total;
}
