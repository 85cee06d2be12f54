// The capture stream over a fake camera: devices by name or position, the
// sorted size list and the device's own format index, stream info, pause
// and resume, and frames reaching the receiver.
#include <QtTest>

#include "imaging/camera/FakeVideoBackend.h"
#include "imaging/camera/TVideoSample.h"

namespace {
constexpr uint32_t kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
// Each call builds a fresh backend, so no test sees another's format or play state. The odd
// entries are deliberate: blanks around the first name, a negative height and a zero code in the
// second camera's first format, and a third camera whose name looks like a position. The first
// camera lists its sizes largest first, so the sorted list runs the other way.
std::shared_ptr<FakeVideoBackend> threeCameras() {
  return std::make_shared<FakeVideoBackend>(std::vector<FakeVideoBackend::Device>{
      {QStringLiteral("  Integrated Camera "),
       {{1280, 720, kYUY2, 0}, {640, 480, kYUY2, 0}, {640, 360, MakeFourCC('M', 'J', 'P', 'G'), 0}}},
      {QStringLiteral("USB Document Camera"), {{800, -600, 0, 0}, {800, 600, kYUY2, 0}}},
      {QStringLiteral("#3"), {{320, 240, kYUY2, 0}}},
  });
}
}  // namespace

class tst_VideoSample : public QObject {
  Q_OBJECT
 private slots:
  // Positions count from 1, so "#1" is index 0. An empty or blank wish takes the first device,
  // while "#0", "#9" and "#10" find nothing instead of falling back to it. "#3" gives index 2 both
  // as the third position and as the literal name.
  void devicesAreFoundByNameOrPosition_data() {
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<int>("index");
    QTest::newRow("empty is the first") << QString() << 0;
    QTest::newRow("blank is the first") << QStringLiteral("   ") << 0;
    QTest::newRow("#1") << QStringLiteral("#1") << 0;
    QTest::newRow("#2") << QStringLiteral("#2") << 1;
    QTest::newRow("#0 binds none") << QStringLiteral("#0") << -1;
    QTest::newRow("#10 binds none") << QStringLiteral("#10") << -1;
    QTest::newRow("#9 past the list") << QStringLiteral("#9") << -1;
    QTest::newRow("case and blanks") << QStringLiteral(" usb document CAMERA  ") << 1;
    QTest::newRow("literal name") << QStringLiteral("#3") << 2;
    QTest::newRow("unknown") << QStringLiteral("Other") << -1;
  }
  void devicesAreFoundByNameOrPosition() {
    QFETCH(QString, wanted);
    QFETCH(int, index);
    auto backend = threeCameras();
    QCOMPARE(FindVideoDevice(backend->devices(), wanted), index);
    TVideoSample s(backend);
    // The marker text shows whether the output was written: a failed start must leave it alone.
    QString selected = QStringLiteral("unchanged");
    const int32_t hr = s.StartVideo(wanted, false, selected);
    if (index < 0) {
      QVERIFY(hr < 0);
      QCOMPARE(selected, QStringLiteral("unchanged"));
      QCOMPARE(s.GetPlayState(), PS_Stopped);
    } else {
      QCOMPARE(hr, kVideoOk);
      // What comes back is the device's own trimmed name, not the wish: " usb document CAMERA  "
      // gives "USB Document Camera".
      QCOMPARE(selected, backend->devices()[index].trimmed());
      QCOMPARE(s.GetPlayState(), PS_Running);
    }
  }

  void theSizeListIsSortedAndPointsAtTheDevicesOwnFormat() {
    auto backend = threeCameras();
    TVideoSample s(backend);
    QStringList lines;
    s.GetListOfVideoSizes(lines);
    QVERIFY(lines.isEmpty());  // stopped
    QString sel;
    QCOMPARE(s.StartVideo(QString(), false, sel), kVideoOk);
    QCOMPARE(sel, QStringLiteral("Integrated Camera"));
    s.GetListOfVideoSizes(lines);
    QCOMPARE(lines, (QStringList{QStringLiteral("640*360  (MJPG)"), QStringLiteral("640*480  (YUY2)"),
                                 QStringLiteral("1280*720  (YUY2)")}));
    // The sorted list holds the device's formats in the order 2, 1, 0, so entry 1 is the device's
    // format 1, 640x480.
    QCOMPARE(s.SetVideoSizeByListIndex(1), kVideoOk);
    QCOMPARE(backend->lastFormatSet(), 1);
    int w, h;
    uint32_t cc = 0;
    QCOMPARE(s.GetStreamInfo(w, h, cc), kVideoOk);
    QCOMPARE(QSize(w, h), QSize(640, 480));
    QCOMPARE(cc, kYUY2);
    // Valid entries are 0 to 2. Just outside them the call answers kVideoNothing, and the stream
    // keeps running with the format it had.
    QCOMPARE(s.SetVideoSizeByListIndex(-1), kVideoNothing);
    QCOMPARE(s.SetVideoSizeByListIndex(3), kVideoNothing);
    QCOMPARE(s.GetPlayState(), PS_Running);
    QCOMPARE(backend->lastFormatSet(), 1);
  }

