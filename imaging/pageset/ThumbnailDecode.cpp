/*
 * Works out a page's size in its tile with integers, then decodes the JPEG to at least that size
 * before the exact scaling.
 */
#include "imaging/pageset/ThumbnailDecode.h"

#include "core/kernel/Exceptions.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/JpegImage.h"

QSize FittedSize(QSize page, QSize tile) {
  const qint64 w = page.width(), h = page.height();
  if (w <= 0 || h <= 0) return QSize();
  // The rule of FitBitmapInto: Height/h > Width/w, compared without rounding.
  if (qint64(tile.height()) * w > qint64(tile.width()) * h) return QSize(tile.width(), int(h * tile.width() / w));
  // A page of 1240 by 1754 in a tile of 78 by 108 ends here: 108 * 1240 = 133920 does not exceed
  // 78 * 1754 = 136812, so the width is 133920 / 1754 = 76.
  return QSize(int(w * tile.height() / h), tile.height());
}

QImage DecodeThumbnail(const QByteArray& jpeg, QSize tile) {
  if (!tile.isValid()) return JpegImage::decode(jpeg);
  QSize page;
  QImage image = JpegImage::decodeCovering(jpeg, [tile](QSize whole) { return FittedSize(whole, tile); }, &page);
  const QSize fitted = FittedSize(page, tile);
  if (fitted.isEmpty()) return QImage();  // as FitBitmapInto leaves a sliver
  if (image.size() == fitted) return image;
  return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
