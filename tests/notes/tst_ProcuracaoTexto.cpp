// The words of a power of attorney: the qualification of a party from its
// signature card, and the deed and copy assembled from the parties as run
// lists pinned by golden files.
#include <QtTest>

#include "SourceTree.h"
#include "notes/procuracao/ProcuracaoQualificacao.h"
#include "notes/procuracao/ProcuracaoTexto.h"

namespace {
// Pins the wording of a power of attorney at two levels: the qualification sentence built from one
// signature card, and the full deed and copy built from a list of parties. Party rows are sorted
// the way the loader delivers them, turned into grouped data with gender and number flags, and
// then drafted into two run lists. Some tests look up single runs by tag and compare their words,
// while the golden test flattens both lists to text and compares them with a stored file. The
// helpers keep no state between calls, so a test can change its own copy of a card or case freely.
CartaoQualificacao completo() {
  CartaoQualificacao c;
  c.tipo = QStringLiteral("PESSOA FÍSICA");
  c.cpf_cnpj = QStringLiteral("111.444.777-35");
  c.documento = QStringLiteral("2005RG");
  c.documento_emissor = QStringLiteral("sspds");
  c.documento_emissao = QStringLiteral("10/02/2001");
  c.mf = QStringLiteral("SRA");
  c.dtnascimento = QStringLiteral("05/03/1970");
  c.nacionalidade = QStringLiteral(" BRASILEIRA ");
  c.estado_civil = QStringLiteral("CASADA");
  c.filiacao_pai = QStringLiteral("JOSÉ DA SILVA");
  c.filiacao_mae = QStringLiteral("MARIA DAS DORES");
  c.profissao = QStringLiteral("PROFESSORA");
  c.end_uf = QStringLiteral("ce");
  c.end_cidade = QStringLiteral("FORTALEZA");
  c.end_bairro = QStringLiteral("CENTRO");
  c.end_logradouro = QStringLiteral("RUA DO SOL, 10");
  return c;
}

// The numeric arguments after the qualification are the party's own level and, for a dependant,
// the level of its grantor. A call such as parte(2, "ROGO", ..., 2, 1, ...) therefore hangs on the
// party whose level_id is 1. Grantors, grantees and witnesses leave level_indice at 0.
ParteProcuracao parte(int id, const char* figura, const char* mf, const char* nome, const char* qualif, int levelId = 0,
                      int levelIndice = 0, const char* motivo = "") {
  ParteProcuracao p;
  p.id = id;
  p.figura = QString::fromUtf8(figura);
  p.mf = QString::fromUtf8(mf);
  p.nome = QString::fromUtf8(nome);
  p.qualificacao = QString::fromUtf8(qualif);
  p.level_id = levelId;
  p.level_indice = levelIndice;
  p.rogo_motivo = QString::fromUtf8(motivo);
  return p;
}

// Rows ordered by figure and id, as the loader reads them.
QVector<ParteProcuracao> ordered(QVector<ParteProcuracao> rows) {
  // The comparison is on the plain figure text, so OUTORGADO sorts before OUTORGANTE, then
  // PROCURADOR, REPRESENTANTE, ROGO and TESTEMUNHA. Within a figure the id decides, which fixes
  // the order in which names appear in the deed.
  std::stable_sort(rows.begin(), rows.end(), [](const ParteProcuracao& a, const ParteProcuracao& b) {
    return a.figura != b.figura ? a.figura < b.figura : a.id < b.id;
  });
  return rows;
}

// Keeps a run on one line of the golden file even when its text holds line breaks.
QString escaped(QString t) {
  // Backslashes must be doubled first. Done last, this step would also double the ones just
  // written for \r and \n, and a real line break could no longer be told from a typed backslash.
  t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  t.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return t;
}

// Writes one line per run as style|paragraph|new paragraph|tag|text, under a heading for each
// list. Changing this layout invalidates all the golden files at once.
QString dump(const RedacaoProcuracao& r) {
  QString out;
  // The loop goes over pointers rather than copies, because the heading is chosen by comparing the
  // address with that of r.procuracao.
  for (const auto* list : {&r.procuracao, &r.traslado}) {
    out += list == &r.procuracao ? QStringLiteral("[procuracao]\n") : QStringLiteral("[traslado]\n");
    // Tag and text go into one arg call, which fills both places in a single pass. In separate
    // calls a percent mark followed by a digit in the tag could be taken for a placeholder.
    for (const RunRedacao& run : *list)
      out += QStringLiteral("%1|%2|%3|%4|%5\n")
                 .arg(run.estilo)
                 .arg(run.paragrafo)
                 .arg(run.novoParagrafo ? 1 : 0)
                 .arg(run.tag, escaped(run.texto));
  }
  return out;
}

// Returns the text of the first run with the tag. A missing run gives a marker naming the tag
// instead of an empty string, so a comparison with empty text still fails when the run is absent.
QString textOf(const QVector<RunRedacao>& runs, const QString& tag) {
  for (const RunRedacao& r : runs)
    if (r.tag == tag) return r.texto;
  return QStringLiteral("<no run %1>").arg(tag);
}

// The parties of a named drafting case, in id order and not yet sorted; callers pass them through
// ordered(). An unknown name yields no parties, so a misspelt one drafts an empty deed rather than
// stopping the test.
QVector<ParteProcuracao> caso(const QString& name) {
  // The second grantor has no gender and both she and the grantee carry a line break in their
  // qualification, to show the two are treated differently.
  if (name == QLatin1String("duas_mulheres_e_um_homem"))
    return {parte(1, "OUTORGANTE", "SRA", "ANA MARIA LIMA", "brasileira, solteira", 1),
            parte(2, "OUTORGANTE", "", "BEATRIZ COSTA", "brasileira,\r\n casada", 2),
            parte(3, "OUTORGADO", "SR", "CARLOS DIAS", "brasileiro,\r\nadvogado", 3),
            parte(4, "TESTEMUNHA", "SR", "DANIEL REIS", "brasileiro", 4)};
  if (name == QLatin1String("tres_outorgantes"))
    return {parte(1, "OUTORGANTE", "SR", "ANTONIO", "q1", 1), parte(2, "OUTORGANTE", "SRA", "BRUNA", "q2", 2),
            parte(3, "OUTORGANTE", "SRA", "CELIA", "q3", 3), parte(4, "OUTORGADO", "SRA", "DORA", "q4", 4),
            parte(5, "OUTORGADO", "SRA", "ELZA", "q5", 5), parte(6, "TESTEMUNHA", "SR", "FABIO", "q6", 6),
            parte(7, "TESTEMUNHA", "SR", "GUSTAVO", "q7", 7)};
  // MARTA's level_indice of 1 ties her to JOAO, and she is the one party here with a reason text.
  if (name == QLatin1String("rogo"))
    return {parte(1, "OUTORGANTE", "SR", "JOAO", "lavrador", 1),
            parte(2, "ROGO", "SRA", "MARTA", "professora,\r\nsolteira", 2, 1, "por não ser alfabetizado"),
            parte(3, "OUTORGADO", "SR", "PEDRO", "comerciante", 3)};
  // The representative's id lies between those of the two attorneys, so the rows are only grouped
  // by figure after sorting: attorneys 2, 4 and 7, then representative 3.
  if (name == QLatin1String("dois_procuradores"))
    return {parte(1, "OUTORGANTE", "SR", "EMPRESA X LTDA", "sediada aqui", 1),
            parte(2, "PROCURADOR", "SR", "PRIMEIRO", "p1", 2, 1), parte(3, "REPRESENTANTE", "SRA", "SOCIA", "r1", 3, 1),
            parte(4, "PROCURADOR", "SRA", "SEGUNDA", "p2", 4, 1), parte(5, "OUTORGADO", "SRA", "LUCIA", "q", 5),
            parte(6, "OUTORGADO", "SR", "MARIO", "q", 6),
            // Its grantor was deleted in the register: the deed has no place for it.
            parte(7, "PROCURADOR", "SR", "ORFAO", "p3", 7, 9)};
  if (name == QLatin1String("sem_testemunha"))
    return {parte(1, "OUTORGANTE", "SRA", "ZULMIRA", "viúva", 1), parte(2, "OUTORGADO", "SRA", "YARA", "filha", 2)};
  return {};
}
}  // namespace

