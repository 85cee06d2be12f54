/*
 * Decides how a recognition's stamp is printed and handles the data and delivery of the matrix
 * job. The setting's text becomes a Tipo, and label kinds lead to a report number. For the matrix
 * printer, Montar gathers the stamp's values and Enviar sends the finished bytes.
 */
#include "notes/autografo/ImpressaoCarimbo.h"

#include "core/data/CadastroCache.h"
#include "core/print/RawPrinter.h"
#include "notes/autografo/Reconhecimento.h"

namespace ImpressaoCarimbo {

Tipo TipoDe(const QString& recTipo) {
  // Outer spaces are ignored but the match is otherwise exact: "matricial" in lower case gives
  // Desconhecido, not the matrix default.
  const QString t = recTipo.trimmed();
  if (t.isEmpty() || t == QLatin1String("Matricial")) return Tipo::Matricial;
  if (t == QLatin1String("Etiqueta 100x050")) return Tipo::Etiqueta100x050;
  if (t == QLatin1String("Etiqueta 090x030")) return Tipo::Etiqueta090x030;
  if (t == QStringLiteral("Sem Impressão")) return Tipo::SemImpressao;
  return Tipo::Desconhecido;
}

// These names must stay equal to the ones TipoDe compares with, or a chosen option would come back
// as Desconhecido.
QString Opcoes() { return QStringLiteral("Matricial,Etiqueta 090x030,Etiqueta 100x050,Sem Impressão"); }

int RelatorioEtiqueta(Tipo t) {
  switch (t) {
    case Tipo::Etiqueta100x050: return 1307;
    case Tipo::Etiqueta090x030: return 1308;
    default: return 0;
  }
}

QString MensagemFalhaImpressora(const QString& impressora, const QString& erro) {
  return QStringLiteral("Não foi possível imprimir o carimbo na impressora ") + impressora + QStringLiteral(".\r\r") + erro;
}

Carimbo::Dados Montar(DbConnection& db, const QString& chave, const QString& subscrevente, const QDate& hoje) {
  Carimbo::Dados d;
  d.firmas = Reconhecimento::Firmas(db, chave);
  // Leaves before the settings and fees are read; the fees further down are worked out from these
  // rows.
  if (d.firmas.isEmpty()) return d;
  d.chave = chave;
  d.subscrevente = subscrevente;
  d.hoje = hoje;
  d.razao = GetCadastroValue(QStringLiteral("CADGRLRZO"));
  d.cnpj = GetCadastroValue(QStringLiteral("CADGRLCNP"));
  d.fone = GetCadastroValue(QStringLiteral("CADGRLFAX"));
  d.cidade = GetCadastroValue(QStringLiteral("CADGRLCID"));
  d.custas = Reconhecimento::Custas(db, d.firmas, hoje);
  return d;
}

bool Enviar(const QByteArray& bytes, const QString& impressora, QString* erro) {
  QString e;
  std::unique_ptr<IRawPrinter> p = OpenRawPrinter(impressora);
  // Without a printer object nothing is sent and `e` stays empty, so the general message below is
  // used.
  const bool ok = p && p->send(bytes, QString(), &e);
  if (!ok && erro) *erro = e.isEmpty() ? QStringLiteral("A impressora não aceitou o trabalho.") : e;
  return ok;
}

}  // namespace ImpressaoCarimbo
