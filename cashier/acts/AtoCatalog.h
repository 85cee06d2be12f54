#pragma once
// The act catalogue as its list window shows and saves it: the columns with
// their labels, the rows valid today, and the statement that saves an edited
// or duplicated row. Amounts are read and written as exact decimals.
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

namespace AtoCatalog {
enum class Kind { Integer, Date, Text, Memo, Decimal };
struct Column {
  const char* name;
  QString label;
  Kind kind;
};
const QList<Column>& columns();

// The right to edit, duplicate or add catalogue rows (see core/login/RIGHTS.md).
inline constexpr const char* kEditRight = "CXATO00001";

// Line breaks of the long texts as the one-line editor shows them.
inline constexpr QChar kLineBreakMark = QChar(0x00B6);

// The rows valid on the database's current date, ordered by code; each row
// holds one display text per column: dates "dd/MM/yyyy", amounts with a
// decimal comma and four decimals, long texts with their line breaks marked.
QList<QStringList> load(DbConnection& db);
QString loadSql();

// The save statement of one row (values as displayed, one per column). An
// empty identifier inserts a new row. Throws Exception for a date that is
// not a date or an amount that is not a number.
QString saveSql(DbConnection& db, const QStringList& values);
}  // namespace AtoCatalog
