// The marker stream, the segment readers, the bit reader and the decoding of
// coefficient blocks (T.81 Annex B, C and F.2). Every length, count and index
// read from the file is checked against the bytes given and the state's own
// tables before it is used.
#include <cstring>
#include <limits>

#include "imaging/jpegdec/JpegDecoderState.h"
#include "imaging/jpegdec/JpegRoutines.h"

namespace {

// Zig-zag position → natural (row-major) position.
constexpr uint8_t kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

enum : uint8_t {
  mSOF0 = 0xC0,
  mSOF1 = 0xC1,
  mDHT = 0xC4,
  mRST = 0xD0,
  mSOI = 0xD8,
  mEOI = 0xD9,
  mSOS = 0xDA,
  mDQT = 0xDB,
  mDRI = 0xDD,
  mAPP = 0xE0,
};
constexpr uint8_t kAnyMarker = 0;

enum class Step { Continue, Stop };

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

Step fail(JpegDecoderState& s, JpegDecodeResult r) {
  s.result = r;
  return Step::Stop;
}

// ---- the picture ---------------------------------------------------------

void releasePicture(JpegDecoderState& s) {
  JpegReturnPicturePages(s.pictureBlock);
  s.pictureBlock = nullptr;
  s.pixels = nullptr;
  s.schedule = nullptr;
  for (JpegComponent& c : s.comp) c.plane = nullptr;
}

// Planes, schedule and picture in one block. Every size must fit
// in 32 bits; a file that asks for more is refused, not wrapped.
Step allocatePicture(JpegDecoderState& s) {
  const uint64_t limit = std::numeric_limits<uint32_t>::max();
  const uint64_t mcuSamples = uint64_t(s.mcuWidth) * s.mcuHeight;
  const uint64_t planes = uint64_t(s.componentCount) * mcuSamples * sizeof(float);
  const uint64_t runs = mcuSamples / 8;
  const uint64_t schedule = runs * sizeof(JpegRun);
  const uint64_t picture = uint64_t(s.paddedWidth) * s.paddedHeight * 4;
  if (picture > limit) return fail(s, jdUnsupported);
  const uint64_t total = kJpegPagesHeader + planes + schedule + picture;
  if (total > limit) return fail(s, jdUnsupported);
  void* block = JpegTakePicturePages(size_t(total));
  if (!block) return fail(s, jdOutOfMemory);
  s.pictureBlock = block;
  uint8_t* p = static_cast<uint8_t*>(block) + kJpegPagesHeader;
  for (uint32_t c = 0; c < s.componentCount; ++c) {
    s.comp[c].plane = reinterpret_cast<float*>(p);
    p += mcuSamples * sizeof(float);
  }
  s.schedule = reinterpret_cast<JpegRun*>(p);
  p += schedule;
  s.pixels = p;
  s.runsPerMcu = uint32_t(runs);
  s.bitsPerPixel = 32;

  // For each run of 8 pixels of the MCU, in output order: where each
  // component's samples for it lie (its blocks are stored one after another,
  // each 8·(Hmax/H) × 8·(Vmax/V) samples) and where the run is written.
  JpegRun* run = s.schedule;
  for (uint32_t y = 0; y < s.mcuHeight; ++y)
    for (uint32_t x = 0; x < s.mcuWidth; x += 8, ++run) {
      for (uint32_t c = 0; c < s.componentCount; ++c) {
        const JpegComponent& k = s.comp[c];
        const uint32_t bw = 8 * (s.hMax / k.h), bh = 8 * (s.vMax / k.v);
        const uint32_t index = (y / bh) * k.h + x / bw;
        run->sample[c] = index * bw * bh + (y % bh) * bw + x % bw;
      }
      run->out = (y * s.paddedWidth + x) * 4;
    }
  return Step::Continue;
}

// MCUs that an early EOI left undecoded are black (and opaque).
void blackenUndecoded(JpegDecoderState& s) {
  for (uint32_t m = s.mcusTotal - s.mcusLeft; m < s.mcusTotal; ++m) {
    const uint32_t mx = m % s.mcusPerRow, my = m / s.mcusPerRow;
    for (uint32_t y = 0; y < s.mcuHeight; ++y) {
      uint8_t* row = s.pixels + (size_t(my * s.mcuHeight + y) * s.paddedWidth + size_t(mx) * s.mcuWidth) * 4;
      for (uint32_t x = 0; x < s.mcuWidth; ++x) std::memcpy(row + x * 4, "\0\0\0\xFF", 4);
    }
  }
}

// ---- header reading --------------------------------------------------------

// The marker search: bytes up to a 0xFF, any further 0xFF (fill bytes), and a
// code above 0xBF. Returns false at the end of the data.
bool nextMarker(JpegDecoderState& s) {
  const uint8_t* p = s.pos;
  for (;;) {
    while (p < s.end && *p != 0xFF) ++p;
    while (p < s.end && *p == 0xFF) ++p;
    if (p >= s.end) {
      s.pos = s.end;
      return false;
    }
    const uint8_t code = *p++;
    if (code <= 0xBF) continue;
    s.pos = p;
    if (code >= 0xE0 && code <= 0xFE)
      s.marker = mAPP;
    else if (code >= 0xD0 && code <= 0xD7)
      s.marker = mRST;
    else
      s.marker = code;
    return true;
  }
}

// A segment's contents after its length; the read position moves past it.
// Null when the length or the segment runs past the data.
const uint8_t* segment(JpegDecoderState& s, uint32_t& length) {
  if (s.end - s.pos < 2) return nullptr;
  const uint32_t l = be16(s.pos);
  if (l < 2 || uint64_t(s.end - s.pos) < l) return nullptr;
  const uint8_t* body = s.pos + 2;
  length = l - 2;
  s.pos += l;
  return body;
}

Step skipSegment(JpegDecoderState& s) {
  uint32_t n;
  return segment(s, n) ? Step::Continue : fail(s, jdDamaged);
}

Step readDri(JpegDecoderState& s) {
  uint32_t n;
  const uint8_t* p = segment(s, n);
  if (!p || n < 2) return fail(s, jdDamaged);
  s.restartInterval = be16(p);
  return Step::Continue;
}

Step readDqt(JpegDecoderState& s) {
  uint32_t n;
  const uint8_t* p = segment(s, n);
  if (!p) return fail(s, jdDamaged);
  const uint8_t* end = p + n;
  while (p < end) {
    const bool wide = (*p & 0x10) != 0;
    const int id = *p & 3;
    ++p;
    if (end - p < (wide ? 128 : 64)) return fail(s, jdDamaged);
    for (int k = 0; k < 64; ++k) {
      const uint32_t q = wide ? be16(p + 2 * k) : p[k];
      s.quant[id][kNatural[k]] = float(q);
    }
    s.quantDefined[id] = true;
    p += wide ? 128 : 64;
  }
  return Step::Continue;
}

// Canonical codes as in T.81 Annex C, the lookahead for codes up to 8 bits,
// and the symbols left in the caller's buffer. A table with more codes of a
// length than its code space holds, more than 256 symbols, or counts and
// symbols past the segment is damaged.
Step readDht(JpegDecoderState& s) {
  uint32_t n;
  const uint8_t* p = segment(s, n);
  if (!p) return fail(s, jdDamaged);
  const uint8_t* end = p + n;
  while (p < end) {
    if (end - p < 17) return fail(s, jdDamaged);
    JpegHuffmanTable& t = s.huff[(*p >> 4) & 1][*p & 3];
    const uint8_t* counts = p + 1;
    uint32_t total = 0;
    for (int l = 0; l < 16; ++l) total += counts[l];
    if (total > 256 || uint32_t(end - (p + 17)) < total) return fail(s, jdDamaged);
    const uint8_t* symbols = p + 17;
    std::memset(t.lookahead, 0xFF, sizeof t.lookahead);
    int32_t code = 0;
    int32_t index = 0;
    for (int l = 1; l <= 16; ++l) {
      const int32_t count = counts[l - 1];
      if (code + count > (int32_t(1) << l)) return fail(s, jdDamaged);
      t.firstCode[l] = code;
      t.firstSymbol[l] = index;
      t.maxCode[l] = count ? code + count - 1 : -1;
      if (l <= 8)
        for (int32_t i = 0; i < count; ++i) {
          const uint32_t first = uint32_t(code + i) << (8 - l);
          const uint16_t entry = uint16_t(l << 8 | symbols[index + i]);
          for (uint32_t e = 0; e < (1u << (8 - l)); ++e) t.lookahead[first + e] = entry;
        }
      code = (code + count) * 2;
      index += count;
    }
    t.symbols = symbols;
    t.defined = true;
    p = symbols + total;
  }
  return Step::Continue;
}

Step readSof(JpegDecoderState& s) {
  releasePicture(s);
  s.haveFrame = false;
  uint32_t n;
  const uint8_t* p = segment(s, n);
  if (!p || n < 6) return fail(s, jdDamaged);
  const uint32_t precision = p[0], height = be16(p + 1), width = be16(p + 3), count = p[5];
  // Only 8-bit samples: a 12-bit page would come out nearly white and stop the fallback.
  if (height == 0 || width == 0 || precision != 8) return fail(s, jdUnsupported);
  if (count != 1 && count != 3) return fail(s, jdUnsupported);
  if (n < 6 + 3 * count) return fail(s, jdDamaged);
  uint32_t hMax = 0, vMax = 0;
  for (uint32_t c = 0; c < count; ++c) {
    const uint8_t* e = p + 6 + 3 * c;
    JpegComponent& k = s.comp[c];
    k = JpegComponent{};
    k.h = e[1] >> 4;
    k.v = e[1] & 15;
    k.quantTable = e[2] & 3;
    if (k.h == 0 || k.v == 0) return fail(s, jdUnsupported);
    if (k.h > hMax) hMax = k.h;
    if (k.v > vMax) vMax = k.v;
  }
  if (hMax > 4 || vMax > 4) return fail(s, jdUnsupported);
  if (count == 1) {
    // A lone component's scan is not interleaved: one block per MCU
    // whatever its sampling factors.
    s.comp[0].h = s.comp[0].v = 1;
    hMax = vMax = 1;
  }
  for (uint32_t c = 0; c < count; ++c) {
    JpegComponent& k = s.comp[c];
    const uint32_t rh = hMax / k.h, rv = vMax / k.v;
    if (hMax % k.h || vMax % k.v || rh > 2 || rv > 2) return fail(s, jdUnsupported);
    k.blocks = uint8_t(k.h * k.v);
    k.variant = JpegVariant((rh == 2 ? jvHorizontal : 0) | (rv == 2 ? jvVertical : 0));
  }
  s.width = width;
  s.height = height;
  s.componentCount = count;
  s.levelShift = 128.0f;
  s.hMax = hMax;
  s.vMax = vMax;
  s.mcuWidth = 8 * hMax;
  s.mcuHeight = 8 * vMax;
  s.mcusPerRow = (width + s.mcuWidth - 1) / s.mcuWidth;
  s.mcuRows = (height + s.mcuHeight - 1) / s.mcuHeight;
  s.paddedWidth = s.mcusPerRow * s.mcuWidth;
  s.paddedHeight = s.mcuRows * s.mcuHeight;
  s.mcusTotal = s.mcusPerRow * s.mcuRows;
  s.mcusLeft = s.mcusTotal;
  if (allocatePicture(s) == Step::Stop) return Step::Stop;
  s.haveFrame = true;
  return Step::Continue;
}

// ---- entropy-coded data ------------------------------------------------------

bool hasFF(uint64_t w) {
  const uint64_t x = ~w;  // a 0xFF byte becomes a zero byte
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

uint64_t loadBigEndian(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(w);
#else
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) r = r << 8 | p[i];
  return r;
#endif
}

// Refills the stage: 8 aligned bytes whole when none of them is 0xFF, else
// byte by byte up to the next multiple of 8 (0xFF 0x00 gives 0xFF; any other
// 0xFF is a marker, in front of which reading stops). False when no byte
// could be taken.
bool loadStage(JpegDecoderState& s) {
  const uint8_t* p = s.pos;
  if ((reinterpret_cast<uintptr_t>(p) & 7) == 0 && s.end - p >= 8) {
    const uint64_t w = loadBigEndian(p);
    if (!hasFF(w)) {
      s.stage = w;
      s.stageBits = 64;
      s.pos = p + 8;
      return true;
    }
  }
  uint64_t st = 0;
  int n = 0;
  do {
    if (p >= s.end) break;
    if (*p == 0xFF) {
      if (s.end - p < 2 || p[1] != 0x00) break;
      p += 2;
      st = st << 8 | 0xFF;
    } else {
      st = st << 8 | *p++;
    }
    ++n;
  } while (n < 8 && (reinterpret_cast<uintptr_t>(p) & 7) != 0);
  if (n == 0) return false;
  s.stage = st << (64 - 8 * n);
  s.stageBits = 8 * n;
  s.pos = p;
  return true;
}

// Tops the bit buffer up to at least `need` bits (at most 64); false when the
// marker or the end of the data comes first.
bool fill(JpegDecoderState& s, int64_t need) {
  while (s.bitCount < need) {
    if (s.stageBits == 0 && !loadStage(s)) return false;
    const int64_t take = s.stageBits < 64 - s.bitCount ? s.stageBits : 64 - s.bitCount;
    s.bitBuffer |= s.stage >> s.bitCount;
    s.bitCount += take;
    s.stage = take == 64 ? 0 : s.stage << take;
    s.stageBits -= take;
  }
  return true;
}

// The reader drops whatever it holds: the partial byte and any whole bytes
// before the marker that ends the interval.
void resetReader(JpegDecoderState& s) {
  s.bitBuffer = s.stage = 0;
  s.bitCount = s.stageBits = 0;
}

inline uint32_t take(JpegDecoderState& s, int n) {
  const uint32_t v = uint32_t(s.bitBuffer >> (64 - n));
  s.bitBuffer <<= n;
  s.bitCount -= n;
  return v;
}

// One Huffman symbol, or -1 when no code matches or the bits run out.
inline int decodeSymbol(JpegDecoderState& s, const JpegHuffmanTable& t) {
  if (s.bitCount < 16) fill(s, 64);
  if (s.bitCount >= 8) {
    const uint16_t e = t.lookahead[s.bitBuffer >> 56];
    if (e != 0xFFFF) {
      take(s, e >> 8);
      return e & 0xFF;
    }
  }
  for (int l = 1; l <= 16; ++l) {
    if (s.bitCount < l) return -1;
    const int32_t code = int32_t(s.bitBuffer >> (64 - l));
    if (code <= t.maxCode[l]) {
      take(s, l);
      return t.symbols[t.firstSymbol[l] + code - t.firstCode[l]];
    }
  }
  return -1;
}

// s bits extended to a signed value (F.2.2.1): one whose top bit is 0 is
// value - 2^s + 1. False when the bits run out.
inline bool receive(JpegDecoderState& s, int n, int32_t& value) {
  if (s.bitCount < n && !fill(s, n)) return false;
  const uint32_t r = take(s, n);
  const uint32_t negative = (r >> (n - 1)) ^ 1u;  // 1 when the top bit is 0
  value = int32_t(r - (negative << n) + negative);
  return true;
}

// One block into s.coef; shape as JpegRoutines expects it.
bool decodeBlock(JpegDecoderState& s, JpegComponent& c, uint32_t& shape) {
  int32_t* coef = s.coef;
  const int dcs = decodeSymbol(s, s.huff[0][c.dcTable]);
  if (dcs < 0 || dcs > 15) return false;
  int32_t diff = 0;
  if (dcs > 0 && !receive(s, dcs, diff)) return false;
  // Wraps instead of overflowing on a file that keeps adding.
  c.dcPredictor = int32_t(uint32_t(c.dcPredictor) + uint32_t(diff));
  coef[0] = c.dcPredictor;
  shape = c.dcPredictor != 0 ? 1u : 0u;
  const JpegHuffmanTable& ac = s.huff[1][c.acTable];
  for (int k = 1; k < 64;) {
    const int rs = decodeSymbol(s, ac);
    if (rs < 0) return false;
    const int r = rs >> 4, n = rs & 15;
    if (n == 0) {
      if (r != 15) break;
      k += 16;
      continue;
    }
    k += r;
    int32_t v;
    if (!receive(s, n, v)) return false;
    const int at = k > 63 ? 63 : kNatural[k];
    coef[at] = v;
    shape |= kJpegShapeAc | (1u << (at >> 3));
    if (k >= 63) break;
    ++k;
  }
  return true;
}

bool decodeMcu(JpegDecoderState& s, uint8_t* mcu) {
  const JpegRoutines& r = *s.routines;
  for (uint32_t ci = 0; ci < s.componentCount; ++ci) {
    JpegComponent& c = s.comp[ci];
    const float* q = s.quant[c.quantTable];
    const uint32_t blockSamples = 64u << ((c.variant & jvHorizontal ? 1 : 0) + (c.variant & jvVertical ? 1 : 0));
    for (uint32_t b = 0; b < c.blocks; ++b) {
      uint32_t shape = 0;
      const bool ok = decodeBlock(s, c, shape);
      if (ok) r.block[c.variant](s.coef, shape, q, c.plane + b * blockSamples);
      for (int row = 0; row < 8; ++row)
        if (shape & (1u << row)) std::memset(s.coef + row * 8, 0, 8 * sizeof(int32_t));
      s.coef[0] = 0;
      if (!ok) return false;
    }
  }
  (s.componentCount == 1 ? r.grey : r.ycc)(s, mcu);
  return true;
}

// One restart interval (all remaining MCUs when there is none), never more
// than remain; the reader stands on a byte boundary before and after.
Step decodeInterval(JpegDecoderState& s) {
  uint32_t count = s.restartInterval ? s.restartInterval : s.mcusLeft;
  if (count > s.mcusLeft) count = s.mcusLeft;
  resetReader(s);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t m = s.mcusTotal - s.mcusLeft;
    const uint32_t mx = m % s.mcusPerRow, my = m / s.mcusPerRow;
    uint8_t* mcu = s.pixels + (size_t(my) * s.mcuHeight * s.paddedWidth + size_t(mx) * s.mcuWidth) * 4;
    if (!decodeMcu(s, mcu)) return fail(s, jdDamaged);
    --s.mcusLeft;
  }
  resetReader(s);
  return Step::Continue;
}

