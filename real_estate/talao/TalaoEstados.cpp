/*
 * Maps the state codes of a receipt book to what the screens need: a text, a status group, a bar
 * colour, an action panel and the choices for a new occurrence. The functions work from fixed
 * tables and switches, keep no state between calls and touch no database.
 */
#include "real_estate/talao/TalaoEstados.h"

#include <array>

namespace {
// The position is the code, so kTextos[7] belongs to kAguardandoRetirada. Inserting a text in the
// middle would rename every state after it; both directions of the conversion use this table.
const std::array<const char16_t*, 13> kTextos = {
    u"NÃO DEFINIDO",       u"ENTRADA",     u"ANÁLISE",
    u"EDITORAÇÃO",         u"PENDENTE",    u"PENDENTE COM CLIENTE",
    u"REANÁLISE",          u"AGUARDANDO RETIRADA",
    u"CONCLUÍDO",          u"CANCELADO POR SOLICITAÇÃO",
    u"CANCELADO POR DECURSO DE PRAZO", u"ADMINISTRATIVO",
    u"CERTIDÃO",
};
}  // namespace

QString OcorrenciaTipoToStr(int code, const QString& unchanged) {
  if (code < 0 || code >= int(kTextos.size())) return unchanged;
  return QString::fromUtf16(kTextos[size_t(code)]);
}

int StrToOcorrenciaTipo(const QString& text) {
  for (size_t i = 0; i < kTextos.size(); ++i)
    if (text == QString::fromUtf16(kTextos[i])) return int(i);
  return TalaoEstado::kNaoDefinido;
}

QList<int> EstadosDoBotao(TButtonSelected button) {
  using namespace TalaoEstado;
  switch (button) {
    case TButtonSelected::Atendimento: return {};
    case TButtonSelected::Entrada: return {kEntrada};
    case TButtonSelected::Certidoes: return {kCertidao};
    case TButtonSelected::Analise: return {kAnalise, kReanalise};
    case TButtonSelected::Editoracao: return {kEditoracao};
    case TButtonSelected::Retidada: return {kAguardandoRetirada};
    case TButtonSelected::Pendente: return {kPendente, kPendenteCliente};
    case TButtonSelected::Outros: return {kConcluido, kCanceladoSolicitacao, kCanceladoPrazo, kAdministrativo};
  }
  return {};
}

// From the 10th to the 12th is 2 + 1 = 3 days. A date after today gives 0 or less.
int DiasDoProcesso(const QDate& data, const QDate& hoje) { return int(data.daysTo(hoje)) + 1; }

QColor CorDosDias(int dias) {
  struct Faixa {
    int ate;
    QColor cor;
  };
  static const Faixa kFaixas[] = {
      {4, QColor(0, 175, 0)},      {6, QColor(31, 184, 0)},    {8, QColor(76, 199, 0)},
      {10, QColor(127, 215, 0)},   {14, QColor(180, 232, 0)},  {16, QColor(255, 255, 0)},
      {18, QColor(255, 252, 0)},   {20, QColor(255, 226, 0)},  {22, QColor(255, 190, 0)},
      {24, QColor(255, 147, 0)},   {26, QColor(255, 102, 0)},  {28, QColor(255, 60, 0)},
  };
  // The first band that reaches the count wins, so the limits must stay in rising order: 5 passes
  // the limit 4 and takes the colour of 6. From 29 days on the final red applies.
  for (const Faixa& f : kFaixas)
    if (dias <= f.ate) return f.cor;
  return QColor(255, 25, 0);
}

// On false, painel is left untouched, so callers must check the result before using it.
bool PainelDoEstado(int estado, PainelAcoes& painel) {
  switch (estado) {
    case 1: painel = PainelAcoes::Entrada; return true;
    case 2: case 6: painel = PainelAcoes::Analise; return true;
    case 3: painel = PainelAcoes::Editoracao; return true;
    case 4: case 5: case 7: case 8: case 9: case 10: painel = PainelAcoes::Acompanhar; return true;
    case 0: case 11: painel = PainelAcoes::Livre; return true;
    case 12: painel = PainelAcoes::Certidao; return true;
    default: return false;
  }
}

QStringList EscolhasDeOcorrencia(bool comProtocolo) {
  using namespace TalaoEstado;
  // kAdministrativo is in neither list. The order here is the order of the returned texts.
  const QList<int> codes = comProtocolo ? QList<int>{kEntrada, kAnalise, kEditoracao, kPendente, kPendenteCliente,
                                                     kReanalise, kAguardandoRetirada, kConcluido,
                                                     kCanceladoSolicitacao, kCanceladoPrazo}
                                        : QList<int>{kEntrada, kCertidao, kConcluido};
  QStringList out;
  for (int c : codes) out << OcorrenciaTipoToStr(c);
  return out;
}
