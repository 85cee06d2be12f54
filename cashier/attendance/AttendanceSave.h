#pragma once
// Storing the attendance on the desk: one write unit that inserts a new
// attendance row, deletes the lines removed on the desk, inserts or updates
// the others, writes the client and recomputes the payment state, so that a
// failure anywhere leaves nothing of it behind.
#include <QDate>
#include <QString>
#include <vector>

#include "cashier/attendance/AttendanceLines.h"

class DbConnection;

namespace Attendance {

// The desk's id of an attendance that is not stored yet.
constexpr int kNewAttendance = 999999;

struct Header {
  QDate data;
  QString cliente;
  QString documento;  // stored as FormatCpfCnpj gives it
  QString observacao;
};

struct SaveRequest {
  int id = kNewAttendance;  // kNewAttendance inserts the attendance row
  int usuarioId = 0;
  QDate hoje;               // the new row's date until the header's is written
  Header header;
  bool numerar = false;     // also give the attendance its number
};

// The script of the unit; it hands back the attendance's id, payment state
// and the ids of the new lines, and its number (numbering last, alone).
QString buildSaveScript(DbConnection& db, const SaveRequest& request, const std::vector<Line>& lines);

struct SaveResult {
  int id = 0;
  int statusPgto = 0;
  QString atendimento;
};

// Runs the script as one unit and gives each new line its id. Throws the
// database's error; the lines keep their ids then.
SaveResult save(DbConnection& db, const SaveRequest& request, std::vector<Line>& lines);

// The lines of a stored attendance, by id.
std::vector<Line> loadLines(DbConnection& db, int attendanceId);

}  // namespace Attendance
