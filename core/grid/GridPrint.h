#pragma once
// Quick listings of what a data grid shows: the "PrintHTML.htm" page with a
// totals row and the "PrintExcel.csv" file for a spreadsheet, written in the
// user's own temporary folder and opened with the desktop's program.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/dataset/GridColumns.h"

class IniFile;
class TClientDataSet;
class TDataField;

namespace GridPrint {

// The page font kept in config.ini, section "IMRESSÃO".
struct Font {
  QString name = QStringLiteral("ARIAL");
  int size = 11;
  int color = -1;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};
Font readFont(const IniFile& ini);
bool writeFont(IniFile& ini, const Font& font);

// Whether the page right-aligns and totals the field's column.
bool isNumeric(const TDataField& field);
// Every record of the dataset is walked from the first; the dataset is left past its last.
QStringList htmlLines(const QList<TColumn>& columns, TClientDataSet& dataSet, const QString& title,
                      const QString& filter, const QString& fontFamily, int fontSize, const QDateTime& now);
QStringList csvLines(const QList<TColumn>& columns, TClientDataSet& dataSet, const QString& title,
                     const QString& filter);
// The lines in Windows-1252, each ended by CR LF.
QByteArray encodeLines(const QStringList& lines);

// The user's private folder for these files (created owner-only); throws
// when it cannot be made or is not the user's own.
QString outputFolder();
// Replaces the file of that name in the folder; returns its path; throws on failure.
QString writeFile(const QString& folder, const QString& fileName, const QStringList& lines);

using Opener = std::function<void(const QString& path)>;
// Null restores the desktop's default action.
void setOpener(Opener opener);
void openFile(const QString& path);

}  // namespace GridPrint
