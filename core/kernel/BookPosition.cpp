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
  const qint64 porFolha = MaxVerso ? 2 * qint64(MaxItens) : qint64(MaxItens);
  qint64 folha = Folha;
  qint64 livro = Livro;
  // Whole leaves and books at once; the same as subtracting one at a time.
  if (itens > porFolha) {
    const qint64 leaves = (itens - 1) / porFolha;
    itens -= leaves * porFolha;
    folha += leaves;
  }
  if (folha > MaxFolha) {
    const qint64 books = (folha - 1) / MaxFolha;
    folha -= books * MaxFolha;
    livro += books;
  }
  constexpr qint64 kMax = std::numeric_limits<int>::max();
  if (livro > kMax || itens > kMax)
    throw Exception(QStringLiteral("Paginação inválida: posição fora do limite."));
  Itens = int(itens);
  Folha = int(folha);
  Livro = int(livro);
  Verso = itens > MaxItens ? QStringLiteral(":V") : QString();
}
