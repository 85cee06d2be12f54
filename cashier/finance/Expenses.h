#pragma once
// The office's expenses (accounts to pay) in caixa_despesas: the checks of
// the expense form, its save as one unit and the reading of one expense.
// Plain database work; the window is TAtd_Despesas.
#include <QDate>
#include <QString>
#include <optional>

#include "core/kernel/Money.h"

class DbConnection;

namespace Expenses {

// What the form holds, as typed.
struct Form {
  int id = 0;  // 0: a new expense
  QString tipo;
  QString descricao;
  QString documento;
  QString vencimento;  // "dd/MM/yyyy", or the mask's blanks
  QString valor;       // "R$ 1.234,56"
  QString diario = QStringLiteral("SIM");
  QString dedutivel = QStringLiteral("SIM");
  QString pgData;  // "dd/MM/yyyy", or the mask's blanks
  QString pgDocumento;
  QString pgLocal;
};

// A refused save: the message and the field that gets the focus (empty: none).
struct Refusal {
  QString message;
  QString focus;
};

// The date of a masked field: empty when nothing but blanks and separators
// was typed, invalid when the text is not a date.
std::optional<QDate> maskedDate(const QString& text);

// The first check the form fails, in the form's order, or nothing.
std::optional<Refusal> check(const Form& f);

// The assignments of the save (texts quoted on the connection). The form must
// have passed check().
QString assignments(DbConnection& db, const Form& f, int caixaId, const QString& chave);

// Stores the form on the register as one unit and returns the expense's id.
// A new expense is found again by its record key after a lost connection.
// Throws the database's error.
int save(DbConnection& db, const Form& f, int caixaId);

// One stored expense.
struct Row {
  int id = 0;
  QDate data;
  QString tipo, descricao, documento;
  QDate vencimento;
  Money valor;
  QString diario, dedutivel;
  QDate pgData;  // invalid: not paid
  QString pgDocumento, pgLocal;
  int caixaId = 0;
};
std::optional<Row> load(DbConnection& db, int id);

// Why the expense cannot be edited from the register, or empty: a paid
// expense of another register is refused; an unpaid one moves to this one
// when saved.
QString editRefusal(const Row& r, int caixaId);

// The form filled from a stored expense.
Form formOf(const Row& r);

}  // namespace Expenses
