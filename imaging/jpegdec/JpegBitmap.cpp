// From a decoded state to the framework bitmap: X × Y pixels of the padded
// picture, rows in order, the padding columns and rows left out.
#include <cstring>
#include <memory>

#include "imaging/jpegdec/JpegDecoder.h"
#include "imaging/jpegdec/JpegDecoderState.h"

QImage JpegStateToBitmap(const JpegDecoderState* state) {
  if (!state || state->tag != kJpegStateTag || !state->pixels) return QImage();
  QImage image(int(state->width), int(state->height), QImage::Format_RGB32);
  if (image.isNull()) return QImage();
  const size_t stride = size_t(state->paddedWidth) * 4;
  const size_t row = size_t(state->width) * 4;
  for (uint32_t y = 0; y < state->height; ++y)
    std::memcpy(image.scanLine(int(y)), state->pixels + y * stride, row);
  return image;
}

QImage JpegDecodeToBitmap(const void* data, size_t size) {
  JpegDecoderState* raw = nullptr;
  if (JpegDecode(data, size, &raw) != jdDone) return QImage();
  // Released also when building the bitmap throws.
  const std::unique_ptr<JpegDecoderState, void (*)(JpegDecoderState*)> state(raw, &JpegReleaseState);
  return JpegStateToBitmap(state.get());
}