Step readSos(JpegDecoderState& s) {
  if (!s.haveFrame) return fail(s, jdUnsupported);
  uint32_t n;
  const uint8_t* p = segment(s, n);
  if (!p || n < 1) return fail(s, jdDamaged);
  const uint32_t count = p[0];
  // One scan holding every component; separate scans are left to libjpeg.
  if (count != s.componentCount) return fail(s, jdUnsupported);
  if (n < 1 + 2 * count + 3) return fail(s, jdDamaged);
  for (uint32_t c = 0; c < count; ++c) {
    JpegComponent& k = s.comp[c];
    const uint8_t tables = p[2 + 2 * c];
    k.dcTable = (tables >> 4) & 3;
    k.acTable = tables & 3;
    if (!s.huff[0][k.dcTable].defined || !s.huff[1][k.acTable].defined || !s.quantDefined[k.quantTable])
      return fail(s, jdDamaged);
  }
  return decodeInterval(s);
}

Step restart(JpegDecoderState& s) {
  for (uint32_t c = 0; c < s.componentCount; ++c) s.comp[c].dcPredictor = 0;
  return decodeInterval(s);
}

Step endOfImage(JpegDecoderState& s) {
  if (s.mcusLeft) blackenUndecoded(s);
  return fail(s, jdDone);
}

