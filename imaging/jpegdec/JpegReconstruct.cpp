// Dequantization, inverse DCT and colour conversion. The transform is the
// T.81 inverse DCT; along a doubled axis the block's 8 coefficients are
// evaluated directly at 16 half-pixel positions (cos((2n+1)kπ/32)), so
// chroma upsampling costs no pass of its own. Every routine is written once
// over a four-lane vector type, so the two routine sets cannot drift apart.
#include "imaging/jpegdec/JpegRoutines.h"

#include <cmath>
#include <cstring>

#include "imaging/jpegdec/JpegDecoderState.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const double kPi = 3.14159265358979323846;

// Row tables: the row transform's cosines with the 2-D normalisation and the
// scaling the column butterfly expects of its inputs folded in. Set 0 feeds
// the 8-point columns, set 1 the 16-point columns.
struct Tables {
  alignas(16) float row8[2][8][8][4];   // [set][v][u][x], x = 0..3 (4..7 by symmetry)
  alignas(16) float row16[2][8][8][8];  // [set][v][u][n], n = 0..7 (8..15 by symmetry)
  alignas(16) float odd16[8][4][4];     // cos((2n+1)(2j+1)π/32), splatted
  alignas(16) float t1[4], t2[4], t3[4], c4[4];
  float dcScale;  // the row table entry every flat block is scaled by
};

Tables makeTables() {
  Tables t{};
  auto c = [](int k) { return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0; };
  // Inputs of the 8-point butterfly: X0, X4 by 1/(2√2); X2, X6 by cos(2π/16)/2;
  // X1, X7 by cos(π/16)/2; X3, X5 by cos(3π/16)/2.
  double pre8[8];
  const double cs[4] = {1.0 / (2.0 * std::sqrt(2.0)), std::cos(kPi / 16) / 2, std::cos(2 * kPi / 16) / 2,
                        std::cos(3 * kPi / 16) / 2};
  const int pos8[8] = {0, 1, 2, 3, 0, 3, 2, 1};
  for (int v = 0; v < 8; ++v) pre8[v] = cs[pos8[v]];
  // The 16-point columns: even inputs go through the 8-point butterfly at
  // position v / 2, odd inputs through the odd matrix with weight 1/2.
  double pre16[8];
  for (int v = 0; v < 8; ++v) pre16[v] = (v % 2 == 0) ? cs[v / 2] : 0.5;
  for (int set = 0; set < 2; ++set)
    for (int v = 0; v < 8; ++v) {
      const double pre = set == 0 ? pre8[v] : pre16[v];
      for (int u = 0; u < 8; ++u) {
        for (int x = 0; x < 4; ++x)
          t.row8[set][v][u][x] = float(pre * c(u) / 2 * std::cos((2 * x + 1) * u * kPi / 16));
        for (int n = 0; n < 8; ++n)
          t.row16[set][v][u][n] = float(pre * c(u) / 2 * std::cos((2 * n + 1) * u * kPi / 32));
      }
    }
  for (int n = 0; n < 8; ++n)
    for (int j = 0; j < 4; ++j)
      for (int l = 0; l < 4; ++l) t.odd16[n][j][l] = float(std::cos((2 * n + 1) * (2 * j + 1) * kPi / 32));
  for (int l = 0; l < 4; ++l) {
    t.t1[l] = float(std::tan(kPi / 16));
    t.t2[l] = float(std::tan(2 * kPi / 16));
    t.t3[l] = float(std::tan(3 * kPi / 16));
    t.c4[l] = float(std::cos(kPi / 4));
  }
  t.dcScale = t.row8[0][0][0][0];
  return t;
}

const Tables& tables() {
  static const Tables t = makeTables();
  return t;
}

