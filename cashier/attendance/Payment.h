#pragma once
// The payment of an attendance: the lines the cashier takes, the checks of
// each line against what is still due (in whole cents), and the one unit that
// records them on the cash register and recomputes the payment state.
#include <QDate>
#include <QString>
#include <vector>

#include "core/kernel/Money.h"

class DbConnection;

namespace Payment {

struct Line {
  QString forma;
  QString documento;
  QString origem = QStringLiteral("CAIXA");
  QString destino;
  QDate vencimento;
  QDate data;
  Money valor;
};

// Whole cents of an amount, halves away from zero.
int64_t cents(Money m);
// What the lines add up to.
Money total(const std::vector<Line>& lines);

// The valid (not reversed) payments the attendance already has.
Money alreadyPaid(DbConnection& db, int attendanceId);

// The message that refuses a line, or empty when it can be taken: a form and
// a destination are needed, a value that is not zero, and the lines never
// pass what is due.
QString checkLine(const QString& forma, const QString& destino, Money valor, Money pago, Money devido);
// Whether the lines cover what is due, to the cent.
inline bool covers(Money pago, Money devido) { return cents(pago) >= cents(devido); }

// Inserts the lines (payments taken earlier stay as they are), stamps the cash
// register on the attendance's act lines and recomputes the state.
QString buildScript(DbConnection& db, int attendanceId, int caixaId, const std::vector<Line>& lines);
// Runs it as one unit; the new payment state. Throws the database's error.
int record(DbConnection& db, int attendanceId, int caixaId, const std::vector<Line>& lines);

}  // namespace Payment
