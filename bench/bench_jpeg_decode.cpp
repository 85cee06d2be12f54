// Decoding stored pages: the imaging module's own decoder (JpegDecodeToBitmap)
// timed beside libjpeg-turbo's decompressor driven as djpeg drives it
// (default DCT and upsampling, RGB or grey scanlines), on 100 generated A4
// pages at 300 dpi coded at quality 40, in 4:2:0 colour and in grey. The two
// decode each page in alternation and both outputs are consumed. Prints the
// medians of the per-page times and their ratio (the goal is at most 2x).
//
//   scripts/build && build/bench/bench_jpeg_decode
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "imaging/jpegdec/JpegDecoder.h"

namespace {
constexpr int kPages = 100;
constexpr int kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi
constexpr int kQuality = 40;

// pub has to stay the first member: libjpeg only knows the jpeg_error_mgr, and onError casts that
// pointer back to the whole Failure to reach jump.
struct Failure {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// Takes the place of libjpeg's default handler, which ends the process. An error_exit must not
// return, so control goes back to the caller's setjmp.
void onError(j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->jump, 1); }

// A scanned office page: paper tone and grain, lines of text, a table, a
// stamp in colour and a photograph-like patch.
std::vector<unsigned char> page(int n) {
  // The product wraps modulo 2^32. It is nonzero for every page number used, which the xorshift in
  // grain needs: from zero it would yield only zeros. The same n gives the same page.
  uint32_t seed = uint32_t(2654435761u * uint32_t(n + 1));
  auto grain = [&seed](int range) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return int(seed % uint32_t(range));
  };
  std::vector<unsigned char> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    unsigned char* row = rgb.data() + size_t(y) * kWidth * 3;
    // Text lines repeat every 70 rows, with ink possible in rows 11 to 41 of each. Above y = 300
    // the remainder is negative or zero, but textRow excludes those rows anyway.
    const int lineY = (y - 300) % 70;
    const bool textRow = y > 300 && y < 3200 && lineY > 10 && lineY < 42;
    for (int x = 0; x < kWidth; ++x) {
      const int t = grain(12);
      int r = 236 + t, g = 232 + t, b = 222 + t;
      if (textRow && x > 250 && x < 2230) {
        // Constant across one 23-pixel character cell of a line. For n = 0, x = 260, y = 320 it is
        // 11 * 131 = 1441; 1441 % 7 = 6, so the cell is not a blank, x % 23 = 7 is inside the
        // glyph, and 3821 % 11 = 4 makes the pixel dark.
        const int cell = (x / 23) * 131 + (y - 300) / 70 * 17 + n;
        if ((cell % 7) != 0 && ((x % 23) < 15) && (((x * 3 + y * 5 + cell) % 11) < 6)) r = g = b = 35;
      }
      if ((y > 2600 && y < 3000) && (x == 300 || x == 1200 || x == 2100 || x == 2101)) r = g = b = 20;
      // The ring's centre moves with the page, from x = 1800 to 1920 in steps of 20.
      const int dx = x - 1800 - (n % 7) * 20, dy = y - 2800;
      if (dx * dx + dy * dy < 180 * 180 && dx * dx + dy * dy > 150 * 150) r = 40, g = 60, b = 170;
      if (x > 1700 && x < 2200 && y > 400 && y < 800) {
        r = (x * 7 + y * 3 + n * 11) % 256;
        g = (x * y / 97) % 256;
        b = (y * 5) % 256;
      }
      row[x * 3] = (unsigned char)r;
      row[x * 3 + 1] = (unsigned char)g;
      row[x * 3 + 2] = (unsigned char)b;
    }
  }
  return rgb;
}

std::vector<unsigned char> encode(const std::vector<unsigned char>& rgb, bool grey) {
  jpeg_compress_struct c{};
  Failure err{};
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = onError;
  // Starting from null and zero makes jpeg_mem_dest allocate and grow the buffer itself; the
  // caller then has to free it.
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // Must be set before the first call that can fail. A codec error lands here and stops the
  // benchmark.
  if (setjmp(err.jump)) std::abort();
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);  // 4:2:0 for colour
  // Has to follow jpeg_set_defaults, which would choose YCbCr again. The input stays RGB; the
  // library derives the luminance.
  if (grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, kQuality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(rgb.data()) + size_t(c.next_scanline) * kWidth * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // Copied only after jpeg_finish_compress, which flushes the last bytes and sets the final mem
  // and size. Destroying the compressor does not free mem.
  std::vector<unsigned char> out(mem, mem + size);
  std::free(mem);
  return out;
}

