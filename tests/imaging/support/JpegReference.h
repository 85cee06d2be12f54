/*
 * Builds the expected image for a JPEG decoder test and measures how far a decoded image is from
 * it. Control starts with a Picture, either made by the test writer or filled by coefficientsOf
 * from a file's bytes, and reference turns it into a QImage block by block. maxDifference then
 * compares that image with the decoder's own. The Picture is the one thing the steps share, so its
 * block counts and ratios must follow the same whole-MCU layout whichever way it was made.
 */
#pragma once
// The picture a decoder must give, computed in double precision from the
// T.81 formula over quantized coefficients: the inverse DCT (at half-pixel
// spacing along an axis where a component is doubled), level shift, YCbCr
// conversion, rounding half to even and clamping. The coefficients come from
// the test writer's model or from libjpeg's own reading of a file.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "JpegTestWriter.h"

namespace jpegtest {

namespace detail {
// pub must stay the first member: libjpeg hands back a pointer to it, and onError casts that
// pointer to the whole struct to reach jump.
struct LibjpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// libjpeg requires that error_exit does not return, so control goes back to the setjmp in
// coefficientsOf with the value 1.
inline void onError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<LibjpegError*>(cinfo->err)->jump, 1); }
inline void onMessage(j_common_ptr) {}

// One block's samples: (8·rh) × (8·rv), row-major.
inline std::vector<double> samples(const Block& coef, const Block& quant, int rh, int rv) {
  const double pi = 3.14159265358979323846;
  const int w = 8 * rh, h = 8 * rv;
  auto c = [](int k) { return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0; };
  std::vector<double> g(size_t(8 * w)), out(size_t(w * h));
  // Row pass first, then columns, so each output sample costs two sums of 8 terms instead of one
  // of 64. With rh = 2, n runs to 15 and the angle is divided by 32, which gives 16 samples across
  // the block.
  for (int v = 0; v < 8; ++v)
    for (int n = 0; n < w; ++n) {
      double sum = 0;
      for (int u = 0; u < 8; ++u)
        sum += c(u) * coef[size_t(v * 8 + u)] * quant[size_t(v * 8 + u)] * std::cos((2 * n + 1) * u * pi / (16 * rh));
      g[size_t(v * w + n)] = sum;
    }
  for (int m = 0; m < h; ++m)
    for (int n = 0; n < w; ++n) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) sum += c(v) * g[size_t(v * w + n)] * std::cos((2 * m + 1) * v * pi / (16 * rv));
      // A lone DC of 8 with quantization 1 is scaled by 1/√2 in each pass, giving 4, and ends here
      // as 1 in every sample.
      out[size_t(m * w + n)] = sum / 4;
    }
  return out;
}

// nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5 gives
// 4. The clamp works on the double, before the conversion to int.
inline int toByte(double v) {
  const double r = std::nearbyint(v);
  return r < 0 ? 0 : r > 255 ? 255 : int(r);
}
}  // namespace detail

// decodedMcus: MCUs after this many are black (an early end of image).
inline QImage reference(const Picture& p, int decodedMcus = -1) {
  QImage img(p.width, p.height, QImage::Format_RGB32);
  std::vector<std::vector<std::vector<double>>> planes(p.comps.size());
  for (size_t ci = 0; ci < p.comps.size(); ++ci) {
    const Component& c = p.comps[ci];
    for (const Block& b : c.blocks) planes[ci].push_back(detail::samples(b, p.quant[size_t(c.tq & 3)], c.ratioH, c.ratioV));
  }
  const bool grey = p.comps.size() == 1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int mcu = (y / p.mcuHeight()) * p.mcusWide() + x / p.mcuWidth();
      if (decodedMcus >= 0 && mcu >= decodedMcus) {
        img.setPixel(x, y, qRgb(0, 0, 0));
        continue;
      }
      double v[3] = {0, 0, 0};
      for (size_t ci = 0; ci < p.comps.size(); ++ci) {
        const Component& c = p.comps[ci];
        const int bw = 8 * c.ratioH, bh = 8 * c.ratioV;
        // The planes are already at full picture resolution. With ratioH 2 a block covers 16
        // pixels, so x = 20 falls in block 1, sample 4.
        v[ci] = planes[ci][size_t((y / bh) * c.blocksWide + x / bw)][size_t((y % bh) * bw + x % bw)];
      }
      // Only luma is shifted by 128. Chroma stays centred on 0, so the conversion below subtracts
      // nothing from it.
      const double yy = v[0] + 128;
      if (grey) {
        const int g = detail::toByte(yy);
        img.setPixel(x, y, qRgb(g, g, g));
      } else {
        img.setPixel(x, y, qRgb(detail::toByte(yy + 1.402 * v[2]), detail::toByte(yy - 0.34414 * v[1] - 0.71414 * v[2]),
                                detail::toByte(yy + 1.772 * v[1])));
      }
    }
  return img;
}

