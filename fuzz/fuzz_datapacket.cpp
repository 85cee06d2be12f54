// libFuzzer target of the data-packet reader (xmlDB, xmlPergunta): any bytes
// are read or refused with an Exception; what was read writes and reads back
// to the same packet.
#include <cstddef>
#include <cstdint>

#include "core/kernel/Exceptions.h"
#include "reports/definitions/DataPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  DataPacket p;
  try {
    p = DataPacket::read(bytes);
  } catch (const Exception&) {
    return 0;
  }
  const QByteArray written = p.write();
  try {
    const DataPacket again = DataPacket::read(written);
    if (again.write() != written) __builtin_trap();
  } catch (const Exception&) {
    __builtin_trap();  // what we wrote must read back
  }
  for (int r = 0; r < p.rowCount(); ++r)
    for (const DataPacketField& f : p.fields)
      if (f.isMemo()) {
        try {
          p.nested(r, f.name());
        } catch (const Exception&) {
        }
      }
  return 0;
}
