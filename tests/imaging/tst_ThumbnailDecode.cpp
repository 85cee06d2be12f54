// A tile's picture decoded at reduced scale: the size FitBitmapInto gives the
// whole page, and the picture of the whole page decoded and scaled down.
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "core/kernel/Exceptions.h"
#include "core/kernel/ImageHelpers.h"
#include "core/kernel/JpegImage.h"
#include "imaging/pageset/ThumbnailDecode.h"

namespace {
// Broad coloured bands and a dark frame: what a tile still shows of a page.
QImage page(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(QColor(246, 243, 236));
  QPainter p(&img);
  const int bands = 5;
  // Each band fills the upper half of its fifth of the page, in the left half only. At a height of
  // 420 the bands start at 0, 84, 168, 252 and 336 and are 42 high.
  for (int i = 0; i < bands; ++i)
    p.fillRect(0, i * size.height() / bands, size.width() / 2, size.height() / (2 * bands),
               QColor::fromHsv(i * 70, 200, 180));
  // A dark block at the top right makes the page lopsided, so a mirrored or turned thumbnail would
  // raise the mean difference.
  p.fillRect(size.width() * 2 / 3, 0, size.width() / 3, size.height() / 3, QColor(20, 20, 90));
  return img;
}

// Mean distance per colour channel on the 0 to 255 scale; every channel off by 4 gives 4.0. The
// loops follow the size of a, so b must be the same size, which the caller checks first. Both are
// converted to RGB32 so that grey and colour pictures can be compared.
double meanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}
}  // namespace

class tst_ThumbnailDecode : public QObject {
  Q_OBJECT
 private slots:
  void theTileShowsTheWholePageScaledDown_data() {
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<bool>("grey");
    // The height decides here: 108 / 1754 = 0.0616 is less than 78 / 1240 = 0.0629. In the
    // landscape row it is the width, 78 / 1754 = 0.0445.
    QTest::newRow("A4 at 150 dpi, strip tile") << QSize(1240, 1754) << QSize(78, 108) << false;
    QTest::newRow("grey page") << QSize(1240, 1754) << QSize(78, 108) << true;
    QTest::newRow("landscape page, width bound") << QSize(1754, 1240) << QSize(78, 108) << false;
    // Neither side is a multiple of 8: 997 = 124 x 8 + 5 and 1403 = 175 x 8 + 3, so the last
    // blocks are only partly filled.
    QTest::newRow("odd size, no whole blocks") << QSize(997, 1403) << QSize(131, 170) << false;
    // The scale is 160 / 420 = 0.38.
    QTest::newRow("small page, scale above 1/8") << QSize(300, 420) << QSize(120, 160) << false;
    QTest::newRow("page smaller than the tile") << QSize(60, 80) << QSize(120, 160) << false;
  }
  void theTileShowsTheWholePageScaledDown() {
    QFETCH(QSize, pageSize);
    QFETCH(QSize, tile);
    QFETCH(bool, grey);
    QImage source = page(pageSize);
    if (grey) source = source.convertToFormat(QImage::Format_Grayscale8);
    const QByteArray jpeg = JpegImage::encode(source, 75).data();
    // The reference starts from the same JPEG bytes as the thumbnail, so compression loss is in
    // both pictures and does not count as a difference.
    QImage whole = JpegImage::decode(jpeg);
    FitBitmapInto(whole, tile.width(), tile.height());
    const QImage thumb = DecodeThumbnail(jpeg, tile);
    // The sizes must match exactly, and this has to come before the pixel comparison, which reads
    // both pictures at the same positions.
    QCOMPARE(thumb.size(), whole.size());
    QVERIFY2(meanDifference(thumb, whole) < 4.0, qPrintable(QString::number(meanDifference(thumb, whole))));
  }

  void withoutATileThePageComesWhole() {
    const QByteArray jpeg = JpegImage::encode(page(QSize(200, 280)), 75).data();
    // A default QSize is invalid (-1 x -1) and stands for no tile.
    QCOMPARE(DecodeThumbnail(jpeg, QSize()).size(), QSize(200, 280));
  }

  void damagedBytesAreRefused() {
    QByteArray jpeg = JpegImage::encode(page(QSize(200, 280)), 75).data();
    // Forty bytes end inside the JPEG's header, before any picture data.
    QVERIFY_THROWS_EXCEPTION(Exception, DecodeThumbnail(jpeg.left(40), QSize(78, 108)));
    QVERIFY_THROWS_EXCEPTION(Exception, DecodeThumbnail(QByteArray(), QSize(78, 108)));
  }
};

QTEST_MAIN(tst_ThumbnailDecode)
#include "tst_ThumbnailDecode.moc"
