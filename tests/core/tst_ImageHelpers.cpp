/*
 * Builds small pictures with known colours and puts them through the image helpers: format
 * detection, loading from blobs and files, JPEG coding and scaling. The free functions at the top
 * make the inputs and compare colours. A slot ending in _data fills a table, and Qt Test then
 * calls the slot of the same name without the suffix once for each row. Lossless formats are
 * compared exactly, while JPEG results get a tolerance because coding shifts the colours. One test
 * also needs a database; the others work in memory or in a temporary directory.
 */
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>
#include <zlib.h>

#include "common/TestDatabase.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "core/kernel/ImageHelpers.h"

// Lets GraphicClass values travel through QVariant, which the test table columns rely on. The
// macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(GraphicClass)

namespace {

// Left half red, right half blue: shows whether a picture was scaled whole.
QImage halves(int w, int h, QImage::Format format = QImage::Format_RGB32) {
  // An odd width gives the extra column to blue: 33 makes 16 red and 17 blue columns. A width of 1
  // makes w / 2 zero, so the picture is wholly blue.
  QImage img(w, h, format);
  img.fill(Qt::blue);
  QPainter p(&img);
  p.fillRect(0, 0, w / 2, h, Qt::red);
  return img;
}

// Encodes with Qt's own writer. A format that cannot be written ends the whole run through qFatal,
// since an empty result would make later rows fail for a misleading reason.
QByteArray written(const QImage& img, const char* format) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter w(&buf, format);
  if (!w.write(img)) qFatal("cannot write %s: %s", format, qPrintable(w.errorString()));
  return out;
}

// Makes a plain zlib stream, without the four length bytes that qCompress puts in front.
QByteArray zlibCompressed(const QByteArray& data) {
  uLongf size = compressBound(uLong(data.size()));
  // Sized for the worst case, since compress2 fails when the output does not fit.
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                uLong(data.size()), 9) != Z_OK)
    qFatal("compress2 failed");
  // compress2 has replaced size with the real length, so the unused tail is cut off here.
  out.resize(qsizetype(size));
  return out;
}

// A 1 x 1 red GIF, padded after its trailer to the size a picture needs to be recognised.
QByteArray redGif() {
  static const unsigned char gif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                      0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                      0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  // The length is passed explicitly because the data contains zero bytes. 35 bytes plus 16 of
  // padding make 51, above the 44 that detection asks for.
  return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif) + QByteArray(16, '\0');
}

// A CMYK JPEG as Adobe programs write it (inverted: 255 is no ink).
QByteArray cmykJpeg(int w, int h, const unsigned char ink[4]) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors. The standard handler exits the process, so no call below returns a failure to check.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output itself and hands ownership to the
  // caller.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 4;
  // Must be set before jpeg_set_defaults, which derives the colour space of the file from it. For
  // CMYK input libjpeg also writes the Adobe marker.
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(size_t(w) * 4);
  // Every line of the picture is the same, so one row of four bytes per pixel is filled once and
  // written h times.
  for (int x = 0; x < w; ++x) std::copy(ink, ink + 4, row.begin() + x * 4);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  // buffer and size are final only after jpeg_finish_compress, so the copy is made between that
  // call and the free below.
  QByteArray out(reinterpret_cast<const char*>(buffer), qsizetype(size));
  jpeg_destroy_compress(&c);
  // jpeg_destroy_compress releases libjpeg's own memory but not the output buffer.
  std::free(buffer);
  return out;
}

// Puts the given bytes at the start of a zero-filled buffer; size must be at least their number.
// Taking int lets values such as 0x89 and letters be mixed without narrowing errors.
QByteArray header(std::initializer_list<int> bytes, int size = 64) {
  QByteArray b(size, '\0');
  int i = 0;
  for (int v : bytes) b[i++] = char(v);
  return b;
}

// Compares each channel separately, bounds included, and ignores alpha. A tolerance of 0 therefore
// demands the exact colour.
bool near(QRgb a, QColor b, int tolerance) {
  return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
         qAbs(qBlue(a) - b.blue()) <= tolerance;
}

QString describe(QRgb c) { return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)); }

}  // namespace