Step refuse(JpegDecoderState& s) { return fail(s, jdUnsupported); }
Step none(JpegDecoderState&) { return Step::Continue; }

struct ParserRow {
  uint8_t state;
  uint8_t marker;  // kAnyMarker: any other
  Step (*action)(JpegDecoderState&);
  uint8_t next;
};

// The first matching row applies.
constexpr ParserRow kParser[] = {
    {0, mSOI, none, 1},       {0, kAnyMarker, refuse, 0},
    {1, mSOS, readSos, 2},    {1, mSOF0, readSof, 1},      {1, mSOF1, readSof, 1},
    {1, mDQT, readDqt, 1},    {1, mDHT, readDht, 1},       {1, mDRI, readDri, 1},
    {1, mAPP, skipSegment, 1}, {1, kAnyMarker, refuse, 1},
    {2, mRST, restart, 2},    {2, mEOI, endOfImage, 2},    {2, kAnyMarker, refuse, 2},
};

}  // namespace

JpegDecodeResult JpegDecodeWith(const void* data, size_t size, JpegDecoderState** out,
                                const JpegRoutines& routines) {
  if (out) *out = nullptr;
  auto* s = static_cast<JpegDecoderState*>(JpegTakePages(sizeof(JpegDecoderState)));
  if (!s) return jdOutOfMemory;
  s->tag = kJpegStateTag;
  s->routines = &routines;
  s->result = jdDamaged;
  s->pos = static_cast<const uint8_t*>(data);
  s->end = s->pos + (data ? size : 0);
  for (;;) {
    if (!nextMarker(*s)) {
      s->result = jdDamaged;
      break;
    }
    const ParserRow* row = nullptr;
    for (const ParserRow& r : kParser)
      if (r.state == s->parserState && (r.marker == s->marker || r.marker == kAnyMarker)) {
        row = &r;
        break;
      }
    if (row->action(*s) == Step::Stop) break;
    s->parserState = row->next;
  }
  const JpegDecodeResult result = s->result;
  if (result == jdDone && out)
    *out = s;
  else
    JpegReleaseState(s);
  return result;
}

JpegDecodeResult JpegDecode(const void* data, size_t size, JpegDecoderState** state) {
  return JpegDecodeWith(data, size, state, JpegProcessorRoutines());
}

void JpegReleaseState(JpegDecoderState* state) {
  if (!state || state->tag != kJpegStateTag) return;
  releasePicture(*state);
  state->tag = 0;
  JpegReturnPages(state);
}