struct PortableOps {
  struct V {
    float f[4];
  };
  static V load(const float* p) {
    V r;
    std::memcpy(r.f, p, sizeof r.f);
    return r;
  }
  static void store(float* p, V a) { std::memcpy(p, a.f, sizeof a.f); }
  static V set1(float x) { return V{{x, x, x, x}}; }
  static V zero() { return set1(0.0f); }
  static V loadInt(const int32_t* p) { return V{{float(p[0]), float(p[1]), float(p[2]), float(p[3])}}; }
  static V add(V a, V b) { return V{{a.f[0] + b.f[0], a.f[1] + b.f[1], a.f[2] + b.f[2], a.f[3] + b.f[3]}}; }
  static V sub(V a, V b) { return V{{a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2], a.f[3] - b.f[3]}}; }
  static V mul(V a, V b) { return V{{a.f[0] * b.f[0], a.f[1] * b.f[1], a.f[2] * b.f[2], a.f[3] * b.f[3]}}; }
  // As minps and maxps: the second operand unless the first compares below (above).
  static V min(V a, V b) {
    V r;
    for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] < b.f[i] ? a.f[i] : b.f[i];
    return r;
  }
  static V max(V a, V b) {
    V r;
    for (int i = 0; i < 4; ++i) r.f[i] = a.f[i] > b.f[i] ? a.f[i] : b.f[i];
    return r;
  }
  template <int i>
  static V splat(V a) {
    return set1(a.f[i]);
  }
  static V reverse(V a) { return V{{a.f[3], a.f[2], a.f[1], a.f[0]}}; }
  // Eight pixels blue, green, red, 0xFF from values already clamped to 0..255,
  // each rounded to the nearest integer, halves to even.
  static void pack(V b0, V b1, V g0, V g1, V r0, V r1, uint8_t* out) {
    const V b[2] = {b0, b1}, g[2] = {g0, g1}, r[2] = {r0, r1};
    for (int h = 0; h < 2; ++h)
      for (int i = 0; i < 4; ++i) {
        uint8_t* px = out + (h * 4 + i) * 4;
        px[0] = uint8_t(std::nearbyint(b[h].f[i]));
        px[1] = uint8_t(std::nearbyint(g[h].f[i]));
        px[2] = uint8_t(std::nearbyint(r[h].f[i]));
        px[3] = 0xFF;
      }
  }
  static void packGrey(V y0, V y1, uint8_t* out) { pack(y0, y1, y0, y1, y0, y1, out); }
};

#if defined(__SSE2__)
struct Sse2Ops {
  using V = __m128;
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, V a) { _mm_storeu_ps(p, a); }
  static V set1(float x) { return _mm_set1_ps(x); }
  static V zero() { return _mm_setzero_ps(); }
  static V loadInt(const int32_t* p) {
    return _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V min(V a, V b) { return _mm_min_ps(a, b); }
  static V max(V a, V b) { return _mm_max_ps(a, b); }
  template <int i>
  static V splat(V a) {
    return _mm_shuffle_ps(a, a, _MM_SHUFFLE(i, i, i, i));
  }
  static V reverse(V a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)); }
  static void packInts(__m128i b, __m128i g, __m128i r, uint8_t* out) {
    const __m128i a = _mm_set1_epi16(255);
    const __m128i bgLo = _mm_unpacklo_epi16(b, g), bgHi = _mm_unpackhi_epi16(b, g);
    const __m128i raLo = _mm_unpacklo_epi16(r, a), raHi = _mm_unpackhi_epi16(r, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_unpacklo_epi32(bgLo, raLo), _mm_unpackhi_epi32(bgLo, raLo)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                     _mm_packus_epi16(_mm_unpacklo_epi32(bgHi, raHi), _mm_unpackhi_epi32(bgHi, raHi)));
  }
  // cvtps2dq rounds to nearest, halves to even, in the default MXCSR mode.
  static __m128i round8(V lo, V hi) { return _mm_packs_epi32(_mm_cvtps_epi32(lo), _mm_cvtps_epi32(hi)); }
  static void pack(V b0, V b1, V g0, V g1, V r0, V r1, uint8_t* out) {
    packInts(round8(b0, b1), round8(g0, g1), round8(r0, r1), out);
  }
  static void packGrey(V y0, V y1, uint8_t* out) {
    const __m128i y = round8(y0, y1);
    packInts(y, y, y, out);
  }
};
#endif

// Rows: each row of dequantized coefficients times its table; the even and
// odd terms are summed apart, outputs from the far end are even - odd.
template <class O, int N>
inline void rows(const int32_t* coef, uint32_t rowMask, const float* quant, const float* tab, float* w) {
  using V = typename O::V;
  constexpr int half = N / 2;
  for (int v = 0; v < 8; ++v) {
    float* out = w + v * N;
    if (!(rowMask & (1u << v))) {
      for (int i = 0; i < N; i += 4) O::store(out + i, O::zero());
      continue;
    }
    const V lo = O::mul(O::loadInt(coef + v * 8), O::load(quant + v * 8));
    const V hi = O::mul(O::loadInt(coef + v * 8 + 4), O::load(quant + v * 8 + 4));
    const V c0 = O::template splat<0>(lo), c1 = O::template splat<1>(lo), c2 = O::template splat<2>(lo),
            c3 = O::template splat<3>(lo), c4 = O::template splat<0>(hi), c5 = O::template splat<1>(hi),
            c6 = O::template splat<2>(hi), c7 = O::template splat<3>(hi);
    const float* t = tab + v * 8 * half;
    for (int g = 0; g < half; g += 4) {
      const float* tg = t + g;
      const V e = O::add(O::add(O::mul(c0, O::load(tg)), O::mul(c2, O::load(tg + 2 * half))),
                         O::add(O::mul(c4, O::load(tg + 4 * half)), O::mul(c6, O::load(tg + 6 * half))));
      const V o = O::add(O::add(O::mul(c1, O::load(tg + half)), O::mul(c3, O::load(tg + 3 * half))),
                         O::add(O::mul(c5, O::load(tg + 5 * half)), O::mul(c7, O::load(tg + 7 * half))));
      O::store(out + g, O::add(e, o));
      O::store(out + N - 4 - g, O::reverse(O::sub(e, o)));
    }
  }
}

