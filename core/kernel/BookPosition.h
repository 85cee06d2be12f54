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
