#pragma once
// The process-wide gate of the own decoder: one decode at a time. A caller
// that finds it taken, or whose file the decoder declines, decodes with
// libjpeg instead; it never waits.
#include <QImage>
#include <atomic>
#include <cstddef>

// False at once, `out` untouched, when another decode holds the gate.
// Otherwise decodes under it and returns true, with `out` the bitmap or a
// null image when the decoder declined the file.
bool JpegDecodeExclusive(const void* data, size_t size, QImage& out);

namespace jpegdec {
// The flag itself, set while a decode runs.
std::atomic_flag& decoderBusy();
}  // namespace jpegdec
