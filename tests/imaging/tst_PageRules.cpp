// The rules of a page set that need no window: empty slots between stored
// leaves, numbers and labels, the renumbering move and its messages, the
// insert scripts' ends and the leaves a set would store past its range.
#include <QtTest>

#include "imaging/store/TArquivo.h"

using namespace PageRules;
using Leaves = std::vector<StoredLeaf>;
using Pages = std::vector<LoadedPage>;
using Ints = std::vector<int>;
// Checks the page set rules as plain functions from values to values, mostly through tables of
// rows. Stored leaves are laid out into pages with empty slots, pages get numbers and labels, a
// typed number becomes a move, and page sizes are cut into scripts. The tests share no state, so
// their order is free. These declarations let the vector types serve as table columns, which
// QFETCH reads back by name and exact type.
Q_DECLARE_METATYPE(Leaves)
Q_DECLARE_METATYPE(Pages)
Q_DECLARE_METATYPE(Ints)

namespace {
// Gives a book of type LF with fixed volume 000012; tests that need a PT set change Tipo on the
// result.
TArquivo livro(int fi, int ff, bool uv, bool ab) {
  TArquivo a;
  a.Tipo = TArquivoTipo::LF;
  a.LV = QStringLiteral("000012");
  a.FI = fi;
  a.FF = ff;
  a.UV = uv;
  a.AB = ab;
  a.Tabela = PageTable::NotasEscrituraLivro;
  return a;
}
}  // namespace

class tst_PageRules : public QObject {
  Q_OBJECT

 private slots:
  // A key is the leaf number padded to six digits plus a side digit, 0 for the front and 1 for the
  // back. With the flag true the successor goes through both sides, 0000070, 0000071, 0000080;
  // with false it goes from front to front, so leaf 99 (0000990) leads to leaf 100 (0001000).
  void keysAndSuccessors() {
    QCOMPARE(PageKey(7, false), QStringLiteral("0000070"));
    QCOMPARE(PageKey(999999, true), QStringLiteral("9999991"));
    QCOMPARE(Successor(QStringLiteral("0000070"), true), QStringLiteral("0000071"));
    QCOMPARE(Successor(QStringLiteral("0000071"), true), QStringLiteral("0000080"));
    QCOMPARE(Successor(QStringLiteral("0000990"), false), QStringLiteral("0001000"));
    QCOMPARE(Successor(QStringLiteral("0000090"), false), QStringLiteral("0000100"));
  }

  // The first value of a row comes back as the first value of its page, and -1 there marks an
  // empty slot. The second value of a page is true when its leaf has the same key as the one
  // before.
  void emptySlotsBetweenStoredLeaves_data() {
    QTest::addColumn<Leaves>("rows");
    QTest::addColumn<bool>("uv");
    QTest::addColumn<Pages>("pages");
    QTest::newRow("pages 3 and 6: slots for 4 and 5")
        << Leaves{{10, 3, false}, {11, 6, false}} << false << Pages{{10, false}, {-1, false}, {-1, false}, {11, false}};
    QTest::newRow("UV fronts 7 and 8: a slot for the back of 7")
        << Leaves{{10, 7, false}, {11, 8, false}} << true << Pages{{10, false}, {-1, false}, {11, false}};
    // From 0000071 the next key is 0000080, which no row holds, so one slot stands before 0000081.
    QTest::newRow("UV back 7 then back 8: a slot for the front of 8")
        << Leaves{{10, 7, true}, {11, 8, true}} << true << Pages{{10, false}, {-1, false}, {11, false}};
    QTest::newRow("same key twice: repeated, no slot")
        << Leaves{{10, 4, false}, {11, 4, false}, {12, 5, false}} << false
        << Pages{{10, false}, {11, true}, {12, false}};
    QTest::newRow("opening page then leaf 5: no slots after the opening")
        << Leaves{{1, 0, false}, {10, 5, false}, {11, 6, false}} << false << Pages{{1, false}, {10, false}, {11, false}};
    // Leaf 999999 is the closing page. Filling the gap from leaf 5 as usual would add 999,993
    // slots.
    QTest::newRow("leaf 5 then the closing page: no slots before the closing")
        << Leaves{{10, 5, false}, {2, 999999, false}} << false << Pages{{10, false}, {2, false}};
    QTest::newRow("nothing before the first or after the last")
        << Leaves{{10, 5, false}} << false << Pages{{10, false}};
    QTest::newRow("no rows") << Leaves{} << true << Pages{};
  }
  void emptySlotsBetweenStoredLeaves() {
    QFETCH(Leaves, rows);
    QFETCH(bool, uv);
    QFETCH(Pages, pages);
    QCOMPARE(LayOutLeaves(rows, uv), pages);
  }

