#pragma once
// The arithmetic of the decoder: block reconstruction per variant and MCU
// conversion, single precision, four lanes at a time. The SSE2 set and the
// portable set run the same operations in the same order and give the same
// bytes; they differ only in the instructions used.
#include <cstdint>

struct JpegDecoderState;

struct JpegRoutines {
  const char* name;
  // One block: coefficients in natural order, shape (bits 0-7: rows holding a
  // nonzero coefficient, bit 8: an AC coefficient is present), quantization
  // table; writes 8·(doubled H ? 2 : 1) × 8·(doubled V ? 2 : 1) samples, row-major.
  void (*block[4])(const int32_t* coef, uint32_t shape, const float* quant, float* out);
  // One MCU from the component planes into the picture at mcu (its top-left pixel).
  void (*grey)(const JpegDecoderState& s, uint8_t* mcu);
  void (*ycc)(const JpegDecoderState& s, uint8_t* mcu);
};

constexpr uint32_t kJpegShapeAc = 0x100;

const JpegRoutines& JpegPortableRoutines();
// Null where the build has no SSE2 set (processors other than x86).
const JpegRoutines* JpegSse2Routines();
// The set a decode uses on this processor.
const JpegRoutines& JpegProcessorRoutines();
