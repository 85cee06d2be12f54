#pragma once
// Dates as the office types them (day/month/year) and the holiday calendar.
#include <QDate>
#include <QString>

class DbConnection;

// Whether the date is in the office's holiday calendar: a dated holiday on
// that very day, or a fixed holiday on its day and month in any year.
// Runs on the data module's shared connection unless another is given;
// database errors reach the caller.
bool IsHoliday(const QDate& date, DbConnection* connection = nullptr);

// Whether Text converts to a date in the short date form "dd/mm/yyyy"
// (one or two digits for day and month, two-digit years in the sliding
// century window, day/month alone in the current year).
bool IsValidDate(const QString& Text);

// The date written in Text after a label as long as Prefix (the label's own
// characters are not compared): short date form first, then "yyyy-mm-dd";
// today when neither reads.
QDate ExtractDate(const QString& Prefix, const QString& Text);
