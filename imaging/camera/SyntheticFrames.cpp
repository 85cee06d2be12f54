/*
 * Draws a colour-bar picture and turns pictures into raw camera frame bytes. TestCard() makes the
 * picture, and Encode() lays it out as RGB, JPEG, planar or packed YUV according to the code.
 * Flat() builds a uniform YUV frame directly, without a picture. A code that none of the branches
 * knows yields an empty array, which callers have to expect.
 */
#include "imaging/camera/SyntheticFrames.h"

#include <QBuffer>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "imaging/camera/TVideoSample.h"

namespace SyntheticFrames {
namespace {
uint8_t clamp8(double v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); }
// Studio-range BT.601: black gives y 16 and white y 235. The chroma factors of each row sum to 0,
// so any grey gets u = v = 128.
void toYuv(QRgb c, uint8_t& y, uint8_t& u, uint8_t& v) {
  const double r = qRed(c), g = qGreen(c), b = qBlue(c);
  y = clamp8(16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256);
  u = clamp8(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
  v = clamp8(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
}
bool planar(uint32_t f) {
  return f == MakeFourCC('I', '4', '2', '0') || f == MakeFourCC('I', 'Y', 'U', 'V') || f == MakeFourCC('Y', 'V', '1', '2');
}
bool packed(uint32_t f) {
  return f == MakeFourCC('Y', 'U', 'Y', '2') || f == MakeFourCC('Y', 'U', 'Y', 'V') || f == MakeFourCC('Y', 'U', 'N', 'V');
}
}  // namespace

QImage TestCard(int width, int height, int phase) {
  QImage img(width, height, QImage::Format_RGB32);
  static const QRgb bars[] = {qRgb(235, 235, 235), qRgb(235, 235, 16), qRgb(16, 235, 235), qRgb(16, 235, 16),
                              qRgb(235, 16, 235),  qRgb(235, 16, 16),  qRgb(16, 16, 235),  qRgb(16, 16, 16)};
  for (int x = 0; x < width; ++x) {
    // At width 640 each bar is 80 pixels wide: x = 79 falls in bar 0 and x = 80 in bar 1.
    const QRgb c = bars[std::min(7, x * 8 / std::max(1, width))];
    for (int y = 0; y < height; ++y) img.setPixel(x, y, c);
  }
  QPainter p(&img);
  const int s = std::max(4, height / 6);
  // The mark moves 7 pixels per phase and wraps. On a 640 x 480 card it is 80 wide, so it runs
  // over 560 positions and is back at the left edge at phase 80. The lower bound of 1 avoids a
  // remainder by zero when the card is no wider than the mark.
  p.fillRect((phase * 7) % std::max(1, width - s), height - s - 2, s, s, Qt::black);
  return img;
}

QByteArray Encode(const QImage& picture, uint32_t fourcc) {
  const QImage img = picture.convertToFormat(QImage::Format_RGB32);
  const int w = img.width(), h = img.height();
  QByteArray out;
  if (fourcc == 0) {
    out.resize(w * h * 3);
    char* d = out.data();
    for (int r = h - 1; r >= 0; --r) {
      const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(r));
      for (int x = 0; x < w; ++x) {
        *d++ = char(qBlue(line[x]));
        *d++ = char(qGreen(line[x]));
        *d++ = char(qRed(line[x]));
      }
    }
  } else if (fourcc == MakeFourCC('M', 'J', 'P', 'G')) {
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPEG", 90);
  } else if (planar(fourcc)) {
    const int cw = w / 2, ch = h / 2;
    out.resize(w * h + 2 * cw * ch);
    uint8_t* Y = reinterpret_cast<uint8_t*>(out.data());
    uint8_t* U = Y + w * h;
    uint8_t* V = U + cw * ch;
    // YV12 stores the V plane ahead of U; swapping the pointers lets one loop fill both orders.
    if (fourcc == MakeFourCC('Y', 'V', '1', '2')) std::swap(U, V);
    for (int r = 0; r < h; ++r)
      for (int x = 0; x < w; ++x) {
        uint8_t y, u, v;
        toYuv(img.pixel(x, r), y, u, v);
        Y[r * w + x] = y;
        // With an odd width or height the last column or row has no chroma sample of its own, as w
        // / 2 and h / 2 round down. The bounds keep it from writing past a plane.
        if (r % 2 == 0 && x % 2 == 0 && r / 2 < ch && x / 2 < cw) {
          U[(r / 2) * cw + x / 2] = u;
          V[(r / 2) * cw + x / 2] = v;
        }
      }
  } else if (packed(fourcc)) {
    out.resize(w * h * 2);
    uint8_t* d = reinterpret_cast<uint8_t*>(out.data());
    for (int r = 0; r < h; ++r)
      for (int x = 0; x + 1 < w; x += 2) {
        uint8_t y0, u, v, y1, u1, v1;
        // Two pixels share one chroma pair, taken from the left one; u1 and v1 are computed but
        // not stored.
        toYuv(img.pixel(x, r), y0, u, v);
        toYuv(img.pixel(x + 1, r), y1, u1, v1);
        *d++ = y0;
        *d++ = u;
        *d++ = y1;
        *d++ = v;
      }
  }
  return out;
}

QByteArray Flat(uint32_t fourcc, int width, int height, uint8_t y, uint8_t u, uint8_t v) {
  QByteArray out;
  if (planar(fourcc)) {
    // A 4 x 2 frame has 8 luma bytes and two chroma planes of 2 bytes, 12 in all.
    const int luma = width * height, chroma = (width / 2) * (height / 2);
    out = QByteArray(luma, char(y)) + QByteArray(chroma, char(fourcc == MakeFourCC('Y', 'V', '1', '2') ? v : u)) +
          QByteArray(chroma, char(fourcc == MakeFourCC('Y', 'V', '1', '2') ? u : v));
  } else if (packed(fourcc)) {
    out.resize(width * height * 2);
    for (int i = 0; i + 3 < out.size(); i += 4) {
      out[i] = char(y);
      out[i + 1] = char(u);
      out[i + 2] = char(y);
      out[i + 3] = char(v);
    }
  }
  return out;
}
}  // namespace SyntheticFrames
