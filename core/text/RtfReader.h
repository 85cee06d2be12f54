#pragma once
// Rich text as the office's deeds are stored (RTF, code page 1252, other
// characters as \u escapes) into a QTextDocument: fonts, sizes, bold, italic,
// underline, strike-out, colours, super/subscript, alignment, indents,
// spacing, tab stops, tables and page breaks. Pictures, headers, footers,
// footnotes and field instructions are left out; a field keeps its result.
#include <QByteArray>
#include <memory>

class QTextDocument;

class RtfReader {
 public:
  // Replaces the document's content. Never throws: damaged or cut-short input
  // reads as far as it makes sense.
  static void read(const QByteArray& rtf, QTextDocument& document);
  static std::unique_ptr<QTextDocument> read(const QByteArray& rtf);
  // Whether the bytes start as an RTF document ("{\rtf").
  static bool isRtf(const QByteArray& bytes);
};
