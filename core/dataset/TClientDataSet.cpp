/*
 * Keeps a table in memory in two parts: rows_ holds posted values in load order, and order_ lists
 * row indices in the active order, with cur_ a position in order_. Field writes pass through
 * convert into buffer_, and post moves the buffer into rows_; reads come from the buffer while
 * inserting or editing and from rows_ otherwise. Sorting rearranges order_ and leaves rows_ alone.
 * It may be put off while controls are disabled, so code that needs the final order calls settle
 * first. Writing a field needs append or edit before it, and moving the cursor posts what is
 * pending.
 */
#include "core/dataset/TClientDataSet.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>

#include "core/dataset/DisplayFormat.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/Exceptions.h"

// ------------------------------------------------------------------ TDataField

bool TDataField::isInteger() const {
  switch (type_) {
    case FieldType::ShortInt:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
    case FieldType::LongWord:
      return true;
    default:
      return false;
  }
}

bool TDataField::isNull() const { return !value().isValid() || value().isNull(); }
QVariant TDataField::value() const { return ds_->currentValue(index_); }
QString TDataField::asString() const { return textOf(value()); }
QDate TDataField::asDate() const {
  const QVariant v = value();
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}
QDateTime TDataField::asDateTime() const {
  const QVariant v = value();
  return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}
QTime TDataField::asTime() const {
  const QVariant v = value();
  return v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
}
QByteArray TDataField::asBytes() const {
  const QVariant v = value();
  if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
  return v.toByteArray();
}

// Converting here keeps buffer_ in the types the columns hold; the dataset throws unless it is
// inserting or editing.
void TDataField::setValue(const QVariant& v) { ds_->setCurrentValue(index_, convert(v)); }

namespace {
// A number as typed in the office: "2500,75", "2.500,75" or "2500.75".
std::optional<double> parseNumber(QString t) {
  t = t.trimmed();
  t.remove(QStringLiteral("R$")).remove(u' ');
  // A comma marks the decimal place, so dots before it can only group thousands: "2.500,75"
  // becomes "2500.75". Without a comma the dot is the decimal point, and "2.500" reads as 2.5.
  if (t.contains(u',')) {
    t.remove(u'.');
    t.replace(u',', u'.');
  }
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (!ok) return std::nullopt;
  return d;
}
// A decimal as the server sends it ("-1234.5678"), read without the general
// parser; both give the nearest double. Anything else: nullopt.
std::optional<double> plainDecimal(const QString& t) {
  const qsizetype n = t.size();
  // The limit is the size of the buffer below; convert hands longer text to the general parser.
  if (n == 0 || n > 64) return std::nullopt;
  char bytes[64];
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = t[i].unicode();
    // Refuses what from_chars would accept beyond plain decimals, such as "inf", "nan" or an
    // exponent.
    if ((c < u'0' || c > u'9') && c != u'.' && !(c == u'-' && i == 0)) return std::nullopt;
    bytes[i] = char(c);
  }
  double d = 0;
  const auto r = std::from_chars(bytes, bytes + n, d);
  // The whole text must be used up: "1.2.3" stops after "1.2" and is refused.
  if (r.ec != std::errc() || r.ptr != bytes + n) return std::nullopt;
  return d;
}
}  // namespace

void TDataField::setAsString(const QString& text) {
  // Empty text means null for typed fields, but is a value of its own for String and Memo.
  if (text.isEmpty() && type_ != FieldType::String && type_ != FieldType::Memo) {
    clear();
    return;
  }
  switch (type_) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
      const auto d = parseNumber(text);
      if (!d) throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text));
      setValue(*d);
      return;
    }
    case FieldType::Date:
      // Cutting at ten characters lets a date followed by a time be read as its date.
      setValue(QDate::fromString(text.left(10), QStringLiteral("dd/MM/yyyy")));
      return;
    case FieldType::DateTime: {
      QDateTime dt = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy hh:mm:ss"));
      // Text without a readable time falls back to midnight, which textOf shows again as the bare
      // date.
      if (!dt.isValid()) dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("dd/MM/yyyy")), QTime(0, 0));
      setValue(dt);
      return;
    }
    case FieldType::Time:
      setValue(QTime::fromString(text, QStringLiteral("hh:mm:ss")));
      return;
    default:
      setValue(text);
  }
}