  // Sorting goes by width, then height: 320x200 (index 3) comes before 320x240 (index 1). The two
  // 640x480 entries compare equal and must stay as 0, 2, so the sort has to be stable. A zero code
  // is shown as "RGB ".
  void equalSizesKeepTheirOrder() {
    const auto sorted = SortedFormats({{640, 480, kYUY2, 0}, {320, 240, 0, 0}, {640, 480, MakeFourCC('M', 'J', 'P', 'G'), 0},
                                       {320, 200, kYUY2, 0}});
    QCOMPARE(int(sorted.size()), 4);
    QCOMPARE(sorted[0].OIndex, 3);
    QCOMPARE(sorted[1].OIndex, 1);
    QCOMPARE(sorted[1].FourCC, QStringLiteral("RGB "));
    QCOMPARE(sorted[2].OIndex, 0);
    QCOMPARE(sorted[3].OIndex, 2);
  }

  void aTopDownDeviceReportsAPositiveHeight() {
    TVideoSample s(threeCameras());
    QString sel;
    QCOMPARE(s.StartVideo(QStringLiteral("#2"), false, sel), kVideoOk);
    int w, h;
    // Starts at a value no format has, so the 0 below must have been written by the call. It also
    // tells the first format, 800x-600, from the 800x600 YUY2 one.
    uint32_t cc = 99;
    QCOMPARE(s.GetStreamInfo(w, h, cc), kVideoOk);
    QCOMPARE(h, 600);
    QCOMPARE(cc, 0u);
  }

  // A stream that was never started answers kVideoNothing to both calls. Once started, repeating a
  // pause or a resume is still kVideoOk and keeps the state. After the preview is switched off,
  // resuming answers as it did before the start.
  void pauseAndResume() {
    TVideoSample s(threeCameras());
    QCOMPARE(s.ResumeVideo(), kVideoNothing);
    QCOMPARE(s.PauseVideo(), kVideoNothing);
    QString sel;
    QCOMPARE(s.StartVideo(QString(), false, sel), kVideoOk);
    QCOMPARE(s.PauseVideo(), kVideoOk);
    QCOMPARE(s.GetPlayState(), PS_Paused);
    QCOMPARE(s.PauseVideo(), kVideoOk);
    QCOMPARE(s.ResumeVideo(), kVideoOk);
    QCOMPARE(s.GetPlayState(), PS_Running);
    QCOMPARE(s.ResumeVideo(), kVideoOk);
    QCOMPARE(s.SetPreviewState(false), kVideoOk);
    QCOMPARE(s.ResumeVideo(), kVideoNothing);
  }

  void framesReachTheReceiverOnlyOnceItIsSet() {
    auto backend = threeCameras();
    TVideoSample s(backend);
    QString sel;
    QCOMPARE(s.StartVideo(QStringLiteral("#3"), false, sel), kVideoOk);
    // The result of push tells whether the stream took the frame, not whether somebody received
    // it.
    QVERIFY(backend->push(QByteArray("abc")));  // dropped: no receiver
    std::atomic<int> got{0};
    QByteArray last;
    s.SetCallBack([&](const uint8_t* pb, int size) {
      // The bytes are copied, so the comparison below does not depend on the buffer outliving the
      // callback.
      last = QByteArray(reinterpret_cast<const char*>(pb), size);
      ++got;
    });
    QVERIFY(backend->push(QByteArray("frame")));
    // Read straight after push with no waiting, so the callback must have run before push
    // returned.
    QCOMPARE(got.load(), 1);
    QCOMPARE(last, QByteArray("frame"));
    QVERIFY(s.PauseVideo() == kVideoOk);
    QVERIFY(!backend->push(QByteArray("paused")));
    QCOMPARE(got.load(), 1);
  }
};

QTEST_GUILESS_MAIN(tst_VideoSample)
#include "tst_VideoSample.moc"
