#include "core/books/TLivro.h"

#include <limits>

#include "core/kernel/Exceptions.h"

void NextProtocolBookPosition(TLivro& l) {
  if (l.MaximoNaFolha <= 0 || l.MaximoNoLivro <= 0 || l.CoeficienteVerso <= 0)
    throw Exception(QStringLiteral("Livro de protocolo inválido: limites de folha e de livro devem ser maiores que zero."));
  // Whole leaves and books at once, as subtracting one at a time would; a
  // damaged position in the book table cannot make it loop for long.
  const qint64 porFolha = qint64(l.MaximoNaFolha) * l.CoeficienteVerso;
  qint64 n = l.FolhaN;
  qint64 folha = l.Folha;
  qint64 livro = l.Livro;
  if (n > porFolha) {
    const qint64 leaves = (n - 1) / porFolha;
    n -= leaves * porFolha;
    folha += leaves;
  }
  if (folha > l.MaximoNoLivro) {
    const qint64 books = (folha - 1) / l.MaximoNoLivro;
    folha -= books * l.MaximoNoLivro;
    livro += books;
  }
  if (livro > std::numeric_limits<int>::max())
    throw Exception(QStringLiteral("Livro de protocolo inválido: posição fora do limite."));
  l.FolhaN = int(n);
  l.Folha = int(folha);
  l.Livro = int(livro);
  l.FolhaLado = n > l.MaximoNaFolha ? QStringLiteral("V") : QString();
}
