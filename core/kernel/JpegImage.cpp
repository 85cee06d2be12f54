/*
 * Converts between QImage and JPEG bytes held in memory, using libjpeg. Each static call puts a
 * DecodeState or EncodeState on the heap, has prepare install the error handlers, and passes the
 * state to a run overload. run returns false when libjpeg jumps out on a fatal error or the
 * picture cannot be allocated. The caller then throws an Exception built from the message left in
 * the state, and the state's destructor releases the codec.
 */
#include "core/kernel/JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "core/kernel/Exceptions.h"

namespace {

// libjpeg reports fatal errors through error_exit; it must not return, so it
// jumps back to the call that started the work.
struct ErrorManager {
  // Must stay the first member: libjpeg knows only the address of pub, and onFatalError casts that
  // address back to the whole ErrorManager.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onFatalError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  // The message is formatted before the jump because the caller reads it from the state once run
  // has returned false.
  std::longjmp(err->jump, 1);
}

// Warnings (a truncated file, for instance) do not stop decoding and go nowhere.
void onMessage(j_common_ptr) {}

Exception jpegError(const char* what, const char* detail) {
  return Exception(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(detail)));
}

// The state of one decode, on the heap so that nothing the jump skips over
// lives in the frame that calls setjmp.
struct DecodeState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  QImage image;
  std::vector<unsigned char> cmykRow;
  bool created = false;
  ~DecodeState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

struct EncodeState {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Set only after jpeg_create_compress has returned, so the destructor does not destroy a codec
  // that was never set up.
  bool created = false;
  ~EncodeState() {
    if (created) jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest, given a null buffer pointer, allocates with malloc, so the memory goes back
    // through free and not delete.
    std::free(buffer);
  }
};

// Has to run before jpeg_create_decompress or jpeg_create_compress, since creating the codec can
// already report an error through cinfo->err. jpeg_std_error fills in every handler, so the two
// replacements come after it.
void prepare(ErrorManager& err, jpeg_common_struct* cinfo) {
  cinfo->err = jpeg_std_error(&err.pub);
  err.pub.error_exit = onFatalError;
  err.pub.output_message = onMessage;
  err.message[0] = '\0';
}

// Reads the header, and the pixels too when wanted, at the smallest scale
// that covers what `covering` asks when it is given.
bool run(DecodeState* s, const QByteArray& data, bool pixels,
         const std::function<QSize(QSize)>& covering = nullptr) {
  // A fatal error in any libjpeg call below lands here a second time with a non-zero value. The
  // frame must still be active then, which is why setjmp sits in run and not in a helper.
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  // The source reads straight from the caller's bytes without copying them, so data has to outlive
  // the whole decode.
  jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&s->cinfo, TRUE);
  // fromData stops here; the header alone has already filled image_width and image_height.
  if (!pixels) return true;

  // libjpeg turns YCCK into CMYK but not into RGB, so both kinds are read as CMYK and converted by
  // hand below.
  const bool cmyk = s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK;
  const bool gray = s->cinfo.jpeg_color_space == JCS_GRAYSCALE;
  // The byte order of QImage::Format_RGB32, with the pad byte set to 0xFF.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  const J_COLOR_SPACE rgb32 = JCS_EXT_BGRA;
#else
  const J_COLOR_SPACE rgb32 = JCS_EXT_ARGB;
