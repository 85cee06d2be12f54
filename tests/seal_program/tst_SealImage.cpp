// The seal image: its QR code as a reader reads it, its file name, its
// 300-dpi resolution fields, the refusal of texts that are not seals, the
// office's state in its heading and its golden pictures.
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "FailureOf.h"
#include "SourceTree.h"
#include "TestDatabase.h"
#include "core/kernel/Exceptions.h"
#include "seal_program/data/DModule.h"
#include "seal_program/images/BmpFile.h"
#include "seal_program/images/EstadoHeading.h"
#include "seal_program/images/SelosImageBMP.h"
#include "seal_program/model/ModelConfig.h"
#include "support/GoldenImage.h"

using namespace SealProgram;

namespace {
const QString kHost = QStringLiteral("selos.tribunal.test");

// Setting the state here keeps the callers independent of the office settings, so a test that
// wants the settings read must build its form without this helper. Seals are added in the order
// given, and an exception from AddSelo passes through to the caller.
std::unique_ptr<TSelosImageBMP> image(int tipo, const QStringList& selos, const QString& estado = QStringLiteral("CEARÁ")) {
  auto form = TSelosImageBMP::New();
  form->SetPortal(kHost).SetEstado(estado).SetTipo(tipo);
  for (const QString& s : selos) form->AddSelo(s);
  return form;
}

// A file that cannot be opened reads as empty, the same as an empty file, so callers must compare
// the bytes with content they expect.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folders are listed as well as files, so a stray subfolder fails a comparison too; hidden entries
// are not listed.
QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

// The bands of the seal image that carry text: the court's heading, the seal
// box (type, caption, seals and their frame) and the bottom band.
const QList<GoldenImage::Band> kTextBands{{QStringLiteral("heading"), QRect(78, 62, 177, 65)},
                                          {QStringLiteral("seal box"), QRect(0, 127, 259, 179)},
                                          {QStringLiteral("bottom band"), QRect(0, 307, 549, 89)}};
}  // namespace

