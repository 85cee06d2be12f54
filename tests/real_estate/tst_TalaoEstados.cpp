// The process states of a receipt book and the rules the process list draws
// with: texts both ways (case and accents count), the days a book has been
// open, the colour bands of the "Dias" bar, the action panel of each state,
// the groups of the status buttons and the choices of a new occurrence.
#include <QtTest>

#include "real_estate/talao/TalaoEstados.h"

// The functions under test get all they need as arguments, so there is no fixture here and no
// set-up between tests. Slots ending in _data fill the table, and the slot of the same name runs
// once for each row.
class tst_TalaoEstados : public QObject {
  Q_OBJECT
 private slots:
  void textsOfTheThirteenStates_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // The position in the array is the state's code, so a text put in the middle would shift the
    // codes of all that follow.
    const char* texts[] = {"NÃO DEFINIDO", "ENTRADA", "ANÁLISE", "EDITORAÇÃO", "PENDENTE", "PENDENTE COM CLIENTE",
                           "REANÁLISE", "AGUARDANDO RETIRADA", "CONCLUÍDO", "CANCELADO POR SOLICITAÇÃO",
                           "CANCELADO POR DECURSO DE PRAZO", "ADMINISTRATIVO", "CERTIDÃO"};
    for (int i = 0; i < 13; ++i) QTest::addRow("%d", i) << i << QString::fromUtf8(texts[i]);
  }
  void textsOfTheThirteenStates() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(OcorrenciaTipoToStr(code), text);
    // Also checks the way back, so no two states may share a text.
    QCOMPARE(StrToOcorrenciaTipo(text), code);
  }

  // The table ends at 12. For 13 and for -1 the second argument comes back as it was given.
  void aCodeOutsideTheTableKeepsTheCallersText() {
    QCOMPARE(OcorrenciaTipoToStr(13, QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(OcorrenciaTipoToStr(-1, QStringLiteral("y")), QStringLiteral("y"));
  }

  void aTextThatDiffersInCaseOrAccentsIsNoState_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("lower case") << QStringLiteral("entrada");
    QTest::newRow("no accent") << QStringLiteral("ANALISE");
    QTest::newRow("other accent") << QStringLiteral("CERTIDÀO");
    QTest::newRow("trailing blank") << QStringLiteral("PENDENTE ");
    QTest::newRow("empty") << QString();
  }
  // An unknown text gives 0, which is also the code of "NÃO DEFINIDO", so the result alone doesn't
  // tell the two apart. The comparison trims nothing: a trailing blank is enough to miss.
  void aTextThatDiffersInCaseOrAccentsIsNoState() {
    QFETCH(QString, text);
    QCOMPARE(StrToOcorrenciaTipo(text), 0);
  }

  void daysCountTheFirstDay_data() {
    QTest::addColumn<int>("ago");
    QTest::addColumn<int>("dias");
    // Both ends count, so a book opened today is on day 1 and one opened 30 days ago is on day 31.
    QTest::newRow("today") << 0 << 1;
    QTest::newRow("yesterday") << 1 << 2;
    QTest::newRow("a month") << 30 << 31;
  }
  void daysCountTheFirstDay() {
    QFETCH(int, ago);
    QFETCH(int, dias);
    const QDate hoje(2026, 3, 1);  // across the end of February
    QCOMPARE(DiasDoProcesso(hoje.addDays(-ago), hoje), dias);
  }

  // The rows sit at band edges, such as 4 and 5 or 8 and 9, where the colour must change. Pairs
  // like 11 and 14 lie within one band, and 400 shows that the last colour also holds for very old
  // books.
  void theDaysBarTakesTheColourOfItsBand_data() {
    QTest::addColumn<int>("dias");
    QTest::addColumn<QColor>("cor");
    QTest::newRow("1") << 1 << QColor(0, 175, 0);
    QTest::newRow("4") << 4 << QColor(0, 175, 0);
    QTest::newRow("5") << 5 << QColor(31, 184, 0);
    QTest::newRow("8") << 8 << QColor(76, 199, 0);
    QTest::newRow("9") << 9 << QColor(127, 215, 0);
    QTest::newRow("11") << 11 << QColor(180, 232, 0);
    QTest::newRow("14") << 14 << QColor(180, 232, 0);
    QTest::newRow("15") << 15 << QColor(255, 255, 0);
    QTest::newRow("18") << 18 << QColor(255, 252, 0);
    QTest::newRow("19") << 19 << QColor(255, 226, 0);
    QTest::newRow("22") << 22 << QColor(255, 190, 0);
    QTest::newRow("23") << 23 << QColor(255, 147, 0);
    QTest::newRow("26") << 26 << QColor(255, 102, 0);
    QTest::newRow("28") << 28 << QColor(255, 60, 0);
    QTest::newRow("29") << 29 << QColor(255, 25, 0);
    QTest::newRow("400") << 400 << QColor(255, 25, 0);
  }
  void theDaysBarTakesTheColourOfItsBand() {
    QFETCH(int, dias);
    QFETCH(QColor, cor);
    QCOMPARE(CorDosDias(dias), cor);
  }

  void eachStateShowsItsActionPanel_data() {
    QTest::addColumn<int>("estado");
    QTest::addColumn<int>("painel");  // -1: the panels stay as they are
    const int E = int(PainelAcoes::Entrada), A = int(PainelAcoes::Analise), D = int(PainelAcoes::Editoracao),
              C = int(PainelAcoes::Acompanhar), L = int(PainelAcoes::Livre), T = int(PainelAcoes::Certidao);
    // Indexed by state. States 2 and 6 share the analysis panel, 0 and 11 the free one, and 13
    // lies past the last state, so it has no panel.
    const int expected[] = {L, E, A, D, C, C, A, C, C, C, C, L, T, -1};
    for (int s = 0; s < 14; ++s) QTest::addRow("%d", s) << s << expected[s];
  }
  void eachStateShowsItsActionPanel() {
    QFETCH(int, estado);
    QFETCH(int, painel);
    PainelAcoes p = PainelAcoes::Certidao;
    QCOMPARE(PainelDoEstado(estado, p), painel >= 0);
    // When the function returns false there is no panel to compare, so p is looked at only for
    // states 0 to 12.
    if (painel >= 0) QCOMPARE(int(p), painel);
  }

  // Taken together, the groups hold each state from 1 to 12 exactly once. State 0 belongs to no
  // button, and Atendimento has no states at all.
  void eachButtonListsItsGroupOfStates() {
    QCOMPARE(EstadosDoBotao(TButtonSelected::Atendimento), QList<int>());
    QCOMPARE(EstadosDoBotao(TButtonSelected::Entrada), QList<int>({1}));
    QCOMPARE(EstadosDoBotao(TButtonSelected::Certidoes), QList<int>({12}));
    QCOMPARE(EstadosDoBotao(TButtonSelected::Analise), QList<int>({2, 6}));
    QCOMPARE(EstadosDoBotao(TButtonSelected::Editoracao), QList<int>({3}));
    QCOMPARE(EstadosDoBotao(TButtonSelected::Retidada), QList<int>({7}));
    QCOMPARE(EstadosDoBotao(TButtonSelected::Pendente), QList<int>({4, 5}));
    QCOMPARE(EstadosDoBotao(TButtonSelected::Outros), QList<int>({8, 9, 10, 11}));
  }

  void aCertificateRequestTakesOnlyItsThreeStates() {
    // The order matters as well as the content, since the lists are compared item by item.
    QCOMPARE(EscolhasDeOcorrencia(false),
             QStringList({QStringLiteral("ENTRADA"), QStringLiteral("CERTIDÃO"), QStringLiteral("CONCLUÍDO")}));
    const QStringList full = EscolhasDeOcorrencia(true);
    QCOMPARE(full.size(), 10);
    QCOMPARE(full.first(), QStringLiteral("ENTRADA"));
    QCOMPARE(full.last(), QStringLiteral("CANCELADO POR DECURSO DE PRAZO"));
    QVERIFY(!full.contains(QStringLiteral("CERTIDÃO")));
    // A misspelt choice would come back as 0, the result for an unknown text, so anything above 0
    // proves that the text is a real state.
    for (const QString& s : full) QVERIFY2(StrToOcorrenciaTipo(s) > 0, qPrintable(s));
  }
};

// No window is opened, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_TalaoEstados)
#include "tst_TalaoEstados.moc"
