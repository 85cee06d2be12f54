#pragma once
// Prepared pages painted through QPainter: on PDF (file or memory), on
// images and on printers.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "reports/engine/PreparedReport.h"

class QIODevice;
class QPainter;
class QPrinter;

namespace ReportRenderer {
// Paints one page; dpi is the device's resolution, origin its top-left corner.
void paintPage(QPainter& painter, const PreparedPage& page, double dpi);
// Throws Exception when the device cannot be written.
void exportPdf(const PreparedReport& report, QIODevice* device, const QString& title = QString());
void exportPdf(const PreparedReport& report, const QString& fileName, const QString& title = QString());
QByteArray exportPdfToMemory(const PreparedReport& report, const QString& title = QString());
// The page as a white image at that resolution.
QImage renderPage(const PreparedPage& page, double dpi = 96);
// Prints pages fromPage to toPage (1-based; 0 for the last), each copy whole.
void print(const PreparedReport& report, QPrinter& printer, int fromPage = 1, int toPage = 0, int copies = 1);
}  // namespace ReportRenderer
