// The fee image of an attendance: its lines for the acts added (golden text,
// amounts in Brazilian form whatever the machine's locale), its layout, the
// one file per attendance folder and its golden picture.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include "SourceTree.h"
#include "seal_program/images/ImageText.h"
#include "seal_program/images/SelosCustasBMP.h"
#include "support/GoldenImage.h"

using namespace SealProgram;

namespace {
Money m(const char* text) { return *Money::parseDecimal(QString::fromLatin1(text)); }

struct Act {
  const char* codigo;
  const char* base;
  const char* amounts[6];  // emolumento, fermoju, selo, faadep, frmmp, iss
};

std::unique_ptr<TSelosCustasBMP> feeImage(const QString& atendimento, const QList<Act>& acts) {
  auto form = TSelosCustasBMP::New();
  form->SetAtendimento(atendimento);
  for (const Act& a : acts)
    form->Add(QString::fromLatin1(a.codigo), m(a.base), m(a.amounts[0]), m(a.amounts[1]), m(a.amounts[2]),
              m(a.amounts[3]), m(a.amounts[4]), m(a.amounts[5]));
  return form;
}

QList<Act> acts(const QByteArray& kase) {
  if (kase == "codes")
    return {{"001001", "0", {"10", "1", "2", "0.5", "0.25", "0.5"}},
            {"001001", "0", {"10", "1", "2", "0.5", "0.25", "0.5"}},
            {"002001", "0", {"20.5", "2.05", "3.1", "1", "0.5", "1.03"}}};
  if (kase == "bases")
    return {{"007001", "1500", {"1234.56", "123.45", "8.77", "61.73", "24.69", "61.73"}},
            {"007002", "0", {"45", "4.5", "8.77", "2.25", "0.9", "2.25"}},
            {"007003", "250.50", {"99.99", "9.99", "8.77", "5", "2", "5"}}};
  if (kase == "many bases") {
    QList<Act> out;
    for (int i = 0; i < 9; ++i) out << Act{"007001", "123456.78", {"1000", "100", "8.77", "50", "20", "50"}};
    return out;
  }
  return {};
}

// One band per line of the image, named by its text (the rules between them
// are part of the line above).
QList<GoldenImage::Band> lineBands(const TSelosCustasBMP& form) {
  const TSelosCustasBMP::Layout layout = form.FitLayout();
  const std::vector<TSelosCustasBMP::Section> sections = form.Sections();
  QList<GoldenImage::Band> bands;
  int y = 0;
  for (size_t s = 0; s < sections.size(); ++s) {
    for (size_t i = 0; i < sections[s].lines.size(); ++i) {
      int h = layout.lineHeights[s][i];
      if (i + 1 == sections[s].lines.size() && sections[s].rule) h += 10;
      bands.append({sections[s].lines[i].text, QRect(0, y, TSelosCustasBMP::kWidth, h)});
      y += h;
    }
  }
  bands.append({QStringLiteral("foot"), QRect(0, y, TSelosCustasBMP::kWidth, layout.height - y)});
  return bands;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

class tst_SealFeeImage : public QObject {
  Q_OBJECT

 private slots:
  // The machine's locale has no say in how amounts are written.
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  void linesFollowTheActs_data() {
    QTest::addColumn<QByteArray>("kase");
    QTest::newRow("codes") << QByteArray("codes");
    QTest::newRow("bases") << QByteArray("bases");
    QTest::newRow("no acts") << QByteArray("none");
  }
  void linesFollowTheActs() {
    QFETCH(QByteArray, kase);
    const QString text = feeImage(QStringLiteral("202612160042"), acts(kase))->Text();
    const QString golden = SourceTree::testData("/custas_") + QString::fromLatin1(kase) + QStringLiteral(".txt");
    if (qEnvironmentVariableIsSet("LEDRANO_UPDATE_GOLDEN")) {
      QFile f(golden);
      QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(text.toUtf8());
    }
    QCOMPARE(text, QString::fromUtf8(readFile(golden)));
  }

  // The total is the six sums as charged: no deduction or discount here.
  void totalIsTheSumOfTheSixTotals() {
    auto form = feeImage(QStringLiteral("1"), acts("bases"));
    QCOMPARE(form->Total(), m("1234.56") + m("123.45") + m("8.77") + m("61.73") + m("24.69") + m("61.73") + m("45") +
                                m("4.5") + m("8.77") + m("2.25") + m("0.9") + m("2.25") + m("99.99") + m("9.99") +
                                m("8.77") + m("5") + m("2") + m("5"));
    QCOMPARE(form->Codigos(), (QStringList{"007001", "007002", "007003"}));
  }

  // Each section is as high as its lines and rule, the panel as its sections
  // and 5 more; a bases line that wraps makes the image taller.
  void panelIsAsHighAsItsLines() {
    const auto few = feeImage(QStringLiteral("1"), acts("bases"));
    const auto many = feeImage(QStringLiteral("1"), acts("many bases"));
    for (const TSelosCustasBMP* form : {few.get(), many.get()}) {
      const TSelosCustasBMP::Layout l = form->FitLayout();
      QCOMPARE(int(l.sectionHeights.size()), 3);
      int panel = 5;
      for (size_t s = 0; s < l.sectionHeights.size(); ++s) {
        int section = s < 2 ? 10 : 0;
        for (int h : l.lineHeights[s]) section += h;
        QCOMPARE(l.sectionHeights[s], section);
        panel += section;
      }
      QCOMPARE(l.height, panel);
      QCOMPARE(l.lineHeights[0][0], 37);
      QCOMPARE(form->Render().size(), QSize(TSelosCustasBMP::kWidth, l.height));
    }
    const int oneLine = few->FitLayout().lineHeights[1][0];
    QVERIFY(many->FitLayout().lineHeights[1][1] >= 3 * oneLine);
    QCOMPARE(many->FitLayout().height - few->FitLayout().height,
             many->FitLayout().lineHeights[1][1] - few->FitLayout().lineHeights[1][1]);
  }

  // One fee image per attendance folder, replaced by the next run, at 300 dpi;
  // an attendance without acts still gets one.
  void fileIsCustasInTheAttendanceFolder() {
    QTemporaryDir folder;
    const QString first = feeImage(QStringLiteral("202612160042"), {})->SaveToPath(folder.path());
    QCOMPARE(first, folder.path() + QStringLiteral("/Custas.BMP"));
    const QByteArray empty = readFile(first);
    QCOMPARE(empty.mid(38, 8).toHex(), QByteArray("232e0000232e0000"));
    const QString second = feeImage(QStringLiteral("202612160042"), acts("many bases"))->SaveToPath(folder.path());
    QCOMPARE(second, first);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Custas.BMP")});
    const QImage now(second, "BMP");
    QVERIFY(now.height() > QImage::fromData(empty, "BMP").height());
    QCOMPARE(now.dotsPerMeterX(), 11811);
    QCOMPARE(now.dotsPerMeterY(), 11811);
  }

  void imageMatchesItsGoldenPicture() {
    QTemporaryDir folder;
    const QImage written(feeImage(QStringLiteral("202612160042"), acts("bases"))->SaveToPath(folder.path()), "BMP");
    QString why;
    QVERIFY2(GoldenImage::matches(written, "custas_bases", lineBands(*feeImage(QStringLiteral("202612160042"), acts("bases"))),
                                  &why),
             qPrintable(why));
  }

  // A total drawn with 7s for its 1s is seen: a few glyphs the whole-picture
  // tolerance lets pass.
  void aWronglyDrawnTotalIsSeen() {
    const auto form = feeImage(QStringLiteral("202612160042"), acts("bases"));
    QImage wrong = form->Render();
    const TSelosCustasBMP::Layout layout = form->FitLayout();
    int y = 0;
    for (int i = 0; i < 8; ++i) y += layout.lineHeights[0][size_t(i)];
    const QRect line(20, y, TSelosCustasBMP::kWidth - 40, layout.lineHeights[0][8]);
    QVERIFY(form->Sections()[0].lines[8].text == QStringLiteral("Valor Total: R$ 1.709,35"));
    {
      QPainter p(&wrong);
      p.fillRect(line, Qt::white);
      p.setPen(Qt::black);
      ImageText::Draw(p, line, ImageText::Font(ImageText::Family::Arial, 18, false), Qt::AlignLeft | Qt::AlignTop,
                      QStringLiteral("Valor Total: R$ 7.709,35"));
    }
    const QImage golden(SourceTree::testData("/custas_bases.png"));
    QVERIFY(wrong != golden.convertToFormat(wrong.format()));
    QVERIFY(GoldenImage::differingShare(wrong, golden) <= 0.002);
    QString why;
    QVERIFY(!GoldenImage::matches(wrong, "custas_bases", lineBands(*form), &why));
    QVERIFY2(why.contains(QStringLiteral("Valor Total")), qPrintable(why));
  }
};

QTEST_MAIN(tst_SealFeeImage)
#include "tst_SealFeeImage.moc"
