// libFuzzer target of the check of report SQL: any bytes are taken as one
// plain read or refused, and what is taken never hides a second statement.
#include <cstddef>
#include <cstdint>

#include "fuzz/ReportSqlFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ReportFuzzChecks::reportSql(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) __builtin_trap();
  return 0;
}
