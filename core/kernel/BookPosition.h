#pragma once
// A position in a numbered book: book, leaf, entry within the leaf and the
// back-side mark, with the rule that advances it to the next entry.
#include <QString>

struct TPaginacao {
  int Livro = 0;
  int Folha = 0;
  // Entry within the leaf; with two sides, entries above MaxItens are on the back.
  int Itens = 0;
  // ":V" when the current entry is on the back side of the leaf.
  QString Verso;
  int MaxFolha = 0;
  int MaxItens = 0;
  bool MaxVerso = false;

  // Advances the record in place from the last entry used to the next one.
  // Throws Exception (and leaves the record as it was) when MaxItens or
  // MaxFolha is zero or less, as it is when the office settings are empty.
  void Calcular();
};

// A run of leaves in a book of a fixed number of leaves (deeds, registrations,
// presence book): book, first and last leaf.
struct BookSpan {
  int livro = 1;
  int folhaI = 1;
  int folhaF = 1;
};

// The span of `paginas` leaves placed after leaf `ultimaFolha` of book
// `livro`: in the same book when it fits, otherwise from leaf 1 of the next
// one (a span is never split across books). A count below one is one leaf; a
// book number below one is the first book. Throws Exception when the span is
// longer than a book or the book size is not positive.
BookSpan NextBookSpan(int livro, int ultimaFolha, int paginas, int folhasPorLivro);

// Checks a span the clerk typed: book and first leaf at least 1, the last leaf
// neither before the first nor past the book's last leaf. Throws Exception
// with the reason.
void CheckBookSpan(const BookSpan& span, int folhasPorLivro);
