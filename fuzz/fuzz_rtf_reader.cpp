// libFuzzer target of the RTF reader: any bytes read into a document without
// a crash, a leak or a hang; what was read is written again and that RTF
// reads back to the same text. (Formats of odd input, such as a table row
// without cell widths, may come back settled to what the writer gives them.)
#include <QGuiApplication>
#include <QTextDocument>
#include <QStringList>
#include <cstddef>
#include <cstdio>
#include <cstdint>

#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"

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
  const QString first = doc.toRawText();
  const QString second = again.toRawText();
  if (first != second) {
    const QStringList a = first.split(QLatin1Char('\n')), b = second.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
      if (a.value(i) != b.value(i)) {
        fprintf(stderr, "line %lld\nread:    %s\nwritten: %s\n", (long long)i, qPrintable(a.value(i)), qPrintable(b.value(i)));
        break;
      }
    __builtin_trap();
  }
  return 0;
}
