// libFuzzer target of the whole engine: a template (any bytes) is laid out
// over a small data set and painted, or refused with an Exception. Inputs that
// ask for more work than a fuzz run can give (many rows or objects) are skipped;
// the engine's page limit bounds the rest.
#include <QDate>
#include <QGuiApplication>
#include <QPainter>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/kernel/Exceptions.h"
#include "reports/engine/ReportEngine.h"
#include "reports/output/ReportRenderer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  ReportTemplate t;
  try {
    t = ReportTemplate::read(bytes);
  } catch (const Exception&) {
    return 0;
  }
  int objects = 0;
  for (const PageSpec& p : t.pages())
    for (const BandSpec& b : p.bands) {
      if (b.dataSet.isEmpty() && b.rowCount > 40) return 0;
      objects += int(b.objects.size());
    }
  if (objects > 200) return 0;

  static MemoryDataSource* rows = [] {
    auto* s = new MemoryDataSource(QStringLiteral("Dados"), {QStringLiteral("grupo"), QStringLiteral("nome"), QStringLiteral("valor"),
                                                             QStringLiteral("data")});
    for (int i = 0; i < 25; ++i)
      s->addRow({QStringLiteral("G%1").arg(i / 7), QStringLiteral("Nome %1 ção").arg(i), i * 1.25,
                 i % 5 ? QVariant(QDate(2024, 1, 1).addDays(i)) : QVariant()});
    return s;
  }();
  ReportEngine engine;
  engine.pageLimit = 40;
  engine.loadTemplate(t);
  engine.addDataSource(rows);
  engine.setVariable(QStringLiteral("Data Inicial"), QDate(2024, 3, 5));
  engine.setVariable(QStringLiteral("Numero"), 1109);
  PreparedReport report;
  try {
    report = engine.prepare();
  } catch (const Exception&) {
    return 0;
  }
  // Painting at a low resolution goes through every primitive of the renderer.
  for (const PreparedPage& page : report.pages) {
    if (!(page.widthMm > 0 && page.widthMm < 2000 && page.heightMm > 0 && page.heightMm < 2000)) continue;
    ReportRenderer::renderPage(page, 8);
  }
  return 0;
}
