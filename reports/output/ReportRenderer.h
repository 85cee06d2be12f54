#pragma once
// Prepared pages painted through QPainter: on PDF (file or memory), on
// images and on printers.
#include <QByteArray>
#include <QHash>
#include <QSize>
#include <vector>
#include <QImage>
#include <QString>

#include "reports/engine/PreparedReport.h"

class QIODevice;
class QPainter;
class QPrinter;

namespace ReportRenderer {
// The pictures of one output, each decoded once and brought down to the
// size it is drawn at, then drawn as the same image on every page: a logo on
// every page costs one decoding, and a PDF holds it once.
class ImageCache {
 public:
  // The picture of those bytes for a target of that many device pixels;
  // null when the bytes are no picture.
  QImage image(const QByteArray& bytes, QSize target);
  // How many times bytes were decoded (for tests and benchmarks).
  int decodings() const { return decodings_; }

 private:
  struct Entry {
    QByteArray bytes;  // keeps the data alive, so its address stays a key
    QImage decoded;
    QHash<quint64, QImage> scaled;  // by target width << 32 | height
  };
  std::vector<Entry> entries_;
  int decodings_ = 0;
};

// Paints one page; dpi is the device's resolution, origin its top-left corner.
// Pages painted with the same cache share their pictures.
void paintPage(QPainter& painter, const PreparedPage& page, double dpi, ImageCache* cache = nullptr);
// Throws Exception when the device cannot be written.
void exportPdf(const PreparedReport& report, QIODevice* device, const QString& title = QString());
void exportPdf(const PreparedReport& report, const QString& fileName, const QString& title = QString());
QByteArray exportPdfToMemory(const PreparedReport& report, const QString& title = QString());
// The page as a white image at that resolution.
QImage renderPage(const PreparedPage& page, double dpi = 96, ImageCache* cache = nullptr);
// Prints pages fromPage to toPage (1-based; 0 for the last), each copy whole.
void print(const PreparedReport& report, QPrinter& printer, int fromPage = 1, int toPage = 0, int copies = 1);
}  // namespace ReportRenderer
