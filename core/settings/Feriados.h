#pragma once
// Dated holidays of sistema_calendario_feriados, added or removed one date at a time.
#include <QDate>

class DbConnection;

enum class HolidayToggle { Added, Removed };

// Adds the date as a dated holiday when no dated row has it; otherwise removes
// every dated row of that date. Fixed (day and month) holidays are untouched.
HolidayToggle ToggleDatedHoliday(const QDate& date, DbConnection* db = nullptr);
