/*
 * Switches a date's holiday mark: a date with no row gets one, a date already stored loses it, and
 * the result tells which happened.
 */
#include "core/settings/Feriados.h"

#include "core/db/sist_KernelDB_Unit.h"

HolidayToggle ToggleDatedHoliday(const QDate& date, DbConnection* db) {
  DbConnection& c = db ? *db : DefaultConnection();
  const QString d = c.quote(date.toString(QStringLiteral("yyyy-MM-dd")));
  TQryCONSULTA q(&c);
  q.setSQL(QStringLiteral("select count(*) from sistema_calendario_feriados where data = %1").arg(d));
  q.open();
  if (q.field(0).asInteger() == 0) {
    ExecInTransaction(QStringLiteral("insert into sistema_calendario_feriados (data) values (%1)").arg(d), &c);
    return HolidayToggle::Added;
  }
  // Several rows for the date would all go at once.
  ExecInTransaction(QStringLiteral("delete from sistema_calendario_feriados where data = %1").arg(d), &c);
  return HolidayToggle::Removed;
}
