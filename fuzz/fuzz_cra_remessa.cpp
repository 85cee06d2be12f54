// libFuzzer target of the protest office's remittance reader: any bytes are
// read into titles or refused with an Exception naming the line; anything
// else (a crash, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protest_exchange/electronic/CraRemessaEletronica.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  std::vector<TituloRemessa> rows;
  try {
    const QStringList lines = CraRemessaEletronica::Linhas(bytes);
    if (CraRemessaEletronica::LayoutAceito(lines)) {
      CraRemessaEletronica::Protocolos(lines);
      CraRemessaEletronica::Titulos(lines, 1, QDate(2026, 12, 14), rows);
    }
  } catch (const Exception&) {
  }
  for (const TituloRemessa& t : rows)
    if (!t.tit_dtemissao.isValid() || !t.tit_dtvencimento.isValid() || t.proc_ds_protocolo.size() != 10)
      __builtin_trap();
  return 0;
}
