// The card's fingerprint frame, its protection at rest, enrolment through a
// reader, and the photo cut from a webcam frame.
#include <QPainter>
#include <QtTest>
#include <deque>

#include "core/kernel/JpegImage.h"
#include "core/kernel/OfficeKey.h"
#include "notes/autografo/Biometria.h"
#include "imaging/camera/FakeVideoBackend.h"
#include "notes/autografo/Foto.h"
#include "notes/autografo/TMyVideoImage.h"

namespace {
// A reader that plays back what the test queued.
class FakeReader : public IFingerprintReader {
 public:
  // Answers of iniciar and abrir. Setting one to false makes an enrolment stop at that step.
  bool library = true;
  bool device = true;
  // One entry for each expected enrolar call, taken from the front; nullopt stands for an
  // enrolment given up. The queue must not run dry, because front() on an empty deque is
  // undefined.
  std::deque<std::optional<QByteArray>> prints;
  QList<Biometria::Mao> asked;
  // Counts the fechar calls, so a test can check that the reader is closed once per enrolment.
  int closed = 0;
  bool iniciar(QString*) override { return library; }
  bool abrir(QString*) override { return device; }
  std::optional<QByteArray> enrolar(Biometria::Mao mao, QString*) override {
    asked << mao;
    auto p = prints.front();
    prints.pop_front();
    return p;
  }
  void fechar() override { ++closed; }
};

QByteArray key() { return QByteArray(OfficeKey::kKeySize, '\x5a'); }
}  // namespace

class TestAutografoBiometria : public QObject {
  Q_OBJECT
 private slots:
  void frameRoundTripsAndKeepsItsLayout();
  void framesWhoseSizesDoNotAddUpAreRefused();
  void enrolledMeansMoreThanAHundredBytes_data();
  void enrolledMeansMoreThanAHundredBytes();
  void enrollingOneHandLeavesTheOther();
  void readerFailuresLeaveTheTemplate_data();
  void readerFailuresLeaveTheTemplate();
  void templatesAreStoredProtectedAndOldOnesReadAsTheyAre();
  void photoIsTheMiddleOfTheFrame();
  void theWebcamObjectKeepsEachFrameAsThePhoto();
};

// Pins the byte layout and then reads it back. The frame is a 4-byte Format, a 20-byte header and
// the data, with numbers stored low byte first: Version 0x0102 becomes "0201". The header opens
// with its own length, 20 ("14000000"), which the test never sets.
void TestAutografoBiometria::frameRoundTripsAndKeepsItsLayout() {
  Biometria::FIR f;
  f.Format = 7;
  f.Header.DataLength = 5;
  f.Header.Version = 0x0102;
  f.Header.DataType = 3;
  f.Header.Purpose = 4;
  f.Header.Quality = 80;
  f.Header.Reserved = 0xA0B0C0D0;
  f.Data = QByteArray("ABCDE");
  const QByteArray b = Biometria::Serializar(f);
  QCOMPARE(b.toHex(), QByteArray("07000000"
                                 "14000000" "05000000" "0201" "0300" "0400" "5000" "d0c0b0a0"
                                 "4142434445"));
  const auto back = Biometria::Ler(b);
  QVERIFY(back);
  QCOMPARE(back->Format, 7u);
  QCOMPARE(back->Header.Quality, uint16_t(80));
  QCOMPARE(back->Header.Reserved, 0xA0B0C0D0u);
  QCOMPARE(back->Data, QByteArray("ABCDE"));
  QCOMPARE(Biometria::Serializar(*back), b);
}

// The length must match exactly. Here it is 4 + 20 + 3 = 27 bytes, so 26 and 28 are both refused,
// and ten zero bytes are too short even for Format and header.
void TestAutografoBiometria::framesWhoseSizesDoNotAddUpAreRefused() {
  Biometria::FIR f;
  f.Header.DataLength = 3;
  f.Data = QByteArray("xyz");
  QByteArray b = Biometria::Serializar(f);
  QVERIFY(Biometria::Ler(b));
  QVERIFY(!Biometria::Ler(b.left(b.size() - 1)));
  QVERIFY(!Biometria::Ler(b + 'q'));
  QVERIFY(!Biometria::Ler(QByteArray(10, '\0')));
}