  // There is one repeated mark per tile, opening and closing included, so the length of that list
  // sets the number of pages. The folha value carries no side: 001 and 001V both give 1, and only
  // the label tells them apart. The opening has folha 0 and the closing 999999.
  void numbersAndLabels_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("fi");
    QTest::addColumn<bool>("uv");
    QTest::addColumn<bool>("ab");
    QTest::addColumn<QList<bool>>("repeated");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("folhas");
    QTest::newRow("LF with AB and UV, five tiles")
        << int(TArquivoTipo::LF) << 1 << true << true << QList<bool>{false, false, false, false, false}
        << QStringList{"ABERTURA", "L: 000012\rF: 001", "L: 000012\rF: 001V", "L: 000012\rF: 002", "ENCERRAMENTO"}
        << QList<int>{0, 1, 1, 2, 999999};
    QTest::newRow("LF without UV from FI 0 starts at 1")
        << int(TArquivoTipo::LF) << 0 << false << false << QList<bool>{false, false}
        << QStringList{"L: 000012\rF: 001", "L: 000012\rF: 002"} << QList<int>{1, 2};
    // A repeated page takes the number of the page before it and uses up none, so the count goes
    // on from 4 to 5 and four pages end at 5 instead of 6.
    QTest::newRow("repeated after page 4 shows 4 again, then 5")
        << int(TArquivoTipo::LF) << 3 << false << false << QList<bool>{false, false, true, false}
        << QStringList{"L: 000012\rF: 003", "L: 000012\rF: 004", "L: 000012\rF: 004", "L: 000012\rF: 005"}
        << QList<int>{3, 4, 4, 5};
    QTest::newRow("repeated back keeps its side")
        << int(TArquivoTipo::LF) << 1 << true << false << QList<bool>{false, false, true, false}
        << QStringList{"L: 000012\rF: 001", "L: 000012\rF: 001V", "L: 000012\rF: 001V", "L: 000012\rF: 002"}
        << QList<int>{1, 1, 1, 2};
    QTest::newRow("PT of three pages shows the protocol")
        << int(TArquivoTipo::PT) << 0 << false << false << QList<bool>{false, false, false}
        << QStringList{"N: 000123\rF: 001", "N: 000123\rF: 002", "N: 000123\rF: 003"} << QList<int>{1, 2, 3};
    QTest::newRow("PT ignores the repeated mark")
        << int(TArquivoTipo::PT) << 0 << false << false << QList<bool>{false, true}
        << QStringList{"N: 000123\rF: 001", "N: 000123\rF: 002"} << QList<int>{1, 2};
  }
  void numbersAndLabels() {
    QFETCH(int, tipo);
    QFETCH(int, fi);
    QFETCH(bool, uv);
    QFETCH(bool, ab);
    QFETCH(QList<bool>, repeated);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, folhas);
    TArquivo a = livro(fi, 300, uv, ab);
    a.Tipo = TArquivoTipo(tipo);
    // Set for every row, though only the PT labels show it; the LF labels show the volume from
    // livro.
    a.PTN = 123;
    const std::vector<PageNumber> n = NumberPages(a, std::vector<bool>(repeated.begin(), repeated.end()));
    QStringList gotLabels;
    QList<int> gotFolhas;
    for (const PageNumber& p : n) {
      gotLabels << p.label;
      gotFolhas << p.folha;
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotFolhas, folhas);
  }

  // Here focused, to and focus are positions from 0, while typed is a page number. The expected
  // values follow from the first number greater than the typed one. For 3 in 1 to 5 that is 4, at
  // position 3: the page from position 0 lands at 2, since taking it out shifts the others down,
  // and focus is 3. Moving back from position 4 with 2 typed, the greater number is 3 at position
  // 2, and both results are 2. With no greater number both are the last position.
  void renumbering_data() {
    QTest::addColumn<Ints>("numbers");
    QTest::addColumn<int>("focused");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("focus");
    const Ints five{1, 2, 3, 4, 5};
    QTest::newRow("not a number") << five << 0 << "três" << false << "Numero inválido!" << 0 << 0;
    QTest::newRow("empty") << five << 0 << "" << false << "Numero inválido!" << 0 << 0;
    QTest::newRow("below the first") << Ints{3, 4, 5} << 0 << "2" << false << "Folha inválida!" << 0 << 0;
    QTest::newRow("above the last") << five << 0 << "6" << false << "Folha inválida!" << 0 << 0;
    QTest::newRow("forward: first page given 3") << five << 0 << "3" << true << "" << 2 << 3;
    QTest::newRow("backward: last page given 2") << five << 4 << "2" << true << "" << 2 << 2;
    QTest::newRow("to the end: no greater number") << five << 1 << "5" << true << "" << 4 << 4;
    QTest::newRow("own place") << five << 2 << "3" << true << "" << 2 << 3;
  }
  void renumbering() {
    QFETCH(Ints, numbers);
    QFETCH(int, focused);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, to);
    QFETCH(int, focus);
    const Renumbering r = Renumber(numbers, focused, typed);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.message, message);
    // Rows that are refused carry 0 for to and focus only to fill the columns; those values are
    // not compared.
    if (ok) {
      QCOMPARE(r.to, to);
      QCOMPARE(r.focus, focus);
    }
  }

  // Each end is the index of the last page in a script. A script closes with the page that brings
  // its total to kScriptBytes or more, and the total then starts again from zero. In the first row
  // 53 pages of 100,000 bytes fill a script, giving ends 52 and 105, and the 14 pages left over
  // close at 119.
  void scriptsCloseAtTheThreshold_data() {
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<Ints>("ends");
    QTest::newRow("120 pages of 100,000 bytes") << QList<qint64>(120, 100000) << Ints{52, 105, 119};
    // The first page closes a script alone. The second stays one byte short, so the third, of one
    // byte, joins it and the end is 2.
    QTest::newRow("one page at the threshold, one below")
        << QList<qint64>{kScriptBytes, kScriptBytes - 1, 1} << Ints{0, 2};
    QTest::newRow("one small page") << QList<qint64>{10} << Ints{0};
    QTest::newRow("none") << QList<qint64>{} << Ints{};
  }
  void scriptsCloseAtTheThreshold() {
    QFETCH(QList<qint64>, sizes);
    QFETCH(Ints, ends);
    QCOMPARE(ScriptEnds(std::vector<qint64>(sizes.begin(), sizes.end())), ends);
  }

  // The closing page has folha 999999, far above FF, yet it must not be reported.
  void leavesPastTheRange() {
    TArquivo a = livro(1, 2, false, true);
    const std::vector<PageNumber> n = NumberPages(a, std::vector<bool>(6, false));
    // ABERTURA, 1, 2, 3, 4, ENCERRAMENTO: leaves 3 and 4 lie past FF 2.
    QCOMPARE(LeavesPastRange(a, n), (Ints{3, 4}));
    // The numbers stay the same, leaves 3 and 4 included, so the empty result comes from the type
    // alone.
    a.Tipo = TArquivoTipo::PT;
    QVERIFY(LeavesPastRange(a, n).empty());
  }
};

QTEST_APPLESS_MAIN(tst_PageRules)
#include "tst_PageRules.moc"
