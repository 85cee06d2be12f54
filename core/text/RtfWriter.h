#pragma once
// A QTextDocument as RTF that the office's word processors and RtfReader read
// back: code page 1252, other characters as \u escapes with a "?" fallback.
// Sizes: points for fonts, twips (1/1440 inch) for the document's pixels at
// 96 per inch.
#include <QByteArray>

class QTextDocument;

class RtfWriter {
 public:
  static QByteArray write(const QTextDocument& document);
};

// Pixels of the document (96 per inch) and twips.
constexpr double kTwipsPerPixel = 15.0;