// Brings a value from a query, a user or code to the one form its field type stores, so that
// textOf and the sort need not ask where it came from. Null stays null for every type.
QVariant TDataField::convert(const QVariant& v) const {
  if (!v.isValid() || v.isNull()) return QVariant();
  switch (type_) {
    case FieldType::String:
    case FieldType::Memo:
      if (v.typeId() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
      return v.toString();
    case FieldType::Boolean: {
      if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        // An empty array, the text "0" and a leading zero byte are false; a byte 0x01 or the text
        // "1" is true.
        return !b.isEmpty() && b != "0" && b.at(0) != '\0';
      }
      if (v.typeId() == QMetaType::QString)
        return v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 || v.toString().toDouble() != 0;
      return v.toBool();
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: {
      if (v.typeId() == QMetaType::QString) {
        // Three readings in turn: plain decimals by the quick path, then forms such as "1e5", then
        // typed ones such as "2.500,75". Text none of them can read becomes null here, whereas
        // setAsString throws for it.
        if (const auto d = plainDecimal(v.toString())) return *d;
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok) return d;
        const auto p = parseNumber(v.toString());
        return p ? QVariant(*p) : QVariant();
      }
      return v.toDouble();
    }
    case FieldType::Date:
      if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
      if (v.typeId() == QMetaType::QString) return DbText::toDate(v.toString());
      return v.toDate();
    case FieldType::DateTime:
      if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
      if (v.typeId() == QMetaType::QString) return DbText::toDateTime(v.toString());
      return v.toDateTime();
    case FieldType::Time:
      if (v.typeId() == QMetaType::QString) return DbText::toTime(v.toString());
      return v.toTime();
    case FieldType::Blob:
      if (v.typeId() == QMetaType::QString) return v.toString().toUtf8();
      return v.toByteArray();
    default:
      // All integer kinds share one 64-bit form, matching the Integer column that columnKind gives
      // them. Text that is not an integer becomes 0.
      return QVariant::fromValue(v.toLongLong());
  }
}

