/*
 * Counts a picture's light and black samples row by row and compares the larger count with a
 * threshold. Count chooses a depth that CountRow can read, converting other formats first, and
 * IsBlank turns the totals into a percentage.
 */
#include "imaging/scan/BlankPage.h"

#include <algorithm>

namespace BlankPage {

void CountRow(const uint8_t* row, int width, int bitsPerPixel, int cor, Samples& s) {
  const auto sample = [&](int v) {
    if (v == 0)
      ++s.black;
    else if (v >= cor)
      ++s.light;
  };
  switch (bitsPerPixel) {
    case 1: {
      const int full = width / 8, rest = width % 8;
      for (int i = 0; i < full; ++i) {
        // A mixed byte adds to neither count, so a single dark dot also takes its seven neighbours
        // out of the light total.
        if (row[i] == 0) s.black += 8;
        if (row[i] == 255) s.light += 8;
      }
      if (rest) {
        // Only the row's own pixels of the last byte (most significant first).
        const uint8_t mask = uint8_t(0xFF << (8 - rest));
        // With a width of 12, rest is 4 and the mask 0xF0, so padding bits cannot sway the count.
        const uint8_t b = row[full] & mask;
        if (b == 0) s.black += rest;
        if (b == mask) s.light += rest;
      }
      break;
    }
    case 4:
      // The left pixel of each pair is the high nibble; the largest value gives 15 * 17 = 255.
      for (int x = 0; x < width; ++x) sample((x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F) * 17);
      break;
    case 8:
      for (int x = 0; x < width; ++x) sample(row[x]);
      break;
    case 24:
    case 32: {
      const int step = bitsPerPixel / 8;
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = row + x * step;
        sample((p[0] + p[1] + p[2]) / 3);
      }
      break;
    }
    default:
      break;
  }
}

Samples Count(const QImage& image, int cor) {
  int bits = 0;
  QImage img = image;
  switch (image.format()) {
    case QImage::Format_Mono: bits = 1; break;
    case QImage::Format_MonoLSB: img = image.convertToFormat(QImage::Format_Mono); bits = 1; break;
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8: bits = 8; break;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: bits = 24; break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: bits = 32; break;
    default: img = image.convertToFormat(QImage::Format_RGB32); bits = 32; break;
  }
  Samples s;
  for (int y = 0; y < img.height(); ++y) CountRow(img.constScanLine(y), img.width(), bits, cor, s);
  return s;
}

bool IsBlank(const Samples& s, int64_t total, int pix) {
  if (total <= 0) return false;
  // pix is in tenths of a percent: 960 light samples of 1000 are 96 percent, which with pix 950
  // exceeds 95 and makes the page blank.
  return 100.0 / double(total) * double(std::max(s.light, s.black)) > double(pix) / 10.0;
}

bool IsBlank(const QImage& image, int pix, int cor) {
  return IsBlank(Count(image, cor), int64_t(image.width()) * image.height(), pix);
}
}  // namespace BlankPage
