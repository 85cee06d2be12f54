#pragma once
// Windows-1252, the character set MySQL calls latin1: the bytes on the wire,
// in config.ini and in the office's text files.
#include <QByteArray>
#include <QString>

namespace Cp1252 {
QString decode(const char* data, qsizetype size);
inline QString decode(const QByteArray& bytes) { return decode(bytes.constData(), bytes.size()); }
// Characters outside the code page become '?'.
QByteArray encode(const QString& text);
// Whether every character of the text has a Windows-1252 byte.
bool canEncode(const QString& text);
}  // namespace Cp1252
