// The blank-page rule: light and black shares against the pixel
// sensitivity, at every depth, sampled within each row.
#include <QtTest>

#include "imaging/scan/BlankPage.h"

namespace {
// A white grey page of w x h with `dark` pixels of text (grey 40) in its first rows.
QImage greyPage(int w, int h, int dark, int text = 40) {
  QImage img(w, h, QImage::Format_Grayscale8);
  img.fill(255);
  for (int i = 0; i < dark; ++i) img.scanLine(i / w)[i % w] = uchar(text);
  return img;
}
}  // namespace

class tst_BlankPage : public QObject {
  Q_OBJECT
 private slots:
  void pagesAgainstTheSensitivity_data() {
    QTest::addColumn<QImage>("page");
    QTest::addColumn<bool>("blank");
    const int w = 200, h = 100;  // 20000 pixels
    QTest::newRow("99.7% light: dropped") << greyPage(w, h, 60) << true;
    QTest::newRow("99.0% light: kept") << greyPage(w, h, 200) << false;
    QTest::newRow("exactly 99.5%: kept") << greyPage(w, h, 100) << false;
    QTest::newRow("99.7% light, black text") << greyPage(w, h, 60, 0) << true;
    QTest::newRow("99.0% light, black text") << greyPage(w, h, 200, 0) << false;
    QImage black(w, h, QImage::Format_Grayscale8);
    black.fill(0);
    QTest::newRow("all black") << black << true;
    // Light only from the colour sensitivity up: 199 is not light.
    QImage dim(w, h, QImage::Format_Grayscale8);
    dim.fill(199);
    QTest::newRow("all grey 199") << dim << false;
    QImage grid(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) grid.scanLine(y)[x] = ((x / 10 + y / 10) % 2) ? 255 : 0;
    QTest::newRow("black and white grid") << grid << false;
    QImage colour(w, h, QImage::Format_RGB32);
    colour.fill(qRgb(250, 250, 240));
    QTest::newRow("24/32-bit near white") << colour << true;
    QImage tinted(w, h, QImage::Format_RGB32);
    tinted.fill(qRgb(255, 255, 60));  // average 190
    QTest::newRow("32-bit yellow") << tinted << false;
    QImage rgb = colour.convertToFormat(QImage::Format_RGB888);
    QTest::newRow("24-bit near white") << rgb << true;
  }
  void pagesAgainstTheSensitivity() {
    QFETCH(QImage, page);
    QFETCH(bool, blank);
    QCOMPARE(BlankPage::IsBlank(page, 995, 200), blank);
  }

  void oneBitRowsCountUniformBytesWithinTheRow() {
    // 20 pixels: two full bytes and four pixels of a third, whose padding
    // bits must not count or spoil the byte.
    const uint8_t white[3] = {0x00, 0x00, 0x0F};  // padding bits set
    BlankPage::Samples s;
    BlankPage::CountRow(white, 20, 1, 200, s);
    QCOMPARE(s.black, 20);  // 0 bytes: the row's own 20 pixels
    QCOMPARE(s.light, 0);
    const uint8_t mixed[3] = {0xFF, 0x5A, 0xF0};
    BlankPage::Samples m;
    BlankPage::CountRow(mixed, 20, 1, 200, m);
    QCOMPARE(m.light, 8 + 4);
    QCOMPARE(m.black, 0);
    // A lineart page of text: mostly white bytes, some mixed ones.
    QImage page(160, 100, QImage::Format_Mono);
    page.fill(0);
    QVERIFY(BlankPage::IsBlank(page, 995, 200));
    for (int y = 0; y < 100; y += 2) page.scanLine(y)[y % 20] = 0x5A;
    QVERIFY(!BlankPage::IsBlank(page, 995, 200));  // 50 of 2000 bytes mixed: 97.5%
  }

  void fourBitRowsTakeEachNibble() {
    // 5 pixels: 15 (255), 0 (black), 12 (204), 11 (187), 15; the last
    // byte's low nibble is padding.
    const uint8_t row[3] = {0xF0, 0xCB, 0xF7};
    BlankPage::Samples s;
    BlankPage::CountRow(row, 5, 4, 200, s);
    QCOMPARE(s.light, 3);
    QCOMPARE(s.black, 1);
    BlankPage::Samples none;
    BlankPage::CountRow(row, 5, 16, 200, none);
    QCOMPARE(none.light + none.black, 0);
  }
};

QTEST_GUILESS_MAIN(tst_BlankPage)
#include "tst_BlankPage.moc"
