#include "reports/output/QrCode.h"

#include <QPainter>
#include <qrencode.h>

#include "core/kernel/Exceptions.h"

namespace QrCode {

Symbol encode(const QString& text, const QString& level, int version) {
  QString l = level.trimmed().toUpper();
  if (l.startsWith(QLatin1String("EC"))) l = l.mid(2);
  const QRecLevel ec = l == QLatin1String("L")   ? QR_ECLEVEL_L
                       : l == QLatin1String("Q") ? QR_ECLEVEL_Q
                       : l == QLatin1String("H") ? QR_ECLEVEL_H
                                                 : QR_ECLEVEL_M;
  const QByteArray utf8 = text.toUtf8();
  const int v = std::clamp(version, 0, 40);
  bool ascii = true;
  for (char c : utf8) ascii = ascii && uchar(c) >= 0x20 && uchar(c) < 0x80;
  QRcode* code = nullptr;
  if (ascii) {
    // Numeric, alphanumeric and byte segments as the text allows: the smallest symbol.
    code = QRcode_encodeString(utf8.constData(), v, ec, QR_MODE_8, 1);
  } else if (QRinput* input = QRinput_new2(v, ec)) {
    // Other characters go as UTF-8 bytes under the ECI that names UTF-8, so
    // that readers do not guess another character set.
    if (QRinput_appendECIheader(input, 26) == 0 &&
        QRinput_append(input, QR_MODE_8, int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData())) == 0)
      code = QRcode_encodeInput(input);
    QRinput_free(input);
  }
  if (!code) throw Exception(QStringLiteral("Texto grande demais para o QR code (%1 bytes)").arg(utf8.size()));
  Symbol s;
  s.size = code->width;
  s.modules.resize(size_t(code->width) * size_t(code->width));
  for (size_t i = 0; i < s.modules.size(); ++i) s.modules[i] = code->data[i] & 1;
  QRcode_free(code);
  return s;
}

void paint(QPainter& p, const QRectF& rect, const Symbol& s, int quietZone) {
  if (s.size <= 0) return;
  const int total = s.size + 2 * std::max(0, quietZone);
  const double module = std::min(rect.width(), rect.height()) / total;
  const QPointF origin(rect.left() + (rect.width() - module * total) / 2 + module * std::max(0, quietZone),
                       rect.top() + (rect.height() - module * total) / 2 + module * std::max(0, quietZone));
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRectF(origin.x() - module * quietZone, origin.y() - module * quietZone, module * total, module * total),
             Qt::white);
  // One rectangle per run of dark modules in a row: fewer, seamless shapes in a PDF.
  for (int y = 0; y < s.size; ++y) {
    int x = 0;
    while (x < s.size) {
      if (!s.dark(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < s.size && s.dark(end, y)) ++end;
      p.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, (end - x) * module, module), Qt::black);
      x = end;
    }
  }
  p.restore();
}

}  // namespace QrCode
