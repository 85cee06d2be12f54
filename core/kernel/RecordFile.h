#pragma once
// Fixed-width record files of the exchanges (CRA 600 columns, CNAB 400): a
// header record "0", detail records "1" and a trailer record "9", each line
// carrying its sequence number in the file. A file is read whole or refused:
// every fault raises ERecordFileError naming the line and the column.
#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The digits of columns [column, column + width) of a line; -1 when they are
// not all digits.
qint64 RecordNumber(const QString& line, int column, int width);
