#pragma once
// Posting of marked pending acts: one script, run as one transaction, that
// creates (or adds to) an attendance, inserts one act item per act and
// stamps each act's module row with its item's id, then numbers the
// attendance and recomputes its payment state.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "cashier/charging/PendingActs.h"

class DbConnection;

namespace Charging {

// The Monday on or before the day.
QDate MondayOnOrBefore(const QDate& day);
// An act is executed on its own day, but never before the Monday of the
// limit date's week.
QDate ExecutionDate(const QDate& actDate, const QDate& limit);

struct PostingHeader {
  Sector sector = Sector::None;
  QDate limit;
  QDate today;
  int usuarioId = 0;
  QString key;                       // record key of the attendance
  std::optional<qint64> attendanceId;  // add to this attendance
  QString number;                    // a new attendance with this number (empty: none)
};

// The script; throws Exception when an act has no stamp in its sector.
QString BuildPostingScript(DbConnection& db, const PostingHeader& h, const std::vector<const PendingAct*>& acts);

// The attendance with this number, when there is one.
struct ExistingAttendance {
  qint64 id = 0;
  QString cliente;
  QString cpf_cnpj;
};
std::optional<ExistingAttendance> FindAttendance(DbConnection& db, const QString& number);
// Whether an attendance belongs to the client of the acts: the same CPF or
// CNPJ where both have one, else the same name.
bool SameClient(const ExistingAttendance& a, const QString& cliente, const QString& cpf_cnpj);

// Message of an attendance number that belongs to someone else.
QString OtherClientMessage(const QString& number, const QString& owner);

}  // namespace Charging
