// libFuzzer target of the template reader: any bytes are read or refused; a
// template read writes and reads back to the same tree.
#include <cstddef>
#include <cstdint>

#include "fuzz/ReportFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ReportFuzzChecks::reportTemplate(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) __builtin_trap();
  return 0;
}
