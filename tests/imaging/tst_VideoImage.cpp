// The webcam object over a fake camera: unpacking of every frame code by
// its tables, the "Unknown compression" picture, the frame rate, and the
// drop rules of the ring (UI thread stalled, busy, slot being unpacked).
#include <QtTest>
#include <thread>

#include "imaging/camera/FakeVideoBackend.h"
#include "imaging/camera/SyntheticFrames.h"
#include "imaging/camera/TVideoImage.h"

namespace {
// I420, IYUV and YV12 are planar, with one chroma pair per 2 x 2 pixels; YV12 stores V before U.
// YUY2, YUYV and YUNV are packed, with one chroma pair per two pixels in a row.
constexpr uint32_t kI420 = MakeFourCC('I', '4', '2', '0');
constexpr uint32_t kIYUV = MakeFourCC('I', 'Y', 'U', 'V');
constexpr uint32_t kYV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr uint32_t kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr uint32_t kYUYV = MakeFourCC('Y', 'U', 'Y', 'V');
constexpr uint32_t kYUNV = MakeFourCC('Y', 'U', 'N', 'V');
constexpr uint32_t kMJPG = MakeFourCC('M', 'J', 'P', 'G');

// One device with a single format. The pointer is shared: the test keeps it to push frames while
// the video object uses the same camera.
std::shared_ptr<FakeVideoBackend> camera(int w, int h, uint32_t cc) {
  return std::make_shared<FakeVideoBackend>(
      std::vector<FakeVideoBackend::Device>{{QStringLiteral("Fake"), {{w, h, cc, 0}}}});
}
QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_BGR888);
  img.fill(Qt::black);
  return img;
}
// The alpha bits are added here, so callers pass plain 0xRRGGBB. An empty picture counts as a
// match.
bool allPixels(const QImage& img, QRgb c) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != (c | 0xFF000000u)) return false;
  return true;
}
// A clock the test moves; the streaming thread reads it too.
struct TestClock {
  std::atomic<uint32_t> now{5000};
  // The function refers to this clock and holds no copy, so a new value of now is seen at the next
  // call.
  std::function<uint32_t()> fn() {
    return [this] { return now.load(); };
  }
};
// Pushes frames from a thread of its own, as the device's streaming thread would.
void pushFrom(FakeVideoBackend& b, int n, const std::function<void(int)>& before = {}) {
  // The call of before runs on the pushing thread just ahead of each frame, which lets a test set
  // the arrival time.
  std::thread t([&] {
    for (int i = 0; i < n; ++i) {
      if (before) before(i);
      b.push();
    }
  });
  // The caller waits here, so all pushes are finished when the checks begin. It also means the
  // user-interface thread handles no events meanwhile, which the drop tests use as their stall.
  t.join();
}
}  // namespace

