// libFuzzer target of the whole engine: a template (any bytes) laid out over a
// small data set and painted, or refused with an Exception.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/ReportFuzzChecks.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReportFuzzChecks::engine(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  return 0;
}