// The coefficients and tables libjpeg reads from a file (jpeg_read_coefficients).
inline bool coefficientsOf(const QByteArray& jpeg, Picture& out, QString* error = nullptr) {
  // Kept on the heap so that its contents are still defined after a longjmp, and so that each
  // return path frees the decompressor through the destructor.
  struct State {
    jpeg_decompress_struct cinfo{};
    detail::LibjpegError err{};
    Picture p;
    bool created = false;
    ~State() {
      if (created) jpeg_destroy_decompress(&cinfo);
    }
  };
  auto s = std::make_unique<State>();
  s->cinfo.err = jpeg_std_error(&s->err.pub);
  s->err.pub.error_exit = detail::onError;
  s->err.pub.output_message = detail::onMessage;
  // Set before jpeg_create_decompress, since that call can already raise an error.
  if (setjmp(s->err.jump)) {
    if (error) *error = QStringLiteral("libjpeg refused the file");
    return false;
  }
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), (unsigned long)jpeg.size());
  jpeg_read_header(&s->cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&s->cinfo);
  jpeg_decompress_struct& ci = s->cinfo;
  Picture& p = s->p;
  p.width = int(ci.image_width);
  p.height = int(ci.image_height);
  // A single component is coded one block per MCU whatever sampling factors its header states, so
  // they are taken as 1.
  const bool lone = ci.num_components == 1;
  p.hMax = lone ? 1 : ci.max_h_samp_factor;
  p.vMax = lone ? 1 : ci.max_v_samp_factor;
  for (int c = 0; c < ci.num_components; ++c) {
    const jpeg_component_info& k = ci.comp_info[c];
    Component comp;
    comp.h = k.h_samp_factor;
    comp.v = k.v_samp_factor;
    comp.tq = c;  // one table per component in the model
    const int lh = lone ? 1 : comp.h, lv = lone ? 1 : comp.v;
    comp.ratioH = p.hMax / lh;
    comp.ratioV = p.vMax / lv;
    comp.blocksWide = p.mcusWide() * lh;
    comp.blocksHigh = p.mcusHigh() * lv;
    comp.blocks.assign(size_t(comp.blocksWide) * size_t(comp.blocksHigh), Block{});
    for (int i = 0; i < 64; ++i) p.quant[size_t(c)][size_t(i)] = k.quant_table->quantval[i];
    // The model holds whole MCUs, libjpeg's count covers just the picture: 17 pixels at factor 2
    // of 2 give 4 blocks here and 3 there. The extra blocks stay zero.
    for (JDIMENSION by = 0; by < k.height_in_blocks && int(by) < comp.blocksHigh; ++by) {
      JBLOCKARRAY row = (*ci.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&ci), arrays[c], by, 1, FALSE);
      for (JDIMENSION bx = 0; bx < k.width_in_blocks && int(bx) < comp.blocksWide; ++bx)
        for (int i = 0; i < 64; ++i) comp.at(int(bx), int(by))[size_t(i)] = row[0][bx][i];
    }
    p.comps.push_back(std::move(comp));
  }
  jpeg_finish_decompress(&ci);
  // libjpeg reports damaged data as a warning and carries on, so the count is checked once the
  // whole file is read. out is untouched on failure.
  if (s->err.pub.num_warnings) {
    if (error) *error = QStringLiteral("libjpeg found the data corrupt");
    return false;
  }
  out = std::move(p);
  return true;
}

// The largest difference of any channel, or 1000 when the sizes differ.
inline int maxDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1000;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    // Both images must have a 32-bit format, as reference gives; the cast reads four bytes per
    // pixel.
    const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      worst = std::max({worst, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                        std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
    }
  }
  return worst;
}

}  // namespace jpegtest
