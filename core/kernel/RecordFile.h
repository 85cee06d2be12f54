#pragma once
// Fixed-width record files of the exchanges (CRA 600 columns, CNAB 400): a
// header record "0", detail records "1" and a trailer record "9", each line
// carrying its sequence number in the file. A file is read whole or refused:
// every fault raises ERecordFileError naming the line and the column.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/kernel/Exceptions.h"

// Line and column are 1-based.
class ERecordFileError : public Exception {
 public:
  ERecordFileError(const QString& message, int line, int column) : Exception(message), line_(line), column_(column) {}
  int line() const { return line_; }
  int column() const { return column_; }
  QString className() const override { return QStringLiteral("ERecordFileError"); }

 private:
  int line_;
  int column_;
};

struct RecordFileLayout {
  int width = 0;
  // Columns of the sequence number (1-based first column and width).
  int sequenceColumn = 0;
  int sequenceWidth = 0;
  // The sequence numbers only grow (a file that carries some of another
  // file's lines keeps their numbers); otherwise each is its line number.
  bool sequenceGaps = false;
};

[[noreturn]] void FailRecordLine(int line, int column, const QString& what);

// The lines of a Windows-1252 file, each ending with CR LF or LF (the last
// may lack it). A line of another width than width, or a control byte, NUL
// included, or a byte without a character in the code page is refused.
QStringList ReadFixedLines(const QByteArray& bytes, int width);

// The lines of a whole record file: not empty, the header first, the trailer
// last, details between them and sequence numbers as the layout says.
QStringList ReadRecordFile(const QByteArray& bytes, const RecordFileLayout& layout);

// Reads a record file as it arrives, block by block, with the checks of
// ReadFixedLines (records false) or ReadRecordFile (records true), and hands
// each line over as its bytes, without its ending. A byte or width fault is
// raised as soon as it is read; a record fault is raised by finish(), after
// the rest of the file was read for byte and width faults, which take
// precedence as in the whole-file readers. No line is handed over after a
// record fault; with records a line is handed over once the next has arrived,
// knowing whether it is the last.
class RecordFileScanner {
 public:
  // number is 1-based; the view is valid during the call only.
  using LineFn = std::function<void(QByteArrayView line, int number, bool last)>;
  RecordFileScanner(const RecordFileLayout& layout, bool records, LineFn onLine);
  void feed(QByteArrayView block);
  // The end of the file: its last line, then the pending record fault.
  void finish();
  int lines() const { return number_; }

 private:
  void line(QByteArrayView bytes, bool terminated);
  void record(QByteArrayView l, int index, bool last);

  RecordFileLayout layout_;
  bool records_;
  LineFn onLine_;
  QByteArray carry_;    // a line begun in an earlier block
  QByteArray pending_;  // the last line read, not yet handed over
  bool havePending_ = false;
  qsizetype length_ = 0;  // bytes of the line begun so far
  bool crHeld_ = false;   // its last byte is a CR that may end it
  bool any_ = false;
  int number_ = 0;
  qint64 modulus_ = 1;
  qint64 previous_ = 0;
  bool faulted_ = false;
  int faultLine_ = 0;
  int faultColumn_ = 0;
  QString fault_;
};

// The digits of columns [column, column + width) of a line; -1 when they are
// not all digits.
qint64 RecordNumber(const QString& line, int column, int width);
qint64 RecordNumber(QByteArrayView line, int column, int width);
