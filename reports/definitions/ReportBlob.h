#pragma once
// The blob columns of report definitions: zlib streams at the highest level.
// Rows written by hand may hold the content uncompressed; it is read unchanged.
#include <QByteArray>

namespace ReportBlob {
QByteArray compress(const QByteArray& data);
// Whether the bytes begin with a zlib stream header.
bool looksCompressed(const QByteArray& data);
// Inflates a zlib stream; other content comes back unchanged. A stream whose
// header is right but whose body is damaged throws Exception.
QByteArray decompress(const QByteArray& data);
}  // namespace ReportBlob
