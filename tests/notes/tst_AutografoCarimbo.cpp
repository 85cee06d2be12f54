// The recognition stamp for the matrix printer, pinned byte for byte, and a
// printer that refuses the job.
#include <QFile>
#include <QLocale>
#include <QtTest>

#include "common/SourceTree.h"
#include "core/print/RawPrinter.h"
#include "notes/autografo/CarimboReconhecimento.h"
#include "notes/autografo/ImpressaoCarimbo.h"
#include "notes/autografo/Reconhecimento.h"

namespace {
// The amounts go into FeeAmounts by position, so the argument order matters. Each text must be a
// valid decimal, because the parse result is dereferenced without a check.
FeeAmounts custas(const char* e, const char* f, const char* s, const char* fa, const char* fr, const char* i) {
  auto m = [](const char* t) { return *Money::parseDecimal(QString::fromLatin1(t)); };
  return {m(e), m(f), m(s), m(fa), m(fr), m(i)};
}

// Date and key are fixed so that the bytes are the same on every run. The office name, signatures
// and fees are left for each test to fill in.
Carimbo::Dados base() {
  Carimbo::Dados d;
  d.cnpj = QStringLiteral("12.345.678/0001-90");
  d.fone = QStringLiteral("(86) 3222-1111");
  d.cidade = QStringLiteral("SÃO JOÃO DO PIAUÍ");
  d.subscrevente = QStringLiteral("JOSÉ DA CONCEIÇÃO");
  d.chave = QStringLiteral("q3hA9k123Zx");
  d.hoje = QDate(2026, 3, 5);
  return d;
}

class FailingPrinter : public IRawPrinter {
 public:
  // Refuses whatever it is given and writes through error without testing it, so the caller must
  // pass a valid pointer.
  bool send(const QByteArray&, const QString&, QString* error) override {
    *error = QStringLiteral("queue CARIMBO is not accepting jobs");
    return false;
  }
};
}  // namespace

// Lets FeeAmounts travel through the data table's column and QFETCH. The macro has to stand at
// global scope, which is why it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(FeeAmounts)

class TestAutografoCarimbo : public QObject {
  Q_OBJECT
 private slots:
  void stampBytes_data();
  void stampBytes();
  void everyLineIsFortyTwoPositionsWide();
  void sentenceNamesDutBeforeAuthenticityAndLeavesPublicSignsOut();
  void monthsArePortugueseWhateverTheLocale();
  void failingPrinterGivesItsMessage();
};

void TestAutografoCarimbo::stampBytes_data() {
  QTest::addColumn<QString>("golden");
  QTest::addColumn<QString>("razao");
  QTest::addColumn<QStringList>("firmas");  // "forma|nome"
  QTest::addColumn<FeeAmounts>("custas");
  // 33 characters: the double-width heading.
  QTest::newRow("similarity and DUT, 33-character office")
      << "autografo_carimbo_33.prn" << QStringLiteral("CARTÓRIO DO 2O OFÍCIO DE NOTAS SJ")
      << QStringList{QStringLiteral("SEMELHANÇA|MARIA DAS GRAÇAS"), QStringLiteral("DUT|ANTÔNIO CARLOS")}
      << custas("10.50", "0.53", "2.10", "0.21", "0.32", "0.53");
  // One character longer than the office above, so the two rows pin the heading on both sides of
  // the limit. This row also adds a public sign and an amount above a thousand.
  QTest::newRow("DUT before authenticity, 34-character office")
      << "autografo_carimbo_34.prn" << QStringLiteral("CARTORIO DO SEGUNDO OFICIO DE NOTA")
      << QStringList{QStringLiteral("AUTENTICIDADE|JOÃO PEDRO"), QStringLiteral("DUT|LÚCIA HELENA"),
                     QStringLiteral("SINAL PÚBLICO|PAULO")}
      << custas("1234.56", "61.73", "12.00", "24.69", "37.04", "61.73");
}

void TestAutografoCarimbo::stampBytes() {
  QFETCH(QString, golden);
  QFETCH(QString, razao);
  QFETCH(QStringList, firmas);
  QFETCH(FeeAmounts, custas);
  Carimbo::Dados d = base();
  d.razao = razao;
  // Splits at the first bar: what comes before it is the form, and the rest, further bars
  // included, is the name.
  for (const QString& f : firmas) d.firmas << Carimbo::Firma{f.section(u'|', 0, 0), f.section(u'|', 1)};
  d.custas = custas;
  const QByteArray bytes = Carimbo::Bytes(d);
  QFile f(SourceTree::path("/tests/notes/data/") + golden);
  // A missing golden file never passes. The bytes go to the temporary folder and the test fails,
  // so that someone checks them before putting them in the data folder.
  if (!f.open(QIODevice::ReadOnly)) {
    QFile out(QDir::tempPath() + QLatin1Char('/') + golden);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    QFAIL(qPrintable(QStringLiteral("golden file missing; written to ") + out.fileName()));
  }
  QCOMPARE(bytes, f.readAll());
}

