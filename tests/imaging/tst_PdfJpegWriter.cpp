// The PDF of JPEG pages: each page's stored bytes unchanged in the file, the
// page sized at 300 dpi, as pdfinfo and pdfimages read the file.
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "imaging/pdf/PdfJpegWriter.h"

namespace {
// Paints one flat colour, so the size and the component count are what set the pages apart.
// Format_Grayscale8 is saved as a JPEG of one component and Format_RGB32 as one of three, the 1
// and 3 that the rows below expect.
QByteArray jpeg(int w, int h, bool grey, int q = 70) {
  QImage img(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
  img.fill(grey ? QColor(200, 200, 200) : QColor(30, 120, 200));
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  img.save(&b, "JPEG", q);
  return out;
}
// Gives back standard output only. A program that cannot be started and one that takes longer than
// 30 s both give an empty string, so a tool absent from the path shows up as a failed match, not
// as a skipped test.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// The page test needs the pdfinfo and pdfimages programs; the other tests call the PdfJpeg
// functions on bytes in memory.
class tst_PdfJpegWriter : public QObject {
  Q_OBJECT
 private slots:
  void framesAreRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("components");
    QTest::newRow("grey") << jpeg(33, 20, true) << 33 << 1;
    QTest::newRow("colour") << jpeg(64, 10, false) << 64 << 3;
    QTest::newRow("not a jpeg") << QByteArray("GIF89a....") << 0 << 0;
    // Thirty bytes cannot reach past the first quantisation table, so the start marker is valid
    // but the frame header with the width and components is absent.
    QTest::newRow("cut before the frame") << jpeg(33, 20, true).left(30) << 0 << 0;
  }
  void framesAreRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, components);
    const auto info = PdfJpeg::ReadJpegInfo(bytes);
    // A width of 0 in a row means that no info may come back; its component count is then not
    // looked at.
    QCOMPARE(bool(info), width > 0);
    if (info) {
      QCOMPARE(info->width, width);
      QCOMPARE(info->components, components);
    }
  }

  void threePagesOfMixedSizesAsPdfToolsSeeThem() {
    QTemporaryDir dir;
    // A4 at 300 dpi, a small colour slip and a landscape page.
    const QList<QByteArray> pages = {jpeg(2480, 3508, true, 40), jpeg(600, 300, false), jpeg(1200, 900, true)};
    QStringList files;
    for (int i = 0; i < pages.size(); ++i) {
      const QString f = dir.filePath(QStringLiteral("p%1.JPG").arg(i));
      QFile out(f);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(pages[i]);
      out.close();
      files << f;
    }
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    PdfJpeg::WriteFile(pdf, files, 300, QDateTime(QDate(2026, 3, 5), QTime(10, 20, 30), QTimeZone::utc()));
    QFile in(pdf);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Looks for each JPEG as one unbroken run of bytes. Encoding a page again, or wrapping its
    // stream in a further filter, would fail here even if the page looked the same.
    for (const QByteArray& p : pages) QVERIFY(bytes.contains(p));

    // The page range makes pdfinfo print a numbered size line for each page, which the patterns
    // below rely on.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                          QStringLiteral("3"), pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))), qPrintable(info));
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Ledrano"))));
    // 2480 x 3508 px at 300 dpi: 595.2 x 841.92 pt, an A4 page.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595\\.2 x 841\\.92 pts \\(A4\\)"))),
             qPrintable(info));
    // 600 px x 72 / 300 = 144 pt and 300 px gives 72 pt; likewise 1200 x 900 px gives 288 x 216 pt
    // for page 3.
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+144 x 72 pts"))));
    QVERIFY(info.contains(QRegularExpression(QStringLiteral("Page\\s+3 size:\\s+288 x 216 pts"))));

    const QString list = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // The first two lines of the listing are the column titles and a rule.
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // One image per page; this also guards the indexing of lines in the loop.
    QCOMPARE(lines.size(), 3);
    const QList<QSize> sizes = {{2480, 3508}, {600, 300}, {1200, 900}};
    for (int i = 0; i < 3; ++i) {
      // Collapsing the padding turns the columns into fixed field numbers. The object column holds
      // two numbers, object and generation, so x-ppi is field 12 and the size field 14.
      const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
      QCOMPARE(f.value(0).toInt(), i + 1);                 // page
      QCOMPARE(f.value(3).toInt(), sizes[i].width());      // width
      QCOMPARE(f.value(4).toInt(), sizes[i].height());     // height
      QCOMPARE(f.value(5), i == 1 ? QStringLiteral("rgb") : QStringLiteral("gray"));
      QCOMPARE(f.value(8), QStringLiteral("jpeg"));        // DCT, as stored
      QCOMPARE(f.value(12), QStringLiteral("300"));     // x-ppi
      // The stored size as pdfimages rounds it ("812B", "12.3K", "1.2M").
      const QString shown = f.value(14);
      // "12.3K" has the unit 1024 and reads as 12.3 x 1024 = 12595.2 bytes. One decimal can be off
      // by 0.05 of a unit, about 51 bytes for K, which is the tolerance below; the extra 0.5
      // covers sizes shown in plain bytes.
      const double unit = shown.endsWith(QLatin1Char('M')) ? 1048576.0 : shown.endsWith(QLatin1Char('K')) ? 1024.0 : 1.0;
      const double listed = shown.left(shown.size() - 1).toDouble() * unit;
      QVERIFY2(qAbs(listed - pages[i].size()) <= unit * 0.05 + 0.5, qPrintable(lines[i]));
    }
  }

  void aPageThatIsNotAJpegFailsTheExport() {
    PdfJpeg::Document d;
    // The first page is good, so a single bad page after it must be enough to make Write throw.
    d.pages = {{jpeg(10, 10, true)}, {QByteArray("nope")}};
    QVERIFY_THROWS_EXCEPTION(std::exception, PdfJpeg::Write(d));
  }
};

QTEST_GUILESS_MAIN(tst_PdfJpegWriter)
#include "tst_PdfJpegWriter.moc"