// The 8-point inverse DCT of prescaled inputs (tan(π/16), tan(2π/16),
// tan(3π/16) and cos(π/4) are its only factors).
template <class O>
inline void butterfly8(const typename O::V* x, typename O::V* y) {
  using V = typename O::V;
  const Tables& k = tables();
  const V t1 = O::load(k.t1), t2 = O::load(k.t2), t3 = O::load(k.t3), c4 = O::load(k.c4);
  const V a0 = O::add(x[0], x[4]), a1 = O::sub(x[0], x[4]);
  const V p = O::add(x[2], O::mul(t2, x[6])), q = O::sub(O::mul(t2, x[2]), x[6]);
  const V e0 = O::add(a0, p), e3 = O::sub(a0, p), e1 = O::add(a1, q), e2 = O::sub(a1, q);
  const V u1 = O::add(x[1], O::mul(t1, x[7])), u7 = O::sub(O::mul(t1, x[1]), x[7]);
  const V u3 = O::add(x[3], O::mul(t3, x[5])), u5 = O::sub(x[5], O::mul(t3, x[3]));
  const V o0 = O::add(u1, u3), o3 = O::add(u7, u5);
  const V d1 = O::sub(u1, u3), d7 = O::sub(u7, u5);
  const V o1 = O::mul(c4, O::add(d1, d7)), o2 = O::mul(c4, O::sub(d1, d7));
  y[0] = O::add(e0, o0);
  y[7] = O::sub(e0, o0);
  y[1] = O::add(e1, o1);
  y[6] = O::sub(e1, o1);
  y[2] = O::add(e2, o2);
  y[5] = O::sub(e2, o2);
  y[3] = O::add(e3, o3);
  y[4] = O::sub(e3, o3);
}

// The 8 coefficients onto 16 samples at half-pixel spacing: the even inputs
// are an 8-point transform of (X0, X2, X4, X6, 0, 0, 0, 0), the odd ones a
// 4 × 8 matrix; outputs from the far end are even - odd.
template <class O>
inline void butterfly16(const typename O::V* x, typename O::V* y) {
  using V = typename O::V;
  const Tables& k = tables();
  const V t1 = O::load(k.t1), t2 = O::load(k.t2), t3 = O::load(k.t3), c4 = O::load(k.c4);
  // The 8-point butterfly with its upper four inputs zero.
  const V z0 = x[0], z1 = x[2], z2 = x[4], z3 = x[6];
  const V q = O::mul(t2, z2);
  const V e0 = O::add(z0, z2), e3 = O::sub(z0, z2), e1 = O::add(z0, q), e2 = O::sub(z0, q);
  const V u7 = O::mul(t1, z1), u5 = O::mul(t3, z3);
  const V o0 = O::add(z1, z3), o3 = O::sub(u7, u5);
  const V d1 = O::sub(z1, z3), d7 = O::add(u7, u5);
  const V o1 = O::mul(c4, O::add(d1, d7)), o2 = O::mul(c4, O::sub(d1, d7));
  const V even[8] = {O::add(e0, o0), O::add(e1, o1), O::add(e2, o2), O::add(e3, o3),
                     O::sub(e3, o3), O::sub(e2, o2), O::sub(e1, o1), O::sub(e0, o0)};
  for (int n = 0; n < 8; ++n) {
    const float* m = k.odd16[n][0];
    const V odd = O::add(O::add(O::mul(x[1], O::load(m)), O::mul(x[3], O::load(m + 4))),
                         O::add(O::mul(x[5], O::load(m + 8)), O::mul(x[7], O::load(m + 12))));
    y[n] = O::add(even[n], odd);
    y[15 - n] = O::sub(even[n], odd);
  }
}

