/*
 * Decides which state changes a title may make and derives the state and dates that depend on the
 * protest date. The rules are data: transicaoPermitida() searches the passos() table.
 * situacaoReal() comes before exclusaoData() and historico(), which both handle kPrescrito, a
 * state that is computed and so missing from estados(). The sql functions derive the same inside a
 * query and must change together with the C++ ones.
 */
#include "protest/record/ProtestoEstados.h"

namespace ProtestoEstados {
const QStringList& estados() {
  static const QStringList e = {kApontado, kPago, kSustado, kDevolvido, kProtestado, kCancelado, kIrregular};
  return e;
}

// An empty first state marks a step that creates the title. The Desfazer rows go back one step at
// a time: a cancelled title returns to kProtestado, and only from there to kApontado.
const QList<Passo>& passos() {
  static const QList<Passo> p = {
      {QString(), kApontado, QStringLiteral("Apontamento"), QString()},
      {QString(), kApontado, QStringLiteral("Importação CRA"), QString()},
      {kApontado, kApontado, QStringLiteral("Notificação"), QStringLiteral("NOTIFICAÇÃO - Registrar")},
      {kApontado, kApontado, QStringLiteral("AR"), QStringLiteral("AR - Cadastrar Registro")},
      {kApontado, kApontado, QStringLiteral("Boleto"), QString()},
      {kApontado, kApontado, QStringLiteral("Agendar devolução"),
       QStringLiteral("PROCESSO - Agendar devolução de título")},
      {kApontado, kPago, QStringLiteral("Pagamento"), QStringLiteral("PROCESSO - Receber Pagamento")},
      {kApontado, kSustado, QStringLiteral("Sustação"), QStringLiteral("PROCESSO - Sustação Judicial de Título")},
      {kApontado, kDevolvido, QStringLiteral("Devolução"), QStringLiteral("PROCESSO - Devolver Título")},
      {kApontado, kProtestado, QStringLiteral("Protesto"), QStringLiteral("PROCESSO - Protestar Título")},
      {kApontado, kIrregular, QStringLiteral("Irregularidade"), QString()},
      {kPago, kPago, QStringLiteral("Repasse"), QString()},
      {kProtestado, kCancelado, QStringLiteral("Cancelamento"), QStringLiteral("PROCESSO - Cancelar Protesto")},
      {kProtestado, kCancelado, QStringLiteral("Cancelamento eletrônico"), QString()},
      {kPago, kApontado, QStringLiteral("Desfazer"), QString()},
      {kDevolvido, kApontado, QStringLiteral("Desfazer"), QString()},
      {kSustado, kApontado, QStringLiteral("Desfazer"), QString()},
      {kProtestado, kApontado, QStringLiteral("Desfazer"), QString()},
      {kIrregular, kApontado, QStringLiteral("Desfazer"), QString()},
      {kCancelado, kProtestado, QStringLiteral("Desfazer"), QString()},
  };
  return p;
}

// Only the pair of states counts, not the step: kApontado to kPago passes, kPago to kDevolvido
// does not. An unchanged state needs a row of its own, as kPago has through Repasse.
bool transicaoPermitida(const QString& de, const QString& para) {
  for (const Passo& p : passos())
    if (p.de == de && p.para == para) return true;
  return false;
}

QDate prescritoData(const QDate& ptData) { return ptData.isValid() ? ptData.addDays(kDiasPrescricao) : QDate(); }

QString situacaoReal(const QString& situacao, const QDate& ptData, const QDate& hoje) {
  // The limit day itself already counts; without a valid protest date the stored state stands.
  if (situacao == kProtestado && ptData.isValid() && prescritoData(ptData) <= hoje) return kPrescrito;
  return situacao;
}

// Takes the state from situacaoReal(): a plain kProtestado has no case and gives an invalid date.
QDate exclusaoData(const QString& s, const Datas& d) {
  if (s == kPago) return d.pg;
  if (s == kDevolvido) return d.dv;
  if (s == kSustado) return d.st;
  if (s == kCancelado) return d.ca;
  if (s == kPrescrito) return prescritoData(d.pt);
  if (s == kApontado) return d.dv;  // a scheduled return
  return QDate();
}

// Labels are padded with dots to twelve characters. Only kApontado gets a text here.
Historico historico(const QString& s, const QDate& dvData) {
  if (s == kApontado) {
    if (dvData.isValid())
      return {QStringLiteral("Dev. Agenda:"),
              QStringLiteral("DEVOLUÇÃO AGENDADA PARA ") + dvData.toString(QStringLiteral("dd/MM/yyyy"))};
    return {QStringLiteral("Pagamento..:"), QStringLiteral("AGUARDANDO PROSSEGUIMENTO DO PROCESSO")};
  }
  if (s == kPago) return {QStringLiteral("Pagamento..:"), QString()};
  if (s == kDevolvido) return {QStringLiteral("Devolvido..:"), QString()};
  if (s == kSustado) return {QStringLiteral("Sustado....:"), QString()};
  if (s == kCancelado) return {QStringLiteral("Cancelado..:"), QString()};
  if (s == kPrescrito) return {QStringLiteral("Prescrito..:"), QString()};
  return {QStringLiteral("...........:"), QString()};
}

// The 1827 days are written out here and in the two functions below, apart from kDiasPrescricao. A
// pt_data of 2020-01-01 turns PRESCRITO on 2025-01-01; a NULL one keeps situacao.
QString sqlSituacaoReal() {
  return QStringLiteral("IF(situacao = 'PROTESTADO' AND DATE_ADD(pt_data, INTERVAL 1827 DAY) <= CURDATE(), "
                        "'PRESCRITO', situacao)");
}

QString sqlPrescritoData() { return QStringLiteral("DATE_ADD(pt_data, INTERVAL 1827 DAY)"); }

// Without an ELSE, other states give NULL, the counterpart of the invalid QDate.
QString sqlExclusaoData() {
  return QStringLiteral("CASE ") + sqlSituacaoReal() +
         QStringLiteral(" WHEN 'PAGO' THEN pg_data WHEN 'DEVOLVIDO' THEN dv_data WHEN 'SUSTADO' THEN st_data "
                        "WHEN 'CANCELADO' THEN ca_data WHEN 'PRESCRITO' THEN DATE_ADD(pt_data, INTERVAL 1827 DAY) "
                        "WHEN 'APONTADO' THEN dv_data END");
}
}  // namespace ProtestoEstados
