/*
 * Tries an atomic flag once and decodes only if it was free.
 */
#include "imaging/jpegdec/JpegGate.h"

#include "imaging/jpegdec/JpegDecoder.h"

namespace jpegdec {
std::atomic_flag& decoderBusy() {
  static std::atomic_flag busy;
  return busy;
}
}  // namespace jpegdec

bool JpegDecodeExclusive(const void* data, size_t size, QImage& out) {
  std::atomic_flag& busy = jpegdec::decoderBusy();
  if (busy.test_and_set(std::memory_order_acquire)) return false;
  // Clears the flag on every way out, also when decoding throws; otherwise all later calls would
  // return false.
  struct Leave {
    std::atomic_flag& f;
    ~Leave() { f.clear(std::memory_order_release); }
  } leave{busy};
  out = JpegDecodeToBitmap(data, size);
  return true;
}
