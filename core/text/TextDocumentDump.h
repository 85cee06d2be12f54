#pragma once
// A stable text form of a QTextDocument's content and the formats the RTF
// reader and writer carry: one line per paragraph, run and table, so that two
// documents can be compared and a difference shown.
#include <QString>

class QTextDocument;

QString DumpTextDocument(const QTextDocument& document);
