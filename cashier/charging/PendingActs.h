#pragma once
// The list of pending acts of one sector and client, with the six amounts of
// each act from the act catalogue valid on the limit date.
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "cashier/charging/ChargingSql.h"
#include "cashier/fees/FeeComputation.h"
#include "core/kernel/Money.h"

class DbConnection;

namespace Charging {

// The catalogue columns a fee rule reads.
struct CatalogueRow {
  qint64 codigo = 0;
  FeeRow fees;
};

// Each rule's six amounts, each rounded to cents; `extra` counts the
// additional pages of a certificate. The authenticity rule adds the amounts
// of its two rows and has none when either row is missing.
FeeAmounts PlainFees(const FeeRow& row);
FeeAmounts CertificateFees(const FeeRow& row, int extra);
FeeAmounts ValueBandFees(const FeeRow& row, Money documento);
std::optional<FeeAmounts> AuthenticityFees(const std::optional<FeeRow>& own, const std::optional<FeeRow>& search);

struct PendingAct {
  bool mark = true;
  QString servico;
  QString referencia;
  QString cliente;
  QString cpf_cnpj;
  std::optional<qint64> codigo;
  QDate data;
  QString seloSerie;
  Money vrDoc;
  QString nOrdem;
  qint64 id = 0;
  std::optional<FeeAmounts> amounts;
  int kind = 0;  // index into RowKinds of the sector

  Money total() const { return amounts ? amounts->total() : Money(); }
  // The seal number alone: the seal without its two-digit type and hyphen.
  QString sealNumber() const { return seloSerie.mid(3, 10); }
};

// "TODOS": every client of the notes sector.
inline const QString kTodos = QStringLiteral("TODOS");

// The sector's client list (trimmed names; NOTAS ends with "TODOS").
QStringList ListClients(DbConnection& db, Sector s, const QDate& limit);
// The client's pending acts, ordered as the sector lists them.
std::vector<PendingAct> ListActs(DbConnection& db, Sector s, const QDate& limit, const QString& client);

}  // namespace Charging
