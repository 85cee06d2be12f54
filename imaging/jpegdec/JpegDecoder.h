#pragma once
// The imaging module's own JPEG decoder: one sequential Huffman scan, grey or
// YCbCr, sampling 1:1 or 2:1 per axis, from bytes in memory to a bitmap.
// Everything else is declined with a result code; the caller then decodes
// with libjpeg. One decode at a time in the process (see JpegGate.h).
#include <QImage>
#include <cstddef>
#include <cstdint>

enum JpegDecodeResult : uint8_t {
  jdDamaged = 0,      // data ended inside a segment or the coded data, or a code failed
  jdOutOfMemory = 1,  // the state or the picture could not be allocated
  jdDone = 2,         // end of image reached; the picture is complete
  jdNoSSE = 3,        // never given: every processor has a routine set
  jdUnsupported = 5,  // marker not allowed here, or frame/scan outside the subset
};

struct JpegDecoderState;

// Decodes the whole file. The bytes must stay valid and unchanged until the
// call returns. On jdDone *state receives the decoded state (release it with
// JpegReleaseState); on any other result nothing is kept and *state is null.
JpegDecodeResult JpegDecode(const void* data, size_t size, JpegDecoderState** state);

// Releases a state that JpegDecode returned; null or anything without the
// decoder's tag is left alone.
void JpegReleaseState(JpegDecoderState* state);

// An X × Y bitmap (Format_RGB32) of a decoded state, its picture moved into
// the bitmap (a second call gives null); null for no state.
QImage JpegStateToBitmap(JpegDecoderState* state);

// Decodes and builds the bitmap; null on any failure. Never throws for a
// damaged or unsupported file.
QImage JpegDecodeToBitmap(const void* data, size_t size);
