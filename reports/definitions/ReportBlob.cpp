#include "reports/definitions/ReportBlob.h"

#include "core/kernel/Compression.h"
#include "core/kernel/Exceptions.h"

namespace ReportBlob {

QByteArray compress(const QByteArray& data) {
  if (data.isEmpty()) return QByteArray();
  return CompressData(data);
}

bool looksCompressed(const QByteArray& data) {
  if (data.size() < 2) return false;
  const auto cmf = uchar(data[0]);
  const auto flg = uchar(data[1]);
  // Deflate method, window up to 32K, header check digit, no preset dictionary.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && !(flg & 0x20);
}

QByteArray decompress(const QByteArray& data) {
  if (!looksCompressed(data)) return data;
  // The kernel passes anything that does not inflate whole through unchanged;
  // a definition with a zlib header that does not inflate is broken.
  const QByteArray out = DecompressData(data);
  if (out == data) throw Exception(QStringLiteral("Dados compactados danificados."));
  return out;
}

}  // namespace ReportBlob
