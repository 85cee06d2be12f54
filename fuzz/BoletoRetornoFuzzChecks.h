#pragma once
// The checks of the bank return reader, shared by its fuzz target and the
// replay of its corpus in the tests: any bytes are read, every line decoded
// and the page written; the page must keep its shape whatever the file holds
// (one table row per detail line, six cells each, no markup from the file).
#include <QByteArray>
#include <QString>

#include "protest/boleto/BoletoRetorno.h"

namespace BoletoRetornoFuzzChecks {
inline bool retorno(const QByteArray& bytes) {
  const QStringList linhas = BoletoRetorno::linhas(bytes);
  BoletoRetorno::verificar(linhas, QStringLiteral("56789"));
  TModelBradescoRetornoReport r(QStringLiteral("<b>retorno&.ret"));
  // Titles of every state, by the protocol's last digit.
  static const char* const kSituacoes[] = {"APONTADO", "PAGO", "DEVOLVIDO", "PROTESTADO", "CANCELADO", "SUSTADO"};
  const auto lookup = [](qint64 n) -> std::optional<BoletoRetornoTitulo> {
    if (n % 7 == 6) return std::nullopt;
    return BoletoRetornoTitulo{n, QStringLiteral("DM"), QStringLiteral("<i>"), QStringLiteral("10.5"),
                               QString::fromLatin1(kSituacoes[n % 6])};
  };
  int detalhes = 0;
  for (const QString& l : linhas) {
    const auto item = r.Add(l);
    if (l.startsWith(u'1') != bool(item)) return false;
    if (!item) continue;
    ++detalhes;
    item->CarregarDados(lookup);
    const QString protocolo = item->GetProtocolo();
    if (item->protocoloNumero() >= 0 && protocolo.toLongLong() != item->protocoloNumero()) return false;
    if (item->aPagar() && (!item->dataOcorrencia().isValid() || item->GetSituacao() != QLatin1String("APONTADO")))
      return false;
    if (item->aPagar() && item->dataInvalida()) return false;
    const QString row = item->GetLine();
    if (row.count(QStringLiteral("<td>")) != 6 || row.count(u'<') != 14) return false;
  }
  const QString html = r.Html();
  if (html.count(QStringLiteral("<tr")) != detalhes + 1) return false;
  if (html.contains(QStringLiteral("<b>")) || html.contains(QStringLiteral("<i>"))) return false;
  return true;
}
}  // namespace BoletoRetornoFuzzChecks
