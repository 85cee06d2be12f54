#pragma once
// The prepared pages: what the layout decided, as primitives with positions
// on the page in template units (1/96 inch from the paper's top-left corner).
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "reports/engine/ReportTemplate.h"

struct PreparedItem {
  enum Kind { Text, Line, Rect, Image, Barcode, RichText };
  Kind kind = Text;
  QString name;  // the object's name
  QRectF rect;
  // text
  QStringList lines;
  QList<bool> paragraphEnds;  // per line: last line of its paragraph (not justified)
  QList<double> lineWidths;   // per line, as the layout measured it (empty: not measured)
  FontSpec font;
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  double lineHeight = 0;
  double gapX = 2;
  double gapY = 1;
  // frame of text and rectangles; pen of lines
  FrameSpec frame;
  QColor fill;
  // line
  QPointF p1, p2;
  // image
  QByteArray image;
  bool keepAspect = true;
  bool stretchImage = true;
  // barcode
  QString barType;
  QString code;
  // QR code (barType bcCodeQR): error-correction level, version (0: the
  // smallest that holds the text) and light modules around the symbol
  QString qrLevel = QStringLiteral("M");
  int qrVersion = 0;
  int quietZone = 4;
  // rich text: the RTF and the slice of its laid-out height this item shows
  QByteArray richText;
  double richOffset = 0;
  QList<double> richBreaks;      // where the text may be cut, offsets ascending
  QList<double> richPageBreaks;  // where it must be cut

  // Where the object's content may paint: text, pictures and bars stay in
  // their box (frames and lines are drawn whole). Empty: no clipping.
  QRectF clipRect() const { return kind == Line || kind == Rect ? QRectF() : rect; }
};

// Every member moves with its bytes, so lists of items grow by moving memory.
Q_DECLARE_TYPEINFO(PreparedItem, Q_RELOCATABLE_TYPE);

struct PreparedPage {
  double widthMm = 210;
  double heightMm = 297;
  QList<PreparedItem> items;
};

class PreparedReport {
 public:
  QList<PreparedPage> pages;
  int pageCount() const { return int(pages.size()); }
  // One line per primitive, positions rounded to tenths: a stable text form for tests.
  QString dump() const;
};
