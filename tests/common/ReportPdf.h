// A seeded report run through the runner straight to PDF and read back as
// text; a run that writes nothing answers with the messages it showed.
#pragma once

#include <QBuffer>
#include <QFile>
#include <QStringList>

#include "common/PdfBytes.h"
#include "core/ui/DialogScript.h"
#include "reports/runner/sist_Relatorio_Unit.h"

inline QString reportPdfText(int id, const QStringList& answers, const QString& keepAs = QString()) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  {
    TRelatorio r;
    if (!r.AbrirPDF(id, answers, b)) return QStringLiteral("not written: ") + DialogScript::texts().join(u'|');
  }
  // Kept beside the screenshots so the page can be looked at.
  const QByteArray shots = qgetenv("LEDRANO_SCREENSHOT_DIR");
  if (!shots.isEmpty() && !keepAs.isEmpty()) {
    QFile f(QString::fromLocal8Bit(shots) + QLatin1Char('/') + keepAs);
    if (f.open(QIODevice::WriteOnly)) f.write(b.data());
  }
  return pdfText(b.data());
}
