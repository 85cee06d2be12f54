// libFuzzer target of the RTF reader: any bytes read into a document without
// a crash, a leak or a hang; what was read is written again and that RTF
// reads back to the same document.
#include <QGuiApplication>
#include <QTextDocument>
#include <cstddef>
#include <cstdint>

#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "core/text/TextDocumentDump.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Fonts of a document need the GUI application; the offscreen platform needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int qtArgc = 1;
  static char* qtArgv[] = {(*argv)[0], nullptr};
  new QGuiApplication(qtArgc, qtArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QTextDocument doc;
  RtfReader::read(bytes, doc);
  const QByteArray written = RtfWriter::write(doc);
  QTextDocument again;
  RtfReader::read(written, again);
  if (DumpTextDocument(again) != DumpTextDocument(doc)) __builtin_trap();
  return 0;
}
