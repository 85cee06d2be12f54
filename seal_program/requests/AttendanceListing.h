#pragma once
// Which attendances the list frame shows: one by its number, or those of a
// date range (the client's name as a LIKE pattern: the typed text and "%",
// or the text alone when it holds a "%"). A listing of more than 100 rows is
// read a page of 100 at a time, in date order, with the count of all.
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "core/kernel/Money.h"
#include "seal_program/data/DModule.h"

namespace SealProgram {

struct AttendanceFilter {
  QString atendimento;
  QDate inicial;
  QDate final;
  QString cliente;
};

// One row of the list: the attendance and what its acts cost.
struct AttendanceRow {
  int id = 0;
  QString atendimento;
  QDate data;
  // The desk never writes situacao: a missing value reads as 0, pending.
  int situacao = 0;
  Money valorTotal;
  QString solicitante;
};

// "PENDENTE" for 0, "FINALIZADO" for 1, empty otherwise.
QString SituacaoCaption(int situacao);
// Marks the attendance finished (situacao 1); its acts keep their seals from then on.
void FinishAttendance(TDModule& dm, int id);
// The client pattern: "SIL" gives "SIL%", "%SIL%" stays as typed.
QString ClientePattern(const QString& typed);

class AttendanceListing {
 public:
  static constexpr int kPageSize = 100;

  AttendanceListing(TDModule& dm, AttendanceFilter filter);
  // The first page; the count is taken with it.
  std::vector<AttendanceRow> First();
  // The page after / before the one read last; empty at the ends.
  std::vector<AttendanceRow> Next();
  std::vector<AttendanceRow> Previous();
  int Count() const { return count_; }
  // The 0-based number of the page read last.
  int Page() const { return int(starts_.size()) - 1; }
  int Pages() const { return count_ == 0 ? 1 : (count_ + kPageSize - 1) / kPageSize; }
  bool HasNext() const { return Page() + 1 < Pages(); }
  bool HasPrevious() const { return Page() > 0; }

  // The condition and its values (tests read the plan of the page statement).
  QString Condition(TParams& params) const;

 private:
  struct Key {
    QDateTime data;
    int id = 0;
  };
  std::vector<AttendanceRow> read(const std::optional<Key>& after);

  TDModule& dm_;
  AttendanceFilter filter_;
  int count_ = 0;
  // Where each page read so far began (none: the start), and where the last one ended.
  std::vector<std::optional<Key>> starts_;
  std::optional<Key> last_;
};

// What each act line costs, as the desk totals it: the six amounts less
// their legal deductions and the discount.
QString LineTotalSql();

}  // namespace SealProgram
