// libFuzzer target of the expression evaluator and the formatting functions:
// any text is evaluated or refused with an Exception.
#include <cstddef>
#include <cstdint>

#include "fuzz/ReportFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReportFuzzChecks::expression(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
