#include "core/dataset/LocalKernel.h"

#include <zlib.h>

namespace LocalKernel {

QByteArray compressData(const QByteArray& data) {
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                uLong(data.size()), 9) != Z_OK)
    return data;
  out.resize(qsizetype(size));
  return out;
}

QByteArray decompressData(const QByteArray& data) {
  if (data.isEmpty()) return data;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return data;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = uInt(data.size());
  QByteArray out;
  char buf[1024];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, qsizetype(sizeof buf - zs.avail_out));
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : data;
}

QString toSqlDecimal(const QString& text) {
  QString whole, fraction;
  bool negative = false, afterComma = false;
  for (QChar c : text) {
    if (c == u',') afterComma = true;
    else if (c == u'-') negative = true;
    else if (c >= u'0' && c <= u'9') (afterComma ? fraction : whole) += c;
  }
  if (whole.isEmpty()) whole = QStringLiteral("0");
  if (fraction.isEmpty()) fraction = QStringLiteral("0");
  return (negative ? QStringLiteral("-") : QString()) + whole + u'.' + fraction;
}

namespace {
int checkDigit(const QString& digits, int count, const int* weights) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += (digits[i].unicode() - '0') * weights[i];
  const int r = sum % 11;
  return r < 2 ? 0 : 11 - r;
}

bool validCpf(const QString& d) {
  static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  return checkDigit(d, 9, w1) == d[9].unicode() - '0' && checkDigit(d, 10, w2) == d[10].unicode() - '0';
}

QString cpfMask(const QString& d) {
  return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
}
}  // namespace

QString formatCpfCnpj(const QString& text) {
  if (text.trimmed().isEmpty()) return QString();
  if (text.startsWith(u'i', Qt::CaseInsensitive)) return text;
  QString d;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') d += c;
  if (d.size() == 11 && validCpf(d)) return cpfMask(d);
  if (d.size() == 14) {
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    if (checkDigit(d, 12, w1) == d[12].unicode() - '0' && checkDigit(d, 13, w2) == d[13].unicode() - '0')
      return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
  }
  if (d.size() < 11) return QString();
  const QString last = d.right(11);
  return validCpf(last) ? cpfMask(last) : QString();
}

}  // namespace LocalKernel
