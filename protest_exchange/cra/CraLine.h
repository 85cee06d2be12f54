#pragma once
// The line model of the CRA files: a file model with one header, its detail
// lines and one trailler, each line holding one value per field of its record;
// BuildCraLine turns a line into its 600 characters from the field tables, and
// the reader turns lines back into line objects.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/kernel/Exceptions.h"
#include "core/kernel/Money.h"
#include "protest_exchange/cra/CraLayout.h"

// A line that cannot be read or written; line and column are 1-based (0 when
// not known).
class ECraLineError : public Exception {
 public:
  ECraLineError(const QString& message, int line, int column);
  int line() const { return line_; }
  int column() const { return column_; }
  QString className() const override { return QStringLiteral("ECraLineError"); }

 private:
  int line_;
  int column_;
};

class IProtestoCraBase;
class iProtestoCraBaseLine;
using CraLinePtr = std::shared_ptr<iProtestoCraBaseLine>;

class iProtestoCraBaseLine : public std::enable_shared_from_this<iProtestoCraBaseLine> {
 public:
  virtual ~iProtestoCraBaseLine() = default;
  virtual CraRecord record() const = 0;
  // The record's 600-character line.
  virtual QString GetLine() const;
  // Fills the computed fields of the record; the same object.
  virtual CraLinePtr Update();

  // Field values by index into CraFields(record()) (0 is t01). Integer fields
  // hold 64 bits: several are wider than 32-bit integers go.
  virtual qint64 integer(int index) const;
  virtual void setInteger(int index, qint64 value);
  // Amount fields hold their number of cents as a whole amount.
  virtual Money amount(int index) const;
  virtual void setAmount(int index, Money cents);
  virtual QString text(int index) const;
  virtual void setText(int index, const QString& value);

  // The model the line belongs to; the line does not keep it alive.
  std::shared_ptr<IProtestoCraBase> Parent() const { return parent_.lock(); }

 protected:
  iProtestoCraBaseLine(CraRecord record, const std::shared_ptr<IProtestoCraBase>& parent);

 private:
  struct Value {
    qint64 integer = 0;
    Money amount;
    QString text;
  };
  std::weak_ptr<IProtestoCraBase> parent_;
  std::vector<Value> values_;
};

// The 600-character line of a line object. A value that does not fit its
// field, a negative number or an amount that is not a whole number of cents
// raises ECraLineError naming the field.
void BuildCraLine(const iProtestoCraBaseLine& obj, QString& line);

#define LEDRANO_CRA_INT(n, idx) \
  qint64 t##n() const { return integer(idx); } \
  void setT##n(qint64 v) { setInteger(idx, v); }
#define LEDRANO_CRA_TEXT(n, idx) \
  QString t##n() const { return text(idx); } \
  void setT##n(const QString& v) { setText(idx, v); }
#define LEDRANO_CRA_AMOUNT(n, idx) \
  Money t##n() const { return amount(idx); } \
  void setT##n(Money cents) { setAmount(idx, cents); }

class TProtestoCraBaseHeader : public iProtestoCraBaseLine {
 public:
  static CraLinePtr New(const std::shared_ptr<IProtestoCraBase>& parent);
  CraRecord record() const override { return CraRecord::Header; }
  LEDRANO_CRA_INT(01, 0)
  LEDRANO_CRA_INT(02, 1)
  LEDRANO_CRA_TEXT(03, 2)
  LEDRANO_CRA_INT(04, 3)
  LEDRANO_CRA_TEXT(05, 4)
  LEDRANO_CRA_TEXT(06, 5)
  LEDRANO_CRA_TEXT(07, 6)
  LEDRANO_CRA_INT(08, 7)
  LEDRANO_CRA_INT(09, 8)
  LEDRANO_CRA_INT(10, 9)
  LEDRANO_CRA_INT(11, 10)
  LEDRANO_CRA_INT(12, 11)
  LEDRANO_CRA_TEXT(13, 12)
  LEDRANO_CRA_INT(14, 13)
  LEDRANO_CRA_TEXT(15, 14)
  LEDRANO_CRA_TEXT(16, 15)
  LEDRANO_CRA_INT(17, 16)

