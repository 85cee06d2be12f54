// The seal program's vocabulary: the seal types with its own captions and
// the seal text with its number and validation code.
#include <QtTest>

#include "seal_program/model/Selos.h"

using namespace SealProgram;

class tst_SealTypes : public QObject {
  Q_OBJECT
 private slots:
  void typesShowTheProgramsCaptions_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("caption");
    // Position gives the type, and the texts are compared character by character, spaces and
    // punctuation included, so a caption edited only here fails the test.
    const char* captions[] = {
        "Registral Distribuição",
        "Reconhecimento de Firma",
        "Autenticação",
        "Certidão/Segunda Via/Segundo Traslado",
        "Notarial I (Protesto de Título)",
        "Notarial II (Procurações e Escrituras sem Valor Declarado)",
        "Notarial III ( Escritura com Valor Declarado)",
        "Registral Civil Nascimento e Óbito",
        "Segundas Vias de Nascimento ou Óbito e Averbações Gratuitas",
        "Registral Casamento",
        "Registral Registro de Títulos, Documentos Civil e de Pessoas Jurídicas",
        "Registral Imóveis I ( Averbações e Registro de Pacto Antenupcial)",
        "Registral Im[oveis (Outros Registros)",
        "Reconhecimento de Firma - Transferência de Veículo",
        "Notarial IV - Selo Especial (Escritura com Valor Declarado)",
    };
    // Types count from 1 and the array from 0: type 5 reads captions[4], "Notarial I (Protesto de
    // Título)".
    for (int t = 1; t <= 15; ++t) QTest::addRow("%d", t) << t << QString::fromUtf8(captions[t - 1]);
    // The neighbours of the range 1 to 15, and a negative number, must give an empty caption
    // rather than read past a table.
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("16") << 16 << QString();
    QTest::newRow("-1") << -1 << QString();
  }
  void typesShowTheProgramsCaptions() {
    QFETCH(int, tipo);
    QFETCH(QString, caption);
    QCOMPARE(SeloTipoCaption(tipo), caption);
    // This text does not depend on the type being known: 0 and -1 still give "Selo Tipo 0" and
    // "Selo Tipo -1".
    QCOMPARE(SeloTipoTexto(tipo), QStringLiteral("Selo Tipo ") + QString::number(tipo));
  }

  void sealTextSplitsIntoNumberAndCode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("validador");
    QTest::addColumn<bool>("valid");
    // The full form has 14 characters: nine of number, one separator, four of code.
    QTest::newRow("sample") << "AAA000000-A1A1" << "AAA000000" << "A1A1" << true;
    QTest::newRow("digits in the code") << "XYZ123456-9999" << "XYZ123456" << "9999" << true;
    QTest::newRow("shorter than 11") << "AAA000000-" << "AAA000000" << "" << false;
    QTest::newRow("number alone") << "AAA000000" << "AAA000000" << "" << false;
    QTest::newRow("code cut") << "AAA000000-A1" << "AAA000000" << "A1" << false;
    // Split cuts by position and drops the surplus X, while IsValid looks at the whole text and
    // refuses it.
    QTest::newRow("longer") << "AAA000000-A1A1X" << "AAA000000" << "A1A1" << false;
    QTest::newRow("lower case") << "aaa000000-a1a1" << "aaa000000" << "a1a1" << false;
    QTest::newRow("blank after") << "AAA000000-A1A1 " << "AAA000000" << "A1A1" << false;
    // In a regular expression a plain $ also matches before a final line break, so a check written
    // that way would let this row through.
    QTest::newRow("line break after") << "AAA000000-A1A1\n" << "AAA000000" << "A1A1" << false;
    // The length, the digits and the separator are all right here; only the first three characters
    // make it invalid.
    QTest::newRow("path") << "../000000-A1A1" << "../000000" << "A1A1" << false;
    // Split skips the tenth character without looking at it, so the parts come out the same as
    // with a hyphen.
    QTest::newRow("other separator") << "AAA000000/A1A1" << "AAA000000" << "A1A1" << false;
    // With fewer than nine characters the whole text becomes the number and the code stays empty.
    QTest::newRow("stock number") << "AB000001" << "AB000001" << "" << false;
    QTest::newRow("empty") << "" << "" << "" << false;
  }
  void sealTextSplitsIntoNumberAndCode() {
    QFETCH(QString, text);
    QFETCH(QString, numero);
    QFETCH(QString, validador);
    QFETCH(bool, valid);
    // The parts are compared for the invalid texts too, because Split reports nothing and callers
    // must ask IsValid separately.
    const SeloTexto s = SeloTexto::Split(text);
    QCOMPARE(s.numero, numero);
    QCOMPARE(s.validador, validador);
    QCOMPARE(SeloTexto::IsValid(text), valid);
  }
};

QTEST_APPLESS_MAIN(tst_SealTypes)
#include "tst_SealTypes.moc"
