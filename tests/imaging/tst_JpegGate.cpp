// The process-wide gate of the own decoder: a caller that finds it taken is
// sent to libjpeg at once, a declined file gives a null bitmap, and the gate
// is free again after every decode.
#include <QtTest>

#include "imaging/jpegdec/JpegGate.h"
#include "support/JpegTestWriter.h"

using namespace jpegtest;

namespace {
QByteArray smallPage() {
  Picture p = makePicture(20, 12, {{2, 2}, {1, 1}, {1, 1}});
  p.comps[0].at(0, 0)[0] = 300;
  p.comps[1].at(0, 0)[0] = -120;
  return encode(p);
}
}  // namespace

class tst_JpegGate : public QObject {
  Q_OBJECT

 private slots:
  void decodesUnderTheGateAndFreesIt() {
    const QByteArray page = smallPage();
    QImage out;
    QVERIFY(JpegDecodeExclusive(page.constData(), size_t(page.size()), out));
    QCOMPARE(out.size(), QSize(20, 12));
    QVERIFY(!jpegdec::decoderBusy().test());
  }

  void busyGateLeavesTheCallerAlone() {
    const QByteArray page = smallPage();
    const QImage before(3, 3, QImage::Format_RGB32);
    QImage out = before;
    QVERIFY(!jpegdec::decoderBusy().test_and_set());
    const bool decoded = JpegDecodeExclusive(page.constData(), size_t(page.size()), out);
    jpegdec::decoderBusy().clear();
    QVERIFY(!decoded);
    QVERIFY(out.constBits() == before.constBits());  // not even detached
    QVERIFY(JpegDecodeExclusive(page.constData(), size_t(page.size()), out));
    QCOMPARE(out.size(), QSize(20, 12));
  }

  void declinedFileGivesANullBitmap_data() {
    QTest::addColumn<QByteArray>("bytes");
    QByteArray progressive = smallPage();
    progressive[findMarker(progressive, 0xC0) + 1] = char(0xC2);
    QTest::newRow("unsupported") << progressive;
    QTest::newRow("damaged") << smallPage().left(200);
  }
  void declinedFileGivesANullBitmap() {
    QFETCH(QByteArray, bytes);
    QImage out(5, 5, QImage::Format_RGB32);
    QVERIFY(JpegDecodeExclusive(bytes.constData(), size_t(bytes.size()), out));
    QVERIFY(out.isNull());
    QVERIFY(!jpegdec::decoderBusy().test());
  }
};

QTEST_GUILESS_MAIN(tst_JpegGate)
#include "tst_JpegGate.moc"
