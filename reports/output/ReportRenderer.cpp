/*
 * Paints prepared pages through a QPainter, with PDF, image and printer output sharing the same
 * page painting. paintPage turns template units, 96 to the inch, into device pixels and paints the
 * items in page order, so later items cover earlier ones. Two pieces of state save work: FontState
 * follows the font set on the painter within one page, and ImageCache keeps decoded and shrunken
 * pictures, across pages when the caller shares it. For PDF and printers the first page's size is
 * set before the painter begins, and later sizes before newPage.
 */
#include "reports/output/ReportRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "core/kernel/Exceptions.h"
#include "reports/engine/TextLayout.h"
#include "reports/output/Barcode.h"
#include "reports/output/QrCode.h"
#include "reports/output/RichTextPainter.h"

namespace {

// Template units to device pixels: at 600 dpi s is 6.25, so 96 units become 600 pixels.
struct Scale {
  double s;
  QPointF pt(QPointF p) const { return p * s; }
  QRectF rect(const QRectF& r) const { return QRectF(r.topLeft() * s, r.size() * s); }
  double len(double v) const { return v * s; }
};

QPen penOf(const FrameSpec& f, const Scale& k) {
  QPen pen(f.color.isValid() ? f.color : QColor(Qt::black));
  // The floor of half a pixel also keeps the width off 0, which Qt draws as a one-pixel line at
  // any scale.
  pen.setWidthF(std::max(k.len(f.width), 0.5));
  // Flat caps end the line exactly at its end points; Qt's default square cap would reach half a
  // pen width beyond.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// The fill goes first so that the frame's sides stay visible on top of it.
void paintFrame(QPainter& p, const PreparedItem& it, const Scale& k) {
  if (it.fill.isValid()) p.fillRect(k.rect(it.rect), it.fill);
  if (!it.frame.any()) return;
  p.setPen(penOf(it.frame, k));
  const QRectF r = k.rect(it.rect);
  if (it.frame.top) p.drawLine(r.topLeft(), r.topRight());
  if (it.frame.bottom) p.drawLine(r.bottomLeft(), r.bottomRight());
  if (it.frame.left) p.drawLine(r.topLeft(), r.bottomLeft());
  if (it.frame.right) p.drawLine(r.topRight(), r.bottomRight());
}

// The painter's font, set again only when an object's font differs from the last one's.
struct FontState {
  FontSpec spec;
  bool set = false;
  double ascent = 0;  // in template units
  void use(QPainter& p, const FontSpec& f) {
    // Colour is left out of the comparison because paintText sets it through the pen for each
    // object.
    if (set && f.name == spec.name && f.sizePt == spec.sizePt && f.bold == spec.bold && f.italic == spec.italic &&
        f.underline == spec.underline && f.strikeOut == spec.strikeOut)
      return;
    p.setFont(TextLayout::font(f));
    spec = f;
    set = true;
    ascent = TextLayout::ascent(f);
  }
};

void paintText(QPainter& p, const PreparedItem& it, const Scale& k, FontState& fonts) {
  paintFrame(p, it, k);
  if (it.lines.isEmpty()) return;
  fonts.use(p, it.font);
  p.setPen(it.font.color.isValid() ? it.font.color : QColor(Qt::black));
  const double avail = it.rect.width() - 2 * it.gapX;
  const double total = it.lines.size() * it.lineHeight;
  double top = it.rect.top() + it.gapY;
  if (it.vAlign == VAlign::Center) top += (it.rect.height() - 2 * it.gapY - total) / 2;
  else if (it.vAlign == VAlign::Bottom) top += it.rect.height() - 2 * it.gapY - total;
  const double ascent = fonts.ascent;
  // A width of -1 means not measured; such a line is known to fit and needs no offset.
  std::vector<double> widths(size_t(it.lines.size()));
  // The 0.01 allows for rounding, so text that exactly fills its object is not clipped. Centred
  // text of height 40 in an object of height 30 starts 5 above it and counts as overflowing.
  bool overflows = top < it.rect.top() || top + total > it.rect.bottom() + 0.01;
  // Left-aligned lines that fit for sure are never measured.
  const bool needWidth = it.hAlign == HAlign::Right || it.hAlign == HAlign::Center;
  for (int i = 0; i < it.lines.size(); ++i) {
    double w = it.lineWidths.size() == it.lines.size() ? it.lineWidths[i] : -1;
    if (w < 0 && (needWidth || TextLayout::widthBound(it.font, it.lines[i]) > avail))
      w = TextLayout::textWidth(it.font, it.lines[i]);
    widths[size_t(i)] = w;
    if (w > avail + 0.01) overflows = true;
  }
  // Text that does not fit its object is cut at the object's edges, so that
  // it never prints over its neighbours.
  const bool clip = overflows && !it.clipRect().isEmpty();
  if (clip) {
    // The font was set before this save, so the restore brings back the same font and FontState
    // stays true.
    p.save();
    p.setClipRect(k.rect(it.clipRect()), Qt::IntersectClip);
  }
  for (int i = 0; i < it.lines.size(); ++i) {
    const QString& line = it.lines[i];
    // drawText takes the baseline, not the top of the line, hence the ascent.
    const double baseline = top + i * it.lineHeight + ascent;
    const double width = widths[size_t(i)];
    double x = it.rect.left() + it.gapX;
    // A line without an entry in paragraphEnds counts as a last line and is not stretched.
    const bool lastOfParagraph = i >= it.paragraphEnds.size() || it.paragraphEnds[i];
    if (it.hAlign == HAlign::Justify && !lastOfParagraph && line.contains(QLatin1Char(' '))) {
      const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      double wordsWidth = 0;
      for (const QString& w : words) wordsWidth += TextLayout::textWidth(it.font, w);
      // The space left over is shared between the words: 200 available and three words of 50, 60
      // and 30 leave 60, so each gap is 30.
      const double gap = words.size() > 1 ? (avail - wordsWidth) / (words.size() - 1) : 0;
      for (const QString& w : words) {
        p.drawText(k.pt(QPointF(x, baseline)), w);
        x += TextLayout::textWidth(it.font, w) + gap;
      }
      continue;
    }
    // A line wider than the available width gets a negative offset here, so it sticks out on the
    // left.
    if (it.hAlign == HAlign::Right) x += avail - width;
    else if (it.hAlign == HAlign::Center) x += (avail - width) / 2;
    p.drawText(k.pt(QPointF(x, baseline)), line);
  }
  if (clip) p.restore();
}

void paintImage(QPainter& p, const PreparedItem& it, const Scale& k, ReportRenderer::ImageCache& cache) {
  paintFrame(p, it, k);
  if (it.image.isEmpty()) return;
  QRectF target = k.rect(it.rect);
  // An unstretched picture keeps its own size: nothing to bring down.
  const QImage image = cache.image(it.image, it.stretchImage ? target.size().toSize() : QSize());
  if (image.isNull()) return;
  if (!it.stretchImage) {
    // One picture pixel counts as one template unit: 200 pixels become 1250 device pixels at 600
    // dpi.
    target.setSize(QSizeF(image.width(), image.height()) * k.s);
  } else if (it.keepAspect) {
    // The cache shrinks with the aspect ratio kept, so its image still gives the right
    // proportions. A 400 x 200 picture in a 300 x 300 target is fitted to 300 x 150 and moved down
    // by 75.
    const QSizeF fitted = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatio);
    target = QRectF(target.topLeft() + QPointF((target.width() - fitted.width()) / 2, (target.height() - fitted.height()) / 2),
                    fitted);
  }
  p.save();
  // An unstretched picture can be larger than its object; the clip cuts off the rest.
  p.setClipRect(k.rect(it.clipRect()), Qt::IntersectClip);
  p.drawImage(target, image);
  p.restore();
}

void paintQrCode(QPainter& p, const PreparedItem& it, const Scale& k) {
  try {
    // encode runs before paint, so a text that does not fit leaves nothing half drawn and the
    // handler paints just the fill and frame.
    QrCode::paint(p, k.rect(it.rect), QrCode::encode(it.code, it.qrLevel, it.qrVersion), it.quietZone);
  } catch (const Exception&) {
    paintFrame(p, it, k);
  }
}

void paintBarcode(QPainter& p, const PreparedItem& it, const Scale& k) {
  if (it.barType.contains(QLatin1String("QR"), Qt::CaseInsensitive)) return paintQrCode(p, it, k);
  std::vector<int> modules;
  try {
    modules = Barcode::pattern(it.barType, it.code);
  } catch (const Exception& ex) {
    // Data the symbology cannot hold: the reason, in the object's place.
    PreparedItem error = it;
    // The copy keeps the object's rectangle, gaps and alignment, so paintText can lay out the
    // message in its place.
    error.kind = PreparedItem::Text;
    error.font = FontSpec();
    error.font.sizePt = 7;
    error.font.color = QColor(Qt::red);
    error.frame.left = error.frame.right = error.frame.top = error.frame.bottom = true;
    error.frame.color = QColor(Qt::red);
    error.lineHeight = TextLayout::lineHeight(error.font);
    error.lines = TextLayout::wrap(error.font, ex.message(), std::max(1.0, it.rect.width() - 2 * it.gapX), true,
                                   &error.paragraphEnds);
    // A fresh state forces the small font to be set; the page's own FontState is then out of date,
    // and paintPage resets it.
    FontState fonts;
    paintText(p, error, k, fonts);
    return;
  }
  int total = 0;
  for (int m : modules) total += m;
  // Also guards the division below.
  if (total == 0) return;
  const QRectF r = k.rect(it.rect);
  // The bars fill the object's whole width: 100 modules over 300 pixels make each module 3 pixels.
  // The unit is not rounded.
  const double unit = r.width() / total;
  double x = r.left();
  for (size_t i = 0; i < modules.size(); ++i) {
    const double w = modules[i] * unit;
    // Even entries are bars and odd ones spaces, which only move x on.
    if (i % 2 == 0) p.fillRect(QRectF(x, r.top(), w, r.height()), Qt::black);
    x += w;
  }
}

}  // namespace

