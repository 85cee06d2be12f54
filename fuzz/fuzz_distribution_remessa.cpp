// libFuzzer target of the distribution office's reading of a CRA remittance:
// any bytes are read into titles or refused with an Exception naming the
// line. What is read is numbered and written out again: every confirmation
// line keeps the layout's 600 columns, and each office's file carries only
// the accepted titles of that office. Anything else is a fault.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "core/kernel/Exceptions.h"
#include "protest_exchange/distribution/DistributionRemessa.h"

namespace {
const QDate kToday(2026, 12, 14);
const QStringList kOffices{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")};

QString fileOf(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = QDir(dir.path()).filePath(QStringLiteral("B2371012.261"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) __builtin_trap();
  f.write(reinterpret_cast<const char*>(data), qint64(size));
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fileOf(data, size);
  DistributionRemessa r;
  try {
    r = DistributionRemessa::read(path, kToday, [](const QString& s) { return s.trimmed(); });
  } catch (const Exception&) {
    return 0;
  }
  r.number(9999990, 2, kOffices, false);
  if (r.confirmedHeader().size() != 600) __builtin_trap();
  int accepted[4] = {};
  for (const RemessaTitle& t : r.titles) {
    if (r.confirmationLine(t, 1234, kToday).size() != 600) __builtin_trap();
    if (t.accepted() != (t.procId > 0) || (t.accepted() && (t.office < 1 || t.office > 3))) __builtin_trap();
    if (t.accepted()) ++accepted[t.office];
  }
  for (const DistributionRemessa::OutFile& f : r.outputFiles(1234, kToday)) {
    if (f.name == r.confirmationFileName()) continue;
    const int office = f.name.left(2).toInt();
    if (office < 1 || office > 3) __builtin_trap();
    // Header, the office's titles, and the trailer when the remittance has one.
    const qsizetype lines = f.bytes.count("\r\n");
    if (lines != 1 + accepted[office] + (r.trailer().isNull() ? 0 : 1)) __builtin_trap();
  }
  return 0;
}
