#pragma once
// The paged search of the search form as plain logic: the filter built from
// the typed text and the selected column, the count and page statements, the
// pager's five buttons and the title-click sort.
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "core/dataset/TClientDataSet.h"

class DbConnection;

namespace SearchSql {

// The condition for the typed text on the column; "1=1" for an empty box
// searched by the button; nothing when the search is abandoned.
std::optional<QString> filter(const QString& typed, bool fromButton, const TDataField* column, DbConnection& db);
// The column's name, with " DESC" for the number and protocol columns.
QString order(const QString& columnName);
QString countStatement(const QString& table, const QString& filter);
// hasNumero: the table has a NUMERO column, the minor order key.
QString pageStatement(const QString& table, const QString& filter, const QString& order, bool hasNumero,
                      int limitMin, int limit);
// The statement with its last LIMIT line (not the first line) replaced; nothing without one.
std::optional<QString> withLimit(const QString& sql, int limitMin, int limit);

struct Pager {
  std::array<QString, 5> captions;
  std::array<bool, 5> enabled{};
  int buttonWidth = 30;
  int panelWidth = 152;
};
Pager pager(int total, int limitMin, int limit);
// The first row of the page of a button (index 0 to 4) showing caption.
int pageStart(int buttonIndex, const QString& caption, int limit);

// Whether a character typed in the grid goes to the search box.
bool typedIntoSearch(QChar c);

// The sort after a click on a column title, with or without Ctrl held.
QList<SortKey> titleClick(const QList<SortKey>& current, const QString& fieldName, bool ctrl);

}  // namespace SearchSql