// The limit is strict: 100 bytes do not count as enrolled, 101 do.
void TestAutografoBiometria::enrolledMeansMoreThanAHundredBytes_data() {
  QTest::addColumn<int>("size");
  QTest::addColumn<bool>("enrolled");
  QTest::newRow("empty") << 0 << false;
  QTest::newRow("100 bytes") << 100 << false;
  QTest::newRow("101 bytes") << 101 << true;
}

void TestAutografoBiometria::enrolledMeansMoreThanAHundredBytes() {
  QFETCH(int, size);
  QFETCH(bool, enrolled);
  QCOMPARE(Biometria::BiometriaOk(QByteArray(size, 'x')), enrolled);
}

void TestAutografoBiometria::enrollingOneHandLeavesTheOther() {
  FakeReader r;
  // Letters and lengths all differ, so a print that lands in the wrong hand shows up in the
  // comparisons.
  r.prints = {QByteArray(200, 'L'), QByteArray(150, 'R'), QByteArray(160, 'S')};
  QByteArray left, right;
  QString msg;
  QVERIFY(Biometria::Enrolar(r, Biometria::Mao::Esquerda, left, &msg));
  QVERIFY(Biometria::Enrolar(r, Biometria::Mao::Direita, right, &msg));
  // Keeps the left template's value from before the second right-hand enrolment, to compare with
  // afterwards.
  const QByteArray leftBefore = left;
  // Enrolling the right hand again replaces it only.
  QVERIFY(Biometria::Enrolar(r, Biometria::Mao::Direita, right, &msg));
  QCOMPARE(left, leftBefore);
  QCOMPARE(r.asked, (QList<Biometria::Mao>{Biometria::Mao::Esquerda, Biometria::Mao::Direita, Biometria::Mao::Direita}));
  const auto f = Biometria::Ler(right);
  QVERIFY(f);
  QCOMPARE(f->Format, Biometria::kFormatoLibfprint);
  QCOMPARE(f->Data, QByteArray(160, 'S'));
  // 160 bytes of print, 20 of header and 4 of Format make 184, which also passes the hundred-byte
  // limit checked next.
  QCOMPARE(right.size(), 160 + 20 + 4);
  QVERIFY(Biometria::BiometriaOk(right));
  QCOMPARE(r.closed, 3);
}

// The fake never fills in an error text, so these messages come from Enrolar itself. A missing
// reader gives an empty message.
void TestAutografoBiometria::readerFailuresLeaveTheTemplate_data() {
  QTest::addColumn<bool>("library");
  QTest::addColumn<bool>("device");
  QTest::addColumn<QString>("message");
  QTest::newRow("no library") << false << true << QStringLiteral("Biblioteca não encontrada!");
  QTest::newRow("no reader") << true << false << QString();
  QTest::newRow("enrolment given up") << true << true << QStringLiteral("Ocorreu um erro!");
}

void TestAutografoBiometria::readerFailuresLeaveTheTemplate() {
  QFETCH(bool, library);
  QFETCH(bool, device);
  QFETCH(QString, message);
  FakeReader r;
  r.library = library;
  r.device = device;
  r.prints = {std::nullopt};
  QByteArray hand(120, 'h');
  // Old text that must be replaced in each row, even by an empty message when no reader is found.
  QString msg = QStringLiteral("old");
  QVERIFY(!Biometria::Enrolar(r, Biometria::Mao::Direita, hand, &msg));
  QCOMPARE(msg, message);
  // The earlier template survives a failure byte for byte; a failed attempt must not wipe an
  // enrolled hand.
  QCOMPARE(hand, QByteArray(120, 'h'));
}

