/*
 * Identifies picture formats, loads pictures from files and database blobs, and scales bitmaps. A
 * file's format is taken from its extension, a blob's from its first bytes after decompression;
 * both then go through loadGraphic, which picks the decoder and reports undecodable content as
 * EInvalidGraphic. The two scaling routines work out a target size in 64-bit whole numbers and
 * share one helper for the redraw.
 */
#include "core/kernel/ImageHelpers.h"

#include "core/kernel/Compression.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/UiHooks.h"

namespace {

// Assembled byte by byte, so the result does not depend on the machine's byte order or on the
// alignment of the pointer.
quint16 le16(const unsigned char* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 le32(const unsigned char* p) {
  return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// None, Jpeg and Metafile have no name here; loadGraphic must deal with them before it asks, as it
// passes the result on to the reader and to an error text.
const char* qtFormat(GraphicClass kind) {
  switch (kind) {
    case GraphicClass::Tiff: return "tiff";
    case GraphicClass::Bitmap: return "bmp";
    case GraphicClass::Png: return "png";
    case GraphicClass::Gif: return "gif";
    case GraphicClass::Icon: return "ico";
    default: return nullptr;
  }
}

// A picture of the given class read from its bytes.
QImage loadGraphic(GraphicClass kind, const QByteArray& bytes) {
  if (kind == GraphicClass::None) throw EInvalidGraphic(QStringLiteral("Invalid image"));
  if (kind == GraphicClass::Metafile)
    throw EInvalidGraphic(QStringLiteral("Metafile pictures (WMF/EMF) cannot be read on this system"));
  if (kind == GraphicClass::Jpeg) {
    try {
      return JpegImage::decode(bytes);
    } catch (const Exception& e) {
      // Rethrown under the picture error class, so callers handle a damaged JPEG like other
      // damaged pictures.
      throw EInvalidGraphic(QStringLiteral("Invalid image: ") + e.message());
    }
  }
  const char* format = qtFormat(kind);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The class decides the reader; content of another format is damaged data.
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) {
    // The format is known but Qt has no plugin for it, which is reported apart from damaged
    // content.
    if (reader.error() == QImageReader::UnsupportedFormatError)
      throw EInvalidGraphic(QStringLiteral("No reader for %1 pictures on this system").arg(QLatin1String(format)));
    throw EInvalidGraphic(QStringLiteral("Invalid image: ") + reader.errorString());
  }
  return image;
}

GraphicClass classOfExtension(const QString& suffix) {
  const QString s = suffix.toLower();
  if (s == u"bmp" || s == u"dib") return GraphicClass::Bitmap;
  if (s == u"jpg" || s == u"jpeg" || s == u"jpe" || s == u"jfif") return GraphicClass::Jpeg;
  if (s == u"png") return GraphicClass::Png;
  if (s == u"gif") return GraphicClass::Gif;
  if (s == u"tif" || s == u"tiff") return GraphicClass::Tiff;
  if (s == u"ico") return GraphicClass::Icon;
  if (s == u"wmf" || s == u"emf") return GraphicClass::Metafile;
  return GraphicClass::None;
}

// The old picture drawn stretched onto a new one of the given size.
QImage stretched(const QImage& from, qint64 width, qint64 height) {
  // A side that truncates to zero gives a null image, not an error: a 1000 x 3 bitmap resized to
  // width 100 has height 3 * 100 / 1000 = 0 and ends up empty.
  if (width <= 0 || height <= 0) return QImage();
  QImage to;
  // The sizes are checked in 64 bits before being narrowed, since a very flat or tall bitmap can
  // scale past the int range.
  if (width <= std::numeric_limits<int>::max() && height <= std::numeric_limits<int>::max())
    to = from.scaled(int(width), int(height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (to.isNull()) throw Exception(QStringLiteral("Bitmap size too large (%1 x %2)").arg(width).arg(height));
  return to;
}

// Both scaling routines divide by the bitmap's sides, so this has to run before their arithmetic.
void requireContent(const QImage& bitmap) {
  if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0)
    throw Exception(QStringLiteral("Cannot scale an empty bitmap"));
}

}  // namespace

GraphicClass DetectGraphicClass(const char* Buffer, qint64 Size) {
  // The farthest test reads bytes 40 to 43, so 44 bytes is the least that lets all the tests below
  // run without a bounds check.
  if (!Buffer || Size < 44) return GraphicClass::None;
  const auto* b = reinterpret_cast<const unsigned char*>(Buffer);
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b[0] == 'I' && b[1] == 'I' && le16(b + 2) == 42) return GraphicClass::Tiff;
  if (b[0] == 'B' && b[1] == 'M') return GraphicClass::Bitmap;
  if (b[0] == 'M' && b[1] == 'M' && b[2] == 0x00 && b[3] == 0x2A) return GraphicClass::Tiff;
  if (b[0] == 0xFF && b[1] == 0xD8) return GraphicClass::Jpeg;
  if (std::memcmp(b, png, sizeof png) == 0) return GraphicClass::Png;
  if (le32(b) == 0x9AC6CDD7u) return GraphicClass::Metafile;
  if (le32(b) == 1 && std::memcmp(b + 40, " EMF", 4) == 0) return GraphicClass::Metafile;
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return GraphicClass::Gif;
  // The weakest test, looking at two bytes only, so it comes last: a bitmap whose bytes 2 and 3
  // happen to hold 1 must already have been recognised by its "BM".
  if (le16(b + 2) == 1) return GraphicClass::Icon;
  return GraphicClass::None;
}

JpegImage BitmapToJpeg(QImage Bitmap) {
  return JpegImage::encode(Bitmap);
}

QImage LoadPictureAsBitmap(const QString& FileName) {
  const QFileInfo info(FileName);
  const GraphicClass kind = classOfExtension(info.suffix());
  if (kind == GraphicClass::None)
    throw EInvalidGraphic(QStringLiteral("Unknown picture file extension (.%1)").arg(info.suffix()));
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
  const QImage picture = loadGraphic(kind, file.readAll());
  QImage bitmap(picture.size(), QImage::Format_RGB32);
  // Transparent parts of the picture show the bitmap's white.
  bitmap.fill(Qt::white);
  QPainter painter(&bitmap);
  painter.drawImage(0, 0, picture);
  // The painter is still in scope at the return, so it has to let go of the bitmap first.
  painter.end();
  return bitmap;
}

// A 300 x 200 bitmap resized to width 100 gets height 200 * 100 / 300 = 66.
void ResizeBitmapToWidth(QImage& Bitmap, int Width) {
  requireContent(Bitmap);
  // Whole numbers give the truncated height exactly, where a floating-point
  // percentage could land just below it.
  const qint64 height = qint64(Bitmap.height()) * Width / Bitmap.width();
  Bitmap = stretched(Bitmap, Width, height);
}

// For 400 x 200 into 100 x 100, 100 * 400 exceeds 100 * 200, so the width decides and the result
// is 100 x 50. For 200 x 400 the height decides, giving 50 x 100. A bitmap smaller than the box is
// enlarged.
void FitBitmapInto(QImage& Bitmap, int Width, int Height) {
  requireContent(Bitmap);
  const qint64 w = Bitmap.width();
  const qint64 h = Bitmap.height();
  // Height/h > Width/w, compared without rounding.
  if (qint64(Height) * w > qint64(Width) * h)
    Bitmap = stretched(Bitmap, Width, h * Width / w);
  else
    Bitmap = stretched(Bitmap, w * Height / h, Height);
}

void LoadBlobPicture(const QByteArray& Blob, QImage& Picture) {
  if (Blob.size() <= 8) {
    Picture = QImage();
    return;
  }
  // Blobs are stored zlib-compressed or as they are.
  const QByteArray content = DecompressData(Blob);
  // The format is detected on the decompressed bytes, because a compressed blob begins with zlib's
  // own header.
  Picture = loadGraphic(DetectGraphicClass(content), content);
}

void LoadBlobPicture(const TField& Field, QImage& Picture) { LoadBlobPicture(Field.asBytes(), Picture); }
