#pragma once
// The decoder's state: one per decode, zero-filled when taken, never shared.
#include <cstddef>
#include <cstdint>

#include "imaging/jpegdec/JpegDecoder.h"

struct JpegRoutines;

constexpr uint32_t kJpegStateTag = 0xABCDDCBAu;
constexpr size_t kJpegPagesHeader = 16;

// How a component's blocks are reconstructed, from its relation to the
// largest sampling factors: each doubled axis gives 16 samples per block.
enum JpegVariant : uint8_t { jvPlain = 0, jvHorizontal = 1, jvVertical = 2, jvBoth = 3 };

struct JpegHuffmanTable {
  // (code length × 256 + symbol) for every 8-bit prefix that begins with a
  // code of at most 8 bits; 0xFFFF for the others.
  uint16_t lookahead[256];
  int32_t maxCode[17];     // largest code of each length 1..16, -1 for none
  int32_t firstCode[17];   // first code of each length
  int32_t firstSymbol[17]; // position of its first symbol in the list
  const uint8_t* symbols;  // in the caller's buffer, not copied
  bool defined;
};

// Where the samples of each component lie for one run of 8 output pixels of
// an MCU, and where the run goes, relative to the MCU's top-left pixel.
struct JpegRun {
  uint32_t sample[3];  // floats into each component's plane
  uint32_t out;        // bytes into the picture
};

struct JpegComponent {
  uint8_t h, v, blocks;  // sampling factors and H × V
  uint8_t quantTable, dcTable, acTable;
  JpegVariant variant;
  int32_t dcPredictor;
  float* plane;  // one MCU of samples, blocks one after another
};

struct JpegDecoderState {
  uint8_t pagesHeader[kJpegPagesHeader];  // of its own block
  // Identity and control.
  uint32_t tag;
  JpegDecodeResult result;
  uint8_t parserState;  // 0 before SOI, 1 headers, 2 inside the scan
  uint8_t marker;

  // Bit reader: valid bits left-aligned in bitBuffer; stage holds the rest of
  // the last 8-byte load (or of the bytes taken one by one near markers).
  // (The counts are not int32_t, so that stores of coefficients cannot alias them.)
  uint64_t bitBuffer;
  uint64_t stage;
  int64_t bitCount;
  int64_t stageBits;
  const uint8_t* pos;
  const uint8_t* end;

  // Frame.
  bool haveFrame;
  uint32_t width, height;
  uint32_t componentCount;
  float levelShift;
  uint32_t hMax, vMax;
  uint32_t mcuWidth, mcuHeight;
  uint32_t mcusPerRow, mcuRows;
  uint32_t mcusTotal, mcusLeft;
  uint32_t restartInterval;
  JpegComponent comp[3];

  float quant[4][64];  // natural order
  bool quantDefined[4];
  JpegHuffmanTable huff[2][4];  // [class: 0 DC, 1 AC][id]

  // Picture: padded to whole MCUs, 4 bytes a pixel (blue, green, red, 0xFF),
  // top row first, rows without gaps. Planes and schedule share its block.
  void* pictureBlock;  // moves into the bitmap (JpegStateToBitmap)
  uint8_t* pixels;
  uint32_t paddedWidth, paddedHeight;
  uint32_t bitsPerPixel;
  JpegRun* schedule;
  uint32_t runsPerMcu;

  const JpegRoutines* routines;
  alignas(16) int32_t coef[64];  // cleared after every block
};

// Zero-filled blocks from the system's page allocator, the decoder's only
// allocations (state and picture). The first kJpegPagesHeader bytes of a
// block keep its size (the state's own first member); large ones are put on
// huge pages where the kernel offers them, so that filling costs few faults.
void* JpegTakePages(size_t total);  // null when the memory cannot be had
void JpegReturnPages(void* block);  // null is left alone
// The picture's block: the last one given back when it is large enough, so
// its contents are not zero; every byte of it is written before it is read.
void* JpegTakePicturePages(size_t total);
void JpegReturnPicturePages(void* block);

// JpegDecode with a chosen routine set (the tests compare them).
JpegDecodeResult JpegDecodeWith(const void* data, size_t size, JpegDecoderState** state,
                                const JpegRoutines& routines);
