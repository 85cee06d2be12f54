// The imaging module's own JPEG decoder: every case of the supported and the
// refused subset gets its result, and every picture that decodes matches a
// reference computed in double precision from the coefficients (the test
// writer's model, or libjpeg's own reading of the file).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

#include <cstring>

#include "imaging/jpegdec/JpegDecoder.h"
#include "imaging/jpegdec/JpegDecoderState.h"
#include "imaging/jpegdec/JpegRoutines.h"
#include "support/JpegReference.h"
#include "support/JpegTestWriter.h"

using namespace jpegtest;

namespace {

// Where the picture to compare with comes from: None has none, Libjpeg takes the coefficients
// libjpeg reads from the file, Model takes the ones the test writer encoded.
enum class Ref { None, Libjpeg, Model };

// One case: the file's bytes, the result the decoder must give and, for a file that decodes, the
// source of its reference. The model is filled in for the writer's own pictures.
struct Fixture {
  QString name;
  QByteArray bytes;
  JpegDecodeResult expected = jdDone;
  Ref ref = Ref::None;
  Picture model;
  // Number of MCUs present before an early EOI; -1 means the whole picture is coded.
  int decodedMcus = -1;
};

// ---- platform fixtures ------------------------------------------------------------

// Gradients, hard edges and noise: every fixture gets AC coefficients, long
// codes and stuffed 0xFF bytes.
QImage sourcePage(int w, int h, quint32 seed) {
  // A fixed seed gives the same page, and so the same files, in each run.
  QRandomGenerator rnd(seed);
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Cells of 5 × 7 pixels, one in three along each row and column of cells, with the last 3 of
      // every 11 columns left out: this makes the hard edges.
      const bool ink = ((x / 5 + y / 7) % 3 == 0) && (x % 11 < 8);
      // Noise from -20 to 19, added to red and blue but taken from green, so the chroma is noisy
      // too.
      const int n = int(rnd.bounded(40)) - 20;
      // The ramp runs from 0 to 255 over the width: at w = 67, x = 33 gives 33 * 255 / 66 = 127
      // before noise. qMax keeps a page one pixel wide from dividing by zero.
      const int r = ink ? 20 : qBound(0, x * 255 / qMax(1, w - 1) + n, 255);
      const int g = ink ? 30 : qBound(0, y * 255 / qMax(1, h - 1) - n, 255);
      const int b = ink ? 140 : qBound(0, 255 - (x + y) * 2 + n, 255);
      img.setPixel(x, y, qRgb(r, g, b));
    }
  return img;
}

QByteArray ppm(const QImage& img) {
  QByteArray out = QByteArray("P6\n") + QByteArray::number(img.width()) + ' ' + QByteArray::number(img.height()) +
                   "\n255\n";
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      out.append(char(qRed(p)));
      out.append(char(qGreen(p)));
      out.append(char(qBlue(p)));
    }
  return out;
}

// The output of a platform tool over a file; empty when it failed.
QByteArray runTool(const QString& program, QStringList args, const QByteArray& input, const QString& dir) {
  // Numbers the files through all calls, so the output of an earlier call can never be read as the
  // result of a failed one.
  static int n = 0;
  const QString in = dir + QStringLiteral("/in%1").arg(++n);
  const QString out = dir + QStringLiteral("/out%1").arg(n);
  QFile f(in);
  if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size()) return QByteArray();
  // Closing flushes the buffer; the tool would otherwise read a short file.
  f.close();
  args << QStringLiteral("-outfile") << out << in;
  QProcess p;
  p.start(program, args);
  // waitForFinished also returns false when the program could not be started, so a tool that is
  // not installed gives empty bytes too.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QByteArray();
  QFile o(out);
  return o.open(QIODevice::ReadOnly) ? o.readAll() : QByteArray();
}

// A PNM file (P5 or P6) as a bitmap.
QImage fromPnm(const QByteArray& pnm) {
  QList<QByteArray> fields;
  qsizetype i = 0;
  // The four fields are the magic, width, height and maximum value. Comment lines are not
  // understood, and samples are taken as single bytes up to 255.
  while (fields.size() < 4 && i < pnm.size()) {
    while (i < pnm.size() && QChar(pnm[i]).isSpace()) ++i;
    qsizetype j = i;
    while (j < pnm.size() && !QChar(pnm[j]).isSpace()) ++j;
    fields << pnm.mid(i, j - i);
    i = j;
  }
  // Exactly one whitespace byte ends the header. Skipping more could swallow a first sample that
  // happens to be 0x0A or 0x20.
  ++i;
  const bool grey = fields.value(0) == "P5";
  const int w = fields.value(1).toInt(), h = fields.value(2).toInt();
  QImage img(w, h, QImage::Format_RGB32);
  const uchar* p = reinterpret_cast<const uchar*>(pnm.constData()) + i;
  // Too few samples give a null image. Empty input ends here as well: i is 1, the size is 0, and
  // -1 is less than the 0 bytes needed.
  if (pnm.size() - i < qsizetype(w) * h * (grey ? 1 : 3)) return QImage();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += grey ? 1 : 3) img.setPixel(x, y, grey ? qRgb(p[0], p[0], p[0]) : qRgb(p[0], p[1], p[2]));
  return img;
}

