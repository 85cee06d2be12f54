#pragma once
// A PDF document of JPEG pages: each page holds one picture whose stored
// JPEG bytes go into the file unchanged (DCT-coded), and the page is sized
// so that the picture prints at its scanning resolution.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace PdfJpeg {
// What a JPEG's frame header says; nullopt for bytes that are not a JPEG
// with a baseline, extended or progressive frame.
struct JpegInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  bool adobe = false;  // an Adobe marker (CMYK pictures are stored inverted)
};
std::optional<JpegInfo> ReadJpegInfo(const QByteArray& jpeg);

struct Page {
  QByteArray jpeg;
};
struct Document {
  QString author = QStringLiteral("Ledrano");
  QDateTime created = QDateTime::currentDateTime();
  int dpi = 300;
  QList<Page> pages;
};
// The file's bytes; throws Exception naming the page that is not a JPEG.
QByteArray Write(const Document& d);
// Reads each file and writes the document to fileName; throws Exception.
void WriteFile(const QString& fileName, const QStringList& jpegFiles, int dpi = 300,
               const QDateTime& created = QDateTime::currentDateTime());
}  // namespace PdfJpeg