// libjpeg-turbo as djpeg drives it: default settings, scanlines as they come.
uint64_t libjpegDecode(const std::vector<unsigned char>& file) {
  jpeg_decompress_struct d{};
  Failure err{};
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = onError;
  if (setjmp(err.jump)) std::abort();
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), (unsigned long)file.size());
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  // The output dimensions are final only after jpeg_start_decompress. There are three components
  // for colour and one for grey.
  const size_t stride = size_t(d.output_width) * size_t(d.output_components);
  std::vector<unsigned char> buffer(stride * size_t(d.rec_outbuf_height));
  std::vector<JSAMPROW> rows(size_t(d.rec_outbuf_height));
  for (int i = 0; i < d.rec_outbuf_height; ++i) rows[size_t(i)] = buffer.data() + size_t(i) * stride;
  uint64_t sum = 0;
  while (d.output_scanline < d.output_height) {
    // May deliver fewer rows than asked for, so only n rows are summed; the call itself advances
    // output_scanline.
    const JDIMENSION n = jpeg_read_scanlines(&d, rows.data(), JDIMENSION(d.rec_outbuf_height));
    for (JDIMENSION i = 0; i < n; ++i)
      for (size_t x = 0; x < stride; x += 61) sum += rows[i][x];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return sum;
}

uint64_t ownDecode(const std::vector<unsigned char>& file) {
  const QImage img = JpegDecodeToBitmap(file.data(), file.size());
  if (img.isNull()) std::abort();
  uint64_t sum = 0;
  // Counts four bytes per pixel, so it relies on the decoder returning a 32-bit image for grey
  // pages too. The sum differs from libjpegDecode's and is not compared with it.
  const size_t stride = size_t(img.width()) * 4;
  for (int y = 0; y < img.height(); ++y) {
    const uchar* row = img.constScanLine(y);
    for (size_t x = 0; x < stride; x += 61) sum += row[x];
  }
  return sum;
}

// Takes a copy because sorting reorders it, and callers reuse their lists. The list must not be
// empty; with 100 times the result is the mean of sorted elements 49 and 50.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
}  // namespace

int main() {
  std::printf("coding %d A4 pages (%dx%d) at quality %d, 4:2:0 colour and grey...\n", kPages, kWidth, kHeight,
              kQuality);
  std::fflush(stdout);
  // All pages are coded and held in memory beforehand, so neither generation nor encoding enters
  // the timings.
  std::vector<std::vector<unsigned char>> colour, grey;
  size_t bytes = 0;
  for (int n = 0; n < kPages; ++n) {
    const std::vector<unsigned char> rgb = page(n);
    colour.push_back(encode(rgb, false));
    grey.push_back(encode(rgb, true));
    bytes += colour.back().size() + grey.back().size();
  }
  std::printf("%.1f MB of JPEG\n", double(bytes) / 1e6);

  uint64_t consumed = 0;
  struct Kind {
    const char* name;
    const std::vector<std::vector<unsigned char>>* files;
    std::vector<double> own, lib;
  } kinds[] = {{"4:2:0 colour", &colour, {}, {}}, {"grey", &grey, {}, {}}};
  for (Kind& k : kinds) {
    for (int n = 0; n < kPages; ++n) {
      const auto& file = (*k.files)[size_t(n)];
      // Alternate which goes first, so neither always finds a warm cache.
      for (int turn = 0; turn < 2; ++turn) {
        // True when this turn belongs to the own decoder: page 0 runs own then libjpeg-turbo, page
        // 1 the reverse. Each page adds one time to each list.
        const bool ownFirst = (n % 2 == 0) == (turn == 0);
        QElapsedTimer t;
        t.start();
        consumed += ownFirst ? ownDecode(file) : libjpegDecode(file);
        (ownFirst ? k.own : k.lib).push_back(double(t.nsecsElapsed()) / 1e6);
      }
    }
    const double own = median(k.own), lib = median(k.lib);
    std::printf("%-13s own decoder %7.2f ms   libjpeg-turbo %7.2f ms   ratio %.2f (goal <= 2.00)\n", k.name, own, lib,
                own / lib);
  }
  // Pools both kinds into 200 times per decoder. If every grey page is faster than every colour
  // page, this median lies midway between the slowest grey and the fastest colour.
  std::vector<double> allOwn = kinds[0].own, allLib = kinds[0].lib;
  allOwn.insert(allOwn.end(), kinds[1].own.begin(), kinds[1].own.end());
  allLib.insert(allLib.end(), kinds[1].lib.begin(), kinds[1].lib.end());
  std::printf("all pages     own decoder %7.2f ms   libjpeg-turbo %7.2f ms   ratio %.2f (goal <= 2.00)\n",
              median(allOwn), median(allLib), median(allOwn) / median(allLib));
  // Printing the sum makes the decoded pixels count as used, so the compiler cannot drop the work
  // being timed.
  std::printf("(checksum %llu)\n", (unsigned long long)consumed);
  return 0;
}