// An Exif APP1 whose IFD1 carries a JPEG thumbnail, with a comment and an
// APP2 beside it: all skipped.
QByteArray withExif(const QByteArray& jfifFile, const QByteArray& thumbnail) {
  // The little-endian TIFF header, with IFD0 at offset 8. The length is given because the literal
  // holds zero bytes, at which a plain conversion would stop.
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  auto le16 = [](QByteArray& b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
  };
  auto le32 = [&](QByteArray& b, int v) {
    le16(b, v & 0xFFFF);
    le16(b, (v >> 16) & 0xFFFF);
  };
  // IFD0 takes 2 bytes for its count and 4 for the offset of the next directory, 8 to 13, which
  // puts IFD1 at 14.
  le16(tiff, 0);   // IFD0: no entries
  le32(tiff, 14);  // IFD1 at 14
  le16(tiff, 2);
  // The thumbnail follows IFD1: 14, the 2-byte count, two entries of 12 bytes and the 4-byte next
  // offset give 44. Adding an entry moves it.
  const int thumbAt = 14 + 2 + 2 * 12 + 4;
  // Two entries of type 4 (a 32-bit number) and count 1: 0x0201 holds the thumbnail's offset,
  // 0x0202 its length.
  le16(tiff, 0x0201);
  le16(tiff, 4);
  le32(tiff, 1);
  le32(tiff, thumbAt);
  le16(tiff, 0x0202);
  le16(tiff, 4);
  le32(tiff, 1);
  le32(tiff, int(thumbnail.size()));
  le32(tiff, 0);
  tiff += thumbnail;
  const QByteArray app1 = segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
  const QByteArray com = segment(0xFE, "scanned page");
  const QByteArray app2 = segment(0xE2, QByteArray(40, 'x'));
  // Replace the JFIF APP0 after SOI.
  const int app0Length = (uchar(jfifFile[4]) << 8) | uchar(jfifFile[5]);
  // The length counts its own two bytes but not the marker, so APP0 ends at 4 + length; a length
  // of 16 resumes the file at byte 20.
  return jfifFile.left(2) + app1 + com + app2 + jfifFile.mid(4 + app0Length);
}

// ---- writer fixtures ----------------------------------------------------------------

// Sparse coefficients of moderate size, like a coded photograph, scaled to
// their quantization so that few samples reach the clamps.
void randomCoefficients(Picture& p, quint32 seed, int quantBase = 1, int quantSpread = 12) {
  QRandomGenerator rnd(seed);
  for (Block& q : p.quant)
    for (int& v : q) v = quantBase + int(rnd.bounded(quantSpread));
  for (Component& c : p.comps) {
    const Block& q = p.quant[size_t(c.tq & 3)];
    for (Block& b : c.blocks) {
      b.fill(0);
      // A block's mean is its dequantized DC divided by 8. With q[0] = 4, a level of 45 becomes
      // coefficient 90, and 90 * 4 / 8 is 45 again.
      b[0] = (int(rnd.bounded(180)) - 90) * 8 / q[0];
      const int n = int(rnd.bounded(20));
      for (int i = 0; i < n; ++i) {
        // The inner draw sets an upper bound of 8 to 63, the outer one a position below it, so k
        // is 1 to 63 and leans to the low frequencies. The DC at 0 is never overwritten.
        const int k = 1 + int(rnd.bounded(qMin(63u, 8u + rnd.bounded(56))));
        const int at = kNatural[k];
        // Coarser tables get smaller coefficients: an entry of 12 allows -5 to 5, while one above
        // 60 still allows -1 to 1.
        const int limit = qMax(1, 60 / q[size_t(at)]);
        b[size_t(at)] = int(rnd.bounded(2 * limit + 1)) - limit;
      }
    }
  }
}

Picture randomPicture(int w, int h, const std::vector<std::pair<int, int>>& sampling, quint32 seed) {
  Picture p = makePicture(w, h, sampling);
  randomCoefficients(p, seed);
  return p;
}

// Horizontal and vertical sampling factors for each component. Here an MCU covers 16 × 16 pixels:
// four luma blocks and one of each chroma.
const std::vector<std::pair<int, int>> k420{{2, 2}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> k444{{1, 1}, {1, 1}, {1, 1}};
const std::vector<std::pair<int, int>> kGrey{{1, 1}};

// A byte of a file changed in place.
QByteArray patched(QByteArray b, qsizetype at, int value) {
  // b is a copy, so the file passed in stays as it was and can serve further cases.
  b[at] = char(value);
  return b;
}

// Finds a baseline frame header only; an extended-sequential file has 0xC1 instead.
qsizetype sofAt(const QByteArray& b) { return findMarker(b, 0xC0); }

// A file whose frame header states other dimensions.
QByteArray withSize(const QByteArray& b, int width, int height) {
  QByteArray out = b;
  const qsizetype s = sofAt(b);
  // Two bytes of marker, two of length and one of precision come before the height at 5 and the
  // width at 7, high byte first. The coded data is left alone, so it no longer fits the size
  // stated.
  out[s + 5] = char(height >> 8);
  out[s + 6] = char(height);
  out[s + 7] = char(width >> 8);
  out[s + 8] = char(width);
  return out;
}

// Bytes of the scan (after the SOS segment) that are stuffed 0xFF 0x00 pairs.
bool hasStuffedFF(const QByteArray& b) {
  const qsizetype sos = findMarker(b, 0xDA);
  return sos >= 0 && b.indexOf(QByteArray("\xFF\x00", 2), sos + 2) >= 0;
}

// Every byte of every row, the fourth of each pixel included.
bool sameBytes(const QImage& a, const QImage& b) {
  // QImage's own comparison ignores the fourth byte of RGB32, hence the memcmp over width * 4
  // bytes, which leaves out any row padding.
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
  return true;
}

QImage decodeWith(const QByteArray& bytes, const JpegRoutines& r, JpegDecodeResult* result = nullptr) {
  JpegDecoderState* s = nullptr;
  const JpegDecodeResult res = JpegDecodeWith(bytes.constData(), size_t(bytes.size()), &s, r);
  if (result) *result = res;
  // The bitmap has to be taken before the state is released. After a failed decode s is null and
  // the image comes back null.
  const QImage img = JpegStateToBitmap(s);
  JpegReleaseState(s);
  return img;
}

}  // namespace

