// The deed as a document: laid out from its runs with the office's font,
// protected where the legal phrases stand, stored and reopened as the same
// document, placeholders filled, and its leaves counted on A4 pages.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include "core/kernel/Compression.h"
#include "notes/procuracao/ProcuracaoDocumento.h"
#include "notes/procuracao/ProcuracaoFinalizacao.h"

namespace {
// Grantors get ids 1 to outorgantes and the names "OUTORGANTE 1", "OUTORGANTE 2" and so on. The
// single grantee comes last with id 99, so a caller asking for 99 or more grantors would repeat
// that id.
RedacaoProcuracao redacao(int outorgantes = 2) {
  QVector<ParteProcuracao> rows;
  for (int i = 1; i <= outorgantes; ++i) {
    ParteProcuracao p;
    p.id = i;
    p.level_id = i;
    p.figura = QStringLiteral("OUTORGANTE");
    p.mf = QStringLiteral("SRA");
    p.nome = QStringLiteral("OUTORGANTE %1").arg(i);
    p.qualificacao = QStringLiteral("brasileira, solteira");
    rows << p;
  }
  ParteProcuracao g;
  g.id = 99;
  g.figura = QStringLiteral("OUTORGADO");
  g.mf = QStringLiteral("SR");
  g.nome = QStringLiteral("ANA SOUZA LIMA");
  g.qualificacao = QStringLiteral("brasileiro");
  rows << g;
  return Montar_Redacao(Montar_CarregarDados(rows), QStringLiteral("FORTALEZA"), QStringLiteral("CEARÁ"),
                        QStringLiteral("vender e comprar"));
}

// The styles of the document, one letter per character (P protected).
QString protection(const QTextDocument& doc) {
  // Paragraph breaks add no letter, so an index here matches a document position in the first
  // paragraph only. Compare whole strings or count the P's instead of looking up positions.
  QString out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      out += QString(it.fragment().length(), EstiloProtegido(EstiloDoFormato(it.fragment().charFormat()))
                                                 ? QLatin1Char('P')
                                                 : QLatin1Char('-'));
  return out;
}
// Text, paragraph and character formats with neighbouring equal runs joined:
// what a reader sees and the editors protect.
QString signature(const QTextDocument& doc) {
  QString out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    out += QStringLiteral("\n[P %1 %2 %3]").arg(int(bf.alignment())).arg(bf.textIndent()).arg(bf.lineHeight());
    // Reset for each paragraph, so the first run of a paragraph writes its format even when it
    // equals the end of the paragraph before.
    QString last;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      // Only the first font family enters the key; a difference in the fallback families goes
      // unnoticed.
      const QString key = QStringLiteral("{%1 %2 %3 s%4}")
                              .arg(f.fontFamilies().toStringList().value(0))
                              .arg(f.fontPointSize())
                              .arg(f.fontWeight())
                              .arg(EstiloDoFormato(f));
      // Storing and reopening may split one run into several fragments. With K as the key,
      // fragments "ab" and "cd" of equal format give {K}abcd, not {K}ab{K}cd, so such a split does
      // not count as a difference.
      if (key != last) out += key;
      last = key;
      out += it.fragment().text();
    }
  }
  return out;
}
}  // namespace