void TestAutografoBiometria::templatesAreStoredProtectedAndOldOnesReadAsTheyAre() {
  // The tail holds a zero byte and 0xff, so code that stops at a terminator would lose data. The
  // explicit length 2 is needed for the same reason: without it the literal would end at its first
  // byte.
  const QByteArray frame = QByteArray(130, '\x01') + QByteArray("\x00\xff", 2);
  const QByteArray stored = Biometria::Proteger(frame, key());
  QVERIFY(Biometria::Protegido(stored));
  // The run of equal bytes would be easy to spot if the frame were stored as it is.
  QVERIFY(!stored.contains(frame.left(40)));
  QCOMPARE(Biometria::Abrir(stored, key()), frame);
  // Another key does not open it.
  QVERIFY_THROWS_EXCEPTION(EProtectedSetting, Biometria::Abrir(stored, QByteArray(OfficeKey::kKeySize, '\x11')));
  // A template stored in the clear by an older desk comes back unchanged.
  QCOMPARE(Biometria::Abrir(frame, key()), frame);
  // An empty template stays empty, so a hand that was never enrolled does not turn into stored
  // data.
  QVERIFY(Biometria::Proteger(QByteArray(), key()).isEmpty());
}

// Scaling 640x480 to 200 high multiplies by 200/480. The blue edge then ends near column 33 and
// the green one starts near 233, while columns 34 to 231 are kept. Both edges fall just outside,
// so a cut that is off by a few columns shows a wrong colour at 0 or 197.
void TestAutografoBiometria::photoIsTheMiddleOfTheFrame() {
  // Columns coloured by thirds of the frame's width tell which part was kept.
  QImage frame(640, 480, QImage::Format_RGB32);
  frame.fill(Qt::red);
  {
    QPainter p(&frame);
    p.fillRect(0, 0, 80, 480, Qt::blue);     // left edge, cut away
    p.fillRect(560, 0, 80, 480, Qt::green);  // right edge, cut away
    p.fillRect(312, 0, 16, 480, Qt::black);  // the middle
  }
  const QImage photo = Foto::Recortar(frame);
  QCOMPARE(photo.size(), QSize(198, 200));
  // 640x480 at 200 high is 266 wide; 34 columns go on each side.
  QCOMPARE(QColor(photo.pixel(0, 100)), QColor(Qt::red));
  QCOMPARE(QColor(photo.pixel(197, 100)), QColor(Qt::red));
  // The black band lands at about 96 to 102 in the photo, so column 99 lies inside it. The check
  // asks for dark rather than pure black, which leaves room for blending and rounding in the
  // scaling.
  QCOMPARE(QColor(photo.pixel(99, 100)).value() < 80, true);
  const QByteArray jpeg = Foto::Jpeg(photo);
  const JpegImage j = JpegImage::fromData(jpeg);
  QCOMPARE(QSize(j.width(), j.height()), QSize(198, 200));
  // Quality 20 is much smaller than the default.
  QVERIFY(jpeg.size() < JpegImage::encode(photo).data().size());
}

// No frame is pushed here: the backend plays them by itself at the rate set below. The photo is
// null until the first frame arrives and then has the same 198x200 size as a direct cut.
void TestAutografoBiometria::theWebcamObjectKeepsEachFrameAsThePhoto() {
  auto backend = std::make_shared<FakeVideoBackend>(std::vector<FakeVideoBackend::Device>{
      {QStringLiteral("Fake"), {{640, 480, MakeFourCC('I', '4', '2', '0'), 0}}}});
  backend->setPlayRate(100);
  TMyVideoImage v(backend);
  QImage canvas(640, 480, QImage::Format_RGB32);
  v.SetDisplayCanvas(&canvas);
  QVERIFY(v.Foto().isNull());
  QCOMPARE(v.VideoStart(QString()), 0);
  // Polls for up to five seconds while events are handled, instead of sleeping for a fixed time
  // that could be too short on a slow machine.
  QTRY_VERIFY_WITH_TIMEOUT(!v.Foto().isNull(), 5000);
  // Stopped before the last check, so that the size is read with the stream at rest.
  v.VideoStop();
  QCOMPARE(v.Foto().size(), QSize(198, 200));
}

QTEST_MAIN(TestAutografoBiometria)
#include "tst_AutografoBiometria.moc"
