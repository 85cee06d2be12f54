#include "imaging/pageset/ThumbnailDecode.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "core/kernel/Exceptions.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/JpegImage.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onFatalError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}
void onMessage(j_common_ptr) {}

// On the heap, so that nothing the jump skips over lives in the calling frame.
struct DecodeState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  QImage image;
  bool created = false;
  bool cmyk = false;
  ~DecodeState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

bool run(DecodeState* s, const QByteArray& data, QSize tile) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  s->created = true;
  jpeg_mem_src(&s->cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&s->cinfo, TRUE);
  const J_COLOR_SPACE space = s->cinfo.jpeg_color_space;
  if (space == JCS_CMYK || space == JCS_YCCK) {
    s->cmyk = true;  // rare in page tables: decoded whole by the kernel's routine
    return true;
  }
  const bool gray = space == JCS_GRAYSCALE;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
  s->cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGRA;
#else
  s->cinfo.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_ARGB;
#endif
  if (tile.isValid()) {
    const QSize fitted = FittedSize(QSize(int(s->cinfo.image_width), int(s->cinfo.image_height)), tile);
    s->cinfo.scale_denom = 8;
    for (unsigned n = 1; n <= 8; ++n) {
      s->cinfo.scale_num = n;
      jpeg_calc_output_dimensions(&s->cinfo);
      if (int(s->cinfo.output_width) >= fitted.width() && int(s->cinfo.output_height) >= fitted.height()) break;
    }
  }
  jpeg_start_decompress(&s->cinfo);
  const int w = int(s->cinfo.output_width), h = int(s->cinfo.output_height);
  s->image = QImage(w, h, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  if (s->image.isNull()) {
    std::snprintf(s->err.message, sizeof s->err.message, "picture too large (%d x %d)", w, h);
    return false;
  }
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = s->image.scanLine(int(s->cinfo.output_scanline));
    jpeg_read_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&s->cinfo);
  return true;
}

}  // namespace

QSize FittedSize(QSize page, QSize tile) {
  const qint64 w = page.width(), h = page.height();
  if (w <= 0 || h <= 0) return QSize();
  // The rule of FitBitmapInto: Height/h > Width/w, compared without rounding.
  if (qint64(tile.height()) * w > qint64(tile.width()) * h) return QSize(tile.width(), int(h * tile.width() / w));
  return QSize(int(w * tile.height() / h), tile.height());
}

QImage DecodeThumbnail(const QByteArray& jpeg, QSize tile) {
  if (jpeg.isEmpty()) throw Exception(QStringLiteral("JPEG error: no data"));
  auto s = std::make_unique<DecodeState>();
  s->cinfo.err = jpeg_std_error(&s->err.pub);
  s->err.pub.error_exit = onFatalError;
  s->err.pub.output_message = onMessage;
  if (!run(s.get(), jpeg, tile))
    throw Exception(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(s->err.message)));
  if (s->cmyk) {
    QImage page = JpegImage::decode(jpeg);
    if (tile.isValid()) FitBitmapInto(page, tile.width(), tile.height());
    return page;
  }
  if (!tile.isValid()) return std::move(s->image);
  const QSize fitted = FittedSize(QSize(int(s->cinfo.image_width), int(s->cinfo.image_height)), tile);
  if (fitted.isEmpty()) return QImage();  // as FitBitmapInto leaves a sliver
  if (s->image.size() == fitted) return std::move(s->image);
  return s->image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
