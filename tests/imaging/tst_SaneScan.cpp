// Scanning through SANE's test device (a private configuration that enables
// only it): the pages of a feeder run, the colour modes, the flatbed's one
// page and the device's failures as the window sees them.
#include <QTemporaryDir>
#include <QtTest>

#include "imaging/scan/TScanDevice.h"

namespace {
// What one call of Acquire leaves behind, with pages and status texts in order of arrival. The
// value Acquire returns replaces the initial end.
struct Run {
  ScanEnd end = ScanEnd::Failed;
  QList<QImage> pages;
  QStringList status;
};
// Runs one scan on a scanner of its own. The callbacks hold r by reference and are used only
// during Acquire, while r is alive. Nothing sets cancel, so no run here ends through it.
Run scan(const ScanOptions& o, const QString& device = QString()) {
  Run r;
  std::atomic<bool> cancel{false};
  ScanEvents ev;
  ev.status = [&](const QString& s) { r.status << s; };
  ev.page = [&](const QImage& img) { r.pages << img; };
  r.end = NewSaneScanner()->Acquire(device, o, ev, cancel);
  return r;
}
// The option name and value are passed on as text to SANE's test device, which then generates the
// named picture itself.
ScanOptions picture(const QString& name, int colour) {
  ScanOptions o;
  o.colorFormat = colour;
  o.deviceOptions = {{QStringLiteral("test-picture"), name}};
  return o;
}
}  // namespace

class tst_SaneScan : public QObject {
  Q_OBJECT
  QTemporaryDir config_;

 private slots:
  // Qt Test runs this before the other slots. The files must be complete and the variable set
  // before the first scanner is made, because SANE looks for its configuration when it is
  // initialised.
  void initTestCase() {
    QFile dll(config_.filePath(QStringLiteral("dll.conf")));
    QVERIFY(dll.open(QIODevice::WriteOnly));
    // dll.conf names the backends SANE loads; with this one line, scanners attached to the machine
    // stay out of the results.
    dll.write("test\n");
    dll.close();
    QFile test(config_.filePath(QStringLiteral("test.conf")));
    QVERIFY(test.open(QIODevice::WriteOnly));
    // Small pages keep the runs short: 20 x 25 mm.
    test.write("number_of_devices 2\nenable-test-options true\nbr_x 20.0\nbr_y 25.0\n");
    test.close();
    // The directory belongs to the test object, so it stays in place for every slot that follows.
    qputenv("SANE_CONFIG_DIR", config_.path().toLocal8Bit());
  }

  void theTestDevicesAreListed() {
    const QStringList devices = NewSaneScanner()->Devices();
    // Two entries because test.conf asks for number_of_devices 2, numbered from 0.
    QCOMPARE(devices, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
  }

  void aFeederRunGivesEveryPageInTheModeAskedFor_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("format");
    QTest::newRow("line art") << 0 << int(QImage::Format_Mono);
    QTest::newRow("grey") << 1 << int(QImage::Format_Grayscale8);
    QTest::newRow("colour") << 2 << int(QImage::Format_RGB888);
    // Modes 1 and 3 both have to arrive as 8-bit grey.
    QTest::newRow("palette as grey") << 3 << int(QImage::Format_Grayscale8);
  }
  void aFeederRunGivesEveryPageInTheModeAskedFor() {
    QFETCH(int, colour);
    QFETCH(int, format);
    const Run r = scan(picture(QStringLiteral("Grid"), colour), QStringLiteral("test:1"));
    QCOMPARE(r.end, ScanEnd::Complete);
    // The test device's feeder holds ten sheets.
    QCOMPARE(r.pages.size(), 10);
    for (const QImage& p : r.pages) {
      QCOMPARE(int(p.format()), format);
      // 20 mm at 300 dpi.
      QCOMPARE(p.width(), 236);
      // 25 mm / 25.4 x 300 = 295.3, cut to 295; the width is 20 / 25.4 x 300 = 236.2, so 236.
      QCOMPARE(p.height(), 295);
    }
    // The whole list is compared: the texts come once per run, not once per page, and the first of
    // them is empty.
    QCOMPARE(r.status, (QStringList{QString(), QStringLiteral("Status: Preparando"),
                                    QStringLiteral("Status: Source was closed."), QStringLiteral("Status: Ready")}));
  }

  void theDevicesFailuresEndTheRun_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("end");
    QTest::newRow("jam") << QStringLiteral("SANE_STATUS_JAMMED") << int(ScanEnd::Jammed);
    QTest::newRow("no paper") << QStringLiteral("SANE_STATUS_NO_DOCS") << int(ScanEnd::NotReady);
    QTest::newRow("i/o") << QStringLiteral("SANE_STATUS_IO_ERROR") << int(ScanEnd::Failed);
  }
  void theDevicesFailuresEndTheRun() {
    QFETCH(QString, code);
    QFETCH(int, end);
    ScanOptions o = picture(QStringLiteral("Solid white"), 1);
    // Makes the device's read calls return this status, so the failure comes after opening, while
    // data is being fetched.
    o.deviceOptions << qMakePair(QStringLiteral("read-return-value"), code);
    const Run r = scan(o);
    QCOMPARE(int(r.end), end);
    QVERIFY(r.pages.isEmpty());
    // Ready must be the last text after a failure too, not only after a complete run.
    QCOMPARE(r.status.last(), QStringLiteral("Status: Ready"));
  }

  void anUnknownDeviceOpensNothing() {
    const Run r = scan(ScanOptions{}, QStringLiteral("test:9"));
    QCOMPARE(r.end, ScanEnd::NoSource);
    // Unlike a run that fails while reading, one that never opens a device reports no status at
    // all, not even Ready.
    QVERIFY(r.status.isEmpty());
  }
};

QTEST_GUILESS_MAIN(tst_SaneScan)
#include "tst_SaneScan.moc"
