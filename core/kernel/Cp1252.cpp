/*
 * Converts between Windows-1252 bytes and UTF-16 text. Only 0x80 to 0x9F needs the kHigh table;
 * elsewhere byte and code point are equal. Both encode and canEncode rely on encodeChar, so they
 * agree on which characters have a byte.
 */
#include "core/kernel/Cp1252.h"

namespace {
// 0x80..0x9F; 0 marks the five undefined bytes, which map to U+0080.. as MySQL does.
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int encodeChar(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    // The index gives the byte: U+2122 is at 25, so it becomes 0x99. The zero entries cannot
    // match, since U+0000 has already returned.
    if (kHigh[i] == c) return 0x80 + i;
  }
  // Lets undefined bytes survive a round trip: 0x81 decodes to U+0081 and returns to 0x81. U+0080
  // has no byte, because 0x80 is taken by U+20AC.
  if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0) return c;
  return -1;
}
}  // namespace

namespace Cp1252 {

QString decode(const char* data, qsizetype size) {
  // Outside 0x80..0x9F the code page is Latin-1, which Qt converts fastest.
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  qsizetype k = 0;
  while (k < size && (bytes[k] < 0x80 || bytes[k] >= 0xA0)) ++k;
  if (k == size) return QString::fromLatin1(data, size);
  QString out(size, Qt::Uninitialized);
  QChar* dst = out.data();
  const auto* src = reinterpret_cast<const unsigned char*>(data);
  for (qsizetype i = 0; i < size; ++i) {
    const unsigned char b = src[i];
    if (b < 0x80 || b >= 0xA0) {
      dst[i] = QChar(b);
    } else {
      const char16_t u = kHigh[b - 0x80];
      dst[i] = QChar(u ? u : char16_t(b));
    }
  }
  return out;
}

QByteArray encode(const QString& text) {
  QByteArray out(text.size(), Qt::Uninitialized);
  char* dst = out.data();
  const QChar* src = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int b = encodeChar(src[i].unicode());
    // Works per UTF-16 unit, so a character outside the basic plane gives two question marks.
    dst[i] = b < 0 ? '?' : char(b);
  }
  return out;
}

bool canEncode(const QString& text) {
  for (QChar c : text) {
    if (encodeChar(c.unicode()) < 0) return false;
  }
  return true;
}

}  // namespace Cp1252
