/*
 * AbrirSeam replaces TRelatorio instead of wrapping it: when set, it gets the same three arguments
 * and no runner is created.
 */
#include "protest/printing/ProtestoRelatorio.h"

#include "reports/runner/sist_Relatorio_Unit.h"

namespace ProtestoRelatorio {
std::function<void(int, bool, const QStringList&)> AbrirSeam;

void Abrir(int id, bool exibirPerguntas, const QStringList& respostas) {
  if (AbrirSeam) {
    AbrirSeam(id, exibirPerguntas, respostas);
    return;
  }
  TRelatorio r;
  r.Abrir(id, exibirPerguntas, respostas);
}
}  // namespace ProtestoRelatorio