// Checks the width of each printed line, whatever the text. Lines end in "\r\n", so after
// splitting at '\n' each one still carries a '\r', which is taken off before counting.
void TestAutografoCarimbo::everyLineIsFortyTwoPositionsWide() {
  Carimbo::Dados d = base();
  d.razao = QStringLiteral("TABELIONATO");
  d.firmas = {{QStringLiteral("SEMELHANÇA"), QStringLiteral("ANA")}};
  const QByteArray bytes = Carimbo::Bytes(d);
  QVERIFY(bytes.endsWith(QByteArray("\x1b" "q")));
  // Cuts the two closing bytes, ESC and q, which belong to no line.
  const QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\n');
  QVERIFY(lines.size() > 12);
  int checked = 0;
  for (QByteArray l : lines) {
    if (l.isEmpty()) continue;
    QVERIFY(l.endsWith('\r'));
    l.chop(1);
    // The print-mode codes take no position.
    QByteArray shown = l;
    for (char m : {'\x01', '\x10'}) shown.replace(QByteArray("\x1b!") + m, QByteArray());
    // A line that starts with the frame character and carries the \x10 mode is 35 characters long,
    // any other 42. The mode is looked for in l because shown has already lost its codes; the
    // frame character is looked for in shown because a code may come before it in l.
    QCOMPARE(shown.size(), shown.startsWith('\xba') && l.contains("\x1b!\x10") ? 35 : 42);
    ++checked;
  }
  // The text ends with a line break, so the last element of the split is empty and the bottom
  // border is the one before it.
  const QByteArray last = lines.at(lines.size() - 2);
  // One corner, 29 bars, the 11-character key and the other corner make 42, so the key sits
  // against the right end of the border.
  QCOMPARE(last, QByteArray("\x1b!\x01\xc8") + QByteArray(29, '\xcd') + "q3hA9k123Zx\xbc\r");
  // Guards against a loop that skipped nearly everything and so proved nothing.
  QVERIFY(checked >= 12);
}

// DUT signatures are put under AUTENTICIDADE and named first: C comes before A although A was
// listed earlier. "SINAL PÚBLICO (DUT)" is left out despite the DUT in its text, so matching on
// that word alone would be wrong. With only public signs, no list is left and the sentence begins
// at its full stop.
void TestAutografoCarimbo::sentenceNamesDutBeforeAuthenticityAndLeavesPublicSignsOut() {
  const QList<Carimbo::Firma> f = {{QStringLiteral("AUTENTICIDADE"), QStringLiteral("A")},
                                   {QStringLiteral("SINAL PÚBLICO (DUT)"), QStringLiteral("S")},
                                   {QStringLiteral("SEMELHANÇA"), QStringLiteral("B")},
                                   {QStringLiteral("DUT"), QStringLiteral("C")}};
  QCOMPARE(Carimbo::Frase(f, QStringLiteral("TERESINA"), QDate(2026, 12, 1)),
           QStringLiteral("Reconheço por SEMELHANÇA a(s)firma(s) de B e, por AUTENTICIDADE a(s)firma(s) de C, A. "
                          "Dou fé. Teresina, 1 de dezembro de 2026."));
  QCOMPARE(Carimbo::Frase({{QStringLiteral("SINAL PÚBLICO"), QStringLiteral("S")}}, QStringLiteral("PICOS"), QDate(2026, 1, 9)),
           QStringLiteral(". Dou fé. Picos, 9 de janeiro de 2026."));
}

void TestAutografoCarimbo::monthsArePortugueseWhateverTheLocale() {
  // An English default locale would yield "March" if the month name were taken from it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QCOMPARE(Carimbo::MesExtenso(3), QStringLiteral("março"));
  QCOMPARE(Carimbo::MesExtenso(12), QStringLiteral("dezembro"));
  QVERIFY(Carimbo::MesExtenso(13).isEmpty());
}

void TestAutografoCarimbo::failingPrinterGivesItsMessage() {
  // RawPrinterSeam gives access to the factory that Enviar uses. The old one is kept here and put
  // back at the end, because the replacement captures a local variable and must not be called
  // after this test.
  const RawPrinterFactory old = RawPrinterSeam();
  QString asked;
  RawPrinterSeam() = [&](const QString& name) {
    asked = name;
    return std::unique_ptr<IRawPrinter>(new FailingPrinter());
  };
  QString erro;
  QVERIFY(!ImpressaoCarimbo::Enviar(QByteArray("x"), QStringLiteral("CARIMBO"), &erro));
  QCOMPARE(asked, QStringLiteral("CARIMBO"));
  QCOMPARE(erro, QStringLiteral("queue CARIMBO is not accepting jobs"));
  // The printer's own words follow the general sentence after two '\r'.
  QCOMPARE(ImpressaoCarimbo::MensagemFalhaImpressora(QStringLiteral("CARIMBO"), erro),
           QStringLiteral("Não foi possível imprimir o carimbo na impressora CARIMBO.\r\rqueue CARIMBO is not accepting jobs"));
  RawPrinterSeam() = old;
}

QTEST_GUILESS_MAIN(TestAutografoCarimbo)
#include "tst_AutografoCarimbo.moc"
