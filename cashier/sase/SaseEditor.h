#pragma once
// The key/value editor of an act's SASE element in the remittance window:
// one row per element that holds text, named by the caption of its path.
#include <QList>
#include <QString>

struct SaseEditorRow {
  QString path;     // element names below `item` joined with "_"
  QString caption;  // "Informação"
  QString value;    // "Valor" as shown
};

namespace SaseEditor {
// The caption of a path name; a path without caption is shown as it is.
QString Caption(const QString& path);
// The rows of an element: "#" is shown empty, the date as dd/mm/yyyy.
// Throws on text that is not well-formed XML.
QList<SaseEditorRow> Rows(const QString& element);
// The rows written back into the freshly built element `xml`: each row's
// value becomes the text of the element of its path; the date is read as
// dd/mm/yyyy (written "0000-00-00" when it is no date). A row whose element
// the fresh one lacks (kept from an earlier correction) is added after the
// row before it, so nothing stored is lost.
QString Apply(const QString& xml, const QList<SaseEditorRow>& rows);
}  // namespace SaseEditor
