#pragma once
// What report SQL may be: one plain read statement, SELECT or WITH … SELECT,
// with blanks and comments around it. Nothing else reaches the report
// account's connection: no SET STATEMENT (it would lift the server's time
// limit), no second statement after a ";", no executable comment ("/*! … */",
// "/*M! … */"), no INTO (OUTFILE, DUMPFILE, variables) and no row locks
// (FOR UPDATE, LOCK IN SHARE MODE).
//
// The text is read as the server reads it: in the bytes the connection sends
// (code page 1252), with texts in '…' and "…" (backslash escapes and doubled
// quotes, as the session's empty sql_mode has them), names in `…`, and
// comments "#", "-- " and "/* … */" as the server ends them.
#include <QString>

namespace ReportSqlCheck {
// Empty when the SQL is one plain read statement; otherwise why not, in Portuguese.
QString refusal(const QString& sql);
// Throws Exception naming the data set when the SQL is refused.
void require(const QString& sql, const QString& dataSet);
}  // namespace ReportSqlCheck
