// libFuzzer target of the template reader: any bytes are read or refused with
// an Exception; a template read writes and reads back to the same tree, and its
// pages, bands and objects are read without fault.
#include <cstddef>
#include <cstdint>

#include "core/kernel/Exceptions.h"
#include "reports/engine/ReportTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  ReportTemplate t;
  try {
    t = ReportTemplate::read(bytes);
  } catch (const Exception&) {
    return 0;
  }
  const QByteArray written = t.write();
  try {
    const ReportTemplate again = ReportTemplate::read(written);
    if (!(again.root == t.root) || again.write() != written) __builtin_trap();
  } catch (const Exception&) {
    __builtin_trap();
  }
  (void)t.pages();
  (void)t.variables();
  (void)t.designPageCount();
  return 0;
}
