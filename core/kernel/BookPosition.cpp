/*
 * Computes positions in numbered books, where entries fill leaves and leaves fill books. Calcular
 * moves a record on by one entry, carrying into the next leaf and book. NextBookSpan places a
 * whole run of leaves, while CheckBookSpan tests a run that was typed in; both use checkBookSize
 * to refuse runs longer than a book.
 */
#include "core/kernel/BookPosition.h"

#include <limits>

#include "core/kernel/Exceptions.h"

void TPaginacao::Calcular() {
  if (MaxItens <= 0)
    throw Exception(QStringLiteral("Paginação inválida: o número de itens por folha deve ser maior que zero."));
  if (MaxFolha <= 0)
    throw Exception(QStringLiteral("Paginação inválida: o número de folhas por livro deve ser maior que zero."));

  // 64-bit so that a position read from a damaged setting cannot overflow.
  qint64 itens = qint64(Itens) + 1;
  // With a back side a leaf holds twice MaxItens: for 3, entries 1 to 3 are on the front and 4 to
  // 6 on the back.
  const qint64 porFolha = MaxVerso ? 2 * qint64(MaxItens) : qint64(MaxItens);
  qint64 folha = Folha;
  qint64 livro = Livro;
  // Whole leaves and books at once; the same as subtracting one at a time.
  if (itens > porFolha) {
    // The minus one keeps an exactly full leaf in place. With 6 per leaf, entry 6 stays, while
    // entry 7 gives 6 / 6 = 1 leaf and becomes entry 1.
    const qint64 leaves = (itens - 1) / porFolha;
    itens -= leaves * porFolha;
    folha += leaves;
  }
  if (folha > MaxFolha) {
    // Same rule for leaves counted from 1: with 200 per book, leaf 201 becomes leaf 1 of the next
    // book.
    const qint64 books = (folha - 1) / MaxFolha;
    folha -= books * MaxFolha;
    livro += books;
  }
  constexpr qint64 kMax = std::numeric_limits<int>::max();
  if (livro > kMax || itens > kMax)
    throw Exception(QStringLiteral("Paginação inválida: posição fora do limite."));
  // The fields are written only after the last check, so a throw leaves the record unchanged.
  Itens = int(itens);
  Folha = int(folha);
  Livro = int(livro);
  Verso = itens > MaxItens ? QStringLiteral(":V") : QString();
}

namespace {
void checkBookSize(int paginas, int folhasPorLivro) {
  if (folhasPorLivro <= 0)
    throw Exception(QStringLiteral("Paginação inválida: o número de folhas por livro deve ser maior que zero."));
  if (paginas > folhasPorLivro)
    throw Exception(QStringLiteral("O ato ocupa %1 folhas e não cabe em um livro de %2 folhas.")
                        .arg(paginas)
                        .arg(folhasPorLivro));
}
}  // namespace

BookSpan NextBookSpan(int livro, int ultimaFolha, int paginas, int folhasPorLivro) {
  if (paginas < 1) paginas = 1;
  checkBookSize(paginas, folhasPorLivro);
  BookSpan s;
  s.livro = livro < 1 ? 1 : livro;
  // 64-bit: a damaged stored leaf cannot overflow the sum.
  const qint64 primeira = ultimaFolha < 1 ? 1 : qint64(ultimaFolha) + 1;
  // With 200 leaves per book and 198 used, 2 leaves take 199 to 200, but 3 would end at 201 and go
  // to leaves 1 to 3 of the next book.
  if (primeira + paginas - 1 > folhasPorLivro) {
    if (s.livro == std::numeric_limits<int>::max())
      throw Exception(QStringLiteral("Paginação inválida: posição fora do limite."));
    ++s.livro;
    s.folhaI = 1;
  } else {
    s.folhaI = int(primeira);
  }
  s.folhaF = s.folhaI + paginas - 1;
  return s;
}

void CheckBookSpan(const BookSpan& span, int folhasPorLivro) {
  if (span.livro < 1) throw Exception(QStringLiteral("Informe o número do livro."));
  if (span.folhaI < 1) throw Exception(QStringLiteral("Informe a folha inicial."));
  if (span.folhaF < span.folhaI)
    throw Exception(QStringLiteral("A folha final (%1) não pode ser anterior à folha inicial (%2).")
                        .arg(span.folhaF)
                        .arg(span.folhaI));
  // The checks above keep this subtraction from overflowing. Length alone is not enough: leaves
  // 199 to 201 are only 3, yet pass the end of a 200-leaf book.
  checkBookSize(span.folhaF - span.folhaI + 1, folhasPorLivro);
  if (span.folhaF > folhasPorLivro)
    throw Exception(QStringLiteral("A folha final (%1) passa da última folha do livro (%2).")
                        .arg(span.folhaF)
                        .arg(folhasPorLivro));
}
