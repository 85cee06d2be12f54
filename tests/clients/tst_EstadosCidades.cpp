// State and municipality lookups over the built-in IBGE tables.
#include "clients/address/uSistClienteCadastroEnderecoCidadeHelper.h"
#include "clients/address/uSistClienteCadastroEnderecoEstadoHelper.h"

#include <QtTest>

// Checks the state and municipality lookups against fixed expectations: names, abbreviations, list
// sizes, list order and sort keys. The tests make static calls and share no state, so they need no
// database and no particular order. Where a slot has a partner ending in _data, that partner fills
// a table first and the test then runs once per row, fetching its values by column name. Two kinds
// of code meet here: the two-digit state and the seven-digit municipality that begins with it,
// plus the program's own row 9999999, filed under 99.
class TestEstadosCidades : public QObject {
    Q_OBJECT

private:
    static QStringList names(const QList<TCidade>& list)
    {
        // Keeps the order of the list, so callers can compare sequences and not just membership.
        QStringList out;
        for (const TCidade& c : list)
            out.append(c.Nome);
        return out;
    }

private slots:
    // The counts in these rows add up to 5565, the figure tableHoldsTheEditionAndTheProgramsOwnRow
    // expects beside the program's own row, so a count changed here must be matched there. Code 0
    // is a known state entry with a name and an abbreviation but no municipalities.
    void everyStateHasItsNameAbbreviationAndMunicipalities_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("municipios");
        const struct {
            int codigo;
            const char* sigla;
            const char* nome;
            int municipios;
        } rows[] = {
            {12, "AC", "ACRE", 22},
            {27, "AL", "ALAGOAS", 102},
            {16, "AP", "AMAPÁ", 16},
            {13, "AM", "AMAZONAS", 62},
            {29, "BA", "BAHIA", 417},
            {23, "CE", "CEARÁ", 184},
            {53, "DF", "DISTRITO FEDERAL", 1},
            {32, "ES", "ESPÍRITO SANTO", 78},
            {52, "GO", "GOIÁS", 246},
            {21, "MA", "MARANHÃO", 217},
            {51, "MT", "MATO GROSSO", 141},
            {50, "MS", "MATO GROSSO DO SUL", 78},
            {31, "MG", "MINAS GERAIS", 853},
            {15, "PA", "PARÁ", 143},
            {25, "PB", "PARAÍBA", 223},
            {41, "PR", "PARANÁ", 399},
            {26, "PE", "PERNAMBUCO", 185},
            {22, "PI", "PIAUÍ", 224},
            {33, "RJ", "RIO DE JANEIRO", 92},
            {24, "RN", "RIO GRANDE DO NORTE", 167},
            {43, "RS", "RIO GRANDE DO SUL", 496},
            {11, "RO", "RONDÔNIA", 52},
            {14, "RR", "RORAIMA", 15},
            {42, "SC", "SANTA CATARINA", 293},
            {35, "SP", "SÃO PAULO", 645},
            {28, "SE", "SERGIPE", 75},
            {17, "TO", "TOCANTINS", 139},
            {0, "NE", "NÃO ESPECIFICADO", 0},
        };
        // The names carry accents and are decoded as UTF-8; the abbreviations are plain ASCII,
        // which Latin-1 reads alike. The abbreviation also serves as the row's tag in the test
        // output.
        for (const auto& r : rows)
            QTest::newRow(r.sigla) << r.codigo << QString::fromLatin1(r.sigla)
                                   << QString::fromUtf8(r.nome) << r.municipios;
    }

    void everyStateHasItsNameAbbreviationAndMunicipalities()
    {
        QFETCH(int, codigo);
        QFETCH(QString, sigla);
        QFETCH(QString, nome);
        QFETCH(int, municipios);

        QCOMPARE(TEstadoHelper::GetNome(codigo), nome);
        QCOMPARE(TEstadoHelper::GetSigla(codigo), sigla);

        // Walks the state's list and asks about every entry again by its number, so the list and
        // the single lookups must agree. For code 0 the list is empty and the loop does not run.
        const QList<TCidade> list = TCidadeHelper::GetLista(codigo);
        QCOMPARE(list.size(), municipios);
        for (const TCidade& c : list) {
            // Integer division drops the last five digits: 2304400 / 100000 = 23, the code of CE.
            QCOMPARE(c.Codigo / 100000, codigo);
            QCOMPARE(TCidadeHelper::GetNome(c.Codigo), c.Nome);
            QCOMPARE(TCidadeHelper::GetUF(c.Codigo), sigla);
            QCOMPARE(TCidadeHelper::GetEstadoCodigo(c.Codigo), codigo);
        }
    }

    void tableHoldsTheEditionAndTheProgramsOwnRow()
    {
        QCOMPARE(TCidadeHelper::Count(), qsizetype(5565 + 1));
        // The own row is reached through 99, not through state code 0, whose list is empty.
        // GetNome of TEstadoHelper knows no 99 either, as the unknown codes below show.
        QCOMPARE(TCidadeHelper::GetLista(99).size(), 1);
        QCOMPARE(TCidadeHelper::GetLista(99).first().Codigo, 9999999);
        QCOMPARE(TCidadeHelper::GetLista(99).first().Nome, QStringLiteral("NÃO ESPECIFICADO"));
    }

    // The order follows the state names without accents, not the codes or abbreviations: AP stands
    // before AM because AMAPÁ sorts before AMAZONAS. The unspecified entry comes last, outside the
    // alphabet.
    void stateListIsInPickListOrder()
    {
        QStringList siglas;
        for (const qint32 c : TEstadoHelper::GetCodigos())
            siglas.append(TEstadoHelper::GetSigla(c));
        QCOMPARE(siglas.join(u','),
                 QStringLiteral("AC,AL,AP,AM,BA,CE,DF,ES,GO,MA,MT,MS,MG,PA,PB,PR,PE,PI,RJ,RN,"
                                "RS,RO,RR,SC,SP,SE,TO,NE"));
        // Pins a position to its code: counting from zero, AC, AL, AP, AM and BA fill 0 to 4, so
        // index 5 is CE, code 23.
        QCOMPARE(TEstadoHelper::GetCodigos().at(5), 23);
    }

    // The lookup must neither drop a sign nor cut a longer number down to its state: -23 and
    // 2304400 both stay unknown, although 23 is a state.
    void unknownStateCodesGiveEmptyTexts_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::newRow("99") << 99;
        QTest::newRow("10") << 10;
        QTest::newRow("34") << 34;
        QTest::newRow("negative") << -23;
        QTest::newRow("municipality code") << 2304400;
    }

    void unknownStateCodesGiveEmptyTexts()
    {
        QFETCH(int, codigo);
        // A null QString equals an empty one, so either result passes.
        QCOMPARE(TEstadoHelper::GetNome(codigo), QString());
        QCOMPARE(TEstadoHelper::GetSigla(codigo), QString());
    }

    // A name is found only for a number that is in the table, and comes back in its own mixed case
    // with accents and apostrophes. Other numbers give an empty text, even when they lie within a
    // state's range.
    void municipalityNameIsAnExactLookup_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("nome");
        QTest::newRow("apostrophe") << 1100015 << QStringLiteral("Alta Floresta D'Oeste");
        QTest::newRow("Fortaleza") << 2304400 << QStringLiteral("Fortaleza");
        QTest::newRow("Federal District") << 5300108 << QStringLiteral("Brasília");
        QTest::newRow("Fernando de Noronha") << 2605459 << QStringLiteral("Fernando de Noronha");
        QTest::newRow("Embu") << 3515004 << QStringLiteral("Embu");
        QTest::newRow("Moji Mirim") << 3530805 << QStringLiteral("Moji Mirim");
        QTest::newRow("Paraty") << 3303807 << QStringLiteral("Paraty");
        QTest::newRow("own row") << 9999999 << QStringLiteral("NÃO ESPECIFICADO");
        QTest::newRow("installed 2013 PA") << 1504752 << QString();
        QTest::newRow("installed 2013 SC") << 4212650 << QString();
        QTest::newRow("installed 2013 SC 2") << 4220000 << QString();
        QTest::newRow("installed 2013 RS") << 4314548 << QString();
        QTest::newRow("installed 2013 MS") << 5006275 << QString();
        // GetUF still answers CE for this number, since it goes by range; the name lookup does
        // not.
        QTest::newRow("inside a range, no municipality") << 2399999 << QString();
        QTest::newRow("state code itself") << 23 << QString();
        QTest::newRow("zero") << 0 << QString();
        QTest::newRow("negative") << -5 << QString();
    }

    void municipalityNameIsAnExactLookup()
    {
        QFETCH(int, codigo);
        QFETCH(QString, nome);
        QCOMPARE(TCidadeHelper::GetNome(codigo), nome);
    }

    // A state's range runs from SS00001 to SS99999, whether or not a municipality has the number.
    // Outside the ranges the answer is an empty abbreviation and -1, except for 0 and 9999999,
    // which give NE and 99.
    void stateOfANumberFollowsTheRanges_data()
    {
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<int>("estado");
        QTest::newRow("Brasília") << 5300108 << "DF" << 53;
        QTest::newRow("Fortaleza") << 2304400 << "CE" << 23;
        QTest::newRow("range start") << 5300001 << "DF" << 53;
        QTest::newRow("range end, not in the table") << 2399999 << "CE" << 23;
        QTest::newRow("first state") << 1100001 << "RO" << 11;
        // The range starts one above the round number: 5300000 is outside it, 5300001 inside.
        QTest::newRow("SS00000 lies in no range") << 5300000 << "" << -1;
        QTest::newRow("RO SS00000") << 1100000 << "" << -1;
        QTest::newRow("zero") << 0 << "NE" << 99;
        QTest::newRow("own row") << 9999999 << "NE" << 99;
        QTest::newRow("next to own row") << 9999998 << "" << -1;
        QTest::newRow("no state 10") << 1000001 << "" << -1;
        QTest::newRow("no state 34") << 3400001 << "" << -1;
        // 23044000 / 100000 is 230, which is no state; the leading 23 must not be enough.
        QTest::newRow("eight digits") << 23044000 << "" << -1;
        QTest::newRow("short number") << 23 << "" << -1;
        QTest::newRow("negative") << -5 << "" << -1;
        QTest::newRow("negative municipality") << -2304400 << "" << -1;
    }

    void stateOfANumberFollowsTheRanges()
    {
        QFETCH(int, codigo);
        QFETCH(QString, uf);
        QFETCH(int, estado);
        QCOMPARE(TCidadeHelper::GetUF(codigo), uf);
        QCOMPARE(TCidadeHelper::GetEstadoCodigo(codigo), estado);
    }

    // State 0 is listed here because it has a name but no municipalities. 99 is left out, as its
    // list holds the own row.
    void listsOfOtherNumbersAreEmpty_data()
    {
        QTest::addColumn<int>("estado");
        QTest::newRow("unspecified") << 0;
        QTest::newRow("no state 34") << 34;
        QTest::newRow("negative") << -23;
        QTest::newRow("municipality code") << 2304400;
    }

    void listsOfOtherNumbersAreEmpty()
    {
        QFETCH(int, estado);
        QVERIFY(TCidadeHelper::GetLista(estado).isEmpty());
    }

    void federalDistrictListsBrasiliaAlone()
    {
        const QList<TCidade> df = TCidadeHelper::GetLista(53);
        QCOMPARE(df.size(), 1);
        QCOMPARE(df.first().Codigo, 5300108);
        QCOMPARE(df.first().Nome, QStringLiteral("Brasília"));
    }

    // Each row takes neighbours from a real list whose order would differ if plain character codes
    // were compared.
    void sortIgnoresAccentsCaseAndApostrophes_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("inOrder");
        // By character code Á comes after every plain letter, so Água Boa would fall behind Alta
        // Floresta.
        QTest::newRow("accent") << 51
                                << QStringList{"Acorizal", "Água Boa", "Alta Floresta"};
        // By character code the capital G of Grande would come before the small d of das and do.
        QTest::newRow("case") << 27
                              << QStringList{"Olho d'Água das Flores", "Olho d'Água do Casado",
                                             "Olho d'Água Grande"};
        // Without its apostrophe D'Oeste becomes DOESTE, and the space after DO sorts before its
        // E. With the apostrophe counted it would come before both others.
        QTest::newRow("apostrophe") << 41
                                    << QStringList{"Diamante do Norte", "Diamante do Sul",
                                                   "Diamante D'Oeste", "Dois Vizinhos"};
        QTest::newRow("apostrophe inside a word")
            << 43
            << QStringList{"Santana da Boa Vista", "Sant'Ana do Livramento", "Santiago"};
    }

    void sortIgnoresAccentsCaseAndApostrophes()
    {
        QFETCH(int, estado);
        QFETCH(QStringList, inOrder);
        const QStringList list = names(TCidadeHelper::GetLista(estado));
        // Each name directly follows the one before it.
        const qsizetype first = list.indexOf(inOrder.first());
        // Names the missing municipality in the failure, before its position is used.
        QVERIFY2(first >= 0, qPrintable(inOrder.first()));
        QCOMPARE(list.mid(first, inOrder.size()), inOrder);
    }

    void listOpensAlphabetically()
    {
        QCOMPARE(names(TCidadeHelper::GetLista(11)).mid(0, 6),
                 (QStringList{"Alta Floresta D'Oeste", "Alto Alegre dos Parecis", "Alto Paraíso",
                              "Alvorada D'Oeste", "Ariquemes", "Buritis"}));
        QCOMPARE(names(TCidadeHelper::GetLista(23)).mid(0, 6),
                 (QStringList{"Abaiara", "Acarape", "Acaraú", "Acopiara", "Aiuaba",
                              "Alcântaras"}));
    }

    // The apostrophe is removed without leaving a space, so D'Oeste becomes the single word
    // DOESTE. A hyphen stays, and the curly apostrophe U+2019 is treated like the straight one.
    void sortKeyDropsMarksCaseAndApostrophes_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("key");
        QTest::newRow("apostrophe") << "Alta Floresta D'Oeste" << "ALTA FLORESTA DOESTE";
        QTest::newRow("cedilla and tilde") << "Açailândia" << "ACAILANDIA";
        QTest::newRow("hyphen kept") << "Guajará-Mirim" << "GUAJARA-MIRIM";
        QTest::newRow("typographic apostrophe") << QStringLiteral("Sant\u2019Ana") << "SANTANA";
    }

    void sortKeyDropsMarksCaseAndApostrophes()
    {
        QFETCH(QString, nome);
        QFETCH(QString, key);
        QCOMPARE(TCidadeHelper::SortKey(nome), key);
    }
};

// Starts a QCoreApplication without the GUI, which suffices as no window is opened.
QTEST_GUILESS_MAIN(TestEstadosCidades)
#include "tst_EstadosCidades.moc"
