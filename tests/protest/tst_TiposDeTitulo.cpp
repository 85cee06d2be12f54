// Kinds of title: abbreviation to name and back, with the repeated
// abbreviations and the "TS"/"TPS" asymmetry.
#include <QSet>
#include <QtTest>

#include "protest/record/TiposDeTitulo.h"

// Both lookups answer an empty string when nothing matches, and the tests write that as QString();
// equality of QString makes no difference between null and empty.
class TestTiposDeTitulo : public QObject {
  Q_OBJECT
 private slots:
  // The match is exact: case and surrounding blanks count, so an abbreviation cut from a
  // blank-padded column has to be trimmed before the lookup.
  void nameOfAbbreviation_data() {
    QTest::addColumn<QString>("sigla");
    QTest::addColumn<QString>("nome");
    QTest::newRow("first CC wins") << "CC" << QString::fromUtf8("CONTRATO DE CÂMBIO");
    QTest::newRow("first CCI wins") << "CCI" << QString::fromUtf8("CÉDULA DE CRÉDITO INDUSTRIAL");
    QTest::newRow("TS is the service triplicate") << "TS" << QString::fromUtf8("TRIPLICATA DE PRESTAÇÃO DA SERVIÇOS");
    QTest::newRow("TPS is not read") << "TPS" << QString();
    QTest::newRow("DMI") << "DMI" << QString::fromUtf8("DUPLICATA DE VENDA MERCANTIL POR INDICAÇÃO");
    QTest::newRow("last row") << "W" << "WARRANT";
    QTest::newRow("lower case") << "dm" << QString();
    QTest::newRow("leading blank") << " DM" << QString();
    QTest::newRow("trailing blank") << "DM " << QString();
    QTest::newRow("empty") << "" << QString();
  }
  void nameOfAbbreviation() {
    QFETCH(QString, sigla);
    QTEST(GetEspecieNome(sigla), "nome");
  }

  // Two different contracts share CC, and the name side finds it for the later one too.
  // "DUPLICATA" alone begins a longer name but finds nothing, as there is no partial match.
  void abbreviationOfName_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("sigla");
    QTest::newRow("opening credit contract") << QString::fromUtf8("CONTRATO DE ABERTURA DE CRÉDITO") << "CC";
    QTest::newRow("by indication") << QString::fromUtf8("CONTRATO DE ABERTURA DE CRÉDITO POR INDICAÇÃO") << "CCI";
    QTest::newRow("service triplicate") << QString::fromUtf8("TRIPLICATA DE PRESTAÇÃO DA SERVIÇOS") << "TPS";
    QTest::newRow("certificate of active debt") << QString::fromUtf8("CERTIDÃO DA DÍVIDA ATIVA") << "CDA";
    QTest::newRow("lower case name") << "cheque" << QString();
    QTest::newRow("unknown") << "DUPLICATA" << QString();
  }
  void abbreviationOfName() {
    QFETCH(QString, nome);
    QTEST(GetEspecieSigla(nome), "sigla");
  }

  // The name goes to CC and CC comes back as the exchange contract, so a record that keeps only
  // the abbreviation cannot recover its name.
  void roundTripOfARepeatedAbbreviationLandsOnTheFirstRow() {
    QCOMPARE(GetEspecieNome(GetEspecieSigla(QString::fromUtf8("CONTRATO DE ABERTURA DE CRÉDITO"))),
             QString::fromUtf8("CONTRATO DE CÂMBIO"));
  }

  void theRegisterOffersFiftyThreeDistinctNamesInAlphabeticalOrder() {
    const QStringList nomes = Especies::nomesOrdenados();
    // The list and the set built from it have the same size, which proves that no name repeats.
    QCOMPARE(nomes.size(), 53);
    QCOMPARE(QSet<QString>(nomes.begin(), nomes.end()).size(), 53);
    QCOMPARE(nomes.first(), QString::fromUtf8("CÉDULA DE CRÉDITO À EXPORTAÇÃO"));
    QCOMPARE(nomes.last(), QStringLiteral("WARRANT"));
    // Accented letters sort with their plain letters.
    QVERIFY(nomes.indexOf(QString::fromUtf8("CÉDULA HIPOTECÁRIA")) < nomes.indexOf(QStringLiteral("CHEQUE")));
    // Whatever is picked from the list can be stored as an abbreviation.
    for (const QString& n : nomes) QVERIFY2(!GetEspecieSigla(n).isEmpty(), qPrintable(n));
  }
};

QTEST_APPLESS_MAIN(TestTiposDeTitulo)
#include "tst_TiposDeTitulo.moc"
