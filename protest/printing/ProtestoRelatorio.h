#pragma once
// The reports the protest windows open, by number, through the report runner.
// Tests replace the opener to see which report a window asked for.
#include <QStringList>
#include <functional>

namespace ProtestoRelatorio {
// Report numbers of the protest windows.
constexpr int kRepasse = 1718;
constexpr int kCertidao = 1720;

void Abrir(int id, bool exibirPerguntas, const QStringList& respostas);
// The opener; unset runs the report runner's pre-print dialog.
extern std::function<void(int id, bool exibirPerguntas, const QStringList& respostas)> AbrirSeam;
}  // namespace ProtestoRelatorio