 protected:
  explicit TProtestoCraBaseHeader(const std::shared_ptr<IProtestoCraBase>& parent);
};

class TProtestoCraBaseRegistro : public iProtestoCraBaseLine {
 public:
  static CraLinePtr New(const std::shared_ptr<IProtestoCraBase>& parent);
  CraRecord record() const override { return CraRecord::Registro; }
  // t52 of a line in a model is its place in the model's details plus 2.
  qint64 integer(int index) const override;

  LEDRANO_CRA_INT(01, 0)
  LEDRANO_CRA_INT(02, 1)
  LEDRANO_CRA_TEXT(03, 2)
  LEDRANO_CRA_TEXT(04, 3)
  LEDRANO_CRA_TEXT(05, 4)
  LEDRANO_CRA_TEXT(06, 5)
  LEDRANO_CRA_TEXT(07, 6)
  LEDRANO_CRA_INT(08, 7)
  LEDRANO_CRA_TEXT(09, 8)
  LEDRANO_CRA_TEXT(10, 9)
  LEDRANO_CRA_TEXT(11, 10)
  LEDRANO_CRA_TEXT(12, 11)
  LEDRANO_CRA_TEXT(13, 12)
  LEDRANO_CRA_INT(14, 13)
  LEDRANO_CRA_INT(15, 14)
  LEDRANO_CRA_INT(16, 15)
  LEDRANO_CRA_AMOUNT(17, 16)
  LEDRANO_CRA_AMOUNT(18, 17)
  LEDRANO_CRA_TEXT(19, 18)
  LEDRANO_CRA_TEXT(20, 19)
  LEDRANO_CRA_TEXT(21, 20)
  LEDRANO_CRA_INT(22, 21)
  LEDRANO_CRA_TEXT(23, 22)
  LEDRANO_CRA_INT(24, 23)
  LEDRANO_CRA_INT(25, 24)
  LEDRANO_CRA_TEXT(26, 25)
  LEDRANO_CRA_TEXT(27, 26)
  LEDRANO_CRA_INT(28, 27)
  LEDRANO_CRA_TEXT(29, 28)
  LEDRANO_CRA_TEXT(30, 29)
  LEDRANO_CRA_INT(31, 30)
  LEDRANO_CRA_TEXT(32, 31)
  LEDRANO_CRA_TEXT(33, 32)
  LEDRANO_CRA_INT(34, 33)
  LEDRANO_CRA_AMOUNT(35, 34)
  LEDRANO_CRA_TEXT(36, 35)
  LEDRANO_CRA_INT(37, 36)
  LEDRANO_CRA_TEXT(38, 37)
  LEDRANO_CRA_TEXT(39, 38)
  LEDRANO_CRA_AMOUNT(40, 39)
  LEDRANO_CRA_INT(41, 40)
  LEDRANO_CRA_AMOUNT(42, 41)
  LEDRANO_CRA_INT(43, 42)
  LEDRANO_CRA_INT(44, 43)
  LEDRANO_CRA_INT(45, 44)
  LEDRANO_CRA_TEXT(46, 45)
  LEDRANO_CRA_TEXT(47, 46)
  LEDRANO_CRA_TEXT(48, 47)
  LEDRANO_CRA_TEXT(49, 48)
  LEDRANO_CRA_AMOUNT(50, 49)
  LEDRANO_CRA_TEXT(51, 50)
  qint64 t52() const { return integer(51); }

 protected:
  explicit TProtestoCraBaseRegistro(const std::shared_ptr<IProtestoCraBase>& parent);

 private:
  friend class TProtestoCraBase;
  int position_ = -1;  // index in the model's details
};

class TProtestoCraBaseTrailler : public iProtestoCraBaseLine {
 public:
  static CraLinePtr New(const std::shared_ptr<IProtestoCraBase>& parent);
  CraRecord record() const override { return CraRecord::Trailler; }
  LEDRANO_CRA_INT(01, 0)
  LEDRANO_CRA_INT(02, 1)
  LEDRANO_CRA_TEXT(03, 2)
  LEDRANO_CRA_INT(04, 3)
  LEDRANO_CRA_INT(05, 4)
  LEDRANO_CRA_INT(06, 5)
  LEDRANO_CRA_TEXT(07, 6)
  LEDRANO_CRA_INT(08, 7)

