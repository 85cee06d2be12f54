#pragma once
// Test-only JPEG writer: the exact streams the platform encoder cannot make
// (chosen coefficients, restart numbers, fill bytes, 16-bit tables, stray
// markers, broken tables, headers outside the decoder's subset). A picture is
// held as quantized coefficients, so a reference can be computed from the
// same model the stream was written from.
#include <QByteArray>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace jpegtest {

using Block = std::array<int, 64>;  // natural (row-major) order

constexpr int kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                              12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                              35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                              58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct Component {
  int id = 1;
  int h = 1, v = 1;            // as the frame header states them
  int tq = 0, td = 0, ta = 0;  // quantization, DC and AC table ids
  int ratioH = 1, ratioV = 1;  // largest factor / own factor
  int blocksWide = 0, blocksHigh = 0;
  std::vector<Block> blocks;
  Block& at(int bx, int by) { return blocks[size_t(by) * size_t(blocksWide) + size_t(bx)]; }
  const Block& at(int bx, int by) const { return blocks[size_t(by) * size_t(blocksWide) + size_t(bx)]; }
};

struct Picture {
  int width = 0, height = 0;
  int hMax = 1, vMax = 1;  // of the MCU layout (1 for a lone component)
  std::array<Block, 4> quant{};
  std::vector<Component> comps;
  int mcuWidth() const { return 8 * hMax; }
  int mcuHeight() const { return 8 * vMax; }
  int mcusWide() const { return (width + mcuWidth() - 1) / mcuWidth(); }
  int mcusHigh() const { return (height + mcuHeight() - 1) / mcuHeight(); }
  int mcuCount() const { return mcusWide() * mcusHigh(); }
};

// All-zero blocks for whole MCUs, quantization 1 everywhere. Components after
// the first use tables 1.
inline Picture makePicture(int width, int height, const std::vector<std::pair<int, int>>& sampling) {
  Picture p;
  p.width = width;
  p.height = height;
  for (Block& q : p.quant) q.fill(1);
  const bool lone = sampling.size() == 1;
  for (const auto& s : sampling) {
    p.hMax = std::max(p.hMax, s.first);
    p.vMax = std::max(p.vMax, s.second);
  }
  if (lone) p.hMax = p.vMax = 1;
  int id = 1;
  for (const auto& s : sampling) {
    Component c;
    c.id = id;
    c.h = s.first;
    c.v = s.second;
    c.tq = c.td = c.ta = id == 1 ? 0 : 1;
    const int lh = lone ? 1 : s.first, lv = lone ? 1 : s.second;
    c.ratioH = p.hMax / std::max(lh, 1);
    c.ratioV = p.vMax / std::max(lv, 1);
    c.blocksWide = p.mcusWide() * lh;
    c.blocksHigh = p.mcusHigh() * lv;
    c.blocks.assign(size_t(c.blocksWide) * size_t(c.blocksHigh), Block{});
    p.comps.push_back(std::move(c));
    ++id;
  }
  return p;
}

// ---- segments ----------------------------------------------------------------

inline void put16(QByteArray& b, int v) {
  b.append(char((v >> 8) & 0xFF));
  b.append(char(v & 0xFF));
}

inline QByteArray marker(int code) {
  QByteArray b;
  b.append(char(0xFF));
  b.append(char(code));
  return b;
}

inline QByteArray segment(int code, const QByteArray& payload) {
  QByteArray b = marker(code);
  put16(b, int(payload.size()) + 2);
  return b + payload;
}

inline QByteArray dqt(int id, const Block& table, bool wide) {
  QByteArray p;
  p.append(char((wide ? 0x10 : 0) | id));
  for (int k = 0; k < 64; ++k) {
    const int q = table[size_t(kNatural[k])];
    if (wide)
      put16(p, q);
    else
      p.append(char(q));
  }
  return segment(0xDB, p);
}

struct HuffmanSpec {
  std::array<int, 16> counts{};
  std::vector<int> symbols;
};

inline HuffmanSpec dcTable(bool chroma) {
  HuffmanSpec s;
  s.counts = chroma ? std::array<int, 16>{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}
                    : std::array<int, 16>{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) s.symbols.push_back(i);
  return s;
}

