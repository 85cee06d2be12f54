// From a decoded state to the framework bitmap: X × Y pixels of the padded
// picture, rows in order, the padding columns and rows left out. The picture
// already has the bitmap's pixel layout, so its block becomes the bitmap's
// memory instead of being copied.
#include <memory>

#include "imaging/jpegdec/JpegDecoder.h"
#include "imaging/jpegdec/JpegDecoderState.h"

namespace {
void returnPicture(void* block) { JpegReturnPicturePages(block); }
}  // namespace

QImage JpegStateToBitmap(JpegDecoderState* state) {
  if (!state || state->tag != kJpegStateTag || !state->pixels) return QImage();
  QImage image(state->pixels, int(state->width), int(state->height), qsizetype(state->paddedWidth) * 4,
               QImage::Format_RGB32, &returnPicture, state->pictureBlock);
  if (image.isNull()) return QImage();
  state->pictureBlock = nullptr;
  state->pixels = nullptr;
  state->schedule = nullptr;
  for (JpegComponent& c : state->comp) c.plane = nullptr;
  return image;
}

QImage JpegDecodeToBitmap(const void* data, size_t size) {
  JpegDecoderState* raw = nullptr;
  if (JpegDecode(data, size, &raw) != jdDone) return QImage();
  // Released also when building the bitmap throws.
  const std::unique_ptr<JpegDecoderState, void (*)(JpegDecoderState*)> state(raw, &JpegReleaseState);
  return JpegStateToBitmap(state.get());
}
