#pragma once
// The process states of a receipt book, the status groups of the module
// window's buttons, and the small rules the process list draws with: days
// open, the colour of the "Dias" bar, the action panel of a state and the
// states a new occurrence may take.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The status buttons, in this order.
enum class TButtonSelected { Atendimento, Entrada, Certidoes, Analise, Editoracao, Retidada, Pendente, Outros };

namespace TalaoEstado {
constexpr int kNaoDefinido = 0;
constexpr int kEntrada = 1;
constexpr int kAnalise = 2;
constexpr int kEditoracao = 3;
constexpr int kPendente = 4;
constexpr int kPendenteCliente = 5;
constexpr int kReanalise = 6;
constexpr int kAguardandoRetirada = 7;
constexpr int kConcluido = 8;
constexpr int kCanceladoSolicitacao = 9;
constexpr int kCanceladoPrazo = 10;
constexpr int kAdministrativo = 11;
constexpr int kCertidao = 12;
}  // namespace TalaoEstado

// The text of a state; for a code outside 0 to 12 the text the caller passed.
QString OcorrenciaTipoToStr(int code, const QString& unchanged = QString());
// The code of a state text, compared exactly (case and accents count); 0 for any other.
int StrToOcorrenciaTipo(const QString& text);

// The states a status button lists; none for Atendimento (it lists attendances).
QList<int> EstadosDoBotao(TButtonSelected button);

// Whole days from the book's date to today, plus 1 (a book of today counts 1).
int DiasDoProcesso(const QDate& data, const QDate& hoje);
// The colour of the "Dias" bar for that many days.
QColor CorDosDias(int dias);

// The action panels below the process list, one per group of states.
enum class PainelAcoes { Entrada, Analise, Editoracao, Acompanhar, Livre, Certidao };
// The panel of a state; false for a state above 12 (the panels stay as they are).
bool PainelDoEstado(int estado, PainelAcoes& painel);

// The states a new occurrence may take: a book whose attendance holds the
// protocol act has the whole process; a certificate request only its three.
QStringList EscolhasDeOcorrencia(bool comProtocolo);