// initTestCase fills fixtures_ from three builders: files of the platform's JPEG tools, files of
// the test writer, and files that must be refused. The tests afterwards only read the list, by
// index or by name, so a new case is one add() or addModel() and is picked up by
// everyCaseGetsItsResult and, if it decodes, by routineSetsAgree.
class tst_JpegDecoder : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::vector<Fixture> fixtures_;
  QByteArray jfif420_, exif420_;

  void add(const QString& name, const QByteArray& bytes, JpegDecodeResult expected, Ref ref = Ref::None,
           const Picture& model = Picture(), int decodedMcus = -1) {
    fixtures_.push_back(Fixture{name, bytes, expected, ref, model, decodedMcus});
  }
  void addModel(const QString& name, const Picture& p, const Options& o = Options(), JpegDecodeResult expected = jdDone,
                int decodedMcus = -1) {
    // A picture is compared only when the decode should succeed; a case expected to fail gets
    // Ref::None, though its model is kept.
    add(name, encode(p, o), expected, expected == jdDone ? Ref::Model : Ref::None, p, decodedMcus);
  }
  QByteArray cjpeg(const QStringList& args, const QImage& img) {
    QStringList a = args;
    return runTool(QStringLiteral("cjpeg"), a, ppm(img), dir_.path());
  }
  // The pointer leads into fixtures_ and stays valid because nothing is added after initTestCase.
  // An unknown name gives null, so a renamed fixture fails the QVERIFY of the test that asks for
  // it.
  const Fixture* fixture(const QString& name) const {
    for (const Fixture& f : fixtures_)
      if (f.name == name) return &f;
    return nullptr;
  }

  void platformFixtures() {
    // 67 × 45 is no multiple of 8 or 16, so the last MCU column and row are partly outside the
    // picture. At 17 × 17 a single pixel column and row reach into the second MCU.
    const QImage page = sourcePage(67, 45, 7);
    const QImage small = sourcePage(17, 17, 9);
    const QImage busy = sourcePage(203, 151, 11);
    const QByteArray grey = cjpeg({"-grayscale", "-quality", "85"}, page);
    const QByteArray f444 = cjpeg({"-sample", "1x1", "-quality", "90"}, page);
    const QByteArray f420 = cjpeg({"-sample", "2x2", "-quality", "75"}, page);
    // Stops with one clear message when the tool is not installed, instead of a failure in each
    // row.
    QVERIFY2(!grey.isEmpty() && !f444.isEmpty() && !f420.isEmpty(), "cjpeg (libjpeg-turbo-progs) is needed");
    add("cjpeg grey", grey, jdDone, Ref::Libjpeg);
    add("cjpeg 4:4:4", f444, jdDone, Ref::Libjpeg);
    add("cjpeg 4:2:2", cjpeg({"-sample", "2x1"}, page), jdDone, Ref::Libjpeg);
    add("cjpeg 4:2:2 vertical", cjpeg({"-sample", "1x2"}, page), jdDone, Ref::Libjpeg);
    add("cjpeg 4:2:0", f420, jdDone, Ref::Libjpeg);
    add("cjpeg 4:2:0 busy page", cjpeg({"-sample", "2x2", "-quality", "97"}, busy), jdDone, Ref::Libjpeg);
    add("cjpeg 4:2:0 17x17", cjpeg({"-sample", "2x2"}, small), jdDone, Ref::Libjpeg);
    add("cjpeg 4:2:0 restart every 2 MCUs", cjpeg({"-sample", "2x2", "-restart", "2B"}, page), jdDone, Ref::Libjpeg);
    // A plain -restart number counts MCU rows, one with B counts MCUs: here an interval is 9 MCUs,
    // since 67 pixels need nine blocks of 8.
    add("jpegtran 4:4:4 restart every MCU row",
        runTool(QStringLiteral("jpegtran"), {"-restart", "1"}, f444, dir_.path()), jdDone, Ref::Libjpeg);
    add("jpegtran grey restart every 3 MCUs",
        runTool(QStringLiteral("jpegtran"), {"-restart", "3B"}, grey, dir_.path()), jdDone, Ref::Libjpeg);
    add("cjpeg optimized Huffman tables", cjpeg({"-optimize"}, page), jdDone, Ref::Libjpeg);
    // Quality 2 without -baseline: 16-bit tables and an extended-sequential frame.
    const QByteArray sof1 = cjpeg({"-quality", "2"}, page);
    // Were a cjpeg to write a baseline frame here, the next case would pass without covering 0xC1.
    QVERIFY2(findMarker(sof1, 0xC1) > 0, "cjpeg -quality 2 writes SOF1");
    add("cjpeg extended sequential, 16-bit DQT", sof1, jdDone, Ref::Libjpeg);
    jfif420_ = f420;
    exif420_ = withExif(f420, cjpeg({"-quality", "50"}, small));
    add("Exif with a thumbnail, comment and APP2", exif420_, jdDone, Ref::Libjpeg);
    // The files from here on must be refused. A tool that cannot write one gives empty bytes,
    // which decode to jdDamaged and not jdUnsupported, so the row fails instead of passing by
    // accident.
    add("cjpeg progressive", cjpeg({"-progressive"}, page), jdUnsupported);
    add("jpegtran progressive", runTool(QStringLiteral("jpegtran"), {"-progressive"}, f420, dir_.path()),
        jdUnsupported);
    add("cjpeg arithmetic", cjpeg({"-arithmetic"}, page), jdUnsupported);
    add("cjpeg 4:1:1", cjpeg({"-sample", "4x1"}, page), jdUnsupported);
    QVERIFY(hasStuffedFF(f444));
  }

  void writerFixtures() {
    // DC-only pictures: flat blocks, also where chroma is doubled.
    Picture dcGrey = makePicture(40, 24, kGrey);
    // With 8 in the table a DC coefficient is the level itself: the first block holds -100, which
    // gives grey 28 after the shift by 128.
    dcGrey.quant[0].fill(8);
    for (int by = 0; by < 3; ++by)
      for (int bx = 0; bx < 5; ++bx) dcGrey.comps[0].at(bx, by)[0] = (bx * 37 + by * 53) % 200 - 100;
    addModel("DC-only grey blocks", dcGrey);
    addModel("DC-only 4:2:0, doubled chroma", flatMcus());

    const Picture r420 = randomPicture(64, 48, k420, 1);  // 4 × 3 MCUs
    addModel("4:2:0 coefficients", r420);
    QVERIFY(hasStuffedFF(encode(r420)));
    addModel("4:4:4 coefficients", randomPicture(37, 29, k444, 2));
    addModel("4:2:0 17x17", randomPicture(17, 17, k420, 3));
    addModel("4:2:2 vertical coefficients", randomPicture(30, 50, {{1, 2}, {1, 1}, {1, 1}}, 4));
    addModel("chroma at half of a 4-wide luma", randomPicture(70, 20, {{4, 1}, {2, 1}, {2, 1}}, 5));

    Options o;
    // 12 MCUs need 11 markers, so the numbers run 0 to 7 and then 0 to 2.
    o.restartInterval = 1;
    addModel("RST0 to RST7 in order, wrapping", r420, o);
    o.restartNumber = [](int) { return 5; };
    addModel("restart markers all RST5", r420, o);
    // Gives 3, 0, 5, 2 and so on. These files are still expected to decode fully: the number of a
    // restart marker is not held against the file.
    o.restartNumber = [](int i) { return (i * 5 + 3) % 8; };
    addModel("restart markers in any order", r420, o);
    Options filled;
    filled.restartInterval = 2;
    filled.fillBytes = 3;
    addModel("fill bytes before every marker", r420, filled);
    Options after;
    after.restartInterval = 3;
    after.restartAfterLast = true;
    addModel("restart marker after the last MCU", r420, after);
    // An early EOI is accepted only at the end of an interval. Six MCUs are three full intervals
    // of 2, so the result is jdDone with 6 decoded; with five the third interval is half there and
    // the file is damaged.
    Options early;
    early.restartInterval = 2;
    early.mcus = 6;
    addModel("EOI after a complete interval", r420, early, jdDone, 6);
    early.mcus = 5;
    addModel("EOI inside an interval", r420, early, jdDamaged);
    Options noRestart;
    noRestart.mcus = 5;
    addModel("EOI inside a scan without restarts", r420, noRestart, jdDamaged);
    Options noEoi;
    noEoi.eoi = false;
    addModel("missing EOI", r420, noEoi, jdDamaged);
    const QByteArray whole = encode(r420);
    const qsizetype scan = findMarker(whole, 0xDA);
    add("cut inside the coded data", whole.left(scan + (whole.size() - scan) * 2 / 3), jdDamaged);
    // Marker, length, table id and the 16 counts take 21 bytes, so the cut at 30 falls among the
    // symbols.
    add("cut inside a Huffman table segment", whole.left(findMarker(whole, 0xC4) + 30), jdDamaged);

    Picture wide = makePicture(24, 16, k444);
    // Entries from 256 to 555 cannot be written in 8 bits, so a reader that takes only one byte of
    // each shows up in the picture.
    randomCoefficients(wide, 6, 256, 300);  // entries past 255
    Options w16;
    w16.wideQuant = true;
    addModel("baseline with 16-bit DQT", wide, w16);

    // One component on quantization table 2 and the chroma tables, four DHT
    // segments and three DQT segments.
    Picture lone = randomPicture(33, 20, kGrey, 7);
    // The component uses table 2, while tables 0 and 1 are filled with other values: picking the
    // wrong table changes the picture instead of going unnoticed.
    lone.comps[0].tq = 2;
    lone.comps[0].td = lone.comps[0].ta = 1;
    Options three;
    three.afterSoi = jfif() + dqt(0, lone.quant[1], false) + dqt(1, lone.quant[3], false);
    addModel("one component, three DQT, several DHT", lone, three);

    // A lone component with sampling factors 2×2: one block per MCU.
    Picture sampled = randomPicture(37, 21, {{2, 2}}, 8);
    const QByteArray sampledBytes = encode(sampled);
    add("one component sampled 2x2", sampledBytes, jdDone, Ref::Libjpeg);

    // The same counts with the symbols reversed make a valid table with wrong meanings. It comes
    // first, and the standard tables after it must win, or the scan decodes to something else.
    HuffmanSpec reversed = acTable();
    std::reverse(reversed.symbols.begin(), reversed.symbols.end());
    Options replaced;
    replaced.tables = dht(1, 0, reversed) + dht(0, 0, dcTable(true)) + standardTables();
    addModel("DHT replaces the table of its class and id", r420, replaced);

    // The position-63 clamp: a run that would pass 63 stores there.
    Picture clamp = makePicture(8, 8, kGrey);
    {
      Block& b = clamp.comps[0].at(0, 0);
      b[0] = 40;
      b[size_t(kNatural[60])] = 5;
      b[63] = 200;
    }
    {
      // Written by hand, since a regular encoder does not produce a run that leaves the block.
      ScanWriter sw;
      sw.symbol(false, 0, category(40));
      sw.value(40, category(40));
      for (int i = 0; i < 3; ++i) sw.symbol(true, 0, 0xF0);  // k = 1 + 48
      // The three runs of sixteen zeros bring k to 49, and 11 more make 60. The symbol is 0xB3:
      // run 11 and the 3 bits that hold the value 5.
      sw.symbol(true, 0, 11 << 4 | category(5));             // k = 60
      sw.value(5, category(5));
      sw.symbol(true, 0, 5 << 4 | category(200));  // 61 + 5 = 66: stored at 63
      sw.value(200, category(200));
      add("AC run past position 63", headerOf(clamp) + sw.take() + marker(0xD9), jdDone, Ref::Model, clamp);
    }
    {
      ScanWriter sw;
      // A DC difference of category 0 has no value bits, so the sixteen 1-bits are read as the
      // first AC code.
      sw.symbol(false, 0, 0);
      sw.raw().bits(0xFFFF, 16);  // no AC code is sixteen 1-bits
      add("a code that matches no code", headerOf(clamp) + sw.take() + marker(0xD9), jdDamaged);
    }
  }

  // SOI to SOS of a picture, for scans written by hand.
  static QByteArray headerOf(const Picture& p) {
    const QByteArray b = encode(p);
    const qsizetype sos = findMarker(b, 0xDA);
    // The SOS length counts its own two bytes, so the scan data begins at sos + 2 + length.
    return b.left(sos + 2 + ((uchar(b[sos + 2]) << 8) | uchar(b[sos + 3])));
  }

  // Luma flat over each 16 × 16 MCU and one chroma block per MCU: every MCU
  // must come out one colour.
  static Picture flatMcus() {
    // 48 × 32 gives 3 × 2 MCUs. A table of 4 halves the coefficients: m = 0 has luma -90, level
    // -45, sample 83. Neighbouring MCUs differ in all three components, so a chroma value that
    // leaks over a border breaks the flat colour.
    Picture p = makePicture(48, 32, k420);
    for (Block& q : p.quant) q.fill(4);
    for (int my = 0; my < 2; ++my)
      for (int mx = 0; mx < 3; ++mx) {
        const int m = my * 3 + mx;
        for (int by = 0; by < 2; ++by)
          for (int bx = 0; bx < 2; ++bx) p.comps[0].at(mx * 2 + bx, my * 2 + by)[0] = m * 30 - 90;
        p.comps[1].at(mx, my)[0] = 60 - m * 25;
        p.comps[2].at(mx, my)[0] = m * 20 - 50;
      }
    return p;
  }

  // Two results are told apart: jdDamaged for data that ends too soon or contradicts itself,
  // jdUnsupported for a marker out of place or a kind of file outside the subset. Most cases
  // insert or alter one piece of a file that is otherwise complete.
  void refusedFixtures() {
    const Picture g = randomPicture(16, 16, kGrey, 20);
    const QByteArray grey = encode(g);
    const Picture c = randomPicture(16, 16, k420, 21);
    const QByteArray colour = encode(c);
    const QByteArray soi = marker(0xD8);
    // Drops the two bytes of SOI so that something else can be put before the rest.
    const QByteArray afterSoi = grey.mid(2);
    const qsizetype sof = sofAt(grey);

    add("empty data", QByteArray(), jdDamaged);
    add("only SOI", soi, jdDamaged);
    add("bytes without any marker", QByteArray("no picture here"), jdDamaged);
    add("first marker not SOI", marker(0xD9) + grey, jdUnsupported);
    add("APP0 before SOI", jfif() + grey, jdUnsupported);
    add("second SOI", soi + soi + afterSoi, jdUnsupported);
    add("EOI before the scan", grey.left(sof) + marker(0xD9), jdUnsupported);
    add("restart marker among the headers", grey.left(sof) + marker(0xD3) + grey.mid(sof), jdUnsupported);
    add("DAC segment", grey.left(sof) + segment(0xCC, QByteArray("\x00\x11", 2)) + grey.mid(sof), jdUnsupported);
    add("DNL segment among the headers", grey.left(sof) + segment(0xDC, QByteArray("\x00\x10", 2)) + grey.mid(sof),
        jdUnsupported);
    add("SOS before the frame header", soi + standardTables() + sos({&g.comps[0]}) + QByteArray(10, 0) + marker(0xD9),
        jdUnsupported);

    Options r;
    r.restartInterval = 1;
    const QByteArray restarted = encode(c, r);
    const qsizetype rst = findMarker(restarted, 0xD0);
    add("DHT between restart intervals", restarted.left(rst) + dht(1, 0, acTable()) + restarted.mid(rst),
        jdUnsupported);
    // The search starts from SOS, so the marker found is the one that ends the scan.
    const qsizetype eoi = findMarker(colour, 0xD9, findMarker(colour, 0xDA));
    add("a second scan", colour.left(eoi) + sos({&c.comps[0], &c.comps[1], &c.comps[2]}) + colour.mid(eoi),
        jdUnsupported);

    add("five components", encode(randomPicture(16, 16, {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 22)),
        jdUnsupported);
    // An Adobe APP14 with transform 0 marks four components as plain CMYK. The literal has zero
    // bytes, hence its length of 12.
    Options adobe;
    adobe.afterSoi = segment(0xEE, QByteArray("Adobe\0\x64\0\0\0\0\0", 12));
    add("CMYK", encode(randomPicture(16, 16, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 23), adobe), jdUnsupported);
    {
      const Picture p = randomPicture(16, 16, k444, 24);
      const QByteArray full = encode(p);
      QByteArray b = full.left(findMarker(full, 0xDA));
      for (const Component& k : p.comps) {
        b += sos({&k});
        ScanWriter sw;
        // Each scan starts its DC prediction at 0, and each component gets its own SOS. The file
        // is valid JPEG, only not in the interleaved form this decoder takes.
        int pred = 0;
        for (const Block& blk : k.blocks) sw.block(blk, pred, k.td, k.ta);
        b += sw.take();
      }
      add("components in separate scans", b + marker(0xD9), jdUnsupported);
    }
    Options twelve;
    twelve.precision = 12;
    twelve.sofCode = 0xC1;
    twelve.wideQuant = true;
    add("twelve-bit frame", encode(g, twelve), jdUnsupported);
    add("4:1:1", encode(randomPicture(64, 16, {{4, 1}, {1, 1}, {1, 1}}, 25)), jdUnsupported);
    add("chroma at a third", encode(randomPicture(48, 16, {{3, 1}, {1, 1}, {1, 1}}, 26)), jdUnsupported);
    add("height 0 (defined by DNL)", withSize(grey, 16, 0), jdUnsupported);
    add("width 0", withSize(grey, 0, 16), jdUnsupported);
    // In the frame header byte 10 is the first component's id, 11 its two factors in one byte and
    // 12 its quantization table. 0x01 is horizontal 0, vertical 1; 0x51 is horizontal 5.
    add("sampling factor 0", patched(grey, sof + 11, 0x01), jdUnsupported);
    add("sampling factor 5", patched(grey, sof + 11, 0x51), jdUnsupported);
    add("65535 x 65535 4:2:0: the picture overflows 32 bits", withSize(colour, 65535, 65535), jdUnsupported);
    // At 4 bytes a pixel this is 4295163900 bytes, 196604 more than 2^32. One row fewer would fit,
    // so this pins the exact border.
    add("65535 x 16385 grey: just past 32 bits", withSize(grey, 65535, 16385), jdUnsupported);

    // States 0x4000 bytes where 8 are left, counting the length itself.
    add("segment longer than the data", soi + marker(0xFE) + QByteArray("\x40\x00 short", 8), jdDamaged);
    // The length includes its own two bytes, so 2 is the smallest possible; a smaller one would
    // send the reader backwards.
    add("segment length below 2", grey.left(sof) + marker(0xFE) + QByteArray("\x00\x01", 2) + grey.mid(sof),
        jdDamaged);
    {
      QByteArray shortSof = sof_(3, 1);
      add("frame header shorter than its components", soi + shortSof + grey.mid(sof), jdDamaged);
    }
    add("DRI of one byte", grey.left(sof) + segment(0xDD, QByteArray(1, 0)) + grey.mid(sof), jdDamaged);
    // One byte of precision and id, then 30 of the 64 entries.
    add("DQT shorter than its table", grey.left(sof) + segment(0xDB, QByteArray(31, 1)) + grey.mid(sof), jdDamaged);
    {
      HuffmanSpec over;
      // Three codes of one bit, where only 0 and 1 exist.
      over.counts = {3};
      over.symbols = {0, 1, 2};
      add("DHT with more codes than the code space", grey.left(sof) + dht(0, 0, over) + grey.mid(sof), jdDamaged);
      HuffmanSpec many;
      // 255 codes of 9 bits and 2 of 10 fit the code space easily, so the total of 257 is the one
      // thing wrong with this table.
      many.counts = {0, 0, 0, 0, 0, 0, 0, 0, 255, 2};
      for (int i = 0; i < 257; ++i) many.symbols.push_back(i & 0xFF);
      add("DHT with more than 256 symbols", grey.left(sof) + dht(1, 0, many) + grey.mid(sof), jdDamaged);
      QByteArray cut = dht(1, 0, acTable());
      cut.chop(100);
      // The length is rewritten to match the shortened segment. The segment is then whole, and
      // only the counts promise 100 symbols that are not in it.
      cut[2] = char((cut.size() - 2) >> 8);
      cut[3] = char(cut.size() - 2);
      add("DHT symbols past the segment", grey.left(sof) + cut + grey.mid(sof), jdDamaged);
      // A table needs an id byte and 16 counts, 17 bytes; here are 9.
      add("DHT cut before its counts", grey.left(sof) + segment(0xC4, QByteArray(9, 0)) + grey.mid(sof), jdDamaged);
    }
    {
      Picture undefined = g;
      undefined.comps[0].td = undefined.comps[0].ta = 2;
      add("scan with an undefined Huffman table", encode(undefined), jdDamaged);
      add("scan with an undefined quantization table", patched(grey, sof + 12, 3), jdDamaged);
    }
  }

  // A frame header that claims `count` components and holds `present`.
  static QByteArray sof_(int count, int present) {
    QByteArray p;
    p.append(char(8));
    put16(p, 16);
    put16(p, 16);
    p.append(char(count));
    for (int i = 0; i < present; ++i) p.append(QByteArray("\x01\x11\x00", 3));
    return segment(0xC0, p);
  }

  // Both sources end in the same reference() computation and differ only in where the coefficients
  // come from. When libjpeg cannot read the file the image is null and why tells the reason.
  QImage referenceOf(const Fixture& f, QString* why) const {
    if (f.ref == Ref::Model) return reference(f.model, f.decodedMcus);
    Picture p;
    if (!coefficientsOf(f.bytes, p, why)) return QImage();
    return reference(p, f.decodedMcus);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    platformFixtures();
    writerFixtures();
    refusedFixtures();
    // The fuzz target's seeds are these fixtures.
    const QString dump = qEnvironmentVariable("LEDRANO_JPEG_FIXTURES");
    if (!dump.isEmpty()) {
      QDir().mkpath(dump);
      for (const Fixture& f : fixtures_) {
        QString name = f.name;
        // Turns "cjpeg 4:2:0" into cjpeg_4_2_0. Names that differ in punctuation alone would
        // overwrite each other's file.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        QFile out(dump + QLatin1Char('/') + name + QStringLiteral(".jpg"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
      }
    }
  }

  void everyCaseGetsItsResult_data() {
    QTest::addColumn<int>("index");
    // Qt Test calls this after initTestCase, so the list is complete. Passing an index avoids
    // copying the fixtures into the table.
    for (size_t i = 0; i < fixtures_.size(); ++i) QTest::newRow(qPrintable(fixtures_[i].name)) << int(i);
  }
  // Decoded pictures are X × Y, RGB32 with an opaque fourth byte, grey where
  // the file is, and within 1 of the double-precision reference.
  void everyCaseGetsItsResult() {
    QFETCH(int, index);
    const Fixture& f = fixtures_[size_t(index)];
    JpegDecoderState* s = nullptr;
    // Empty data goes in as a null pointer with size 0, which constData() of an empty array would
    // not give; the call in the failure branch below covers the non-null form.
    const JpegDecodeResult result = JpegDecode(f.bytes.isEmpty() ? nullptr : f.bytes.constData(),
                                               size_t(f.bytes.size()), &s);
    const QImage img = JpegStateToBitmap(s);
    // Released before the checks, as a failing one leaves the function. The pointer is passed by
    // value, so s still shows below what JpegDecode set.
    JpegReleaseState(s);
    QCOMPARE(int(result), int(f.expected));
    if (result != jdDone) {
      QVERIFY(s == nullptr);
      QVERIFY(JpegDecodeToBitmap(f.bytes.constData(), size_t(f.bytes.size())).isNull());
      return;
    }
    QCOMPARE(img.format(), QImage::Format_RGB32);
    QString why;
    const QImage ref = referenceOf(f, &why);
    QVERIFY2(!ref.isNull(), qPrintable(why));
    QCOMPARE(img.size(), ref.size());
    bool grey = true;
    for (int y = 0; y < img.height(); ++y) {
      // pixel() would mask the fourth byte of RGB32: read it raw.
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x) {
        QCOMPARE(int(row[x] >> 24), 255);
        grey = grey && qRed(row[x]) == qGreen(row[x]) && qGreen(row[x]) == qBlue(row[x]);
      }
    }
    const bool greyFile = f.ref == Ref::Model ? f.model.comps.size() == 1 : ref.isGrayscale();
    if (greyFile) QVERIFY(grey);
    QVERIFY2(maxDifference(img, ref) <= 1, qPrintable(QStringLiteral("off by %1").arg(maxDifference(img, ref))));
    // A written file that libjpeg reads without complaint holds the model's coefficients.
    Picture read;
    // Ties the writer to libjpeg: if both read the same coefficients, an error in the writer
    // cannot hide behind an equal one in its model. Pictures that end early are left out, and so
    // are files libjpeg complains about.
    if (f.ref == Ref::Model && f.decodedMcus < 0 && coefficientsOf(f.bytes, read))
      QVERIFY(maxDifference(img, reference(read)) <= 1);
    QCOMPARE(JpegDecodeToBitmap(f.bytes.constData(), size_t(f.bytes.size())), img);
  }

  // Only files without reduced chroma: djpeg smooths doubled chroma by default, while this decoder
  // is expected to repeat it flat.
  void greyAndFullColourMatchDjpegFloat_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("grey") << "cjpeg grey";
    QTest::newRow("4:4:4") << "cjpeg 4:4:4";
    QTest::newRow("4:4:4 with restarts") << "jpegtran 4:4:4 restart every MCU row";
    QTest::newRow("grey with restarts") << "jpegtran grey restart every 3 MCUs";
  }
  void greyAndFullColourMatchDjpegFloat() {
    QFETCH(QString, name);
    const Fixture* f = fixture(name);
    QVERIFY(f);
    const QImage djpeg = fromPnm(runTool(QStringLiteral("djpeg"), {"-dct", "float", "-pnm"}, f->bytes, dir_.path()));
    QVERIFY(!djpeg.isNull());
    const QImage own = JpegDecodeToBitmap(f->bytes.constData(), size_t(f->bytes.size()));
    QVERIFY(maxDifference(own, djpeg) <= 2);
  }

  // The SSE2 set and the portable set give the same bytes.
  void routineSetsAgree() {
    const JpegRoutines* sse2 = JpegSse2Routines();
    if (!sse2) QSKIP("no SSE2 set in this build");
    int compared = 0;
    for (const Fixture& f : fixtures_) {
      if (f.expected != jdDone) continue;
      const QImage a = decodeWith(f.bytes, *sse2), b = decodeWith(f.bytes, JpegPortableRoutines());
      QVERIFY2(!a.isNull() && sameBytes(a, b), qPrintable(f.name));
      ++compared;
    }
    // Keeps the test from passing when few or no fixtures were compared.
    QVERIFY(compared > 20);
  }

  // The level is DC / 8, and 128 is added: -220 gives -27.5 and 100.5, which goes to the even 100;
  // -212 gives 101.5 and goes to 102. In the red case green is 255 - 0.714 * 100 = 183.6, so 184.
  void conversionRoundsHalfToEvenAndClamps_data() {
    QTest::addColumn<int>("yDc");  // level × 8 (quantization 1)
    QTest::addColumn<int>("cbDc");
    QTest::addColumn<int>("crDc");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("Y 0 gives 128") << 0 << 0 << 0 << true << QColor(128, 128, 128);
    QTest::newRow("Y 127, Cr 100: red clamped") << 1016 << 0 << 800 << true << QColor(255, 184, 255);
    QTest::newRow("Y -128, Cb -100: blue clamped at 0") << -1024 << -800 << 0 << true << QColor(0, 34, 0);
    QTest::newRow("100.5 gives 100") << -220 << 0 << 0 << false << QColor(100, 100, 100);
    QTest::newRow("101.5 gives 102") << -212 << 0 << 0 << false << QColor(102, 102, 102);
    QTest::newRow("grey clamped at 255") << 1016 + 8 << 0 << 0 << false << QColor(255, 255, 255);
  }
  void conversionRoundsHalfToEvenAndClamps() {
    QFETCH(int, yDc);
    QFETCH(int, cbDc);
    QFETCH(int, crDc);
    QFETCH(bool, colour);
    QFETCH(QColor, expected);
    Picture p = makePicture(8, 8, colour ? k444 : kGrey);
    p.comps[0].at(0, 0)[0] = yDc;
    if (colour) {
      p.comps[1].at(0, 0)[0] = cbDc;
      p.comps[2].at(0, 0)[0] = crDc;
    }
    const QByteArray b = encode(p);
    // Both sets must round alike; the SSE2 pointer is null where that set is not built and is then
    // skipped.
    for (const JpegRoutines* r : {&JpegPortableRoutines(), JpegSse2Routines()}) {
      if (!r) continue;
      const QImage img = decodeWith(b, *r);
      QVERIFY(!img.isNull());
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) QCOMPARE(img.pixel(x, y), expected.rgb());
    }
  }

  // A DC-only block is flat, also where it is doubled to 16 × 16.
  void dcOnlyBlocksStayFlat() {
    const Fixture* f = fixture(QStringLiteral("DC-only 4:2:0, doubled chroma"));
    QVERIFY(f);
    const QImage img = JpegDecodeToBitmap(f->bytes.constData(), size_t(f->bytes.size()));
    QCOMPARE(img.size(), QSize(48, 32));
    for (int my = 0; my < 2; ++my)
      for (int mx = 0; mx < 3; ++mx) {
        const QRgb first = img.pixel(mx * 16, my * 16);
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 16; ++x) QCOMPARE(img.pixel(mx * 16 + x, my * 16 + y), first);
      }
    // A picture of one single colour would pass the loops above, so two neighbouring MCUs must
    // differ.
    QVERIFY(img.pixel(0, 0) != img.pixel(16, 0));
  }

  // Also when the picture's memory is the block of a white page decoded before.
  void earlyEndLeavesTheRestBlack() {
    const Fixture* f = fixture(QStringLiteral("EOI after a complete interval"));
    QVERIFY(f);
    Picture white = makePicture(64, 48, k420);
    // 1016 / 8 is 127, which makes 255 after the shift.
    for (Block& b : white.comps[0].blocks) b[0] = 1016;
    const QByteArray whiteBytes = encode(white);
    // This page is decoded and released first, so that the next picture may get the same memory
    // with white still in it.
    QCOMPARE(JpegDecodeToBitmap(whiteBytes.constData(), size_t(whiteBytes.size())).pixel(40, 40), qRgb(255, 255, 255));
    const QImage img = JpegDecodeToBitmap(f->bytes.constData(), size_t(f->bytes.size()));
    QCOMPARE(img.size(), QSize(64, 48));
    // 6 of 4 × 3 MCUs of 16 × 16: the lower half is black.
    for (int y = 24; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        // Six MCUs are the first row of four and two of the second; those two cover x below 32 and
        // y from 16 to 31.
        if (y < 32 && x < 32) continue;
        QCOMPARE(img.pixel(x, y), qRgb(0, 0, 0));
      }
    QVERIFY(maxDifference(img.copy(0, 0, 64, 16), reference(f->model).copy(0, 0, 64, 16)) <= 1);
  }

  void exifAndJfifGiveTheSamePicture() {
    const QImage a = JpegDecodeToBitmap(jfif420_.constData(), size_t(jfif420_.size()));
    const QImage b = JpegDecodeToBitmap(exif420_.constData(), size_t(exif420_.size()));
    QVERIFY(!a.isNull());
    QCOMPARE(b, a);
  }

  // A picture that fits 32 bits but not the memory the process may take.
  void outOfMemoryWhenThePictureCannotBeTaken() {
    // 32760 × 32760 at 4 bytes is 4292870400 bytes, just under 2^32, so the size check lets it
    // through and the allocation has to fail.
    const QByteArray header = withSize(encode(randomPicture(16, 16, kGrey, 30)), 32760, 32760);
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    QVERIFY(statm.open(QIODevice::ReadOnly));
    // The first field of statm is the address space in pages, the quantity RLIMIT_AS limits.
    const rlim_t used = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(getpagesize());
    rlimit tight = old;
    // Leaves 512 MiB for the process, far less than the picture of about 4 GB needs. Only the soft
    // limit is lowered, so it can be raised again.
    tight.rlim_cur = used + (rlim_t(512) << 20);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    JpegDecoderState* s = nullptr;
    const JpegDecodeResult r = JpegDecode(header.constData(), size_t(header.size()), &s);
    // Restored before any check, since a failing one would leave the rest of the run under the
    // tight limit.
    setrlimit(RLIMIT_AS, &old);
    QCOMPARE(int(r), int(jdOutOfMemory));
    QVERIFY(s == nullptr);
  }

  void releaseLeavesForeignBlocksAlone() {
    JpegReleaseState(nullptr);
    // Static memory that was never allocated as a state: the release has to recognise this and
    // neither free nor change it.
    alignas(16) static unsigned char foreign[sizeof(JpegDecoderState)] = {1, 2, 3, 4};
    JpegReleaseState(reinterpret_cast<JpegDecoderState*>(foreign));
    QCOMPARE(int(foreign[0]), 1);
    QVERIFY(JpegStateToBitmap(nullptr).isNull());
  }
};

// QImage needs no window system, so this runs without a display.
QTEST_GUILESS_MAIN(tst_JpegDecoder)
#include "tst_JpegDecoder.moc"
