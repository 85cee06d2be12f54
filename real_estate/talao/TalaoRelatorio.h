#pragma once
// The reports and the later windows the receipt-book windows open. Each goes
// through a replaceable opener, so tests see what a window asked for and the
// windows of the entry data, the protocol acts and the certificates take
// their place here when they are built.
#include <QStringList>
#include <functional>

namespace TalaoRelatorio {
// The new receipt book and the entry data of a book, by the book's number.
constexpr int kTalao = 1813;
constexpr int kEntrada = 1809;

void Abrir(int id, bool exibirPerguntas, const QStringList& respostas);
// The opener; unset runs the report runner's pre-print dialog.
extern std::function<void(int id, bool exibirPerguntas, const QStringList& respostas)> AbrirSeam;
}  // namespace TalaoRelatorio

namespace TalaoJanelas {
// The entry data of a book (true when saved), the acts of a protocol and the
// certificate request of an attendance (true when handed over). Until their
// windows exist each shows the module's stand-in and returns false.
extern std::function<bool(int talaoId)> Encaminhar;
extern std::function<void(int protocoloId)> LancarAtos;
extern std::function<bool(const QString& atendimento)> EmitirCertidao;
}  // namespace TalaoJanelas