class tst_ProcuracaoTexto : public QObject {
  Q_OBJECT
 private slots:
  // The change column is a key for the if chain in the test below. An empty or unknown key matches
  // no branch and leaves the complete card in place.
  void qualificationFromTheCard_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::newRow("complete card") << ""
                                   << "brasileira, casada, nascida 05/03/1970, filha de Maria das Dores e José da Silva, "
                                      "professora, portador do documento de identificação n. 2005rg, emitida por SSPDS, "
                                      "em 10/02/2001, inscrito no CPF/MF n. 111.444.777-35, residente/domiciliado na "
                                      "Rua do Sol, 10, bairro Centro, Fortaleza-CE";
    // Only the unaccented letters of the marital status are lowered, so VIÚVA comes out as viÚva.
    // Names go through a different conversion: JOSÉ becomes José in the complete card.
    QTest::newRow("accented capitals keep their case") << "viuva"
                                                       << "brasileira, viÚva, nascida 05/03/1970";
    QTest::newRow("legal entity: no birth, CNPJ, seat")
        << "juridica"
        << "brasileira, inscrito no CNPJ/MF n. 07.526.557/0001-00, sediada na Rua do Sol, 10, Fortaleza-CE";
    // The marital status is lowered but not inflected: CASADA stays casada for a man, while filho
    // follows from SR. With one parent there is no joining "e".
    QTest::newRow("man without birth date") << "homem sem nascimento" << "brasileira, casada, filho de José da Silva";
    // The card does hold a birth date; it is left out because the gender is neither SR nor SRA.
    QTest::newRow("gender neither SR nor SRA: no birth, filha") << "sem genero"
                                                                 << "brasileira, filha de José da Silva";
    QTest::newRow("city but no street: no address") << "cidade sem rua" << "brasileira";
    // The state is written only as a suffix of the city, so without a city it disappears although
    // the street is kept.
    QTest::newRow("street and state, no city: no state") << "rua sem cidade"
                                                         << "brasileira, residente/domiciliado na Rua do Sol, 10";
    QTest::newRow("issuer without document: no document piece") << "emissor sem documento" << "brasileira";
    QTest::newRow("empty card") << "vazio" << "";
  }
  void qualificationFromTheCard() {
    QFETCH(QString, change);
    QFETCH(QString, expected);
    CartaoQualificacao c = completo();
    // It carries the nationality from the start, which is why the reduced cards expect a text
    // beginning with "brasileira".
    CartaoQualificacao only;  // the cases that keep a few values only
    only.nacionalidade = QStringLiteral("BRASILEIRA");
    if (change == QLatin1String("viuva")) {
      only.estado_civil = QStringLiteral("VIÚVA");
      only.mf = QStringLiteral("SRA");
      only.dtnascimento = QStringLiteral("05/03/1970");
      c = only;
    } else if (change == QLatin1String("juridica")) {
      // The blanks around the type must not stop it from being recognised as a legal entity. The
      // birth date set below is there to prove that it is ignored.
      only.tipo = QStringLiteral(" PESSOA JURÍDICA ");
      only.mf = QStringLiteral("SR");
      only.dtnascimento = QStringLiteral("01/01/2000");
      only.cpf_cnpj = QStringLiteral("07.526.557/0001-00");
      only.end_logradouro = QStringLiteral("RUA DO SOL, 10");
      only.end_cidade = QStringLiteral("FORTALEZA");
      only.end_uf = QStringLiteral("CE");
      c = only;
    } else if (change == QLatin1String("homem sem nascimento")) {
      only.mf = QStringLiteral("SR");
      only.estado_civil = QStringLiteral("CASADA");
      only.filiacao_pai = QStringLiteral("JOSÉ DA SILVA");
      c = only;
    } else if (change == QLatin1String("sem genero")) {
      only.mf = QStringLiteral("X");
      only.dtnascimento = QStringLiteral("05/03/1970");
      only.filiacao_pai = QStringLiteral("JOSÉ DA SILVA");
      c = only;
    } else if (change == QLatin1String("cidade sem rua")) {
      only.end_cidade = QStringLiteral("FORTALEZA");
      only.end_bairro = QStringLiteral("CENTRO");
      only.end_uf = QStringLiteral("CE");
      c = only;
    } else if (change == QLatin1String("rua sem cidade")) {
      only.end_logradouro = QStringLiteral("RUA DO SOL, 10");
      only.end_uf = QStringLiteral("CE");
      c = only;
    } else if (change == QLatin1String("emissor sem documento")) {
      only.documento_emissor = QStringLiteral("SSP");
      only.documento_emissao = QStringLiteral("01/01/2000");
      c = only;
    } else if (change == QLatin1String("vazio")) {
      c = CartaoQualificacao();
    }
    QCOMPARE(Montar_Qualificacao(c), expected);
  }

  // In "a\r\r\n\nb" the first pass takes the inner pair and leaves "a\r\nb"; the second takes the
  // pair this created and leaves "ab". A line feed followed by a return is not a pair and stays.
  void cleanRemovesPairsInTwoPasses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pair") << "a\r\nb" << "ab";
    QTest::newRow("pair formed by the first removal") << "a\r\r\n\nb" << "ab";
    QTest::newRow("lone returns stay") << "a\rb\nc\n\r" << "a\rb\nc\n\r";
  }
  void cleanRemovesPairsInTwoPasses() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Clean(text), expected);
  }

  // The last name is joined with " e " and the earlier ones with commas, with no comma before the
  // "e".
  void nameLists() {
    QCOMPARE(ListaNomes({}), QString());
    QCOMPARE(ListaNomes({QStringLiteral("A")}), QStringLiteral("A"));
    QCOMPARE(ListaNomes({QStringLiteral("A"), QStringLiteral("B")}), QStringLiteral("A e B"));
    QCOMPARE(ListaNomes({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}), QStringLiteral("A, B e C"));
  }

  void genderAndNumberOfTheParties() {
    const DadosProcuracao d = Montar_CarregarDados(ordered(caso(QStringLiteral("duas_mulheres_e_um_homem"))));
    // A grantor without a gender does not turn the group masculine.
    QVERIFY(d.Ante_Femenino);  // "SRA" and an empty gender
    QVERIFY(d.Ante_Plural);
    QVERIFY(!d.Ado_Femenino);
    QVERIFY(!d.Ado_Plural);
    const RedacaoProcuracao r = Montar_Redacao(d, QStringLiteral("FORTALEZA"), QStringLiteral("CEARÁ"), QString());
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoB004")), QStringLiteral("compareceram como "));
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoBB04")), QStringLiteral("OUTORGANTES, "));
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoB005")), QStringLiteral(", reconhecidas como as próprias por mim, "));
    // Two agreements meet in this run: the opening follows the gender and number of the grantors,
    // and so do the closing verbs.
    const QString b006 = textOf(r.procuracao, QStringLiteral("RedacaoB006"));
    QVERIFY(b006.contains(QStringLiteral("Pelas outorgantes me foi dito")));
    QVERIFY(b006.endsWith(QStringLiteral("nomeiam e constituem seu bastante ")));
    // The noun agrees with the single male grantee, while "concedem" in the next check agrees with
    // the two grantors. Mixing up the two sets of flags would break one or the other.
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoBB06")), QStringLiteral("PROCURADOR, "));
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoB007")), QStringLiteral(", a quem concedem, os seguintes "));
    // The grantee's line breaks stay, the grantor's go.
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoN006")), QStringLiteral("CARLOS DIAS, brasileiro,\r\nadvogado"));
    // Only the return and line feed are removed; the blank after them in the source text is what
    // separates the two words.
    QVERIFY(textOf(r.procuracao, QStringLiteral("RedacaoN004")).contains(QStringLiteral("brasileira, casada")));
    // The office's state, not a fixed one.
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoB003")),
             QStringLiteral(", Estado do Ceará, neste cartório, perante mim, "));
    // The same party data is drafted again with another city and state, so the differences can
    // come only from those arguments.
    const RedacaoProcuracao sp =
        Montar_Redacao(d, QStringLiteral("SOBRAL"), QStringLiteral("PIAUÍ"), QString());
    QCOMPARE(textOf(sp.procuracao, QStringLiteral("RedacaoB003")),
             QStringLiteral(", Estado do Piauí, neste cartório, perante mim, "));
    QCOMPARE(textOf(sp.procuracao, QStringLiteral("RedacaoN002")), QStringLiteral("Sobral"));
  }

  void aSingleManMakesTheGrantorFormsMasculine() {
    const DadosProcuracao d = Montar_CarregarDados({parte(1, "OUTORGANTE", "SR", "A", "q", 1)});
    const RedacaoProcuracao r = Montar_Redacao(d, QString(), QString(), QString());
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoB005")), QStringLiteral(", reconhecido como o próprio por mim, "));
    // The two blanks before the name are expected. The title without parties has one blank before
    // the comma, so the second belongs with the name.
    QCOMPARE(textOf(r.procuracao, QStringLiteral("#titulo")),
             QStringLiteral("PROCURAÇÃO PÚBLICA bastante que faz:  A, na forma abaixo:"));
  }

  // With nobody listed, the feminine forms must not win merely because no man was found.
  void noPartiesGiveTheSingularMasculineForms() {
    const RedacaoProcuracao r = Montar_Redacao(Montar_CarregarDados({}), QString(), QString(), QString());
    QCOMPARE(textOf(r.procuracao, QStringLiteral("#titulo")),
             QStringLiteral("PROCURAÇÃO PÚBLICA bastante que faz: , na forma abaixo:"));
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoBB06")), QStringLiteral("PROCURADOR, "));
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoB005")), QStringLiteral(", reconhecido como o próprio por mim, "));
    QVERIFY(textOf(r.procuracao, QStringLiteral("RedacaoB008")).contains(QStringLiteral("dispensadas")));
    // The run must exist with empty text; a missing one would give the marker of textOf and fail.
    QCOMPARE(textOf(r.procuracao, QStringLiteral("RedacaoN004")), QString());
  }

  // Each name serves as the row title, the key for caso() and part of the golden file's name, so
  // renaming one means changing all three.
  void theDraftingCasesAsGoldenRunLists_data() {
    QTest::addColumn<QString>("name");
    for (const char* n : {"duas_mulheres_e_um_homem", "tres_outorgantes", "rogo", "dois_procuradores", "sem_testemunha"})
      QTest::newRow(n) << QString::fromLatin1(n);
  }
  void theDraftingCasesAsGoldenRunLists() {
    QFETCH(QString, name);
    const DadosProcuracao d = Montar_CarregarDados(ordered(caso(name)));
    // The last argument mixes outer blanks, a simple line break and a nested pair, so the golden
    // files also pin how such text is cleaned.
    const QString got = dump(Montar_Redacao(d, QStringLiteral("FORTALEZA"), QStringLiteral("CEARÁ"),
                                            QStringLiteral("  vender,\r\n comprar e\r\r\n\nreceber  ")));
    const QString path = SourceTree::testData("/procuracao_") + name + QStringLiteral(".txt");
    // With the variable set, the golden file is rewritten from the current output and then
    // compared with itself, so such a run proves nothing about the wording. The writer closes at
    // the end of this block, before the file is read back.
    if (qEnvironmentVariableIsSet("LEDRANO_WRITE_GOLDEN")) {
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(got.toUtf8());
    }
    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(got, QString::fromUtf8(f.readAll()));
  }

  // Attorneys and representatives are placed under the grantor whose level_id equals their
  // level_indice. Here 1 matches the company, while the 9 of ORFAO matches nobody.
  void theDependantsGoWithTheirGrantor() {
    const DadosProcuracao d = Montar_CarregarDados(ordered(caso(QStringLiteral("dois_procuradores"))));
    QCOMPARE(d.Outorgantes.size(), 1);
    QCOMPARE(d.Outorgantes[0].Procurador.size(), 2);
    QCOMPARE(d.Outorgantes[0].Procurador[0].Nome, QStringLiteral("PRIMEIRO"));
    // The attorneys keep id order, 2 before 4, although a representative stood between them in the
    // unsorted case.
    QCOMPARE(d.Outorgantes[0].Procurador[1].Nome, QStringLiteral("SEGUNDA"));
    QCOMPARE(d.Outorgantes[0].Representante.size(), 1);
    const RedacaoProcuracao r = Montar_Redacao(d, QString(), QString(), QString());
    QVERIFY(!textOf(r.procuracao, QStringLiteral("RedacaoN004")).contains(QStringLiteral("ORFAO")));
  }
};

// Runs the tests without a GUI application, so they need no display.
QTEST_GUILESS_MAIN(tst_ProcuracaoTexto)
#include "tst_ProcuracaoTexto.moc"
