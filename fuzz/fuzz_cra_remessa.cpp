// libFuzzer target of the protest office's remittance reader: any bytes are
// read into titles or refused with an Exception naming the line; anything
// else (a crash, another exception) is a fault. The file read as it arrives,
// in small blocks, gives the same titles and the same fault as read whole.
#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protest_exchange/electronic/CraRemessaEletronica.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const QDate hoje(2026, 12, 14);
  std::vector<TituloRemessa> rows;
  QString whole;
  try {
    const QStringList lines = CraRemessaEletronica::Linhas(bytes);
    CraRemessaEletronica::Protocolos(lines);
    CraRemessaEletronica::Titulos(lines, 1, hoje, rows);
  } catch (const Exception& e) {
    whole = e.message();
  }
  for (const TituloRemessa& t : rows)
    if (!t.tit_dtemissao().isValid() || !t.tit_dtvencimento().isValid() || t.proc_ds_protocolo().size() != 10)
      __builtin_trap();
  QBuffer buffer;
  buffer.setData(bytes.constData(), bytes.size());
  buffer.open(QIODevice::ReadOnly);
  QString streamed;
  std::vector<TituloRemessa> read;
  try {
    CraRemessaEletronica::Remessa r = CraRemessaEletronica::Ler(buffer, 1, hoje, 7);
    read = std::move(r.titulos);
    if (r.falha) std::rethrow_exception(r.falha);
  } catch (const Exception& e) {
    streamed = e.message();
  }
  if (streamed != whole || read.size() != rows.size()) __builtin_trap();
  for (size_t i = 0; i < rows.size(); ++i)
    if (read[i].proc_ds_protocolo() != rows[i].proc_ds_protocolo() || read[i].dev_nome() != rows[i].dev_nome() ||
        read[i].tit_vr_saldo() != rows[i].tit_vr_saldo() || read[i].tit_dtvencimento() != rows[i].tit_dtvencimento())
      __builtin_trap();
  return 0;
}
