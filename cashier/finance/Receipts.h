#pragma once
// The desk's financial page as plain logic: today's receipts (pending and
// paid attendances), what the receive key does on a row, the reversal of an
// attendance's payments, the expense list's filters and the details text.
#include <QDate>
#include <QString>
#include <vector>

#include "core/kernel/Money.h"

class DbConnection;

namespace Receipts {

// 0 both, 1 pending only, 2 paid only; neither ticked counts as pending.
int filterValue(bool pendentes, bool pagos);

// The statement of today's receipts for the filter (lines joined by "\r").
QString listSql(int filtro);

struct Receipt {
  int id = 0;
  QString situacao;
  QString atendimento;
  QString usuario;
  QString cliente;
  QString clienteCpfCnpj;
  int itensQtde = 0;
  Money valor;
};
std::vector<Receipt> list(DbConnection& db, int filtro);

// What the receive key does on a row; the button shows the same.
enum class Action { Receive, Reverse };
Action actionFor(const QString& situacao);
QString captionFor(Action a);

// The right a reversal needs.
inline constexpr const char* kReverseRight = "CXPGT00001";

struct Reversal {
  int reversed = -1;  // payment lines reversed now; -1: unknown (found committed after a lost connection)
  int state = 0;      // the attendance's payment state afterwards
};
// Reverses, in one unit, the payments of the attendance not reversed yet, on
// the register and today; payments reversed before keep their reversal.
QString reversalSql(int attendanceId, int caixaId);
Reversal reverse(DbConnection& db, int attendanceId, int caixaId);

// "    Dados do atendimento:..." of a double click.
QString detailsText(const Receipt& r);

// The expense list's filters.
enum class Filter { Numero, Pagamento, Vencimento };
struct ExpenseFilter {
  Filter kind = Filter::Numero;
  QString numero;
  QDate de, ate;
};
// The condition after "where 1 and " (values quoted on the connection).
QString expenseCondition(DbConnection& db, const ExpenseFilter& f);
QString expenseListSql(DbConnection& db, const ExpenseFilter& f);

struct ExpenseLine {
  int id = 0;
  QDate data;
  QString tipo, descricao;
  QDate vencimento;
  Money valor;
  QDate pgData;
  QString pgDocumento;
  int caixaId = 0;
};
std::vector<ExpenseLine> expenses(DbConnection& db, const ExpenseFilter& f);

}  // namespace Receipts
