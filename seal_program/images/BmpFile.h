#pragma once
// The seal and fee images are BMP files whose resolution fields say the
// resolution they are to be printed at.
#include <QString>

class QImage;

namespace SealProgram {

// Writes dots per inch (as whole pixels per metre) into both resolution
// fields of a written BMP file (bytes 38 and 42, little-endian). A write
// that stores fewer bytes than asked fails with "Error writing to Stream.
// Data not written."; a file that cannot be opened fails with its error.
void SetBmpResolution(const QString& fileName, int dpi);
// Writes the image as a BMP file (replacing one of that name) at 300 dpi.
void SaveBmp300(const QImage& image, const QString& fileName);

}  // namespace SealProgram