template <class O, JpegVariant var>
void block(const int32_t* coef, uint32_t shape, const float* quant, float* out) {
  using V = typename O::V;
  constexpr int W = (var & jvHorizontal) ? 16 : 8;
  constexpr int H = (var & jvVertical) ? 16 : 8;
  constexpr int set = H == 16 ? 1 : 0;
  const Tables& k = tables();
  if ((shape & ~1u) == 0) {
    // Only the DC coefficient: what the full transform gives, one level throughout.
    const V level = O::set1(float(coef[0]) * quant[0] * k.dcScale);
    for (int i = 0; i < W * H; i += 4) O::store(out + i, level);
    return;
  }
  const float* tab = W == 16 ? &k.row16[set][0][0][0] : &k.row8[set][0][0][0];
  alignas(16) float w[8 * W];
  rows<O, W>(coef, shape & 0xFF, quant, tab, w);
  if ((shape & 0xFF) == 1) {
    // Only the first row: the columns' transform of it is flat.
    for (int y = 0; y < H; ++y) std::memcpy(out + y * W, w, sizeof(float) * W);
    return;
  }
  for (int g = 0; g < W; g += 4) {
    V x[8];
    for (int v = 0; v < 8; ++v) x[v] = O::load(w + v * W + g);
    V y[H];
    if constexpr (H == 16)
      butterfly16<O>(x, y);
    else
      butterfly8<O>(x, y);
    for (int i = 0; i < H; ++i) O::store(out + i * W + g, y[i]);
  }
}

template <class O>
void convertGrey(const JpegDecoderState& s, uint8_t* mcu) {
  using V = typename O::V;
  const V shift = O::set1(s.levelShift), lo = O::zero(), hi = O::set1(255.0f);
  const float* py = s.comp[0].plane;
  for (uint32_t r = 0; r < s.runsPerMcu; ++r) {
    const JpegRun& run = s.schedule[r];
    const float* y = py + run.sample[0];
    const V y0 = O::min(O::max(O::add(O::load(y), shift), lo), hi);
    const V y1 = O::min(O::max(O::add(O::load(y + 4), shift), lo), hi);
    O::packGrey(y0, y1, mcu + run.out);
  }
}

template <class O>
void convertYcc(const JpegDecoderState& s, uint8_t* mcu) {
  using V = typename O::V;
  const V shift = O::set1(s.levelShift), lo = O::zero(), hi = O::set1(255.0f);
  const V kb = O::set1(1.772f), kg1 = O::set1(-0.34414f), kg2 = O::set1(-0.71414f), kr = O::set1(1.402f);
  const float* py = s.comp[0].plane;
  const float* pb = s.comp[1].plane;
  const float* pr = s.comp[2].plane;
  for (uint32_t r = 0; r < s.runsPerMcu; ++r) {
    const JpegRun& run = s.schedule[r];
    V b[2], g[2], rd[2];
    for (int h = 0; h < 2; ++h) {
      const V y = O::add(O::load(py + run.sample[0] + h * 4), shift);
      const V cb = O::load(pb + run.sample[1] + h * 4);
      const V cr = O::load(pr + run.sample[2] + h * 4);
      b[h] = O::min(O::max(O::add(y, O::mul(kb, cb)), lo), hi);
      g[h] = O::min(O::max(O::add(O::add(y, O::mul(kg1, cb)), O::mul(kg2, cr)), lo), hi);
      rd[h] = O::min(O::max(O::add(y, O::mul(kr, cr)), lo), hi);
    }
    O::pack(b[0], b[1], g[0], g[1], rd[0], rd[1], mcu + run.out);
  }
}

template <class O>
JpegRoutines makeRoutines(const char* name) {
  return JpegRoutines{name,
                      {&block<O, jvPlain>, &block<O, jvHorizontal>, &block<O, jvVertical>, &block<O, jvBoth>},
                      &convertGrey<O>,
                      &convertYcc<O>};
}

}  // namespace

const JpegRoutines& JpegPortableRoutines() {
  static const JpegRoutines r = makeRoutines<PortableOps>("portable");
  return r;
}

const JpegRoutines* JpegSse2Routines() {
#if defined(__SSE2__)
  static const JpegRoutines r = makeRoutines<Sse2Ops>("SSE2");
  return &r;
#else
  return nullptr;
#endif
}

const JpegRoutines& JpegProcessorRoutines() {
  // SSE2 is part of every x86-64 processor; elsewhere the portable set serves.
  const JpegRoutines* sse2 = JpegSse2Routines();
  return sse2 ? *sse2 : JpegPortableRoutines();
}
