/*
 * Checks that the compression routines write standard zlib streams and give the original bytes
 * back. Compressed output is inflated by zlib directly, so an error shared by the two routines
 * under test cannot hide itself, and a stream made by qCompress is read the other way. Content
 * that is not a whole, valid zlib stream must come back unchanged. Message box texts are collected
 * per test, and the round trip and the left-alone cases require that none appeared.
 */
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtTest>
#include <zlib.h>

#include "core/kernel/Compression.h"
#include "core/kernel/UiHooks.h"

namespace {
// The fixed seed gives the same bytes on every run, so a failing row can be repeated.
QByteArray randomBytes(int size, quint32 seed) {
  QRandomGenerator gen(seed);
  QByteArray out(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) out[i] = char(gen.bounded(256));
  return out;
}

// Inflated by zlib's own one-shot routine, not by the code under test.
QByteArray zlibUncompress(const QByteArray& blob, qsizetype expectedSize) {
  // Goes in as the room available and comes back as the bytes written; a blob that inflates to
  // more than expected fails instead of matching in part.
  uLongf size = uLongf(expectedSize);
  QByteArray out(qMax<qsizetype>(expectedSize, 1), Qt::Uninitialized);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(blob.constData()), uLong(blob.size())) != Z_OK)
    return QByteArray("<uncompress failed>");
  out.truncate(qsizetype(size));
  return out;
}

QByteArray jpegPicture() {
  QImage image(64, 48, QImage::Format_RGB32);
  // The factors keep each channel within a byte: x * 4 reaches 252 and y * 5 reaches 235, while
  // the product, up to 2961, needs the mask.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "JPG", 85);
  return bytes;
}

// With a null parent the caller owns the buffer. The bytes are set before opening because QBuffer
// ignores setData while open.
QBuffer* bufferWith(const QByteArray& bytes, QObject* parent) {
  auto* b = new QBuffer(parent);
  b->setData(bytes);
  b->open(QIODevice::ReadWrite);
  return b;
}
}  // namespace

class tst_Compression : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before each data row, so messages never carry over from one row to the next.
  void init() {
    messages_.clear();
    UiHooks::setMessageBox([this](const QString& t) { messages_ << t; });
  }
  void cleanup() { UiHooks::setMessageBox(nullptr); }

  void compressedBlobIsStandardZlibAtBestLevel_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("Escritura pública de compra e venda, livro 12, folha 34.");
    QTest::newRow("repetitive") << QByteArray(200000, 'x');
    QTest::newRow("random") << randomBytes(70000, 7);
  }
  void compressedBlobIsStandardZlibAtBestLevel() {
    QFETCH(QByteArray, data);
    QScopedPointer<QBuffer> stream(bufferWith(data, nullptr));
    stream->seek(stream->size() / 2);  // the whole content counts, wherever the position was
    QBuffer& result = CompressData(*stream);
    QCOMPARE(&result, stream.data());
    QCOMPARE(stream->pos(), qint64(0));
    const QByteArray blob = stream->data();
    // A two-byte header and a four-byte checksum are the least any zlib stream holds, even for
    // empty data.
    QVERIFY(blob.size() >= 6);
    QCOMPARE(quint8(blob[0]), quint8(0x78));
    QCOMPARE(quint8(blob[1]) >> 6, 3);  // FLEVEL: maximum compression
    QCOMPARE(zlibUncompress(blob, data.size()), data);
    QCOMPARE(stream->readAll(), blob);
  }

  void roundTripGivesBackTheSameBytes_data() { compressedBlobIsStandardZlibAtBestLevel_data(); }
  void roundTripGivesBackTheSameBytes() {
    QFETCH(QByteArray, data);
    QBuffer stream;  // a stream that was never opened is filled as well
    stream.setData(data);
    DecompressData(CompressData(stream));
    QVERIFY(stream.isOpen());
    QCOMPARE(stream.pos(), qint64(0));
    QCOMPARE(stream.data(), data);
    QCOMPARE(DecompressData(CompressData(data)), data);
    QVERIFY(messages_.isEmpty());
  }

  void zlibMadeElsewhereInflates() {
    const QByteArray data = randomBytes(5000, 3) + QByteArray(5000, 'a');
    const QByteArray blob = qCompress(data, 6).mid(4);  // after qCompress's 4-byte size: a zlib stream
    QCOMPARE(DecompressData(blob), data);
  }

  void contentThatIsNotZlibIsLeftAsItWas_data() {
    QTest::addColumn<QByteArray>("content");
    const QByteArray jpeg = jpegPicture();
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QTest::newRow("jpeg picture") << jpeg;
    QTest::newRow("plain text") << QByteArray("<relatorio versao=\"1\"/>");
    QTest::newRow("empty") << QByteArray();
    const QByteArray blob = CompressData(randomBytes(20000, 11));
    QByteArray damaged = blob;
    // XOR with a nonzero value is sure to change the byte, whatever it was.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    QTest::newRow("damaged") << damaged;
    QTest::newRow("cut short") << blob.left(blob.size() - 10);
    QTest::newRow("header only") << blob.left(2);
    // The last byte belongs to the Adler-32 checksum, so here the deflated data itself stays
    // intact.
    QByteArray badChecksum = CompressData(QByteArray("conteúdo do modelo"));
    badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);
    QTest::newRow("wrong checksum") << badChecksum;
  }
  void contentThatIsNotZlibIsLeftAsItWas() {
    QFETCH(QByteArray, content);
    QScopedPointer<QBuffer> stream(bufferWith(content, nullptr));
    // Starting at the end proves that the position is put back to 0 even when nothing is inflated.
    stream->seek(stream->size());
    DecompressData(*stream);
    QCOMPARE(stream->data(), content);
    QCOMPARE(stream->pos(), qint64(0));
    QCOMPARE(DecompressData(content), content);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

 private:
  QStringList messages_;
};

QTEST_GUILESS_MAIN(tst_Compression)
#include "tst_Compression.moc"
