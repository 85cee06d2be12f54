// libFuzzer target of the CRA line reader: any bytes are read into a file model
// or refused with a line error; anything else (a crash, another exception) is a fault.
#include <cstddef>
#include <cstdint>

#include "protest_exchange/cra/CraLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  std::shared_ptr<TProtestoCraBase> model;
  try {
    model = ReadCraFile(bytes);
  } catch (const ECraLineError&) {
  }
  if (model) {
    // What was read is written again, and reads back to the same bytes.
    const QByteArray again = model->FileBytes();
    if (ReadCraFile(again)->FileBytes() != again) __builtin_trap();
  }
  try {
    for (const QString& line : ReadCraLines(bytes)) ReadCraLine(line)->GetLine();
  } catch (const ECraLineError&) {
  }
  return 0;
}