 protected:
  explicit TProtestoCraBaseTrailler(const std::shared_ptr<IProtestoCraBase>& parent);
};

#undef LEDRANO_CRA_INT
#undef LEDRANO_CRA_TEXT
#undef LEDRANO_CRA_AMOUNT

class IProtestoCraBase {
 public:
  virtual ~IProtestoCraBase() = default;
  virtual CraLinePtr Add() = 0;
  virtual CraLinePtr GetHeader() const = 0;
  virtual const std::vector<CraLinePtr>& GetRegistros() const = 0;
  virtual CraLinePtr GetTrailler() const = 0;
};

// A file model; its lines live as long as it does.
class TProtestoCraBase : public IProtestoCraBase, public std::enable_shared_from_this<TProtestoCraBase> {
 public:
  // A model with a base header and trailler and no details.
  static std::shared_ptr<TProtestoCraBase> New();
  virtual ~TProtestoCraBase() = default;

  // A new base detail line at the end.
  CraLinePtr Add() override;
  CraLinePtr GetHeader() const override { return FHeader; }
  const std::vector<CraLinePtr>& GetRegistros() const override { return FRegistros; }
  CraLinePtr GetTrailler() const override { return FTrailler; }
  virtual bool Prepare() { return false; }

  // Header, details and trailler, each line followed by CR LF, in Windows-1252.
  // A character outside the code page raises ECraLineError with its line and column.
  QByteArray FileBytes() const;

 protected:
  TProtestoCraBase() = default;
  // Appends a detail line of this model (derived models make their own).
  void AppendRegistro(const CraLinePtr& line);
  CraLinePtr FHeader;
  CraLinePtr FTrailler;

 private:
  std::vector<CraLinePtr> FRegistros;
};

// ---- reading

// The lines of a CRA file: Windows-1252, each ending with CR LF (a bare LF and
// a last line without an ending are taken as well). A line that is not 600
// characters long, a record type other than 0, 1 or 9, or a byte without a
// character in the code page (or a control byte) raises ECraLineError.
QStringList ReadCraLines(const QByteArray& bytes);
// A line object of the record its first character names, without a model.
// Numeric fields must hold digits (an all-blank field reads as zero); text
// fields read without the blanks of their fill.
CraLinePtr ReadCraLine(const QString& line, int lineNumber = 1);
// How the header's and trailler's counts and sums stand to the details.
enum class CraCounts {
  Exact,  // the file holds every title the header and trailler count
  // A distributed remittance carries some titles of the remittance with its
  // header and trailler: the counts and sums bound the details'.
  Subset
};
// The lines of a whole file, read by ReadCraLines, with one header first, one
// trailler last, details between them, the sequence numbers (597-600) of
// every line, the header's count of records (t09), the trailler's count (t05)
// and sum of the titles' balances (t06, the details' t18) checked; counts and
// sequence numbers wrap at their widths. Any fault raises ECraLineError
// naming the line and the field. The layout version is not checked.
QStringList ReadWholeCraFile(const QByteArray& bytes, CraCounts counts);
class RecordFileScanner;
// A file read as ReadWholeCraFile reads it, as it arrives, block by block:
// each line is handed over as its Windows-1252 bytes once it passed, the
// header first, the trailler last. finish() raises the fault ReadWholeCraFile
// would raise for the whole file (a byte or width fault may be raised by
// feed()); no line is handed over after a fault of the records' order.
class CraFileScanner {
 public:
  // The view is valid during the call only; number is 1-based.
  using LineFn = std::function<void(QByteArrayView line, int number, CraRecord record)>;
  CraFileScanner(CraCounts counts, LineFn onLine);
  ~CraFileScanner();
  void feed(QByteArrayView block);
  void finish();

 private:
  CraCounts counts_;
  LineFn onLine_;
  std::unique_ptr<RecordFileScanner> lines_;
  QByteArray header_, trailer_;
  qint64 details_ = 0;
  qint64 saldos_ = 0;
  std::exception_ptr saldoFault_;
};
// A whole file as ReadWholeCraFile reads it: one header, details, one trailler.
std::shared_ptr<TProtestoCraBase> ReadCraFile(const QByteArray& bytes);
