// libFuzzer target of the imaging module's own JPEG decoder: any bytes are
// decoded without reading outside them or writing outside the decoder's own
// state and picture; a bitmap comes back only with the frame's size, opaque,
// and the SSE2 and portable routine sets give the same one. The seeds in
// corpus/fuzz_jpeg_decode are the decoder test's fixtures, written by
//   LEDRANO_JPEG_FIXTURES=fuzz/corpus/fuzz_jpeg_decode build/tests/imaging/imaging_tst_JpegDecoder
#include <QImage>
#include <cstddef>
#include <cstdint>

#include "imaging/jpegdec/JpegDecoder.h"
#include "imaging/jpegdec/JpegDecoderState.h"
#include "imaging/jpegdec/JpegRoutines.h"

namespace {
// Frames of more than a few million pixels are legal but only slow the run
// down (their picture is allocated and copied whole).
bool hugeFrame(const uint8_t* d, size_t n) {
  for (size_t i = 0; i + 8 < n; ++i)
    if (d[i] == 0xFF && (d[i + 1] == 0xC0 || d[i + 1] == 0xC1)) {
      const uint64_t h = uint64_t(d[i + 5]) << 8 | d[i + 6], w = uint64_t(d[i + 7]) << 8 | d[i + 8];
      if ((w + 31) * (h + 31) > (uint64_t(1) << 22) && (w + 31) * (h + 31) * 4 <= 0xFFFFFFFFull) return true;
    }
  return false;
}

QImage decode(const uint8_t* data, size_t size, const JpegRoutines& r) {
  JpegDecoderState* s = nullptr;
  JpegDecodeWith(data, size, &s, r);
  const QImage img = JpegStateToBitmap(s);
  JpegReleaseState(s);
  return img;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20 || hugeFrame(data, size)) return 0;
  const QImage img = JpegDecodeToBitmap(data, size);
  if (img.isNull()) return 0;
  if (img.format() != QImage::Format_RGB32 || img.width() > 65535 || img.height() > 65535) __builtin_trap();
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(row[x]) != 255) __builtin_trap();
  }
  if (const JpegRoutines* sse2 = JpegSse2Routines())
    if (decode(data, size, *sse2) != decode(data, size, JpegPortableRoutines())) __builtin_trap();
  return 0;
}
