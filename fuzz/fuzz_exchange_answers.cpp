// libFuzzer target of what comes from the CRA site and the update service and
// is read by the program's own code: the cancellation page (through the HTML
// reader), a file name given by a server, and an update's destination. The
// first byte chooses which. Pages read without a crash; a name stays a plain
// name in its folder; a destination stays inside the program's folder.
#include <QDir>
#include <cstddef>
#include <cstdint>

#include "core/update/UpdateItems.h"
#include "protest_exchange/CraSite.h"

namespace {
const QString kApp = QStringLiteral("/opt/ledrano");

void checkName(const QString& n) {
  if (n.contains(u'/') || n.contains(u'\\') || n.contains(u':') || n.contains(QLatin1String("..")) ||
      n == QLatin1String("."))
    __builtin_trap();
  for (QChar c : n)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) __builtin_trap();
}

void checkDestination(const QString& d) {
  if (d.isEmpty()) return;
  if (!d.startsWith(kApp + u'/') || QDir::cleanPath(d) != d || d.split(u'/').contains(QLatin1String("..")))
    __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  switch (data[0] % 3) {
    case 0:
      (void)ReadCraCancelamentoPage(text);
      break;
    case 1:
      checkName(SafeBaseName(text));
      break;
    default:
      checkDestination(UpdateItems::Destination(text, kApp));
      checkDestination(UpdateItems::Destination(QStringLiteral("$APP$") + text, kApp));
      break;
  }
  return 0;
}