// Two kinds of test: those that hand bytes straight to Unpack on an object with no backend, and
// those that start a fake camera and push frames through it. In the second kind the test controls
// the clock and the idle moments, because both decide whether a frame is kept.
class tst_VideoImage : public QObject {
  Q_OBJECT
 private slots:
  void studioBlackAndWhite_data() {
    QTest::addColumn<uint>("fourcc");
    QTest::addColumn<int>("y");
    QTest::addColumn<uint>("rgb");
    for (uint32_t cc : {kI420, kIYUV, kYV12, kYUY2, kYUYV, kYUNV}) {
      QTest::newRow(qPrintable(FourCCText(cc) + QStringLiteral(" Y16"))) << uint(cc) << 16 << uint(0x000000);
      QTest::newRow(qPrintable(FourCCText(cc) + QStringLiteral(" Y235"))) << uint(cc) << 235 << uint(0xFFFFFF);
    }
  }
  void studioBlackAndWhite() {
    QFETCH(uint, fourcc);
    QFETCH(int, y);
    QFETCH(uint, rgb);
    TVideoImage v(nullptr);
    QImage img = blank(8, 6);
    // Starts from red so that a pixel Unpack leaves untouched fails the comparison.
    img.fill(Qt::red);
    const QByteArray f = SyntheticFrames::Flat(fourcc, 8, 6, uint8_t(y), 128, 128);
    QVERIFY(v.Unpack(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), fourcc, img));
    QVERIFY(v.UnknownCompressionShown().isEmpty());
    // With the constants used in the chroma test below, blue for Y 16 is 4769 - 4769 = 0, and for
    // Y 235 it is 70049 - 4769 = 65280, which over 256 is exactly 255.
    QVERIFY(allPixels(img, rgb));
  }

  void yv12AndI420OfOnePictureAreTheSame() {
    const QImage card = SyntheticFrames::TestCard(64, 48, 3);
    TVideoImage v(nullptr);
    QImage a = blank(64, 48), b = blank(64, 48);
    const QByteArray i420 = SyntheticFrames::Encode(card, kI420), yv12 = SyntheticFrames::Encode(card, kYV12);
    // The bytes must differ, or equal pictures would say nothing about the order of the chroma
    // planes.
    QVERIFY(i420 != yv12);
    v.Unpack(reinterpret_cast<const uint8_t*>(i420.constData()), int(i420.size()), kI420, a);
    v.Unpack(reinterpret_cast<const uint8_t*>(yv12.constData()), int(yv12.size()), kYV12, b);
    QCOMPARE(a, b);
    // The bars come back close to what they were.
    const QColor c = a.pixelColor(4, 4), o = card.pixelColor(4, 4);
    // Going to YUV and back rounds the values, hence a tolerance and not equality.
    QVERIFY(qAbs(c.red() - o.red()) < 4 && qAbs(c.green() - o.green()) < 4 && qAbs(c.blue() - o.blue()) < 4);
  }

  void lumaRowPairsAndPixelPairsShareChroma() {
    const int w = 4, h = 4;
    QByteArray f(w * h * 3 / 2, char(0));
    // Luma is the same everywhere, so any difference between pixels comes from chroma alone.
    for (int i = 0; i < w * h; ++i) f[i] = char(128);
    // U plane 2x2 then V plane 2x2: row 0 reddish, row 1 bluish, columns differ.
    const uint8_t u[4] = {90, 100, 200, 210}, vv[4] = {220, 210, 100, 90};
    for (int i = 0; i < 4; ++i) {
      // The 4 x 4 frame has 24 bytes: Y in 0 to 15, U in 16 to 19 and V in 20 to 23.
      f[w * h + i] = char(u[i]);
      f[w * h + 4 + i] = char(vv[i]);
    }
    TVideoImage v(nullptr);
    QImage img = blank(w, h);
    v.Unpack(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), kI420, img);
    // Pixels on the diagonal of a 2 x 2 block must agree, which covers both the row pair and the
    // column pair.
    QCOMPARE(img.pixel(0, 0), img.pixel(1, 1));
    QCOMPARE(img.pixel(2, 0), img.pixel(3, 1));
    QCOMPARE(img.pixel(0, 2), img.pixel(1, 3));
    QVERIFY(img.pixel(0, 0) != img.pixel(2, 0));
    QVERIFY(img.pixel(0, 1) != img.pixel(0, 2));
    // Exact values of the tables for the first pixel: Y 128, U 90, V 220.
    const int Y = int(std::nearbyint(128 * 298.082));
    // Sums are scaled by 256 and clamped. Y gives 38154; blue is (38154 - 24393) / 256 = 53, green
    // (38154 - 9026 - 11079) / 256 = 70, and red 70974 / 256 = 277, clamped to 255. Each term is
    // rounded before the sum, as a table entry would be.
    const auto c = [](int x) { return std::clamp(x / 256, 0, 255); };
    QCOMPARE(qBlue(img.pixel(0, 0)), c(Y + int(std::nearbyint(90 * 516.412 - 70870.016))));
    QCOMPARE(qGreen(img.pixel(0, 0)), c(Y + int(std::nearbyint(90 * -100.291)) + int(std::nearbyint(220 * -208.12 + 34707.456))));
    QCOMPARE(qRed(img.pixel(0, 0)), c(Y + int(std::nearbyint(220 * 408.583 - 57067.776))));
  }

  void uncompressedFramesAreBottomUp() {
    const QImage card = SyntheticFrames::TestCard(16, 10);
    const QByteArray f = SyntheticFrames::Encode(card, 0);
    // Code 0 stands for uncompressed frames. The first byte is the blue of the bottom left pixel,
    // row 9 of 10.
    QCOMPARE(uchar(f[0]), uchar(qBlue(card.pixel(0, 9))));
    TVideoImage v(nullptr);
    QImage img = blank(16, 10);
    v.Unpack(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), 0, img);
    // No colour conversion is involved, so the picture must come back exactly.
    QCOMPARE(img.convertToFormat(QImage::Format_RGB32), card);
  }

  void motionJpegFramesAreDecoded() {
    const QImage card = SyntheticFrames::TestCard(32, 24);
    const QByteArray f = SyntheticFrames::Encode(card, kMJPG);
    TVideoImage v(nullptr);
    QImage img = blank(32, 24);
    QVERIFY(v.Unpack(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()), kMJPG, img));
    QVERIFY(v.UnknownCompressionShown().isEmpty());
    // JPEG is lossy, so the bar only has to come back close.
    QVERIFY(qAbs(img.pixelColor(2, 2).red() - card.pixelColor(2, 2).red()) < 12);
    QByteArray broken("not a jpeg");
    v.Unpack(reinterpret_cast<const uint8_t*>(broken.constData()), int(broken.size()), kMJPG, img);
    // The same object has just decoded a good frame, so the text must come from the broken one.
    // Using value(1) gives an empty string, not a crash, if the list is too short.
    QCOMPARE(v.UnknownCompressionShown().value(1), QStringLiteral("DataSize: 10  FourCC: MJPG"));
  }

  void framesThatDoNotFitShowUnknownCompression_data() {
    QTest::addColumn<uint>("fourcc");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("second");
    // Sizes must match exactly, not just be large enough: 8 x 6 YUY2 needs 96 bytes and 100 are
    // refused. The padded RGB row is refused for the same reason, since 5 x 6 x 3 = 90 and 96
    // arrive.
    QTest::newRow("YUY2 after a size change") << uint(kYUY2) << 8 << 8 * 6 * 2 + 4 << QStringLiteral("DataSize: 100  FourCC: YUY2");
    QTest::newRow("RGB short") << 0u << 8 << 8 * 6 * 3 - 1 << QStringLiteral("DataSize: 143  FourCC: RGB");
    // Rows of 5 x 3 bytes padded to 16.
    QTest::newRow("RGB padded rows") << 0u << 5 << 16 * 6 << QStringLiteral("DataSize: 96  FourCC: RGB");
    QTest::newRow("I420 short") << uint(kI420) << 8 << 70 << QStringLiteral("DataSize: 70  FourCC: I420");
    // 72 bytes is the right size for 8 x 6 in this layout, so it is the code that is refused, not
    // the length.
    QTest::newRow("unknown code") << uint(MakeFourCC('N', 'V', '1', '2')) << 8 << 72 << QStringLiteral("DataSize: 72  FourCC: NV12");
  }
  void framesThatDoNotFitShowUnknownCompression() {
    QFETCH(uint, fourcc);
    QFETCH(int, width);
    QFETCH(int, size);
    QFETCH(QString, second);
    auto backend = camera(width, 6, fourcc);
    backend->setFrameMaker([size](const VideoFormat&, int) { return QByteArray(size, char(0x80)); });
    TVideoImage v(backend);
    TestClock clock;
    v.Clock = clock.fn();
    // Without an idle moment on record the pushed frame would be dropped and GetBitmap would have
    // nothing to show.
    v.ApplicationIdle();
    QCOMPARE(v.VideoStart(QString()), 0);
    pushFrom(*backend, 1);
    QImage got;
    // No events are handled after the push, so GetBitmap has to fetch the waiting frame without
    // any notification.
    v.GetBitmap(got);
    QCOMPARE(v.UnknownCompressionShown(), (QStringList{QStringLiteral("Unknown compression"), second}));
    QCOMPARE(got.size(), QSize(width, 6));
    QVERIFY(!allPixels(got, 0));  // the text is on it
  }

  void theRateIsKnownAfterSixtyFrames() {
    auto backend = camera(8, 6, kYUY2);
    TVideoImage v(backend);
    TestClock clock;
    v.Clock = clock.fn();
    QCOMPARE(v.VideoStart(QString()), 0);
    // Frame n arrives at 5000 + n * 1000 / 30 ms: 30 frames a second.
    pushFrom(*backend, 59, [&](int i) { clock.now = 5000 + uint32_t((i + 1) * 1000 / 30); });
    // Frame 59 arrives at 5000 + 1966 ms; until the sixtieth the rate stays 0.
    QCOMPARE(v.FramesPerSecond(), 0.0);
    pushFrom(*backend, 1, [&](int) { clock.now = 5000 + 2000; });
    // 60 frames in the 2000 ms since the start. The object has had no idle moment, so frames that
    // are dropped still count towards the rate and the number received.
    QCOMPARE(v.FramesPerSecond(), 30.0);
    QCOMPARE(v.FramesReceived(), 60);
  }

  void framesAreDroppedNotQueuedWhileTheUiThreadIsStalled() {
    auto backend = camera(8, 6, kYUY2);
    TVideoImage v(backend);
    TestClock clock;
    v.Clock = clock.fn();
    int reported = 0;
    v.OnNewVideoFrame = [&](TVideoImage*, int w, int h, const uint8_t* p) {
      // Inside a lambda a failed check leaves only the lambda; the test is still marked as failed,
      // and the frame is not counted.
      QVERIFY(p);
      QCOMPARE(QSize(w, h), QSize(8, 6));
      ++reported;
    };
    QCOMPARE(v.VideoStart(QString()), 0);
    // Never idle yet: every frame is dropped.
    pushFrom(*backend, 3);
    QCOMPARE(v.FramesSkipped(), 3);
    // The event loop goes idle once: its dispatcher is about to wait.
    {
      // A real loop is needed: when it runs out of events it prepares to wait, and that is the
      // moment the object records as idle. The timer then ends it.
      QEventLoop loop;
      QTimer::singleShot(5, &loop, &QEventLoop::quit);
      loop.exec();
    }
    // The user-interface thread now stalls for 1.5 s while 30 frames arrive,
    // one every 50 ms: the first 20 lie within a second of its last idle moment.
    const uint32_t idle = clock.now;
    pushFrom(*backend, 30, [&](int i) { clock.now = idle + uint32_t((i + 1) * 50); });
    // Frame 20 comes exactly 1000 ms after the idle moment and is kept; frame 21, at 1050 ms, is
    // the first dropped. That leaves 10 of the 30, on top of the 3 from before.
    QCOMPARE(v.FramesSkipped(), 3 + 10);
    // Only what came within the second is waiting: no pile of messages.
    QCoreApplication::processEvents();
    QCOMPARE(reported, 20);
    QCoreApplication::processEvents();
    // A second round must bring nothing new: the dropped frames were not put off until later.
    QCOMPARE(reported, 20);
  }

  void aFrameIsDroppedWhileThePreviousOneIsHandled() {
    auto backend = camera(8, 6, kYUY2);
    TVideoImage v(backend);
    TestClock clock;
    v.Clock = clock.fn();
    v.ApplicationIdle();
    int reported = 0;
    int skippedInside = -1;
    v.OnNewVideoFrame = [&](TVideoImage*, int, int, const uint8_t*) {
      ++reported;
      // Only the first call pushes more frames, so the handler cannot nest without end if the busy
      // rule fails.
      if (reported > 1) return;
      // While this frame's slot is pinned, three more arrive: the third
      // would overwrite it and is dropped.
      pushFrom(*backend, 3);
      // Read before events are handled, so it counts only the frame refused by the ring and not
      // the ones refused as busy.
      skippedInside = v.FramesSkipped();
      // Handling them now finds the object busy.
      QCoreApplication::processEvents();
    };
    QCOMPARE(v.VideoStart(QString()), 0);
    pushFrom(*backend, 1);
    QCoreApplication::processEvents();
    QCOMPARE(skippedInside, 1);
    QCOMPARE(reported, 1);
    // One frame was dropped at the pinned slot and the two waiting ones because the object was
    // busy, so the handler ran once for four frames.
    QCOMPARE(v.FramesSkipped(), 1 + 2);
  }

  void nothingChangesBeforeAStart() {
    auto backend = camera(8, 6, kYUY2);
    TVideoImage v(backend);
    // The leftover entry proves that the call empties the list even when there is nothing to put
    // in it.
    QStringList sizes{QStringLiteral("x")};
    v.GetListOfSupportedVideoSizes(sizes);
    QVERIFY(sizes.isEmpty());
    v.SetResolutionByIndex(0);
    QCOMPARE(v.VideoWidth(), 0);
    // The answer is 1 when no camera has the given name and 0 on success. A failed start must
    // leave the object able to start again.
    QCOMPARE(v.VideoStart(QStringLiteral("No such camera")), 1);
    QVERIFY(!v.VideoRunning());
    QCOMPARE(v.VideoStart(QString()), 0);
    QVERIFY(v.VideoRunning());
    v.GetListOfSupportedVideoSizes(sizes);
    QCOMPARE(sizes, QStringList{QStringLiteral("8*6  (YUY2)")});
    v.VideoPause();
    QVERIFY(v.IsPaused());
    v.VideoResume();
    QVERIFY(!v.IsPaused());
    v.VideoStop();
    QVERIFY(!v.VideoRunning());
    // Stopping has to reach the camera itself, not just change the object's own state.
    QCOMPARE(backend->running(), 0);
  }

  void aPlayingCameraIsDrawnOnTheCanvas() {
    auto backend = camera(32, 24, kI420);
    // The fake camera now delivers frames by itself, so nothing is pushed by hand.
    backend->setPlayRate(100);
    TVideoImage v(backend);
    QImage canvas(32, 24, QImage::Format_RGB32);
    // Black to begin with, so a light pixel at the end can only have been drawn from a frame.
    canvas.fill(Qt::black);
    v.SetDisplayCanvas(&canvas);
    int reported = 0;
    v.OnNewVideoFrame = [&](TVideoImage*, int, int, const uint8_t*) { ++reported; };
    QCOMPARE(v.VideoStart(QString()), 0);
    // The macro keeps handling events while it waits, which gives the object the idle moments it
    // needs to accept frames.
    QTRY_VERIFY_WITH_TIMEOUT(reported >= 3, 5000);
    v.VideoStop();
    // The first bar is light grey.
    QVERIFY(qGray(canvas.pixel(1, 1)) > 200);
  }
};

// The "Unknown compression" text is painted with a font, which needs a GUI application; the
// guiless main would not do.
QTEST_MAIN(tst_VideoImage)
#include "tst_VideoImage.moc"
