/*
 * Cuts a webcam frame to the card's fixed photo size and encodes such a picture as JPEG. Both
 * steps paint on a white canvas, so a missing or small picture leaves white and not random pixels.
 */
#include "notes/autografo/Foto.h"

#include <QPainter>

#include "core/kernel/ImageHelpers.h"
#include "core/kernel/JpegImage.h"

namespace Foto {

QImage Recortar(const QImage& frame) {
  QImage out(kLargura, kAltura, QImage::Format_RGB32);
  out.fill(Qt::white);
  if (frame.isNull() || frame.height() <= 0) return out;
  QImage scaled = frame;
  FitBitmapInto(scaled, qRound(double(kAltura) * frame.width() / frame.height()), kAltura);
  QPainter p(&out);
  // A 640x480 frame becomes 267x200 and is drawn at -35, losing 35 columns on the left and 34 on
  // the right. A scaled frame narrower than 198 gets a positive offset and white bars.
  p.drawImage(-qRound((scaled.width() - kLargura) / 2.0), 0, scaled);
  return out;
}

QByteArray Jpeg(const QImage& foto) {
  QImage box(kLargura, kAltura, QImage::Format_RGB32);
  box.fill(Qt::white);
  {
    // The inner block ends the painter before the image is encoded.
    QPainter p(&box);
    if (!foto.isNull()) p.drawImage(0, 0, foto);
  }
  return JpegImage::encode(box, kQualidade).data();
}

}  // namespace Foto

FotoCameraFactory& FotoCameraSeam() {
  static FotoCameraFactory f = [] { return NovaFotoCamera(); };
  return f;
}
