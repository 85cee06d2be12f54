#pragma once
// What the report SQL fuzz target checks for one input, shared with the test
// that replays its seed corpus and the crash inputs it found. Returns false
// for a fault; a refusal is no fault.
#include <QByteArray>
#include <QString>

#include "core/db/SqlStatements.h"
#include "core/kernel/Cp1252.h"
#include "reports/runner/ReportSqlCheck.h"

namespace ReportFuzzChecks {

// Report SQL, the bytes as the connection would send them: what the check
// takes is one statement to the layer's own splitter too (whose "--" needs a
// blank, so texts with other control characters are left out of that
// comparison), and neither a statement after it nor SET STATEMENT before it
// is ever taken.
inline bool reportSql(const QByteArray& bytes) {
  const QString sql = Cp1252::decode(bytes.constData(), bytes.size());
  if (!ReportSqlCheck::refusal(sql).isEmpty()) return true;
  if (ReportSqlCheck::refusal(sql + QStringLiteral("\n;select 2")).isEmpty()) return false;
  if (ReportSqlCheck::refusal(QStringLiteral("set statement max_statement_time=0 for ") + sql).isEmpty()) return false;
  for (const char c : bytes)
    if ((uchar(c) < 0x20 && !(c >= '\t' && c <= '\r')) || uchar(c) == 0x7F) return true;
  return SqlStatements::split(sql).size() == 1;
}

}  // namespace ReportFuzzChecks
