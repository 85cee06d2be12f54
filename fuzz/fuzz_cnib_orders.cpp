// libFuzzer target of the CNIB order reader: any bytes read as orders until
// the end or a refusal (EArquivoCnib, EOrdemCnib); anything else (a crash,
// another exception, an entity expanded) is a fault.
#include <QBuffer>
#include <cstddef>
#include <cstdint>

#include "real_estate/oficios/CnibOrders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  Cnib::OrderReader reader(&buffer);
  Cnib::Ordem o;
  try {
    while (reader.next(o)) {
      // Nothing of a DTD ever reaches a value.
      for (const Cnib::Pessoa& p : o.pessoas)
        if (p.nome.contains(QLatin1String("FUZZ-ENTITY-EXPANDED"))) __builtin_trap();
      if (!o.cancelamento && !o.data.isValid()) __builtin_trap();
    }
  } catch (const Cnib::EArquivoCnib&) {
  } catch (const Cnib::EOrdemCnib&) {
  }
  return 0;
}