QString TDataField::textOf(const QVariant& v) const {
  if (!v.isValid() || v.isNull()) return QString();
  switch (type_) {
    case FieldType::Boolean:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
      return DisplayFormat::general(v.toDouble());
    case FieldType::Date:
      return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
      return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::DateTime: {
      const QDateTime dt = v.toDateTime();
      if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
      return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case FieldType::Blob:
      // Latin-1 gives one character per byte, so any content has a text.
      return QString::fromLatin1(v.toByteArray());
    default:
      return v.toString();
  }
}

QString TDataField::displayOf(const QVariant& v) const {
  if (!v.isValid() || v.isNull()) return QString();
  if (isInteger() || type_ == FieldType::Float || type_ == FieldType::Currency || type_ == FieldType::BCD) {
    // Before "::" the name is looked up among namespaces and types only, so the member of the same
    // name, passed as the argument, does not get in the way.
    if (!DisplayFormat.isEmpty()) return DisplayFormat::formatFloat(DisplayFormat, v.toDouble());
    if (type_ == FieldType::Currency) {
      const double d = v.toDouble();
      // The sign is taken off the number and put before the symbol: -5 is "-R$ " followed by the
      // text of 5.
      return (d < 0 ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) +
             DisplayFormat::formatFloat(QStringLiteral("#,##0.00"), d < 0 ? -d : d);
    }
    return textOf(v);
  }
  if (type_ == FieldType::Date || type_ == FieldType::DateTime || type_ == FieldType::Time) {
    if (!DisplayFormat.isEmpty()) {
      if (type_ == FieldType::Date) return DisplayFormat::formatDateTime(DisplayFormat, QDateTime(v.toDate(), QTime(0, 0)));
      // A time has no date of its own, so a fixed day fills that part of the argument.
      if (type_ == FieldType::Time) return DisplayFormat::formatDateTime(DisplayFormat, QDateTime(QDate(1899, 12, 30), v.toTime()));
      return DisplayFormat::formatDateTime(DisplayFormat, v.toDateTime());
    }
    return textOf(v);
  }
  if (type_ == FieldType::Blob) return QStringLiteral("(BLOB)");
  return textOf(v);
}

// ------------------------------------------------------------- TClientDataSet

namespace {
// The typed column that holds what TDataField::convert gives for the type.
ColumnStore::Kind columnKind(FieldType type) {
  switch (type) {
    case FieldType::String:
      return ColumnStore::Kind::Text;
    case FieldType::Boolean:
      return ColumnStore::Kind::Boolean;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
      return ColumnStore::Kind::Double;
    case FieldType::Date:
      return ColumnStore::Kind::Date;
    case FieldType::Time:
      return ColumnStore::Kind::Time;
    case FieldType::DateTime:
      return ColumnStore::Kind::DateTime;
    case FieldType::Memo:
    case FieldType::Blob:
      // A Memo is therefore not a Text column, and applySort builds no collation keys for it.
      return ColumnStore::Kind::Variant;
    default:
      return ColumnStore::Kind::Integer;
  }
}
}  // namespace

TClientDataSet::TClientDataSet(const QString& name, QObject* owner) : QObject(owner) { setObjectName(name); }
TClientDataSet::~TClientDataSet() = default;

FieldType TClientDataSet::fieldTypeOf(const DbColumn& c) {
  switch (c.type) {
    case DbType::String:
      return FieldType::String;
    case DbType::Memo:
      return FieldType::Memo;
    case DbType::Integer:
      // Tested before the sizes, so an auto-increment column with mysqlType 1 or 2 is AutoInc too.
      if (c.autoIncrement) return FieldType::AutoInc;
      if (c.mysqlType == 1) return FieldType::ShortInt;
      if (c.mysqlType == 2) return c.isUnsigned ? FieldType::Word : FieldType::SmallInt;
      return FieldType::Integer;
    case DbType::LargeInt:
      // With mysqlType 8 a column stays LargeInt even when it is auto-increment; any other becomes
      // AutoInc or LongWord.
      if (c.autoIncrement && c.mysqlType != 8) return FieldType::AutoInc;
      return c.mysqlType == 8 ? FieldType::LargeInt : FieldType::LongWord;
    case DbType::Float:
      return FieldType::Float;
    case DbType::Decimal:
      return FieldType::BCD;
    case DbType::Date:
      return FieldType::Date;
    case DbType::Time:
      return FieldType::Time;
    case DbType::DateTime:
      return FieldType::DateTime;
    case DbType::Blob:
      return FieldType::Blob;
    case DbType::Bit:
      return FieldType::Boolean;
    default:
      return FieldType::String;
  }
}

// Field, column and buffer slot grow in step, because a field's index is also its column in rows_
// and its place in buffer_. Fields are therefore dropped all together, not singly. A field added
// during an insert or edit starts with an empty slot.
TDataField* TClientDataSet::addField(const QString& name, FieldType type) {
  fields_.push_back(std::make_unique<TDataField>(this, int(fields_.size()), name, type));
  rows_.addColumn(columnKind(type));
  if (!buffer_.empty()) buffer_.resize(fields_.size());
  return fields_.back().get();
}

// The first match wins, so names differing only in case count as one.
TDataField* TClientDataSet::findField(const QString& name) const {
  for (const auto& f : fields_)
    if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

TDataField* TClientDataSet::fieldByName(const QString& name) const {
  TDataField* f = findField(name);
  if (!f) throw Exception(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
  return f;
}

// Closes first, so no rows or buffer outlive the fields that index them. The sort keys stay: they
// are names, and a key without a field is skipped when sorting.
void TClientDataSet::clearFields() {
  if (active()) close();
  fields_.clear();
  rows_.clearColumns();
}

void TClientDataSet::requireActive() const {
  if (!active()) throw Exception(QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

void TClientDataSet::setState(State s) {
  if (state_ == s) return;
  state_ = s;
  if (!disabled_) emit stateChanged();
}

// Drops a pending insert or edit without posting it. The rows go before the state changes, so a
// listener of stateChanged already finds the table empty. The put-off sort is forgotten as well,
// or settle would look for a row that is gone.
void TClientDataSet::clearRows(State next) {
  rows_.clearRows();
  order_.clear();
  unsorted_ = false;
  pendingRow_ = -1;
  buffer_.clear();
  cur_ = 0;
  // Both flags set together mark an empty dataset.
  eof_ = bof_ = true;
  setState(next);
  notifyData();
}

void TClientDataSet::createDataSet() { clearRows(State::Browse); }

void TClientDataSet::close() { clearRows(State::Inactive); }

void TClientDataSet::emptyDataSet() {
  requireActive();
  clearRows(State::Browse);
}

void TClientDataSet::append() {
  requireActive();
  // A row already being inserted or edited is posted, not lost.
  checkBrowseMode();
  if (readOnly_) throw Exception(QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
  // The new row lives in buffer_ alone; rows_, order_ and cur_ stay as they are until post, so
  // cancel has nothing to take out.
  buffer_.assign(fields_.size(), QVariant());
  setState(State::Insert);
  eof_ = true;
}

// A second call during an insert or edit keeps the values written so far. On an empty dataset
// there is no row to copy, so it becomes an append.
void TClientDataSet::edit() {
  requireActive();
  if (state_ == State::Insert || state_ == State::Edit) return;
  if (readOnly_) throw Exception(QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
  settle();
  if (order_.empty()) {
    append();
    return;
  }
  buffer_ = rows_.row(order_[size_t(cur_)]);
  setState(State::Edit);
}

// Stores buffer_ and puts the row in its place in order_, leaving the cursor on it; in browse
// state it returns without a signal. A new row goes to the end of rows_, which keeps rows_ in load
// order.
void TClientDataSet::post() {
  if (state_ == State::Insert) {
    rows_.appendRow(buffer_);
    buffer_.clear();
    const int newRow = rows_.rowCount() - 1;
    setState(State::Browse);
    // order_.back() is the greatest row only while no sort is awaited, hence the test of
    // unsorted_. With keys 10, 20, 30 a new 30 is not less than the last, so it is added after it
    // without a sort.
    if (sort_.isEmpty() || order_.empty() || (!unsorted_ && !rowLess(newRow, order_.back()))) {
      // Load order, or a row that sorts last: it goes at the end.
      order_.push_back(newRow);
      cur_ = int(order_.size()) - 1;
    } else if (disabled_) {
      order_.push_back(newRow);
      cur_ = int(order_.size()) - 1;
      // From here on the test above fails for later inserts, so they also come here and are just
      // added. The cursor needs only the last one, so a single pendingRow_ is enough.
      unsorted_ = true;
      pendingRow_ = newRow;
    } else {
      // A row posted in sight of the grids: in its place, after its equals.
      settle();
      // Finds the first row greater than the new one: among keys 10, 20, 20, 30 a new 20 gets
      // position 3, record number 4. The position is taken before the insert, which invalidates
      // the iterator.
      const auto at = std::upper_bound(order_.begin(), order_.end(), newRow,
                                       [this](int x, int y) { return rowLess(x, y); });
      cur_ = int(at - order_.begin());
      order_.insert(at, newRow);
    }
  } else if (state_ == State::Edit) {
    settle();
    const int row = order_[size_t(cur_)];
    rows_.setRow(row, buffer_);
    buffer_.clear();
    setState(State::Browse);
    if (!sort_.isEmpty()) {
      // Any edit may have changed a key, so the order is made again. With controls enabled that
      // happens now, otherwise at the next read that needs the order.
      unsorted_ = true;
      pendingRow_ = row;
      if (!disabled_) settle();
    }
  } else {
    return;
  }
  eof_ = bof_ = false;
  // Rows are announced before the cursor, so a grid has reread them when it is told which record
  // to show.
  notifyData();
  notifyCurrent();
}

void TClientDataSet::cancel() {
  if (state_ != State::Insert && state_ != State::Edit) return;
  // append and edit leave the cursor on its record, so dropping the buffer brings that record
  // back.
  settle();
  buffer_.clear();
  setState(State::Browse);
  // append had set eof_, so both flags are worked out again from the row count.
  eof_ = bof_ = order_.empty();
  if (cur_ >= recordCount()) cur_ = std::max(0, recordCount() - 1);
  notifyCurrent();
}

void TClientDataSet::checkBrowseMode() {
  if (state_ == State::Insert || state_ == State::Edit) post();
}

void TClientDataSet::deleteRecord() {
  requireActive();
  // The pending row is not in rows_ yet; dropping the buffer is the whole deletion.
  if (state_ == State::Insert) {
    cancel();
    return;
  }
  if (order_.empty()) throw Exception(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
  if (readOnly_) throw Exception(QStringLiteral("%1: Cannot modify a read-only dataset").arg(objectName()));
  // Changes pending on the record are discarded with it rather than posted.
  buffer_.clear();
  setState(State::Browse);
  settle();
  const int row = order_[size_t(cur_)];
  rows_.eraseRow(row);
  order_.erase(order_.begin() + cur_);
  // The rows after the erased one moved down by one, and their indices must follow. With order_ 2,
  // 0, 3, 1 and the cursor on the first, row 2 goes: 0, 3, 1 remains and becomes 0, 2, 1.
  for (int& r : order_)
    if (r > row) --r;
  // After the last record is deleted, the cursor stands on the new last one.
  if (cur_ >= recordCount()) cur_ = std::max(0, recordCount() - 1);
  eof_ = bof_ = order_.empty();
  notifyData();
  notifyCurrent();
}

void TClientDataSet::first() {
  checkBrowseMode();
  settle();
  cur_ = 0;
  bof_ = true;
  eof_ = order_.empty();
  notifyCurrent();
}

void TClientDataSet::last() {
  checkBrowseMode();
  settle();
  cur_ = std::max(0, recordCount() - 1);
  eof_ = true;
  bof_ = order_.empty();
  notifyCurrent();
}

// eof_ rises here when a step past the last record is tried, not on reaching it, so a loop until
// eof() visits that record too. From the first of three records, the third call sets it and leaves
// the cursor in place.
void TClientDataSet::next() {
  checkBrowseMode();
  settle();
  if (cur_ + 1 < recordCount()) {
    ++cur_;
    bof_ = false;
    notifyCurrent();
  } else {
    eof_ = true;
  }
}

void TClientDataSet::prior() {
  checkBrowseMode();
  settle();
  if (cur_ > 0) {
    --cur_;
    eof_ = false;
    notifyCurrent();
  } else {
    bof_ = true;
  }
}

// The number counts in the order after a pending row has been posted. One out of range leaves the
// cursor alone, but the posting has taken place.
void TClientDataSet::setRecNo(int recNo) {
  checkBrowseMode();
  settle();
  if (recNo < 1 || recNo > recordCount()) return;
  cur_ = recNo - 1;
  eof_ = bof_ = false;
  notifyCurrent();
}

// Reads posted values: while a record is being edited this gives its old value, unlike
// currentValue.
QVariant TClientDataSet::valueAt(int recNo, int fieldIndex) const {
  if (recNo < 1 || recNo > recordCount() || fieldIndex < 0 || fieldIndex >= fieldCount()) return QVariant();
  settle();
  return rows_.value(order_[size_t(recNo - 1)], fieldIndex);
}

QVariant TClientDataSet::loadedValueAt(int row, int fieldIndex) const {
  if (row < 0 || row >= rows_.rowCount() || fieldIndex < 0 || fieldIndex >= fieldCount()) return QVariant();
  return rows_.value(row, fieldIndex);
}

// Turns the stored rows around, then rebuilds order_ from their new indices. Without sort keys the
// records now read backwards; with keys only rows that compare equal change places. The cursor
// goes to the first record.
void TClientDataSet::reverseLoadOrder() {
  requireActive();
  checkBrowseMode();
  settle();
  rows_.reverseRows();
  applySort();
  cur_ = 0;
  bof_ = true;
  eof_ = order_.empty();
  notifyData();
  notifyCurrent();
}

QVariant TClientDataSet::currentValue(int fieldIndex) const {
  if (state_ == State::Insert || state_ == State::Edit) return buffer_[size_t(fieldIndex)];
  // A closed or empty dataset reads as null, while setCurrentValue throws outside insert and edit.
  if (order_.empty()) return QVariant();
  settle();
  return rows_.value(order_[size_t(cur_)], fieldIndex);
}

void TClientDataSet::setCurrentValue(int fieldIndex, const QVariant& value) {
  if (state_ != State::Insert && state_ != State::Edit)
    throw Exception(QStringLiteral("%1: Dataset not in edit or insert mode").arg(objectName()));
  buffer_[size_t(fieldIndex)] = value;
}

void TClientDataSet::loadFromQuery(const TQryCONSULTA& query, bool createFields) {
  if (!query.active()) throw Exception(QStringLiteral("%1: the query is not open").arg(objectName()));
  loadFromResult(query.result(), createFields);
}

// Replaces all rows. Controls stay disabled during the fill, so grids hear of it once, from
// enableControls; the catch block undoes the count before passing the exception on, or the grids
// would stay silent.
void TClientDataSet::loadFromResult(const DbResult& r, bool createFields) {
  disableControls();
  try {
    if (createFields) {
      if (active()) close();
      // This destroys the old fields, so TDataField pointers taken before the load are no longer
      // valid.
      fields_.clear();
      rows_.clearColumns();
      for (int c = 0; c < r.columnCount(); ++c) {
        const DbColumn& col = r.column(c);
        TDataField* f = addField(col.name, fieldTypeOf(col));
        f->OriginTable = col.orgTable;
        f->OriginColumn = col.orgName;
        f->DoublePrecision = col.mysqlType == 5;  // MYSQL_TYPE_DOUBLE
      }
    }
    if (active()) emptyDataSet();
    else createDataSet();
    // Names are looked up once per load, not per row. A result column without a field keeps -1 and
    // is skipped.
    std::vector<int> target(size_t(r.columnCount()), -1);
    for (int c = 0; c < r.columnCount(); ++c)
      if (TDataField* f = findField(r.column(c).name)) target[size_t(c)] = f->index();
    // One buffer serves every row; a field that no column fills stays null throughout.
    Row values(fields_.size());
    rows_.reserveRows(rows_.rowCount() + r.rowCount());
    order_.reserve(order_.size() + size_t(r.rowCount()));
    for (int row = 0; row < r.rowCount(); ++row) {
      for (int c = 0; c < r.columnCount(); ++c)
        if (target[size_t(c)] >= 0)
          values[size_t(target[size_t(c)])] = fields_[size_t(target[size_t(c)])]->convert(r.value(row, c));
      rows_.appendRow(values);
      order_.push_back(rows_.rowCount() - 1);
    }
    applySort();
    cur_ = 0;
    bof_ = true;
    eof_ = order_.empty();
  } catch (...) {
    enableControls();
    throw;
  }
  enableControls();
}

// Goes through the keys until one differs; 0 means equal under all of them. It must order rows
// just as applySort does, because post searches by it in the order applySort made.
int TClientDataSet::compareRows(int x, int y) const {
  for (const SortKey& k : sort_) {
    const TDataField* f = findField(k.fieldName);
    if (!f) continue;
    ++comparisons_;
    const int c = rows_.compare(f->index(), x, y);
    if (c != 0) return k.descending ? -c : c;
  }
  return 0;
}

bool TClientDataSet::rowLess(int x, int y) const { return compareRows(x, y) < 0; }

void TClientDataSet::applySort() const {
  unsorted_ = false;
  // Going back to load order first makes it the tie-break of the stable sort, whatever order was
  // active before. Rows 0 and 2 with equal keys always end as 0, 2. Without keys this is already
  // the result.
  std::sort(order_.begin(), order_.end());
  if (sort_.isEmpty()) return;
  struct Key {
    int field;
    bool descending;
    std::unique_ptr<ColumnStore::SortKeys> text;  // collation keys of a text field, for a large sort
  };
  std::vector<Key> keys;
  for (const SortKey& k : sort_)
    if (TDataField* f = findField(k.fieldName)) {
      keys.push_back({f->index(), k.descending, nullptr});
      // Collation keys are built for Text columns from 64 rows up. If they report themselves
      // inactive they are dropped, and the comparison falls back to rows_.
      if (order_.size() >= 64 && rows_.kind(f->index()) == ColumnStore::Kind::Text) {
        keys.back().text = std::make_unique<ColumnStore::SortKeys>(rows_, f->index());
        if (!keys.back().text->active()) keys.back().text.reset();
      }
    }
  std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
    for (const Key& k : keys) {
      ++comparisons_;
      const int c = k.text ? k.text->compare(x, y) : rows_.compare(k.field, x, y);
      // Descending turns the comparison round instead of the finished list, so equal rows keep
      // their load order either way.
      if (c != 0) return k.descending ? c > 0 : c < 0;
    }
    return false;
  });
}

// Const because plain reads such as recNo and valueAt call it; a read may thus cost a sort and
// move cur_, though no signal is sent.
void TClientDataSet::settle() const {
  if (!unsorted_) return;
  applySort();
  const auto at = std::find(order_.begin(), order_.end(), pendingRow_);
  // The cursor follows its row, not its position: if order_ 0, 1, 2 with row 2 pending sorts to 2,
  // 0, 1, cur_ goes from 2 to 0.
  cur_ = at == order_.end() ? 0 : int(at - order_.begin());
  pendingRow_ = -1;
}

void TClientDataSet::setSort(const QList<SortKey>& keys, const QString& indexName) {
  checkBrowseMode();
  settle();
  // Remembers the row itself, since its position changes with the sort; the cursor is put back on
  // it below.
  const int row = order_.empty() ? -1 : order_[size_t(cur_)];
  sort_ = keys;
  indexName_ = keys.isEmpty() ? QString() : indexName;
  applySort();
  if (row >= 0) cur_ = int(std::find(order_.begin(), order_.end(), row) - order_.begin());
  notifyData();
  notifyCurrent();
}

QString TClientDataSet::indexFieldNames() const {
  QStringList names;
  for (const SortKey& k : sort_) names << k.fieldName;
  return names.join(u';');
}

// Calls nest, and the grids hear only when the count is back at 0. All three signals then go out,
// whatever has changed, because the single ones were dropped meanwhile.
void TClientDataSet::enableControls() {
  if (disabled_ > 0) --disabled_;
  if (disabled_ == 0) {
    emit dataChanged();
    emit stateChanged();
    emit currentChanged(recNo());
  }
}

void TClientDataSet::notifyData() {
  if (!disabled_) emit dataChanged();
}

void TClientDataSet::notifyCurrent() {
  if (!disabled_) emit currentChanged(recNo());
}