// The class has no fields: each slot builds the documents it needs, so the slots can run alone or
// in another order.
class tst_ProcuracaoDocumento : public QObject {
  Q_OBJECT
 private slots:
  void theOfficeFontSettings_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tamanho");
    QTest::addColumn<QString>("espacamento");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all set") << "Times New Roman" << "14" << "200" << "Times New Roman|14|200";
    QTest::newRow("nothing set") << "" << "" << "" << "Arial|11|150";
    // An unusable value and an empty one end differently: size 7 gives 12 where an empty size
    // gives 11, and spacing 90 gives 100 where an empty one gives 150. The font name is kept
    // although both numbers are replaced.
    QTest::newRow("size 7 and spacing 90 keep the design") << "Verdana" << "7" << "90" << "Verdana|12|100";
  }
  void theOfficeFontSettings() {
    QFETCH(QString, nome);
    QFETCH(QString, tamanho);
    QFETCH(QString, espacamento);
    QFETCH(QString, expected);
    const FonteRedacao f = FonteDasConfiguracoes(nome, tamanho, espacamento);
    QCOMPARE(QStringLiteral("%1|%2|%3").arg(f.nome).arg(f.tamanho).arg(f.espacamento), expected);
  }

  void theDocumentHoldsTheRunsInOrder() {
    QTextDocument doc;
    const RedacaoProcuracao r = redacao();
    MontarDocumento(doc, r.procuracao, FonteRedacao());
    const QString text = doc.toPlainText();
    // Each search starts where the previous run ended, so a phrase that occurs twice cannot match
    // its earlier occurrence. Text between two runs would still pass.
    int at = 0;
    for (const RunRedacao& run : r.procuracao) {
      QString t = run.texto;
      // toPlainText() returns line separators as "\n", so the expected text must use the same
      // character. The net effect of both lines is that "\r" becomes "\n", and "\r\n" counts as
      // two breaks.
      t.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator)).replace(QLatin1Char('\r'), QChar(QChar::LineSeparator));
      t.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
      const int i = text.indexOf(t, at);
      // A missing run gives -1, which is below at even at its starting value 0, so one comparison
      // covers both absence and wrong order.
      QVERIFY2(i >= at, qPrintable(run.tag + QStringLiteral(": ") + run.texto));
      at = i + t.size();
    }
    // Deed paragraph and one signature block per grantor.
    QCOMPARE(doc.blockCount(), 3);
    // Indexes into the plain text serve as document positions because a paragraph break takes one
    // character in both. The second position is the end of the range: + 1 covers the S, + 5 below
    // covers "@data".
    QVERIFY(TrechoProtegido(doc, text.indexOf(QStringLiteral("SAIBAM")), text.indexOf(QStringLiteral("SAIBAM")) + 1));
    QVERIFY(!TrechoProtegido(doc, text.indexOf(QStringLiteral("@data")), text.indexOf(QStringLiteral("@data")) + 5));
  }

  void insertionOnlyIntoUnprotectedRuns() {
    QTextDocument doc;
    MontarDocumento(doc, redacao().procuracao, FonteRedacao());
    const QString text = doc.toPlainText();
    const int saibam = text.indexOf(QStringLiteral("SAIBAM"));
    // The placeholder has 15 characters, so data + 3 lies inside it and data + 15 just behind its
    // last letter. Typed text takes the format of the character before it, which is why the two
    // ends of the placeholder answer differently.
    const int data = text.indexOf(QStringLiteral("@data_lavratura"));
    QVERIFY(!InsercaoPermitida(doc, saibam + 3));  // inside a protected phrase
    QVERIFY(!InsercaoPermitida(doc, data));        // would extend the protected phrase before it
    QVERIFY(InsercaoPermitida(doc, data + 3));
    QVERIFY(InsercaoPermitida(doc, data + 15));  // the end of the placeholder
    QVERIFY(InsercaoPermitida(doc, 0));          // the title starts the paragraph
  }

  void aStoredDeedReopensAsTheSameDocument() {
    QTextDocument doc;
    // Size 13 is neither of the fallbacks 11 and 12 seen above, and reopening passes a default
    // FonteRedacao, so the signatures match on the strength of the size kept in the stored bytes.
    MontarDocumento(doc, redacao(3).procuracao, FonteDasConfiguracoes(QStringLiteral("Arial"), QStringLiteral("13"),
                                                                       QStringLiteral("150")));
    const QByteArray stored = SalvarDocumento(doc);
    QVERIFY(stored.startsWith('\x78'));  // a zlib stream
    QTextDocument back;
    CarregarDocumento(back, stored, FonteRedacao());
    QCOMPARE(signature(back), signature(doc));
    QCOMPARE(protection(back), protection(doc));
    QCOMPARE(ContarPaginas(back), ContarPaginas(doc));
    // Uncompressed RTF reads the same.
    QTextDocument plain;
    // CarregarDocumento has to tell the two forms apart by itself, as the call is the same for
    // both.
    CarregarDocumento(plain, DecompressData(stored), FonteRedacao());
    QCOMPARE(signature(plain), signature(doc));
  }

  void placeholdersAreFilledInTheirFormat() {
    QTextDocument doc;
    MontarDocumento(doc, redacao().traslado, FonteRedacao());
    FinalizacaoProcuracao f;
    f.data = QDate(2019, 3, 5);
    f.escrevente_nome = QStringLiteral("BRUNO DE ASSIS");
    f.escrevente_funcao = QStringLiteral("ESCREVENTE");
    // Filling changes the length of the unprotected text, so the two strings cannot be compared
    // whole. An equal number of P's shows that no protected text was lost and that the filled-in
    // values did not become protected.
    const QString before = protection(doc);
    // With an empty FinalizacaoAnterior the pairs look for the placeholders. The values are
    // reshaped on the way: day 5 becomes "05", and "BRUNO DE ASSIS" becomes "Bruno de Assis" with
    // a small "de".
    for (const auto& s : SubstituicoesFinalizacao(FinalizacaoAnterior(), f))
      SubstituirMarcador(doc, s.first, s.second);
    const QString text = doc.toPlainText();
    QVERIFY(!text.contains(QLatin1Char('@')));
    QVERIFY(text.contains(QStringLiteral("que ao(s) 05 de março de 2019, nesta cidade de Fortaleza")));
    QVERIFY(text.contains(QStringLiteral("Fortaleza, 05 de março de 2019. RESSALTO")));
    QVERIFY(text.endsWith(QStringLiteral("\nBruno de Assis")));
    // The protected phrases are where they were.
    QCOMPARE(protection(doc).count(QLatin1Char('P')), before.count(QLatin1Char('P')));
    // A re-finalisation with another date and clerk rewrites them, and only them.
    FinalizacaoAnterior a;
    // The placeholders are gone by now, so the second round must find the earlier values. They are
    // given as they stand in the deed, "Bruno de Assis" and not the capitals of f.
    a.data = f.data;
    a.escrevente_nome = QStringLiteral("Bruno de Assis");
    a.escrevente_funcao = QStringLiteral("Escrevente");
    FinalizacaoProcuracao g = f;
    g.data = QDate(2019, 12, 1);
    g.escrevente_nome = QStringLiteral("ANA SOUZA");
    for (const auto& s : SubstituicoesFinalizacao(a, g))
      SubstituirMarcador(doc, s.first, s.second);
    const QString again = doc.toPlainText();
    QVERIFY(!again.contains(QStringLiteral("Bruno")));
    QVERIFY(!again.contains(QStringLiteral("março")));
    QVERIFY(again.contains(QStringLiteral("perante mim, Ana Souza, Escrevente, ")));
    QVERIFY(again.contains(QStringLiteral("Fortaleza, 01 de dezembro de 2019. RESSALTO")));
    QVERIFY(again.endsWith(QStringLiteral("\nAna Souza")));
    // The grantee who shares the clerk's first names keeps hers.
    QVERIFY(again.contains(QStringLiteral("ANA SOUZA LIMA, brasileiro")));
    QCOMPARE(protection(doc).count(QLatin1Char('P')), before.count(QLatin1Char('P')));
  }

  void longerDeedsTakeMoreLeaves() {
    QTextDocument one, many;
    MontarDocumento(one, redacao(1).procuracao, FonteRedacao());
    MontarDocumento(many, redacao(60).procuracao, FonteRedacao());
    QCOMPARE(ContarPaginas(one), 1);
    // The exact count depends on the metrics of the installed fonts, so only a lower bound is
    // checked.
    QVERIFY(ContarPaginas(many) > 3);
  }
};

// Fonts and text layout need a GUI application object, which QTEST_MAIN creates;
// QTEST_GUILESS_MAIN would not do here.
QTEST_MAIN(tst_ProcuracaoDocumento)
#include "tst_ProcuracaoDocumento.moc"
