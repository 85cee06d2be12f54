#pragma once
// A stored page's tile picture straight from its JPEG bytes. libjpeg's
// scaled inverse DCT gives the smallest picture (1/8 to 8/8 of the page)
// that still covers the tile, and only that picture is scaled into the
// tile, to the size FitBitmapInto gives the whole page. A page of 1240 ×
// 1754 pixels thus decodes to 155 × 220 for a 78 × 108 tile instead of
// being decoded whole and scaled down from 2.2 million pixels.
#include <QByteArray>
#include <QImage>
#include <QSize>

// The size FitBitmapInto gives a picture of size `page` in `tile`.
QSize FittedSize(QSize page, QSize tile);

// The page's picture fitted into the tile (RGB32, or Grayscale8 for a grey
// page); the whole page when the tile is empty. Throws Exception for bytes
// that are not a readable JPEG.
QImage DecodeThumbnail(const QByteArray& jpeg, QSize tile);
