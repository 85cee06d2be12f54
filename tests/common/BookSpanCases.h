#pragma once
// One table of book-span cases for every register whose acts take a run of
// leaves in a book of 300: the core rule's test and the RTD, deed and
// presence-book tests fill their _data from it and check their own placing.
#include <QtTest>

namespace BookSpanCases {

constexpr int kFolhas = 300;

// Columns: the last position used (livro, ultimaFolha), the span's length
// (paginas), and the expected result: refused, or (livro, folhaI, folhaF).
inline void addColumns() {
  QTest::addColumn<int>("livro");
  QTest::addColumn<int>("ultimaFolha");
  QTest::addColumn<int>("paginas");
  QTest::addColumn<bool>("refused");
  QTest::addColumn<int>("novoLivro");
  QTest::addColumn<int>("folhaI");
  QTest::addColumn<int>("folhaF");
}

inline void addRows() {
  QTest::newRow("empty register: book 1, leaf 1") << 0 << 0 << 1 << false << 1 << 1 << 1;
  QTest::newRow("fits") << 1 << 10 << 5 << false << 1 << 11 << 15;
  QTest::newRow("exactly fits") << 2 << 290 << 10 << false << 2 << 291 << 300;
  QTest::newRow("one leaf over: next book") << 2 << 290 << 11 << false << 3 << 1 << 11;
  QTest::newRow("book full: next book") << 4 << 300 << 1 << false << 5 << 1 << 1;
  QTest::newRow("a whole book from a fresh book") << 3 << 0 << 300 << false << 3 << 1 << 300;
  QTest::newRow("a whole book after a used leaf") << 3 << 1 << 300 << false << 4 << 1 << 300;
  QTest::newRow("longer than a book") << 1 << 10 << 301 << true << 0 << 0 << 0;
  QTest::newRow("far longer than a book") << 1 << 10 << 867 << true << 0 << 0 << 0;
}

}  // namespace BookSpanCases