#endif
  // The output colour space and the scale count only if they are set after the header is read and
  // before jpeg_start_decompress.
  s->cinfo.out_color_space = cmyk ? JCS_CMYK : gray ? JCS_GRAYSCALE : rgb32;
  if (covering) {
    const QSize want = covering(QSize(int(s->cinfo.image_width), int(s->cinfo.image_height)));
    s->cinfo.scale_denom = 8;
    // Tries 1/8, 2/8 and so on until both sides are large enough. A 4000 x 3000 picture with 900 x
    // 600 wanted gives 500 x 375 at 1/8, then 1000 x 750 at 2/8, and stops there. If no scale
    // covers the request, the loop ends at 8/8, the full size.
    for (unsigned n = 1; n <= 8; ++n) {
      s->cinfo.scale_num = n;
      jpeg_calc_output_dimensions(&s->cinfo);
      if (int(s->cinfo.output_width) >= want.width() && int(s->cinfo.output_height) >= want.height()) break;
    }
  }
  jpeg_start_decompress(&s->cinfo);
  const int w = int(s->cinfo.output_width);
  const int h = int(s->cinfo.output_height);
  s->image = QImage(w, h, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  if (s->image.isNull()) {
    std::snprintf(s->err.message, sizeof s->err.message, "picture too large (%d x %d)", w, h);
    return false;
  }
  if (cmyk) s->cmykRow.resize(size_t(w) * 4);
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    const int y = int(s->cinfo.output_scanline);
    // Gray and RGB32 rows are decoded directly into the image, whose pixel layout matches
    // out_color_space; CMYK rows go through cmykRow first.
    JSAMPROW row = cmyk ? s->cmykRow.data() : s->image.scanLine(y);
    jpeg_read_scanlines(&s->cinfo, &row, 1);
    if (cmyk) {
      // Adobe writes CMYK inverted; libjpeg hands it over as stored.
      auto* out = reinterpret_cast<QRgb*>(s->image.scanLine(y));
      const unsigned char* in = s->cmykRow.data();
      for (int x = 0; x < w; ++x, in += 4) {
        const int k = in[3];
        // With inverted values 255 means no ink, so a channel is the product of its ink and black:
        // 100 with black 200 gives 200 * 100 / 255 = 78.
        out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
      }
    }
  }
  jpeg_finish_decompress(&s->cinfo);
  return true;
}

bool run(EncodeState* s, const QImage& rgb, int quality) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_compress(&s->cinfo);
  s->created = true;
  jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
  s->cinfo.image_width = JDIMENSION(rgb.width());
  s->cinfo.image_height = JDIMENSION(rgb.height());
  s->cinfo.input_components = 3;
  s->cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also load standard
  // quantization tables, so the quality has to follow them.
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, quality, TRUE);
  jpeg_start_compress(&s->cinfo, TRUE);
  while (s->cinfo.next_scanline < s->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(s->cinfo.next_scanline)));
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  // Flushes the last bytes and stores the final buffer and size in the state; neither is ready to
  // read before this.
  jpeg_finish_compress(&s->cinfo);
  return true;
}

}  // namespace

JpegImage JpegImage::encode(const QImage& image, int quality) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0)
    throw Exception(QStringLiteral("Cannot code an empty picture as JPEG"));
  // run hands over rows of three bytes per pixel in R, G, B order, which is exactly the layout of
  // RGB888.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  auto s = std::make_unique<EncodeState>();
  prepare(s->err, reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
  if (!run(s.get(), rgb, qBound(1, quality, 100))) throw jpegError("JPEG error", s->err.message);
  JpegImage out;
  // This constructor copies the bytes, which it must, as the buffer is freed together with the
  // state.
  out.data_ = QByteArray(reinterpret_cast<const char*>(s->buffer), qsizetype(s->size));
  out.width_ = image.width();
  out.height_ = image.height();
  return out;
}

QImage JpegImage::decodeCovering(const QByteArray& data, const std::function<QSize(QSize)>& covering, QSize* page) {
  auto s = std::make_unique<DecodeState>();
  prepare(s->err, reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
  if (data.isEmpty()) throw Exception(QStringLiteral("JPEG error: no data"));
  if (!run(s.get(), data, true, covering)) throw jpegError("JPEG error", s->err.message);
  // image_width and image_height keep the size from the header whatever scale was chosen; only
  // output_width and output_height shrink.
  if (page) *page = QSize(int(s->cinfo.image_width), int(s->cinfo.image_height));
  return std::move(s->image);
}

// Only the header is checked, so damage in the pixel data shows up no earlier than in decode.
JpegImage JpegImage::fromData(const QByteArray& data) {
  auto s = std::make_unique<DecodeState>();
  prepare(s->err, reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
  if (data.isEmpty()) throw Exception(QStringLiteral("JPEG error: no data"));
  if (!run(s.get(), data, false)) throw jpegError("JPEG error", s->err.message);
  JpegImage out;
  out.data_ = data;
  out.width_ = int(s->cinfo.image_width);
  out.height_ = int(s->cinfo.image_height);
  return out;
}

QImage JpegImage::decode(const QByteArray& data) {
  auto s = std::make_unique<DecodeState>();
  prepare(s->err, reinterpret_cast<jpeg_common_struct*>(&s->cinfo));
  if (data.isEmpty()) throw Exception(QStringLiteral("JPEG error: no data"));
  if (!run(s.get(), data, true)) throw jpegError("JPEG error", s->err.message);
  return std::move(s->image);
}
