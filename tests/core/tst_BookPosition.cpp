/*
 * Exercises the numbering of register books, where each entry has a book (livro), a leaf (folha)
 * and, when leaves have two sides, a front or back. One half sets up a TPaginacao with the last
 * position and the limits, calls Calcular and reads the next position from the same object. The
 * other half places a run of whole leaves with NextBookSpan and passes the result to
 * CheckBookSpan, which also judges spans typed by hand. Both halves expect an Exception for input
 * that cannot be numbered, and the tests look into its message as well.
 */
#include <QtTest>
#include <limits>

#include "core/kernel/BookPosition.h"
#include "BookSpanCases.h"
#include "core/kernel/Exceptions.h"

namespace {
// Five of the arguments are plain ints in a row, so a swapped pair still compiles. Verso is left
// unset; tests that start on a back side assign it afterwards.
TPaginacao position(int livro, int folha, int itens, int maxFolha, int maxItens, bool maxVerso) {
  TPaginacao p;
  p.Livro = livro;
  p.Folha = folha;
  p.Itens = itens;
  p.MaxFolha = maxFolha;
  p.MaxItens = maxItens;
  p.MaxVerso = maxVerso;
  return p;
}
}  // namespace

class tst_BookPosition : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the last position, the limits and the expected next position. Itens counts
  // through both sides of a leaf, so with 12 per side the front holds 1 to 12 and the back 13 to
  // 24; entry 25 becomes entry 1 of the next leaf.
  void nextEntry_data() {
    QTest::addColumn<int>("livro");
    QTest::addColumn<int>("folha");
    QTest::addColumn<int>("itens");
    QTest::addColumn<QString>("verso");
    QTest::addColumn<int>("maxFolha");
    QTest::addColumn<int>("maxItens");
    QTest::addColumn<bool>("maxVerso");
    QTest::addColumn<int>("nextLivro");
    QTest::addColumn<int>("nextFolha");
    QTest::addColumn<int>("nextItens");
    QTest::addColumn<QString>("nextVerso");

    const QString V = QStringLiteral(":V");
    const QString F;
    QTest::newRow("first entry of a new book") << 1 << 1 << 0 << F << 300 << 12 << true << 1 << 1 << 1 << F;
    QTest::newRow("front side continues") << 1 << 1 << 5 << F << 300 << 12 << true << 1 << 1 << 6 << F;
    QTest::newRow("front side full: back side") << 1 << 1 << 12 << F << 300 << 12 << true << 1 << 1 << 13 << V;
    QTest::newRow("back side continues") << 1 << 1 << 13 << V << 300 << 12 << true << 1 << 1 << 14 << V;
    QTest::newRow("back side full: next leaf, front") << 1 << 1 << 24 << V << 300 << 12 << true << 1 << 2 << 1 << F;
    QTest::newRow("last leaf full: next book") << 1 << 300 << 24 << V << 300 << 12 << true << 2 << 1 << 1 << F;
    QTest::newRow("last leaf back side") << 7 << 300 << 12 << F << 300 << 12 << true << 7 << 300 << 13 << V;
    QTest::newRow("one side: leaf full, next leaf") << 1 << 5 << 12 << F << 300 << 12 << false << 1 << 6 << 1 << F;
    QTest::newRow("one side: never a back side") << 1 << 5 << 11 << F << 300 << 12 << false << 1 << 5 << 12 << F;
    QTest::newRow("one side: last leaf full") << 3 << 300 << 12 << F << 300 << 12 << false << 4 << 1 << 1 << F;
    // The old mark says back side, but these leaves have one side, so the mark must come from the
    // new count and not be carried over.
    QTest::newRow("stale back mark is cleared") << 1 << 4 << 3 << V << 300 << 12 << false << 1 << 4 << 4 << F;
    QTest::newRow("one entry per side") << 1 << 1 << 1 << F << 10 << 1 << true << 1 << 1 << 2 << V;
    QTest::newRow("one entry per side, back full") << 1 << 1 << 2 << V << 10 << 1 << true << 1 << 2 << 1 << F;
    QTest::newRow("one leaf per book") << 1 << 1 << 24 << V << 1 << 12 << true << 2 << 1 << 1 << F;
    // Limits lowered in the settings after entries were written.
    QTest::newRow("entry beyond two leaves") << 1 << 1 << 50 << F << 300 << 12 << true << 1 << 3 << 3 << F;
    // Leaf 601 with 300 per book is two full books and one leaf, hence book 3, leaf 1.
    QTest::newRow("leaf beyond two books") << 1 << 601 << 0 << F << 300 << 12 << true << 3 << 1 << 1 << F;
    // Entry 1000001 at 10 per leaf lies 100000 leaves further on, which is 1000 books of 100
    // leaves, hence book 1001, leaf 1, entry 1.
    QTest::newRow("large counter") << 1 << 1 << 1000000 << F << 100 << 10 << false << 1001 << 1 << 1 << F;
  }
  void nextEntry() {
    QFETCH(int, livro);
    QFETCH(int, folha);
    QFETCH(int, itens);
    QFETCH(QString, verso);
    QFETCH(int, maxFolha);
    QFETCH(int, maxItens);
    QFETCH(bool, maxVerso);
    TPaginacao p = position(livro, folha, itens, maxFolha, maxItens, maxVerso);
    p.Verso = verso;
    p.Calcular();
    QTEST(p.Livro, "nextLivro");
    QTEST(p.Folha, "nextFolha");
    QTEST(p.Itens, "nextItens");
    QTEST(p.Verso, "nextVerso");
    // The limits are input only; a step must leave them as they were.
    QCOMPARE(p.MaxFolha, maxFolha);
    QCOMPARE(p.MaxItens, maxItens);
    QCOMPARE(p.MaxVerso, maxVerso);
  }

  // Walking entry by entry visits every entry of every leaf once, in order.
  void walkThroughBooks_data() {
    QTest::addColumn<bool>("maxVerso");
    QTest::newRow("two sides") << true;
    QTest::newRow("one side") << false;
  }
  void walkThroughBooks() {
    QFETCH(bool, maxVerso);
    const int maxFolha = 3, maxItens = 4;
    // Starting at entry 0 makes the first step land on entry 1. The same object is then carried
    // through all three books, so an error in one step shows up in the next.
    TPaginacao p = position(1, 1, 0, maxFolha, maxItens, maxVerso);
    const int perLeaf = maxVerso ? 2 * maxItens : maxItens;
    for (int livro = 1; livro <= 3; ++livro) {
      for (int folha = 1; folha <= maxFolha; ++folha) {
        for (int item = 1; item <= perLeaf; ++item) {
          p.Calcular();
          const QString where = QStringLiteral("%1/%2/%3").arg(livro).arg(folha).arg(item);
          QVERIFY2(p.Livro == livro && p.Folha == folha && p.Itens == item, qPrintable(where));
          // With 4 per side, entries 5 to 8 carry the back mark. One-sided leaves end at 4, so
          // there the mark stays empty.
          QCOMPARE(p.Verso, item > maxItens ? QStringLiteral(":V") : QString());
        }
      }
    }
  }

  // Empty or zero settings must not hang the numbering.
  void invalidLimitsAreRefused_data() {
    QTest::addColumn<int>("maxFolha");
    QTest::addColumn<int>("maxItens");
    QTest::addColumn<int>("livro");
    QTest::newRow("no entries per side") << 300 << 0 << 1;
    QTest::newRow("negative entries per side") << 300 << -1 << 1;
    QTest::newRow("no leaves per book") << 0 << 12 << 1;
    QTest::newRow("negative leaves per book") << -5 << 12 << 1;
    QTest::newRow("both empty") << 0 << 0 << 1;
    // The limits are valid here, but the starting position is the last entry of the last leaf, so
    // the next one needs a book number that an int cannot hold.
    QTest::newRow("book number past the limit") << 300 << 12 << std::numeric_limits<int>::max();
  }
  void invalidLimitsAreRefused() {
    QFETCH(int, maxFolha);
    QFETCH(int, maxItens);
    QFETCH(int, livro);
    TPaginacao p = position(livro, 300, 24, maxFolha, maxItens, true);
    p.Verso = QStringLiteral(":V");
    QVERIFY_THROWS_EXCEPTION(Exception, p.Calcular());
    // A refused step must leave the position untouched, with no half-made change.
    QCOMPARE(p.Livro, livro);
    QCOMPARE(p.Folha, 300);
    QCOMPARE(p.Itens, 24);
    QCOMPARE(p.Verso, QStringLiteral(":V"));
  }

  void limitErrorNamesTheSetting() {
    TPaginacao p = position(1, 1, 0, 300, 0, false);
    try {
      p.Calcular();
      QFAIL("no exception");
    } catch (const Exception& e) {
      QVERIFY2(e.message().contains(QStringLiteral("itens por folha")), qPrintable(e.message()));
    }
    p = position(1, 1, 0, 0, 12, false);
    try {
      p.Calcular();
      QFAIL("no exception");
    } catch (const Exception& e) {
      QVERIFY2(e.message().contains(QStringLiteral("folhas por livro")), qPrintable(e.message()));
    }
  }

  void spanAfterTheLastLeaf_data() {
    BookSpanCases::addColumns();
    BookSpanCases::addRows();
  }
  void spanAfterTheLastLeaf() {
    QFETCH(int, livro);
    QFETCH(int, ultimaFolha);
    QFETCH(int, paginas);
    QFETCH(bool, refused);
    if (refused) {
      try {
        NextBookSpan(livro, ultimaFolha, paginas, BookSpanCases::kFolhas);
        QFAIL("a span longer than a book was placed");
      } catch (const Exception& e) {
        QVERIFY2(e.message().contains(QString::number(paginas)), qPrintable(e.message()));
      }
      // Refused rows stop here, before the expected span columns are read.
      return;
    }
    const BookSpan s = NextBookSpan(livro, ultimaFolha, paginas, BookSpanCases::kFolhas);
    QTEST(s.livro, "novoLivro");
    QTEST(s.folhaI, "folhaI");
    QTEST(s.folhaF, "folhaF");
    // What the rule proposes is what the typed-span check accepts.
    CheckBookSpan(s, BookSpanCases::kFolhas);
  }

  void typedSpanIsChecked_data() {
    QTest::addColumn<int>("livro");
    QTest::addColumn<int>("folhaI");
    QTest::addColumn<int>("folhaF");
    QTest::addColumn<QString>("reason");
    QTest::newRow("book 0") << 0 << 1 << 2 << QStringLiteral("livro");
    QTest::newRow("leaf 0") << 1 << 0 << 2 << QStringLiteral("folha inicial");
    QTest::newRow("last before first") << 1 << 250 << 10 << QStringLiteral("anterior");
    QTest::newRow("past the last leaf") << 1 << 299 << 301 << QStringLiteral("última folha");
    // This span also ends past leaf 300, yet the expected reason is the length, so that must be
    // reported ahead of the last leaf.
    QTest::newRow("longer than a book") << 1 << 1 << 400 << QStringLiteral("não cabe");
    QTest::newRow("fits") << 1 << 299 << 300 << QString();
  }
  void typedSpanIsChecked() {
    QFETCH(int, livro);
    QFETCH(int, folhaI);
    QFETCH(int, folhaF);
    QFETCH(QString, reason);
    try {
      CheckBookSpan(BookSpan{livro, folhaI, folhaF}, 300);
      QVERIFY2(reason.isEmpty(), "a bad span was accepted");
    } catch (const Exception& e) {
      // The isEmpty test is needed because contains() is true for an empty string; without it, a
      // refusal of the row that fits would pass.
      QVERIFY2(!reason.isEmpty() && e.message().contains(reason), qPrintable(e.message()));
    }
  }
};

QTEST_GUILESS_MAIN(tst_BookPosition)
#include "tst_BookPosition.moc"
