// libFuzzer target of the data-packet reader (xmlDB, xmlPergunta): any bytes
// are read or refused; what was read writes and reads back the same.
#include <cstddef>
#include <cstdint>

#include "fuzz/ReportFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!ReportFuzzChecks::dataPacket(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) __builtin_trap();
  return 0;
}