namespace ReportRenderer {

QImage ImageCache::image(const QByteArray& bytes, QSize target) {
  Entry* e = nullptr;
  // The same field value reaches every page as the same shared bytes; equal
  // bytes elsewhere are found by their contents.
  for (Entry& x : entries_)
    if (x.bytes.constData() == bytes.constData() && x.bytes.size() == bytes.size()) e = &x;
  if (!e)
    for (Entry& x : entries_)
      if (x.bytes.size() == bytes.size() && x.bytes == bytes) e = &x;
  if (!e) {
    entries_.push_back(Entry{bytes, QImage(), {}});
    // Taken after push_back, which may move the entries and leave older pointers dangling.
    e = &entries_.back();
    ++decodings_;
    // Bytes that fail to decode stay cached as a null image, so they are not tried again on the
    // next page.
    e->decoded.loadFromData(bytes);
  }
  // Pictures are only ever shrunk here. For a 500 x 500 target, 300 x 200 comes back as it is and
  // 2000 x 1000 becomes 500 x 250.
  if (e->decoded.isNull() || !target.isValid() || target.isEmpty() ||
      (e->decoded.width() <= target.width() && e->decoded.height() <= target.height()))
    return e->decoded;
  // The casts to 32 bits keep width and height in separate halves of the key.
  const quint64 key = (quint64(quint32(target.width())) << 32) | quint32(target.height());
  auto it = e->scaled.constFind(key);
  if (it == e->scaled.constEnd())
    it = e->scaled.insert(key, e->decoded.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return *it;
}

void paintPage(QPainter& painter, const PreparedPage& page, double dpi, ImageCache* shared) {
  // Without a shared cache the pictures last for this page only.
  ImageCache own;
  ImageCache& images = shared ? *shared : own;
  const Scale k{dpi / 96.0};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  // Starts anew on each page because the restore at the end also takes back the painter's font.
  FontState fonts;
  for (const PreparedItem& it : page.items) {
    switch (it.kind) {
      case PreparedItem::Text: paintText(painter, it, k, fonts); break;
      case PreparedItem::Line: {
        FrameSpec f = it.frame;
        painter.setPen(penOf(f, k));
        painter.drawLine(k.pt(it.p1), k.pt(it.p2));
        break;
      }
      case PreparedItem::Rect: {
        if (it.fill.isValid()) painter.fillRect(k.rect(it.rect), it.fill);
        painter.setPen(penOf(it.frame, k));
        // drawRect would otherwise fill with the painter's current brush; the fill is already
        // painted above.
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(k.rect(it.rect));
        break;
      }
      case PreparedItem::Image: paintImage(painter, it, k, images); break;
      case PreparedItem::Barcode:
        paintBarcode(painter, it, k);
        fonts.set = false;  // an error text may have changed the font
        break;
      case PreparedItem::RichText:
        paintFrame(painter, it, k);
        RichTextPainter::paint(painter, it, k.rect(it.rect), k.s);
        fonts.set = false;
        break;
    }
  }
  painter.restore();
}

void exportPdf(const PreparedReport& report, QIODevice* device, const QString& title) {
  // A device that is already open is used as it is, and this function does not close the device in
  // either case.
  if (!device->isOpen() && !device->open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Não foi possível gravar o PDF: %1").arg(device->errorString()));
  QPdfWriter writer(device);
  writer.setResolution(600);
  writer.setTitle(title);
  writer.setCreator(QStringLiteral("Ledrano"));
  // Without margins the painter's origin is the paper's corner, where page coordinates start.
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  if (!report.pages.isEmpty())
    writer.setPageSize(QPageSize(QSizeF(report.pages[0].widthMm, report.pages[0].heightMm), QPageSize::Millimeter));
  QPainter painter;
  if (!painter.begin(&writer)) throw Exception(QStringLiteral("Não foi possível iniciar o PDF."));
  ImageCache images;
  for (int i = 0; i < report.pages.size(); ++i) {
    if (i > 0) {
      // The size applies to the page that newPage starts, so it has to come first.
      writer.setPageSize(QPageSize(QSizeF(report.pages[i].widthMm, report.pages[i].heightMm), QPageSize::Millimeter));
      writer.newPage();
    }
    paintPage(painter, report.pages[i], writer.resolution(), &images);
  }
  painter.end();
}

void exportPdf(const PreparedReport& report, const QString& fileName, const QString& title) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(fileName, file.errorString()));
  exportPdf(report, &file, title);
  // Closing flushes buffered data, so a late write failure such as a full disk shows only in the
  // check after it.
  file.close();
  if (file.error() != QFileDevice::NoError)
    throw Exception(QStringLiteral("Não foi possível gravar o PDF %1: %2").arg(fileName, file.errorString()));
}

QByteArray exportPdfToMemory(const PreparedReport& report, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  exportPdf(report, &buffer, title);
  buffer.close();
  return bytes;
}

QImage renderPage(const PreparedPage& page, double dpi, ImageCache* cache) {
  // A 210 x 297 mm page at 96 dpi gives 794 x 1123 pixels.
  const QSize size(qRound(page.widthMm / 25.4 * dpi), qRound(page.heightMm / 25.4 * dpi));
  QImage image(size, QImage::Format_RGB32);
  // Qt sizes fonts given in points by the image's dots per metre, so these are set before the
  // painter starts.
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  // A new QImage holds uninitialised pixels.
  image.fill(Qt::white);
  QPainter painter(&image);
  paintPage(painter, page, dpi, cache);
  painter.end();
  return image;
}

void print(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage, int copies) {
  // With no pages the clamp below would have an upper bound under its lower one, which std::clamp
  // does not allow.
  if (report.pages.isEmpty()) return;
  const int first = std::clamp(fromPage, 1, report.pageCount());
  // The last page is never before the first: of 10 pages, 5 to 3 prints page 5 alone, and 5 to 12
  // stops at 10.
  const int last = toPage <= 0 ? report.pageCount() : std::clamp(toPage, first, report.pageCount());
  // Puts the origin at the paper's corner instead of the printable area's.
  printer.setFullPage(true);
  printer.setPageSize(QPageSize(QSizeF(report.pages[first - 1].widthMm, report.pages[first - 1].heightMm),
                                QPageSize::Millimeter));
  QPainter painter;
  if (!painter.begin(&printer)) throw Exception(QStringLiteral("Não foi possível iniciar a impressão em %1.").arg(printer.printerName()));
  // begin has already started the first page, so newPage is skipped once for the whole job, not
  // once per copy.
  bool firstPage = true;
  ImageCache images;
  // Two copies of pages 1 to 3 come out as 1, 2, 3, 1, 2, 3; a count below 1 prints one copy.
  for (int c = 0; c < std::max(1, copies); ++c) {
    for (int i = first - 1; i < last; ++i) {
      if (!firstPage) {
        printer.setPageSize(QPageSize(QSizeF(report.pages[i].widthMm, report.pages[i].heightMm), QPageSize::Millimeter));
        printer.newPage();
      }
      firstPage = false;
      paintPage(painter, report.pages[i], printer.resolution(), &images);
    }
  }
  painter.end();
}

}  // namespace ReportRenderer
