#pragma once
// The rows of a data set kept by column: integers, flags, numbers, dates and
// times as 8-byte words, text as Latin-1 (or UTF-16 where a cell needs it) in
// chunks shared by the column, a state byte per cell for NULL. A QVariant is
// made only when a value is read. A value the typed form cannot give back
// exactly (another type than the column's, a date-time in another zone) is
// kept as it came, so a read always returns what was written.
#include <QByteArray>
#include <QCollator>
#include <QVariant>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class ColumnStore {
 public:
  enum class Kind : uint8_t { Integer, Boolean, Double, Date, Time, DateTime, Text, Variant };

  int columnCount() const { return int(cols_.size()); }
  int rowCount() const { return rows_; }
  Kind kind(int col) const { return cols_[size_t(col)].kind; }

  // A new column: NULL on the rows already there.
  void addColumn(Kind kind);
  void clearColumns();
  void clearRows();

  // Room for rows in all, taken once before a load appends them.
  void reserveRows(int rows);
  // One value per column.
  void appendRow(const std::vector<QVariant>& values);
  void setRow(int row, const std::vector<QVariant>& values);
  void eraseRow(int row);
  void reverseRows();

  bool isNull(int row, int col) const;
  QVariant value(int row, int col) const;
  std::vector<QVariant> row(int row) const;

  // Orders two cells of a column as the data set orders values: NULL first,
  // text by the locale's collation, the rest by value.
  int compare(int col, int x, int y) const;

  // Collation keys of a text column, made once for a sort: comparing two keys
  // gives what compare() gives, at the cost of a byte comparison.
  class SortKeys {
   public:
    // Empty unless the column is text.
    SortKeys(const ColumnStore& store, int col);
    bool active() const { return !offsets_.empty(); }
    int compare(int x, int y) const;

   private:
    const ColumnStore* store_;
    int col_;
    std::vector<uint32_t> offsets_;  // rows + 1; a NULL or non-text cell has no key
    std::vector<char> keys_;
  };

  // Bytes held, for the benchmarks and tests of compactness.
  size_t bytesUsed() const;

 private:
  // Cell states.
  enum : uint8_t { Null = 0, Value = 1, Wide = 2, NullString = 3, Other = 4 };

  // The words of a column: 32 bits while every value fits, 64 from the first
  // that does not (dates, most integers and text places fit).
  class Words {
   public:
    size_t size() const { return wide_ ? big_.size() : small_.size(); }
    uint64_t operator[](size_t i) const { return wide_ ? big_[i] : uint64_t(int64_t(small_[i])); }
    void set(size_t i, uint64_t v) {
      if (!wide_ && !fits(v)) widen();
      if (wide_) big_[i] = v;
      else small_[i] = int32_t(int64_t(v));
    }
    void push_back(uint64_t v) {
      if (wide_) big_.push_back(v);
      else small_.push_back(0);
      set(size() - 1, v);
    }
    void reserve(size_t n) {
      if (wide_) big_.reserve(n);
      else small_.reserve(n);
    }
    void assign(size_t n) {
      small_.assign(n, 0);
      big_.clear();
      wide_ = false;
    }
    void erase(size_t i) {
      if (wide_) big_.erase(big_.begin() + ptrdiff_t(i));
      else small_.erase(small_.begin() + ptrdiff_t(i));
    }
    void reverse();
    size_t bytes() const { return small_.capacity() * 4 + big_.capacity() * 8; }

   private:
    static bool fits(uint64_t v) {
      return int64_t(v) >= std::numeric_limits<int32_t>::min() && int64_t(v) <= std::numeric_limits<int32_t>::max();
    }
    void widen();
    bool wide_ = false;
    std::vector<int32_t> small_;
    std::vector<uint64_t> big_;
  };

  struct Column {
    Kind kind = Kind::Variant;
    std::vector<uint8_t> state;
    Words word;                        // the value; text: chunk << 16 | offset; Other: index in others
    std::vector<uint32_t> length;      // text: characters
    std::vector<QVariant> cells;       // Variant kind
    std::vector<QVariant> others;      // values kept as they came
    std::vector<std::unique_ptr<char[]>> chunks;
    std::vector<uint32_t> chunkUsed, chunkSize;
    size_t deadText = 0, liveText = 0;  // bytes
    size_t deadOthers = 0;
  };

  void put(Column& c, size_t row, const QVariant& v);
  void release(Column& c, size_t row);
  static const char* textData(const Column& c, size_t row);
  QString textOf(const Column& c, size_t row) const;
  uint64_t storeText(Column& c, const QString& s, bool& wide);
  void compactText(Column& c);
  void compactOthers(Column& c);

  std::vector<Column> cols_;
  int rows_ = 0;
};
