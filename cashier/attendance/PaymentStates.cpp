/*
 * Turns payment state codes into display names, builds the two select statements that call the
 * database functions, and formats the attendance number.
 */
#include "cashier/attendance/PaymentStates.h"

namespace PaymentStates {
QString name(int code) {
  switch (code) {
    case Orcado: return QStringLiteral("ORÇADO");
    case Devedor: return QStringLiteral("DEVEDOR");
    case Pago: return QStringLiteral("PAGO");
    case PagoParcialmente: return QStringLiteral("PAGO PARCIALMENTE");
    case EstornadoParcialmente: return QStringLiteral("ESTORNADO PARCIALMENTE");
    case Estornado: return QStringLiteral("ESTORNADO");
    case Devolvido: return QStringLiteral("DEVOLVIDO");
    case Finalizado: return QStringLiteral("FINALIZADO");
    default: return QString();
  }
}

// The id goes in as a plain integer, so the text needs no quoting.
QString updateSql(int attendanceId) {
  return QStringLiteral("select caixa_mov_itens_pgto_update(") + QString::number(attendanceId) + QStringLiteral(");");
}

QString numberSql(int attendanceId) {
  return QStringLiteral("select caixa_mov_atendimento_gerar(") + QString::number(attendanceId) + QStringLiteral(");");
}

QString formatNumber(const QString& atendimento) {
  // Only a text of exactly 12 characters is split, after the eighth; whether they are digits is
  // not checked.
  if (atendimento.size() != 12) return atendimento;
  return atendimento.left(8) + u'.' + atendimento.right(4);
}
}  // namespace PaymentStates
