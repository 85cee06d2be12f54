/*
 * Packs and unpacks zlib data, for byte arrays and for whole QBuffer contents. The stream versions
 * read everything, convert it, and put the result back through replaceContent, which also opens
 * and rewinds the buffer. Input that does not inflate completely is handed back unchanged, so
 * values stored without compression pass through.
 */
#include "core/kernel/Compression.h"

#include <zlib.h>

#include <new>

#include "core/kernel/UiHooks.h"

namespace {

// Inflation gives up on the stream as a whole: nothing, or all of it.
enum class Inflate { Done, NotZlib, CannotStart };

// Inflates in pieces of 1024 bytes because the final size is not known beforehand. Partial output
// is discarded on failure, and empty input counts as NotZlib.
Inflate inflateAll(const QByteArray& in, QByteArray& out) {
  z_stream zs{};
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  zs.avail_in = uInt(in.size());
  if (inflateInit(&zs) != Z_OK) return Inflate::CannotStart;
  out.clear();
  char piece[1024];
  int rc = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(piece);
    zs.avail_out = sizeof piece;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(piece, qsizetype(sizeof piece - zs.avail_out));
    // No progress with input left over means the stream ends early.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      rc = Z_BUF_ERROR;
      break;
    }
  } while (rc != Z_STREAM_END);
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    out.clear();
    return Inflate::NotZlib;
  }
  return Inflate::Done;
}

void replaceContent(QBuffer& stream, QByteArray bytes) {
  // QBuffer refuses setData while open, so an open stream has its bytes swapped underneath and
  // keeps its open mode.
  if (!stream.isOpen()) {
    stream.setData(std::move(bytes));
    stream.open(QIODevice::ReadWrite);
  } else {
    stream.buffer() = std::move(bytes);
  }
  stream.seek(0);
}

QByteArray wholeContent(QBuffer& stream) {
  if (stream.isOpen()) stream.seek(0);
  return stream.data();
}

}  // namespace

QByteArray CompressData(const QByteArray& data) {
  // compressBound gives the worst-case size; compress2 then sets size to the length really used,
  // and the rest is cut off.
  uLongf size = compressBound(uLong(data.size()));
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                           reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                           Z_BEST_COMPRESSION);
  if (rc != Z_OK) throw std::bad_alloc();
  out.truncate(qsizetype(size));
  return out;
}

QByteArray DecompressData(const QByteArray& data) {
  QByteArray out;
  switch (inflateAll(data, out)) {
    case Inflate::Done:
      return out;
    case Inflate::NotZlib:
      return data;
    case Inflate::CannotStart:
      break;
  }
  UiHooks::showMessage(QStringLiteral("Erro ao descompactar dados!"));
  return QByteArray();
}

QBuffer& CompressData(QBuffer& stream) {
  // Compression finishes before the replacement starts, so if it throws, the stream keeps its
  // content.
  replaceContent(stream, CompressData(wholeContent(stream)));
  return stream;
}

QBuffer& DecompressData(QBuffer& stream) {
  const QByteArray content = wholeContent(stream);
  QByteArray out;
  switch (inflateAll(content, out)) {
    case Inflate::Done:
      replaceContent(stream, std::move(out));
      break;
    case Inflate::NotZlib:
      // The bytes are the same, but this leaves the stream open at position 0 as in the other
      // cases.
      replaceContent(stream, content);
      break;
    case Inflate::CannotStart:
      UiHooks::showMessage(QStringLiteral("Erro ao descompactar dados!"));
      replaceContent(stream, QByteArray());
      break;
  }
  return stream;
}