class tst_SealImage : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;

 private slots:
  // Both instances are static and would outlive this object, and the configuration may still name
  // an ini file inside dir_, which is deleted with it. Resetting the name here also covers a test
  // that stopped at a failed check before its own clean-up.
  void cleanupTestCase() {
    TDModule::FreeInstance();
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(QString());
  }

  // A reader of the written file finds the seal's address for one seal and
  // the portal's for several; the file is named after type, first and last seal.
  void qrCodeLeadsToThePortal_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QStringList>("selos");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("file");
    // The seal is split at its hyphen, AAA000000 into numSelo and A1A1 into validador, and type 5
    // becomes the two-digit prefix 05.
    QTest::newRow("one seal") << 5 << QStringList{"AAA000000-A1A1"}
                              << "https://selos.tribunal.test/portal?numSelo=AAA000000&validador=A1A1"
                              << "05-AAA000000-A1A1.BMP";
    // With more than one seal the address keeps its question mark but carries no parameters.
    QTest::newRow("two seals") << 5 << QStringList{"AAA000000-A1A1", "AAA000001-B2B2"}
                               << "https://selos.tribunal.test/portal?" << "05-AAA000000-A1A1-AAA000001-B2B2.BMP";
    // The two middle seals are absent from the name: only RTD000010 and RTD000013 appear after the
    // type.
    QTest::newRow("four seals") << 11 << QStringList{"RTD000010-Z9Z9", "RTD000011-Y8Y8", "RTD000012-X7X7", "RTD000013-W6W6"}
                                << "https://selos.tribunal.test/portal?" << "11-RTD000010-Z9Z9-RTD000013-W6W6.BMP";
  }
  void qrCodeLeadsToThePortal() {
    QFETCH(int, tipo);
    QFETCH(QStringList, selos);
    QFETCH(QString, address);
    QFETCH(QString, file);
    QTemporaryDir folder;
    auto form = image(tipo, selos);
    QCOMPARE(form->QrText(), address);
    const QString written = form->SaveToPath(folder.path());
    QCOMPARE(written, folder.path() + QLatin1Char('/') + file);
    // An exact listing also shows that saving leaves no second file beside the image.
    QCOMPARE(filesIn(folder.path()), QStringList{file});
    // Decoding the written file checks the pixels a reader would see, where QrText only gives the
    // text meant for the symbol.
    QCOMPARE(GoldenImage::qrText(written), address);
    QCOMPARE(form->SeloLine(), selos.join(QLatin1Char(' ')));
  }

  // The symbol has one pixel per module inside a quiet zone of one module,
  // and is scaled into the image without smoothing.
  void qrSymbolKeepsItsModulesSharp() {
    auto form = image(5, {QStringLiteral("AAA000000-A1A1")});
    const QImage qr = form->QrBitmap();
    QCOMPARE(qr.width(), qr.height());
    // A QR symbol of version v is 17 + 4v modules wide. Version 4, for example, has 33 modules and
    // gives a bitmap of 35 pixels, and 35 - 2 - 17 = 16 divides by 4.
    QCOMPARE((qr.width() - 2 - 17) % 4, 0);
    for (int i = 0; i < qr.width(); ++i) {
      QCOMPARE(qr.pixel(i, 0), qRgb(255, 255, 255));
      QCOMPARE(qr.pixel(0, i), qRgb(255, 255, 255));
      QCOMPARE(qr.pixel(i, qr.height() - 1), qRgb(255, 255, 255));
    }
    // The finder patterns' corners sit right inside the quiet zone.
    QCOMPARE(qr.pixel(1, 1), qRgb(0, 0, 0));
    // Only three corners are tested for black, because a QR symbol has no finder pattern at its
    // bottom right.
    QCOMPARE(qr.pixel(qr.width() - 2, 1), qRgb(0, 0, 0));
    QCOMPARE(qr.pixel(1, qr.height() - 2), qRgb(0, 0, 0));
    const QImage panel = form->Render();
    for (int y = 82; y < 82 + 220; ++y) {
      for (int x = 284; x < 284 + 220; ++x) {
        // The mask drops the alpha byte, so only the colour counts. Smoothed scaling would blend
        // neighbouring modules into values that are neither black nor white.
        const QRgb p = panel.pixel(x, y) & 0xFFFFFF;
        if (p != 0 && p != 0xFFFFFF) QFAIL(qPrintable(QStringLiteral("grey pixel at %1,%2").arg(x).arg(y)));
      }
    }
  }

  // Bytes 38 to 45 of the file hold the resolution twice, in pixels per metre.
  void resolutionFieldsHoldTheDpi_data() {
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QByteArray>("field");
    // The field is a little-endian 32-bit integer: 300 × 39.370079 rounds to 11811, which is
    // 0x2E23 and is stored as 23 2E 00 00. In the same way 96 dpi gives 3780 (0x0EC4) and 72 dpi
    // gives 2835 (0x0B13).
    QTest::newRow("300") << 300 << QByteArray::fromHex("232E0000");
    QTest::newRow("96") << 96 << QByteArray::fromHex("C40E0000");
    QTest::newRow("72") << 72 << QByteArray::fromHex("130B0000");
  }
  void resolutionFieldsHoldTheDpi() {
    QFETCH(int, dpi);
    QFETCH(QByteArray, field);
    QTemporaryDir folder;
    const QString file = image(5, {QStringLiteral("AAA000000-A1A1")})->SaveToPath(folder.path());
    // SaveToPath has already written 300 dpi, so the rows for 96 and 72 prove that the later call
    // overwrites existing values.
    QCOMPARE(readFile(file).mid(38, 8).toHex(), QByteArray::fromHex("232E0000232E0000").toHex());
    SetBmpResolution(file, dpi);
    const QByteArray bytes = readFile(file);
    QCOMPARE(bytes.mid(38, 8).toHex(), (field + field).toHex());
    // The signature and the picture's size must survive, since the resolution is changed inside a
    // finished file.
    QVERIFY(bytes.startsWith("BM"));
    const QImage back(file, "BMP");
    QCOMPARE(back.size(), QSize(TSelosImageBMP::kWidth, TSelosImageBMP::kHeight));
    QCOMPARE(back.dotsPerMeterX(), qRound(dpi * 39.370079));
  }

  void resolutionWriteThatFallsShortFails() {
    try {
      // On Linux this device opens normally and fails each write for lack of space, so the write
      // error is reached without filling a disk. The missing file below fails earlier, as there is
      // nothing to open.
      SetBmpResolution(QStringLiteral("/dev/full"), 300);
      QFAIL("a full device takes no bytes");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("Error writing to Stream. Data not written."));
    }
    QVERIFY_THROWS_EXCEPTION(Exception, SetBmpResolution(dir_.path() + QStringLiteral("/nao_existe.BMP"), 300));
  }

  // A text that is not a seal is refused before any file is named, so no
  // file lands outside the folder or under another name.
  void textsThatAreNoSealsAreRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("parent folder") << "../../AAA000000-A1A1";
    // This text and the next contain a complete seal, so a check that merely searches for one
    // inside the text would accept them.
    QTest::newRow("inside the name") << "AAA000000-A1A1/../../x";
    QTest::newRow("absolute") << "/tmp/AAA000000-A1A1";
    QTest::newRow("short") << "AAA000000";
    QTest::newRow("blank") << " ";
    QTest::newRow("empty") << "";
    // In many regular expression dialects a closing $ also matches before a final line break, so a
    // pattern anchored that way would let this text through.
    QTest::newRow("line break") << "AAA000000-A1A1\n";
  }
  void textsThatAreNoSealsAreRefused() {
    QFETCH(QString, text);
    QTemporaryDir root;
    // The folder lies two levels below the temporary root, so a name climbing that far still lands
    // where the listings at the end look.
    const QString folder = root.path() + QStringLiteral("/a/b");
    QVERIFY(QDir().mkpath(folder));
    auto form = image(5, {});
    QVERIFY_THROWS_EXCEPTION(Exception, form->AddSelo(text));
    QVERIFY(form->Selos().isEmpty());
    // The refused text left no seal behind, so saving fails as well instead of writing an image
    // without one.
    QVERIFY_THROWS_EXCEPTION(Exception, form->SaveToPath(folder));
    form->AddSelo(QStringLiteral("AAA000000-A1A1"));
    // A refusal must also leave the seals accepted earlier untouched, which the saved file's name
    // confirms.
    QVERIFY_THROWS_EXCEPTION(Exception, form->AddSelo(text));
    QCOMPARE(form->Selos(), QStringList{QStringLiteral("AAA000000-A1A1")});
    form->SaveToPath(folder);
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("05-AAA000000-A1A1.BMP")});
    QCOMPARE(filesIn(root.path() + QStringLiteral("/a")), QStringList{QStringLiteral("b")});
    QCOMPARE(filesIn(root.path()), QStringList{QStringLiteral("a")});
  }

  // No file without a seal, or without a portal host to send readers to.
  void nothingIsWrittenWithoutSealOrPortal_data() {
    QTest::addColumn<QString>("portal");
    QTest::addColumn<bool>("seal");
    QTest::newRow("no seal") << kHost << false;
    QTest::newRow("no portal") << "" << true;
    // The address is built around a bare host, so a scheme, path or query typed into it would
    // corrupt the link in the symbol.
    QTest::newRow("portal with scheme") << "https://selos.tribunal.test" << true;
    QTest::newRow("portal with path") << "selos.tribunal.test/portal" << true;
    QTest::newRow("portal with a query") << "selos.tribunal.test?x=1" << true;
  }
  void nothingIsWrittenWithoutSealOrPortal() {
    QFETCH(QString, portal);
    QFETCH(bool, seal);
    QTemporaryDir folder;
    auto form = image(5, seal ? QStringList{QStringLiteral("AAA000000-A1A1")} : QStringList{});
    // This replaces the valid host set by the helper. SetPortal has to accept the bad value
    // quietly here, because the exception is expected from SaveToPath.
    form->SetPortal(portal);
    QVERIFY_THROWS_EXCEPTION(Exception, form->SaveToPath(folder.path()));
    QVERIFY(filesIn(folder.path()).isEmpty());
  }

  void savingAgainReplacesTheFile() {
    QTemporaryDir folder;
    const QString name = folder.path() + QStringLiteral("/05-AAA000000-A1A1.BMP");
    {
      QFile old(name);
      QVERIFY(old.open(QIODevice::WriteOnly));
      // The filler is 2 MiB, larger than the image. Writing over it without truncating would leave
      // its tail in place, and the size check below 1 MiB would fail.
      old.write(QByteArray(2 * 1024 * 1024, 'x'));
    }
    auto form = image(5, {QStringLiteral("AAA000000-A1A1")});
    form->SaveToPath(folder.path());
    const QByteArray first = readFile(name);
    QVERIFY(first.startsWith("BM"));
    QVERIFY(first.size() < 1024 * 1024);
    form->SaveToPath(folder.path());
    QCOMPARE(readFile(name), first);
  }

  // The heading names the office's state from the settings' state name.
  void headingNamesTheOfficeState_data() {
    QTest::addColumn<QString>("cadgrlest");
    QTest::addColumn<QString>("heading");
    QTest::newRow("settings form") << "CEARÁ" << "Estado do Ceará";
    // Matching ignores case and accents, yet the heading comes out with its accent restored.
    QTest::newRow("without accent") << "ceara" << "Estado do Ceará";
    QTest::newRow("feminine") << "BAHIA" << "Estado da Bahia";
    QTest::newRow("no article") << "SÃO PAULO" << "Estado de São Paulo";
    QTest::newRow("long name") << "Rio Grande do Norte" << "Estado do Rio Grande do Norte";
    QTest::newRow("abbreviation") << "PI" << "Estado do Piauí";
    // A complete heading passes through once, without a second "Estado do" in front of it.
    QTest::newRow("heading typed") << "Estado do Paraná" << "Estado do Paraná";
    QTest::newRow("federal district") << "DISTRITO FEDERAL" << "Distrito Federal";
    // For an unknown name the right article cannot be told, so the name stands alone, capitalised
    // but with its linking word in lower case.
    QTest::newRow("unknown") << "TERRA DO FOGO" << "Terra do Fogo";
    QTest::newRow("empty") << "" << "";
  }
  void headingNamesTheOfficeState() {
    QFETCH(QString, cadgrlest);
    QFETCH(QString, heading);
    QCOMPARE(EstadoHeading(cadgrlest), heading);
  }

  // Unless told, the image reads the state from the office settings when saved.
  void savedImageReadsTheStateFromTheSettings() {
    const DbParams admin = TestDatabase::freshSchema();
    DbConnection db(QStringLiteral("admin"));
    db.setParams(admin);
    db.exec(QStringLiteral("replace into sistema_cadastro (CODIGO, VALOR) values ('CADGRLEST', 'PERNAMBUCO')"));
    // The instance is dropped before the file name changes, so that the next use builds one from
    // the new ini file instead of keeping the old settings.
    TModelConfig::FreeInstance();
    TModelConfig::SetFileName(TestDatabase::writeConfigIni(dir_.path(), admin, true));
    // The form is made directly because the image helper sets a state, and then the settings would
    // not be consulted.
    auto form = TSelosImageBMP::New();
    form->SetPortal(kHost).SetTipo(5).AddSelo(QStringLiteral("AAA000000-A1A1"));
    const QImage saved(form->SaveToPath(dir_.path()), "BMP");
    const QImage pernambuco = image(5, {QStringLiteral("AAA000000-A1A1")}, QStringLiteral("PERNAMBUCO"))->Render();
    const QImage ceara = image(5, {QStringLiteral("AAA000000-A1A1")}, QStringLiteral("CEARÁ"))->Render();
    // QImage's comparison treats different pixel formats as unequal, and a loaded BMP need not
    // have the format of a rendered image, so both are converted first.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), pernambuco.convertToFormat(QImage::Format_RGB32));
    // If the two states drew the same picture, the comparison above would prove nothing.
    QVERIFY(pernambuco != ceara);
    // The program's data module goes first, so that it holds no connection to the schema when that
    // is dropped.
    TDModule::FreeInstance();
    TestDatabase::dropSchema();
  }

  void imagesMatchTheirGoldenPictures_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QStringList>("selos");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QByteArray>("golden");
    QTest::newRow("one seal") << 5 << QStringList{"AAA000000-A1A1"} << "CEARÁ" << QByteArray("selo_05_um");
    QTest::newRow("four seals, long caption")
        << 11 << QStringList{"RTD000010-Z9Z9", "RTD000011-Y8Y8", "RTD000012-X7X7", "RTD000013-W6W6"}
        << "RIO GRANDE DO NORTE" << QByteArray("selo_11_quatro");
    QTest::newRow("type 12") << 12 << QStringList{"IMO000001-K3K3", "IMO000002-K4K4"} << "BAHIA"
                             << QByteArray("selo_12_dois");
  }
  void imagesMatchTheirGoldenPictures() {
    QFETCH(int, tipo);
    QFETCH(QStringList, selos);
    QFETCH(QString, estado);
    QFETCH(QByteArray, golden);
    QTemporaryDir folder;
    // The picture is read back from the written BMP, so the comparison covers the saving step as
    // well as the drawing.
    const QImage written(image(tipo, selos, estado)->SaveToPath(folder.path()), "BMP");
    QString why;
    QVERIFY2(GoldenImage::matches(written, golden.constData(), kTextBands, &why), qPrintable(why));
  }

  // A seal drawn with one wrong digit, its QR code right, is seen: it hides
  // among the antialiased edges the whole-picture tolerance lets pass.
  void aWronglyDrawnSealIsSeen() {
    const QImage right = image(5, {QStringLiteral("AAA000000-A1A1")})->Render();
    // Rendering this other seal changes both the printed text and the QR code; the block below
    // puts the right code back, leaving just the digit 8 wrong.
    QImage wrong = image(5, {QStringLiteral("AAA800000-A1A1")})->Render();
    {
      // The inner block ends the painter before the image is compared.
      QPainter p(&wrong);
      // The rectangle encloses the 220-pixel symbol at (284, 82) with 25 pixels to spare on each
      // side, and serves as both source and target, so the code lands exactly where it was.
      const QRect qr(259, 57, 270, 270);
      p.drawImage(qr, right, qr);
    }
    const QImage golden(SourceTree::testData("/selo_05_um.png"));
    // At most 0.2 % of the pixels differ, which shows that the band comparison, and not the
    // overall share, catches the digit.
    QVERIFY(GoldenImage::differingShare(wrong, golden) <= 0.002);
    QString why;
    QVERIFY(!GoldenImage::matches(wrong, "selo_05_um", kTextBands, &why));
    QVERIFY2(why.contains(QStringLiteral("seal box")), qPrintable(why));
  }

  // The portal's line keeps to its one line in the bottom band: a long host
  // is drawn smaller, one too long for any legible size is refused.
  void aLongPortalHostStaysOnItsLine_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("fits");
    QTest::newRow("short") << kHost << true << true;
    QTest::newRow("45 characters") << "validacao-dos-selos.tribunal-de-justica.jus.br" << false << true;
    // The host has 20 × 6 + 9 = 129 characters.
    QTest::newRow("too long") << QString(QStringLiteral("selos.").repeated(20) + QStringLiteral("tj.jus.br")) << false << false;
  }
  void aLongPortalHostStaysOnItsLine() {
    QFETCH(QString, host);
    QFETCH(bool, full);
    QFETCH(bool, fits);
    // Even the overlong host is well formed, so its refusal below can only come from its width.
    QVERIFY(TSelosImageBMP::IsValidPortalHost(host));
    const std::optional<QFont> font = TSelosImageBMP::PortalFont(host);
    QTemporaryDir folder;
    auto form = image(5, {QStringLiteral("AAA000000-A1A1")});
    form->SetPortal(host);
    if (!fits) {
      QVERIFY(!font);
      QVERIFY(failureOf([&] { form->SaveToPath(folder.path()); }).contains(QStringLiteral("longo demais")));
      QVERIFY(filesIn(folder.path()).isEmpty());
      return;
    }
    QVERIFY(font);
    // 14 pixels is the full size: the short host must get exactly that, and the longer one
    // something smaller, though not below 9.
    QCOMPARE(font->pixelSize() == 14, full);
    QVERIFY(font->pixelSize() >= 9);
    // The width is measured with "/portal" appended, because the path shares the line with the
    // host.
    QVERIFY(QFontMetrics(*font).horizontalAdvance(host + QStringLiteral("/portal")) <= TSelosImageBMP::kPortalLineWidth);
    QCOMPARE(filesIn(folder.path()).size(), 0);
    form->SaveToPath(folder.path());
    QCOMPARE(filesIn(folder.path()).size(), 1);
  }
};

// The macro creates the application object before the tests run; fonts and their metrics need it.
QTEST_MAIN(tst_SealImage)
#include "tst_SealImage.moc"
