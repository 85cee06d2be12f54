#include "reports/definitions/ReportBlob.h"

#include <zlib.h>

#include "core/kernel/Exceptions.h"

namespace ReportBlob {

QByteArray compress(const QByteArray& data) {
  if (data.isEmpty()) return QByteArray();
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                           Z_BEST_COMPRESSION);
  if (rc != Z_OK) throw Exception(QStringLiteral("Falha ao compactar os dados (zlib %1).").arg(rc));
  out.resize(qsizetype(size));
  return out;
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
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw Exception(QStringLiteral("Falha ao iniciar a descompactação."));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  QByteArray out;
  char buffer[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buffer);
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END)
    throw Exception(QStringLiteral("Dados compactados danificados (zlib %1).").arg(rc));
  return out;
}

}  // namespace ReportBlob
