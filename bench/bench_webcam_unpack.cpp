// Unpacking one 1280 x 720 webcam frame into the 24-bit picture: the device
// object's table lookups against the same conversion in floating point per
// pixel, for packed (YUY2) and planar (I420) frames. Prints medians and the
// ratio; the pictures are compared so both sides really do the work.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "imaging/camera/SyntheticFrames.h"
#include "imaging/camera/TVideoImage.h"

namespace {
// int() cuts the fraction off before the clamp: 255.9 gives 255 and -3.2 gives 0.
uint8_t clampd(double v) { return uint8_t(std::clamp(int(v), 0, 255)); }
// The frame must hold the whole picture, 2*w*h bytes packed or w*h*3/2 planar, with even sides;
// nothing here checks its size.
void floatUnpack(const QByteArray& f, uint32_t cc, QImage& into) {
  const int w = into.width(), h = into.height();
  const auto* d = reinterpret_cast<const uint8_t*>(f.constData());
  const bool packed = cc == MakeFourCC('Y', 'U', 'Y', '2');
  for (int r = 0; r < h; ++r) {
    uint8_t* line = into.scanLine(r);
    for (int x = 0; x < w; ++x) {
      int y, u, v;
      if (packed) {
        // Four bytes Y0 U Y1 V serve two pixels. For x = 5 the group starts at byte 8 of the row,
        // with luma at 10, U at 9 and V at 11.
        const uint8_t* g = d + size_t(r) * w * 2 + (x / 2) * 4;
        y = g[(x % 2) * 2];
        u = g[1];
        v = g[3];
      } else {
        y = d[size_t(r) * w + x];
        // Each chroma sample covers 2 x 2 pixels. At 1280 x 720 the U plane starts at 921600 and V
        // at 1152000; pixel (3, 3) reads index 641 in both.
        u = d[size_t(w) * h + (r / 2) * (w / 2) + x / 2];
        v = d[size_t(w) * h + (w / 2) * (h / 2) + (r / 2) * (w / 2) + x / 2];
      }
      // Luma 16 is black and 128 is neutral chroma: y = 126 with u = v = 128 gives 128 in all
      // three channels.
      const double c = 1.164383 * (y - 16), du = u - 128, dv = v - 128;
      line[3 * x] = clampd(c + 2.017232 * du);
      line[3 * x + 1] = clampd(c - 0.391762 * du - 0.812968 * dv);
      line[3 * x + 2] = clampd(c + 1.596027 * dv);
    }
  }
}
template <class F>
double medianMs(F&& f, int runs = 31) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer e;
    e.start();
    f();
    t.push_back(e.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QImage card = SyntheticFrames::TestCard(1280, 720, 5);
  TVideoImage video(nullptr);
  for (uint32_t cc : {MakeFourCC('Y', 'U', 'Y', '2'), MakeFourCC('I', '4', '2', '0')}) {
    const QByteArray frame = SyntheticFrames::Encode(card, cc);
    QImage a(1280, 720, QImage::Format_BGR888), b(1280, 720, QImage::Format_BGR888);
    const double tables = medianMs([&] {
      video.Unpack(reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size()), cc, a);
    });
    const double floats = medianMs([&] { floatUnpack(frame, cc, b); });
    int differ = 0;
    // Counts colour bytes, not pixels, and tolerates a difference of 2 between the two ways of
    // rounding.
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280 * 3; ++x) differ += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]) > 2;
    // The ratio is floating point over tables, so above 1 the tables are faster.
    std::printf("%s 1280x720: tables %.2f ms, floating point %.2f ms, ratio %.2f; bytes differing by more than 2: %d\n",
                qPrintable(FourCCText(cc)), tables, floats, floats / tables, differ);
  }
  return 0;
}