// Has no fields: each test builds its own input, so tests can be run singly or in another order.
class tst_ImageHelpers : public QObject {
  Q_OBJECT

 private slots:
  // --------------------------------------------------------- DetectGraphicClass

  void detectsFormatByFirstBytes_data() {
    // Most signatures come with a near miss that differs in one byte or lacks a mark, to show that
    // detection reads the whole signature and not just its beginning.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<GraphicClass>("expected");

    // The number 42 is stored in the byte order the file announces: 42, 0 after II and 0, 42 after
    // MM.
    QTest::newRow("tiff II") << header({'I', 'I', 42, 0}) << GraphicClass::Tiff;
    QTest::newRow("II without 42") << header({'I', 'I', 43, 0}) << GraphicClass::None;
    QTest::newRow("bitmap") << header({'B', 'M'}) << GraphicClass::Bitmap;
    // Bytes 2 and 3 are those of an icon header, yet the first two letters decide.
    QTest::newRow("bitmap before icon") << header({'B', 'M', 1, 0}) << GraphicClass::Bitmap;
    QTest::newRow("tiff MM") << header({'M', 'M', 0, 0x2A}) << GraphicClass::Tiff;
    QTest::newRow("MM without 42") << header({'M', 'M', 0, 0x2B}) << GraphicClass::None;
    QTest::newRow("jpeg") << header({0xFF, 0xD8}) << GraphicClass::Jpeg;
    QTest::newRow("png") << header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) << GraphicClass::Png;
    // Only the last of the eight signature bytes is wrong.
    QTest::newRow("png signature cut") << header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x00})
                                       << GraphicClass::None;
    QTest::newRow("placeable metafile") << header({0xD7, 0xCD, 0xC6, 0x9A}) << GraphicClass::Metafile;
    QByteArray emf = header({1, 0, 0, 0});
    // The mark fills bytes 40 to 43, so 44 bytes are the least in which it can be found.
    emf.replace(40, 4, " EMF");
    QTest::newRow("enhanced metafile") << emf << GraphicClass::Metafile;
    QTest::newRow("record 1 without EMF mark") << header({1, 0, 0, 0}) << GraphicClass::None;
    QTest::newRow("gif") << header({'G', 'I', 'F', '8', '9', 'a'}) << GraphicClass::Gif;
    QTest::newRow("icon") << header({0, 0, 1, 0}) << GraphicClass::Icon;
    QTest::newRow("cursor is not an icon") << header({0, 0, 2, 0}) << GraphicClass::None;
    QTest::newRow("zeros") << header({}) << GraphicClass::None;
    QTest::newRow("text") << QByteArray(64, 'a') << GraphicClass::None;
    // The limit holds for every format: a complete PNG signature is not recognised in 43 bytes but
    // is in 44.
    QTest::newRow("43 bytes of png") << header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 43)
                                     << GraphicClass::None;
    QTest::newRow("44 bytes of png") << header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 44)
                                     << GraphicClass::Png;
    QTest::newRow("empty") << QByteArray() << GraphicClass::None;

    // These rows use the output of real encoders, so the hand-made headers above are not the only
    // evidence.
    const QImage img = halves(8, 6);
    QTest::newRow("real bmp") << written(img, "bmp") << GraphicClass::Bitmap;
    QTest::newRow("real png") << written(img, "png") << GraphicClass::Png;
    QTest::newRow("real jpeg") << written(img, "jpeg") << GraphicClass::Jpeg;
    QTest::newRow("real tiff") << written(img, "tiff") << GraphicClass::Tiff;
    QTest::newRow("real ico") << written(img, "ico") << GraphicClass::Icon;
    QTest::newRow("real gif") << redGif() << GraphicClass::Gif;
  }
  void detectsFormatByFirstBytes() {
    QFETCH(QByteArray, bytes);
    // Both overloads are held to the same expected value; QTEST reads that column by itself.
    QTEST(DetectGraphicClass(bytes), "expected");
    QTEST(DetectGraphicClass(bytes.constData(), bytes.size()), "expected");
  }

  void sizeLimitsWhatIsRead() {
    // A buffer said to be short is not looked at beyond its size.
    const QByteArray png = header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    // The buffer really holds 64 bytes and a full signature, so only the size passed in can lead
    // to None. The next line shows that a null pointer gives None whatever size is claimed.
    QCOMPARE(DetectGraphicClass(png.constData(), 43), GraphicClass::None);
    QCOMPARE(DetectGraphicClass(nullptr, 100), GraphicClass::None);
  }

  // ------------------------------------------------------------ LoadBlobPicture

  void loadsBlobPictures_data() {
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tolerance");  // of the colours at the left and right

    // The packed rows expect the same picture as the plain ones: the loader has to find out by
    // itself whether a blob is compressed, as nothing tells it.
    const QImage img = halves(40, 20);
    const QByteArray png = written(img, "png");
    const QByteArray jpeg = BitmapToJpeg(img).data();
    QTest::newRow("png as stored") << png << QSize(40, 20) << 0;
    QTest::newRow("png compressed") << zlibCompressed(png) << QSize(40, 20) << 0;
    QTest::newRow("jpeg as stored") << jpeg << QSize(40, 20) << 40;
    QTest::newRow("jpeg compressed") << zlibCompressed(jpeg) << QSize(40, 20) << 40;
    QTest::newRow("bmp") << written(img, "bmp") << QSize(40, 20) << 0;
    QTest::newRow("bmp compressed") << zlibCompressed(written(img, "bmp")) << QSize(40, 20) << 0;
    QTest::newRow("tiff") << written(img, "tiff") << QSize(40, 20) << 0;
    QTest::newRow("ico") << written(img, "ico") << QSize(40, 20) << 0;
    QTest::newRow("jpeg of Qt's writer") << written(img, "jpeg") << QSize(40, 20) << 40;
  }
  void loadsBlobPictures() {
    QFETCH(QByteArray, blob);
    QFETCH(QSize, size);
    QFETCH(int, tolerance);
    QImage picture;
    LoadBlobPicture(blob, picture);
    QCOMPARE(picture.size(), size);
    // Samples lie near the outer edges, at columns 2 and 37 of 40, because JPEG blurs colours
    // around the border at column 20.
    const QRgb left = picture.pixel(2, size.height() / 2);
    const QRgb right = picture.pixel(size.width() - 3, size.height() / 2);
    QVERIFY2(near(left, Qt::red, tolerance), qPrintable(describe(left)));
    QVERIFY2(near(right, Qt::blue, tolerance), qPrintable(describe(right)));
  }

  void loadsGifBlob() {
    // Kept apart from the table because a single pixel has no left and right to sample, and Qt
    // reads GIF but does not write it.
    QImage picture;
    LoadBlobPicture(redGif(), picture);
    QCOMPARE(picture.size(), QSize(1, 1));
    QCOMPARE(QColor(picture.pixel(0, 0)), QColor(Qt::red));
  }

  void shortBlobClearsPicture_data() {
    // Blobs of up to eight bytes count as no picture, even when they hold a whole PNG signature.
    // From nine bytes on, a blob is tried and may raise; see the first row of
    // unreadableBlobKeepsPicture_data.
    QTest::addColumn<QByteArray>("blob");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("B");
    // The explicit length keeps the zero bytes, which would otherwise end the string after BM.
    QTest::newRow("eight bytes") << QByteArray("BM\0\0\0\0\0\0", 8);
    QTest::newRow("eight bytes of png signature") << header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 8);
  }
  void shortBlobClearsPicture() {
    QFETCH(QByteArray, blob);
    // Starts with a real picture, so a null result proves that it was cleared.
    QImage picture = halves(10, 10);
    LoadBlobPicture(blob, picture);
    QVERIFY(picture.isNull());
  }

  void unreadableBlobKeepsPicture_data() {
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QString>("message");  // the whole message, or its start followed by "…"
    QTest::newRow("nine bytes") << QByteArray("123456789") << "Invalid image";
    QTest::newRow("text") << QByteArray(200, 'x') << "Invalid image";
    // This one unpacks without error, but what comes out is no picture, so the message is the same
    // as for plain text.
    QTest::newRow("compressed text") << zlibCompressed(QByteArray(500, 'x')) << "Invalid image";
    QTest::newRow("truncated compressed png")
        << zlibCompressed(written(halves(40, 20), "png")).left(30) << "Invalid image";
    QByteArray emf = header({1, 0, 0, 0}, 100);
    emf.replace(40, 4, " EMF");
    QTest::newRow("enhanced metafile") << emf << "Metafile pictures (WMF/EMF) cannot be read on this system";
    QTest::newRow("placeable metafile") << header({0xD7, 0xCD, 0xC6, 0x9A}, 100)
                                        << "Metafile pictures (WMF/EMF) cannot be read on this system";
    // From here on the signature is recognised and the failure comes later, while decoding. Only
    // the start of the message is compared, since more text may follow it.
    QTest::newRow("damaged png") << header({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 100) << "Invalid image…";
    QTest::newRow("damaged jpeg") << header({0xFF, 0xD8}, 100) << "Invalid image…";
    QTest::newRow("damaged bmp") << header({'B', 'M'}, 100) << "Invalid image…";
  }
  void unreadableBlobKeepsPicture() {
    QFETCH(QByteArray, blob);
    QFETCH(QString, message);
    // Kept for the comparison at the end: a failed load must leave the caller's picture as it was,
    // whereas a short blob clears it.
    const QImage before = halves(10, 10);
    QImage picture = before;
    try {
      LoadBlobPicture(blob, picture);
      QFAIL("no exception");
    } catch (const EInvalidGraphic& e) {
      QCOMPARE(e.className(), QStringLiteral("EInvalidGraphic"));
      // chopped(1) drops the closing mark, so "Invalid image…" is compared as the prefix "Invalid
      // image".
      if (message.endsWith(u'…'))
        QVERIFY2(e.message().startsWith(message.chopped(1)), qPrintable(e.message()));
      else
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(picture, before);
  }

  // The blob column of a real table, as the signature cards read it.
  void loadsPictureFromBlobField() {
    const DbParams params = TestDatabase::freshSchema();
    {
      // The inner scope destroys the queries and then the connection before the schema is dropped.
      DbConnection db(QStringLiteral("test"));
      db.setParams(params);
      db.open();
      db.exec(QStringLiteral("CREATE TABLE fotos (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, foto LONGBLOB NULL)"));
      const QByteArray png = written(halves(30, 12), "png");
      TQrySCRIPT insert(&db);
      // One statement inserts the plain, the packed and the NULL picture; the rising ids let ORDER
      // BY id return them in that order.
      insert.setSQL(QStringLiteral("INSERT INTO fotos (foto) VALUES (:raw), (:packed), (NULL)"));
      insert.setParam(QStringLiteral("raw"), png);
      insert.setParam(QStringLiteral("packed"), zlibCompressed(png));
      insert.execute();

      TQryCONSULTA q(&db);
      q.setSQL(QStringLiteral("SELECT foto FROM fotos ORDER BY id"));
      q.open();
      QCOMPARE(q.recordCount(), 3);
      for (int row = 0; row < 2; ++row) {
        QImage picture;
        LoadBlobPicture(q.fieldByName(QStringLiteral("foto")), picture);
        QCOMPARE(picture.size(), QSize(30, 12));
        QCOMPARE(QColor(picture.pixel(1, 1)), QColor(Qt::red));
        // After the second pass this leaves the query on the third row, the NULL one, which is
        // read below the loop.
        q.next();
      }
      // A NULL field acts like an empty blob: the picture passed in is cleared and nothing is
      // raised.
      QImage picture = halves(4, 4);
      LoadBlobPicture(q.fieldByName(QStringLiteral("foto")), picture);
      QVERIFY(picture.isNull());
    }
    TestDatabase::dropSchema();
  }

  // ----------------------------------------------------------------- JPEG

  void bitmapToJpeg_data() {
    QTest::addColumn<QImage>("bitmap");
    // The rows vary pixel format and size. 33 x 17 does not fill whole 8 x 8 JPEG blocks, and the
    // indexed picture has to be looked up in its palette.
    QTest::newRow("rgb32") << halves(64, 48);
    QTest::newRow("argb32") << halves(33, 17, QImage::Format_ARGB32);
    QTest::newRow("rgb888") << halves(16, 16, QImage::Format_RGB888);
    QTest::newRow("indexed") << halves(20, 10).convertToFormat(QImage::Format_Indexed8);
    QTest::newRow("one pixel") << halves(1, 1);
  }
  void bitmapToJpeg() {
    QFETCH(QImage, bitmap);
    const QSize size = bitmap.size();
    // Read from the source and not assumed to be red, because the one-pixel picture is blue.
    const QRgb leftColour = bitmap.pixel(0, 0);
    const JpegImage jpeg = BitmapToJpeg(bitmap);
    QCOMPARE(QSize(jpeg.width(), jpeg.height()), size);
    // Detection refuses fewer than 44 bytes, so a shorter file is replaced by an empty one and
    // None is expected.
    QCOMPARE(DetectGraphicClass(jpeg.data().size() >= 44 ? jpeg.data() : QByteArray()),
             jpeg.data().size() >= 44 ? GraphicClass::Jpeg : GraphicClass::None);
    // A complete JPEG opens with the start-of-image marker and closes with the end-of-image
    // marker.
    QVERIFY(jpeg.data().startsWith("\xFF\xD8"));
    QVERIFY(jpeg.data().endsWith("\xFF\xD9"));
    // Another decoder reads it as well.
    QImage other;
    QVERIFY(other.loadFromData(jpeg.data(), "jpeg"));
    QCOMPARE(other.size(), size);
    const QImage back = jpeg.toImage();
    QCOMPARE(back.size(), size);
    QVERIFY2(near(back.pixel(0, 0), QColor(leftColour), 40), qPrintable(describe(back.pixel(0, 0))));
  }

  void bitmapToJpegUsesDefaultQuality() {
    const QImage img = halves(64, 64);
    // Equal bytes show that BitmapToJpeg uses the default quality. The smaller file at quality 10
    // shows that the quality argument reaches the encoder.
    QCOMPARE(BitmapToJpeg(img).data(), JpegImage::encode(img, JpegImage::kDefaultQuality).data());
    QVERIFY(JpegImage::encode(img, 10).data().size() < BitmapToJpeg(img).data().size());
  }

  void emptyBitmapIsNotCoded() {
    // A null image has no pixels to code, so an exception is expected, not an empty JPEG.
    QVERIFY_THROWS_EXCEPTION(Exception, BitmapToJpeg(QImage()));
  }

  void jpegHeaderAndDamage() {
    const QByteArray data = BitmapToJpeg(halves(21, 13)).data();
    // fromData reads width and height from the header and keeps the bytes unchanged.
    const JpegImage j = JpegImage::fromData(data);
    QCOMPARE(j.width(), 21);
    QCOMPARE(j.height(), 13);
    QCOMPARE(j.data(), data);
    QVERIFY_THROWS_EXCEPTION(Exception, JpegImage::fromData(QByteArray()));
    QVERIFY_THROWS_EXCEPTION(Exception, JpegImage::fromData(QByteArray(100, 'x')));
    // A frame header marker follows the start marker, but only zeros come after it, so no usable
    // size can be read.
    QVERIFY_THROWS_EXCEPTION(Exception, JpegImage::decode(header({0xFF, 0xD8, 0xFF, 0xC0}, 100)));
    // A cut file decodes what is there and keeps its size.
    QImage noise(64, 64, QImage::Format_RGB32);
    // The fixed seed gives the same noise on each run. Noise compresses badly, so pixel data makes
    // up most of the file and a cut at four fifths falls inside it.
    QRandomGenerator random(7);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) noise.setPixel(x, y, random.generate() | 0xFF000000u);
    const QByteArray full = BitmapToJpeg(noise).data();
    QCOMPARE(JpegImage::decode(full.left(full.size() * 4 / 5)).size(), QSize(64, 64));
  }

  void decodesGreyAndCmykJpeg() {
    QImage grey(12, 8, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    // A one-channel JPEG must stay Grayscale8 and not be widened to colour.
    const QImage g = JpegImage::decode(written(grey, "jpeg"));
    QCOMPARE(g.format(), QImage::Format_Grayscale8);
    QCOMPARE(g.size(), QSize(12, 8));
    QVERIFY2(qAbs(qGray(g.pixel(5, 5)) - 90) <= 3, qPrintable(describe(g.pixel(5, 5))));

    // In the inverted form this is no cyan, full magenta, full yellow and no black, which together
    // print as red.
    const unsigned char red[4] = {255, 0, 0, 255};
    const QImage c = JpegImage::decode(cmykJpeg(10, 10, red));
    QCOMPARE(c.size(), QSize(10, 10));
    QVERIFY2(near(c.pixel(4, 4), Qt::red, 8), qPrintable(describe(c.pixel(4, 4))));
  }

  // ------------------------------------------------------- LoadPictureAsBitmap

  void loadsPictureFiles_data() {
    // The tolerance applies to both colours sampled; 40 for the JPEG rows, 0 for the lossless
    // ones.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("tolerance");
    const QImage img = halves(24, 10);
    QTest::newRow("png") << "logo.png" << written(img, "png") << 0;
    QTest::newRow("upper-case extension") << "LOGO.PNG" << written(img, "png") << 0;
    QTest::newRow("jpg") << "logo.jpg" << BitmapToJpeg(img).data() << 40;
    QTest::newRow("jpeg") << "logo.jpeg" << BitmapToJpeg(img).data() << 40;
    QTest::newRow("bmp") << "logo.bmp" << written(img, "bmp") << 0;
    QTest::newRow("tif") << "logo.tif" << written(img, "tiff") << 0;
    QTest::newRow("tiff") << "logo.tiff" << written(img, "tiff") << 0;
    QTest::newRow("ico") << "logo.ico" << written(img, "ico") << 0;
  }
  void loadsPictureFiles() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(int, tolerance);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing flushes the content to disk before the file is opened again by path.
    f.close();
    const QImage bitmap = LoadPictureAsBitmap(path);
    QCOMPARE(bitmap.size(), QSize(24, 10));
    // The result has this format whatever the file held, so callers need not deal with alpha or
    // palettes.
    QCOMPARE(bitmap.format(), QImage::Format_RGB32);
    QVERIFY2(near(bitmap.pixel(1, 5), Qt::red, tolerance), qPrintable(describe(bitmap.pixel(1, 5))));
    QVERIFY2(near(bitmap.pixel(22, 5), Qt::blue, tolerance), qPrintable(describe(bitmap.pixel(22, 5))));
  }

  void transparentPartsOfALogoAreWhite() {
    QImage logo(10, 10, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha. Merely dropping the alpha would turn these pixels
    // black, so white proves that the logo was laid over a white ground.
    logo.fill(Qt::transparent);
    logo.setPixel(0, 0, qRgba(255, 0, 0, 255));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(logo.save(path, "png"));
    const QImage bitmap = LoadPictureAsBitmap(path);
    QCOMPARE(QColor(bitmap.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(bitmap.pixel(5, 5)), QColor(Qt::white));
  }

  void unreadablePictureFilesFail_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");  // null: no file
    QTest::addColumn<QString>("messageStart");
    const QByteArray png = written(halves(8, 8), "png");
    // The content of this row and the next is a valid PNG, so only the extension can cause the
    // failure.
    QTest::newRow("unknown extension") << "logo.xyz" << png << "Unknown picture file extension (.xyz)";
    QTest::newRow("no extension") << "logo" << png << "Unknown picture file extension (.)";
    QTest::newRow("missing file") << "nada.png" << QByteArray() << "Cannot open file";
    QTest::newRow("damaged png") << "logo.png" << QByteArray("\x89PNG\r\n\x1a\n garbage garbage") << "Invalid image";
    // The extension chooses the reader; valid content of another format does not help.
    QTest::newRow("png named jpg") << "logo.jpg" << png << "Invalid image";
    // An empty string is not a null array, so this row creates a file of zero bytes, unlike the
    // missing file above.
    QTest::newRow("empty file") << "logo.bmp" << QByteArray("") << "Invalid image";
    QTest::newRow("windows metafile") << "logo.wmf" << header({0xD7, 0xCD, 0xC6, 0x9A}, 100)
                                      << "Metafile pictures (WMF/EMF)";
    // The mark at byte 40 is absent, so the content alone would not be detected as a metafile; the
    // extension, in either case, is enough.
    QTest::newRow("enhanced metafile") << "logo.EMF" << header({1, 0, 0, 0}, 100) << "Metafile pictures (WMF/EMF)";
  }
  void unreadablePictureFilesFail() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, messageStart);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    // The file object lives only in this block, so it is closed before the load.
    if (!content.isNull()) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    try {
      LoadPictureAsBitmap(path);
      QFAIL("no exception");
    } catch (const Exception& e) {
      QVERIFY2(e.message().startsWith(messageStart), qPrintable(e.message()));
    }
  }

  // ---------------------------------------------------------------- scaling

  void resizeToWidth_data() {
    QTest::addColumn<QSize>("from");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("to");
    // The height is the old height times the new width over the old width, with the fraction
    // dropped: 200 * 100 / 300 = 66.67 gives 66.
    QTest::newRow("height truncated, not rounded") << QSize(300, 200) << 100 << QSize(100, 66);
    QTest::newRow("larger") << QSize(200, 100) << 400 << QSize(400, 200);
    QTest::newRow("same width") << QSize(120, 90) << 120 << QSize(120, 90);
    // Guards against an inexact factor: a third rounded slightly down, times 3, would truncate to
    // 0.
    QTest::newRow("exact thirds") << QSize(3, 3) << 1 << QSize(1, 1);
    // 3508 * 800 / 2480 = 1131.6, so 1131.
    QTest::newRow("portrait page") << QSize(2480, 3508) << 800 << QSize(800, 1131);
    QTest::newRow("odd sizes") << QSize(7, 5) << 3 << QSize(3, 2);
  }
  void resizeToWidth() {
    QFETCH(QSize, from);
    QFETCH(int, width);
    QImage bitmap = halves(from.width(), from.height());
    ResizeBitmapToWidth(bitmap, width);
    QTEST(bitmap.size(), "to");
    // In tiny results red and blue may blend, so colours are checked only from 4 pixels of width
    // on. Opposite corners then show that the picture was scaled, not cropped.
    if (bitmap.width() >= 4) {
      QCOMPARE(QColor(bitmap.pixel(0, 0)), QColor(Qt::red));
      QCOMPARE(QColor(bitmap.pixel(bitmap.width() - 1, bitmap.height() - 1)), QColor(Qt::blue));
    }
  }

  void fitInto_data() {
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("to");
    // The smaller of the two ratios sets both sides, and the result is not padded to the box. 200
    // x 100 into 100 x 100 has ratios 0.5 and 1, giving 100 x 50.
    QTest::newRow("wide into square, smaller") << QSize(200, 100) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("wide into square, larger") << QSize(200, 100) << QSize(400, 400) << QSize(400, 200);
    QTest::newRow("tall into square") << QSize(100, 200) << QSize(100, 100) << QSize(50, 100);
    QTest::newRow("same proportions") << QSize(200, 100) << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("truncated") << QSize(300, 200) << QSize(100, 100) << QSize(100, 66);
    QTest::newRow("webcam frame to thumbnail") << QSize(640, 480) << QSize(160, 160) << QSize(160, 120);
    // The height limits here: 120 / 640 = 0.1875 is less than 160 / 480 = 0.33, and 480 * 0.1875 =
    // 90.
    QTest::newRow("portrait frame into landscape box") << QSize(480, 640) << QSize(160, 120) << QSize(90, 120);
  }
  void fitInto() {
    QFETCH(QSize, from);
    QFETCH(QSize, box);
    QImage bitmap = halves(from.width(), from.height());
    FitBitmapInto(bitmap, box.width(), box.height());
    QTEST(bitmap.size(), "to");
    QCOMPARE(QColor(bitmap.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(bitmap.pixel(bitmap.width() - 1, bitmap.height() - 1)), QColor(Qt::blue));
  }

  void emptyBitmapIsNotScaled() {
    QImage empty;
    // A null image has width and height 0, so no ratio can be formed; both functions must raise.
    QVERIFY_THROWS_EXCEPTION(Exception, ResizeBitmapToWidth(empty, 100));
    QVERIFY_THROWS_EXCEPTION(Exception, FitBitmapInto(empty, 100, 100));
  }
};

// Runs with a QCoreApplication only, which is enough because QImage needs no window system.
QTEST_GUILESS_MAIN(tst_ImageHelpers)
#include "tst_ImageHelpers.moc"
