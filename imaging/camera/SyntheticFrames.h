#pragma once
// Frames of every format the webcam object unpacks, made from a picture:
// the fake camera plays them, tests compare their unpacking.
#include <QByteArray>
#include <QImage>
#include <cstdint>

namespace SyntheticFrames {
// A test card of colour bars with a moving mark (phase).
QImage TestCard(int width, int height, int phase = 0);
// The frame bytes of the picture in that code: 0 (RGB, bottom-up, rows
// unpadded), "MJPG", "I420"/"IYUV"/"YV12", "YUY2"/"YUYV"/"YUNV". Chroma is
// taken from the first pixel of each block.
QByteArray Encode(const QImage& picture, uint32_t fourcc);
// One grey frame of studio luma y and chroma u, v in a YUV code.
QByteArray Flat(uint32_t fourcc, int width, int height, uint8_t y, uint8_t u, uint8_t v);
}  // namespace SyntheticFrames
