// libFuzzer target of the bank return reader: any bytes are checked, read
// line by line and reported; a crash or a page out of shape is a fault.
#include <cstddef>
#include <cstdint>

#include "fuzz/BoletoRetornoFuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  if (!BoletoRetornoFuzzChecks::retorno(bytes)) __builtin_trap();
  return 0;
}
