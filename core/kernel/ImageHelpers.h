#pragma once
// Conversions between picture files, bitmaps in memory and picture blobs of
// the database, and the scaling of bitmaps. Bitmaps are QImages; what these
// routines return belongs to the caller.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "core/kernel/Exceptions.h"
#include "core/kernel/JpegImage.h"

class TField;

// The kind of picture that can read a picture's bytes.
enum class GraphicClass { None, Tiff, Bitmap, Jpeg, Png, Metafile, Gif, Icon };

// Content that no picture class can read.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
  QString className() const override { return QStringLiteral("EInvalidGraphic"); }
};

// Recognises the format by its first bytes; None below 44 bytes.
GraphicClass DetectGraphicClass(const char* Buffer, qint64 Size);
inline GraphicClass DetectGraphicClass(const QByteArray& bytes) {
  return DetectGraphicClass(bytes.constData(), bytes.size());
}

// The bitmap's picture as a new JPEG with the default settings; the bitmap is consumed.
JpegImage BitmapToJpeg(QImage Bitmap);

// The picture file, of the format its extension names, drawn at 0, 0 on a
// white bitmap of its size. Throws Exception for a file that cannot be read,
// an unknown extension or a damaged picture.
QImage LoadPictureAsBitmap(const QString& FileName);

// Scales Bitmap in place to Width, keeping its proportions (height truncated).
// Throws Exception for an empty bitmap.
void ResizeBitmapToWidth(QImage& Bitmap, int Width);

// Scales Bitmap in place to the largest size with its proportions that fits
// in Width x Height. Throws Exception for an empty bitmap.
void FitBitmapInto(QImage& Bitmap, int Width, int Height);

// Loads the picture stored in the blob, compressed or as it is, into Picture;
// clears Picture when the blob holds 8 bytes or fewer. On content of no
// known format throws EInvalidGraphic "Invalid image", and on a metafile
// (WMF/EMF, which cannot be drawn here) or damaged data EInvalidGraphic as
// well; Picture is then left as it was.
void LoadBlobPicture(const QByteArray& Blob, QImage& Picture);
void LoadBlobPicture(const TField& Field, QImage& Picture);