// The lengths of the usual luminance AC table: codes from 2 to 16 bits, so
// that both the lookahead and the long-code path are used.
inline HuffmanSpec acTable() {
  HuffmanSpec s;
  s.counts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125};
  s.symbols = {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
               0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
               0x62, 0x72, 0x82};
  std::array<bool, 256> used{};
  for (int v : s.symbols) used[size_t(v)] = true;
  for (int r = 0; r < 16; ++r)
    for (int n = 1; n <= 10; ++n)
      if (!used[size_t(r << 4 | n)]) s.symbols.push_back(r << 4 | n);
  return s;
}

inline QByteArray dht(int cls, int id, const HuffmanSpec& spec) {
  QByteArray p;
  p.append(char(cls << 4 | id));
  for (int c : spec.counts) p.append(char(c));
  for (int v : spec.symbols) p.append(char(v));
  return segment(0xC4, p);
}

// DC and AC tables 0 (luma) and 1 (chroma), one segment each.
inline QByteArray standardTables() {
  return dht(0, 0, dcTable(false)) + dht(1, 0, acTable()) + dht(0, 1, dcTable(true)) + dht(1, 1, acTable());
}

inline QByteArray sof(int code, int precision, int width, int height, const std::vector<Component>& comps) {
  QByteArray p;
  p.append(char(precision));
  put16(p, height);
  put16(p, width);
  p.append(char(comps.size()));
  for (const Component& c : comps) {
    p.append(char(c.id));
    p.append(char(c.h << 4 | c.v));
    p.append(char(c.tq));
  }
  return segment(code, p);
}

inline QByteArray sos(const std::vector<const Component*>& comps) {
  QByteArray p;
  p.append(char(comps.size()));
  for (const Component* c : comps) {
    p.append(char(c->id));
    p.append(char(c->td << 4 | c->ta));
  }
  p.append(char(0));
  p.append(char(63));
  p.append(char(0));
  return segment(0xDA, p);
}

inline QByteArray dri(int interval) {
  QByteArray p;
  put16(p, interval);
  return segment(0xDD, p);
}

inline QByteArray jfif() {
  return segment(0xE0, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
}

// ---- coded data ----------------------------------------------------------------

class BitWriter {
 public:
  void bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = acc_ << 1 | ((value >> i) & 1);
      if (++n_ == 8) flushByte();
    }
  }
  // Pads the last byte with 1-bits, as T.81 asks before a marker.
  void pad() {
    while (n_ != 0) bits(1, 1);
  }
  QByteArray take() {
    pad();
    QByteArray b = out_;
    out_.clear();
    return b;
  }

 private:
  void flushByte() {
    out_.append(char(acc_));
    if (acc_ == 0xFF) out_.append(char(0));
    acc_ = 0;
    n_ = 0;
  }
  QByteArray out_;
  uint32_t acc_ = 0;
  int n_ = 0;
};

struct Code {
  uint32_t code = 0;
  int length = 0;
};

inline std::array<Code, 256> codesOf(const HuffmanSpec& spec) {
  std::array<Code, 256> codes{};
  uint32_t code = 0;
  size_t k = 0;
  for (int l = 1; l <= 16; ++l) {
    for (int i = 0; i < spec.counts[size_t(l - 1)]; ++i) codes[size_t(spec.symbols[k++])] = {code++, l};
    code <<= 1;
  }
  return codes;
}

inline int category(int v) {
  int a = v < 0 ? -v : v, n = 0;
  while (a) {
    ++n;
    a >>= 1;
  }
  return n;
}

class ScanWriter {
 public:
  ScanWriter() {
    dc_[0] = codesOf(dcTable(false));
    dc_[1] = codesOf(dcTable(true));
    ac_[0] = ac_[1] = codesOf(acTable());
  }
  void symbol(bool ac, int table, int sym) {
    const Code c = (ac ? ac_ : dc_)[size_t(table & 1)][size_t(sym)];
    bits_.bits(c.code, c.length);
  }
  void value(int v, int n) {
    if (n) bits_.bits(uint32_t(v < 0 ? v + (1 << n) - 1 : v), n);
  }
  void block(const Block& b, int& pred, int dcTab, int acTab) {
    const int diff = b[0] - pred;
    pred = b[0];
    symbol(false, dcTab, category(diff));
    value(diff, category(diff));
    int run = 0;
    for (int k = 1; k < 64; ++k) {
      const int z = b[size_t(kNatural[k])];
      if (z == 0) {
        ++run;
        continue;
      }
      for (; run > 15; run -= 16) symbol(true, acTab, 0xF0);
      symbol(true, acTab, run << 4 | category(z));
      value(z, category(z));
      run = 0;
    }
    if (run) symbol(true, acTab, 0x00);
  }
  BitWriter& raw() { return bits_; }
  QByteArray take() { return bits_.take(); }

