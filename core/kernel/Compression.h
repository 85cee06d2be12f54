#pragma once
// Blob values (report definitions, deeds, pictures, layout models, update
// items) are stored zlib-compressed. A memory stream is a QBuffer; the routines
// replace its whole content and leave it open at position 0.
#include <QBuffer>
#include <QByteArray>

// The content becomes its zlib stream (header and Adler-32 trailer) at level 9.
QBuffer& CompressData(QBuffer& stream);
// The content becomes its inflated form. Content that is not a complete zlib
// stream (stored uncompressed, damaged, cut short) is left as it was.
QBuffer& DecompressData(QBuffer& stream);

// The same on plain byte arrays, for values read straight from a blob column.
QByteArray CompressData(const QByteArray& data);
QByteArray DecompressData(const QByteArray& data);
