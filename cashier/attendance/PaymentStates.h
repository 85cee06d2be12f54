#pragma once
// The payment states of an attendance (status_pgto), as the database function
// caixa_mov_itens_pgto_update derives them, and the attendance number's look.
#include <QString>

namespace PaymentStates {
enum Code {
  Orcado = 1,
  Devedor = 2,
  Pago = 3,
  PagoParcialmente = 4,
  EstornadoParcialmente = 5,
  Estornado = 6,
  Devolvido = 7,
  SemNome = 8,
  Finalizado = 9,
};
// "ORÇADO" … "FINALIZADO"; code 8 and unknown codes give an empty name.
QString name(int code);
// Only PAGO counts as paid in the desk's receipts; every other state is pending.
inline bool countsAsPaid(int code) { return code == Pago; }
// "select caixa_mov_itens_pgto_update(<id>);"
QString updateSql(int attendanceId);
// "select caixa_mov_atendimento_gerar(<id>);"
QString numberSql(int attendanceId);
// "202612160042" shown as "20261216.0042"; other texts as they are.
QString formatNumber(const QString& atendimento);
}  // namespace PaymentStates
