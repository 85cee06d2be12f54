/*
 * Keeps the party list a two-level tree: a row's level_indice holds the level_id of the grantor it
 * acts for, or 0 at the top. NovaParte makes a row under the current one, and AjustarParte must
 * run once its figure is chosen, to lift top-level figures back to 0.
 */
#include "notes/procuracao/ProcuracaoPartes.h"

#include "core/kernel/CpfCnpj.h"

bool FiguraDoTopo(const QString& f) {
  return f == QStringLiteral("OUTORGANTE") || f == QStringLiteral("OUTORGADO") || f == QStringLiteral("TESTEMUNHA");
}

int LevelOrdem(const QString& f) {
  if (f == QStringLiteral("OUTORGANTE")) return 1;
  if (f == QStringLiteral("OUTORGADO")) return 2;
  if (f == QStringLiteral("TESTEMUNHA")) return 3;
  return 0;
}

// Only a current grantor can have rows under it, so the dependent figures are offered there alone.
QStringList FigurasPermitidas(const QVector<ParteProcuracao>& partes, const ParteProcuracao* atual, bool editando) {
  if (partes.isEmpty() || !atual || atual->figura != QStringLiteral("OUTORGANTE"))
    return {QStringLiteral("OUTORGANTE"), QStringLiteral("OUTORGADO"), QStringLiteral("TESTEMUNHA")};
  if (editando) {
    // Another figure would leave the rows pointing at this one without a grantor.
    for (const ParteProcuracao& p : partes)
      if (!FiguraDoTopo(p.figura) && p.level_indice == atual->level_id && p.level_id != atual->level_id)
        return {QStringLiteral("OUTORGANTE")};
  }
  return {QStringLiteral("OUTORGANTE"), QStringLiteral("OUTORGADO"),  QStringLiteral("REPRESENTANTE"),
          QStringLiteral("PROCURADOR"), QStringLiteral("ROGO"),        QStringLiteral("TESTEMUNHA")};
}

ParteProcuracao NovaParte(const QVector<ParteProcuracao>& partes, const ParteProcuracao* atual) {
  int maior = 0;
  // One past the highest number, not the row count: 1, 2, 5 gives 6.
  for (const ParteProcuracao& p : partes) maior = qMax(maior, p.level_id);
  ParteProcuracao n;
  n.level_id = maior + 1;
  n.level_indice = partes.isEmpty() || !atual ? 0 : atual->level_id;
  n.figura = FigurasPermitidas(partes, atual, false).first();
  return n;
}

void AjustarParte(ParteProcuracao& p) {
  if (FiguraDoTopo(p.figura)) p.level_indice = 0;
}

// Invalid text is kept for ValidarParte to refuse.
QString CpfCnpjDigitado(const QString& texto) {
  const QString f = FormatCpfCnpj(texto);
  return f.isEmpty() ? texto : f;
}

QString ValidarParte(const ParteProcuracao& p) {
  if (p.cpf_cnpj.trimmed().isEmpty()) return QStringLiteral("É obrigatório o preenchimento do CPF/CNPJ.");
  if (FormatCpfCnpj(p.cpf_cnpj).isEmpty()) return QStringLiteral("CPF/CNPJ inválido.");
  return QString();
}

// One pass is enough, as dependants have none of their own. An index out of range removes nothing.
QVector<int> PartesApagadas(const QVector<ParteProcuracao>& partes, int index) {
  QVector<int> out;
  if (index < 0 || index >= partes.size()) return out;
  const ParteProcuracao& alvo = partes[index];
  for (int i = 0; i < partes.size(); ++i) {
    if (i == index) {
      out << i;
    } else if (alvo.figura == QStringLiteral("OUTORGANTE") && !FiguraDoTopo(partes[i].figura) &&
               partes[i].level_indice == alvo.level_id) {
      out << i;
    }
  }
  return out;
}
