#pragma once
// The blank-page rule of a scanned page: a page is blank when its light
// samples (at least the colour sensitivity) or its black samples (0) make
// more than pix / 10 percent of its pixels. Light and black are counted
// apart, so that a page of black and white only (a grid, line art) is not
// taken for blank, while an all-white and an all-black page are.
// Every depth is sampled within its row: a one-bit byte stands for its
// eight pixels and counts them when it is uniform (the last byte only for
// its pixels), a four-bit nibble is one grey sample scaled to 0-255, 8-bit
// bytes are samples, 24- and 32-bit pixels count by the average of their
// three colour bytes.
#include <QImage>
#include <cstdint>

namespace BlankPage {
struct Samples {
  int64_t light = 0;
  int64_t black = 0;
};
// One row of `width` pixels at `bitsPerPixel` (one-bit rows: a byte of 0
// counts as black, of 255 as light; the picture's colour table decides
// which is which and the rule does not care); other depths count nothing.
void CountRow(const uint8_t* row, int width, int bitsPerPixel, int cor, Samples& into);
// The rule over a picture (mono, grey or indexed 8-bit, 24- and 32-bit).
Samples Count(const QImage& image, int cor);
bool IsBlank(const Samples& s, int64_t total, int pix);
bool IsBlank(const QImage& image, int pix, int cor);
}  // namespace BlankPage