 private:
  std::array<std::array<Code, 256>, 2> dc_, ac_;
  BitWriter bits_;
};

// ---- whole streams -------------------------------------------------------------

struct Options {
  int restartInterval = 0;
  std::function<int(int)> restartNumber;  // of the i-th restart marker; i % 8 by default
  int fillBytes = 0;                      // 0xFF fill bytes before every marker after SOI
  bool wideQuant = false;                 // 16-bit DQT entries
  int sofCode = 0xC0;
  int precision = 8;
  int mcus = -1;                // EOI after this many MCUs (restart intervals written whole)
  bool eoi = true;
  bool restartAfterLast = false;  // one more restart marker after the last interval
  QByteArray afterSoi = jfif();   // application segments, comments
  QByteArray tables;              // Huffman tables; the standard ones when empty
};

// The MCUs of a picture, in scan order; each calls back with the block's
// component and position.
inline void forEachBlock(const Picture& p, int mcu, const std::function<void(int, int, int)>& f) {
  const int mx = mcu % p.mcusWide(), my = mcu / p.mcusWide();
  for (size_t ci = 0; ci < p.comps.size(); ++ci) {
    const Component& c = p.comps[ci];
    const int h = p.comps.size() == 1 ? 1 : c.h, v = p.comps.size() == 1 ? 1 : c.v;
    for (int by = 0; by < v; ++by)
      for (int bx = 0; bx < h; ++bx) f(int(ci), mx * h + bx, my * v + by);
  }
}

inline QByteArray encode(const Picture& p, const Options& o = Options()) {
  const QByteArray fill(o.fillBytes, char(0xFF));
  auto withFill = [&](const QByteArray& seg) { return fill + seg; };
  QByteArray out = marker(0xD8) + o.afterSoi;
  std::array<bool, 4> usedQuant{};
  for (const Component& c : p.comps) usedQuant[size_t(c.tq & 3)] = true;
  for (int id = 0; id < 4; ++id)
    if (usedQuant[size_t(id)]) out += withFill(dqt(id, p.quant[size_t(id)], o.wideQuant));
  out += withFill(sof(o.sofCode, o.precision, p.width, p.height, p.comps));
  out += withFill(o.tables.isEmpty() ? standardTables() : o.tables);
  if (o.restartInterval) out += withFill(dri(o.restartInterval));
  std::vector<const Component*> all;
  for (const Component& c : p.comps) all.push_back(&c);
  out += withFill(sos(all));
  const int total = o.mcus < 0 ? p.mcuCount() : o.mcus;
  ScanWriter w;
  std::vector<int> pred(p.comps.size(), 0);
  int restarts = 0;
  for (int m = 0; m < total; ++m) {
    if (o.restartInterval && m > 0 && m % o.restartInterval == 0) {
      out += w.take();
      const int n = o.restartNumber ? o.restartNumber(restarts) : restarts % 8;
      out += withFill(marker(0xD0 + (n & 7)));
      ++restarts;
      std::fill(pred.begin(), pred.end(), 0);
    }
    forEachBlock(p, m, [&](int ci, int bx, int by) {
      const Component& c = p.comps[size_t(ci)];
      w.block(c.at(bx, by), pred[size_t(ci)], c.td, c.ta);
    });
  }
  out += w.take();
  if (o.restartAfterLast) out += withFill(marker(0xD0 + (restarts % 8)));
  if (o.eoi) out += withFill(marker(0xD9));
  return out;
}

// Where the first segment with this marker starts (its 0xFF), or -1.
inline qsizetype findMarker(const QByteArray& b, int code, qsizetype from = 0) {
  for (qsizetype i = from; i + 1 < b.size(); ++i)
    if (uchar(b[i]) == 0xFF && uchar(b[i + 1]) == code) return i;
  return -1;
}

}  // namespace jpegtest
