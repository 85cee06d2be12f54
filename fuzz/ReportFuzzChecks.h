#pragma once
// What the report fuzz targets check for one input, shared with the test that
// replays their seed corpora and the crash inputs they found. Each returns
// false for a fault (an input read but not written back the same); refusing an
// input with an Exception is no fault.
#include <QByteArray>
#include <QDate>
#include <QString>

#include "core/kernel/Exceptions.h"
#include "reports/definitions/DataPacket.h"
#include "reports/engine/DelphiFormat.h"
#include "reports/engine/Expression.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/output/ReportRenderer.h"

namespace ReportFuzzChecks {

inline bool dataPacket(const QByteArray& bytes) {
  DataPacket p;
  try {
    p = DataPacket::read(bytes);
  } catch (const Exception&) {
    return true;
  }
  const QByteArray written = p.write();
  try {
    if (DataPacket::read(written).write() != written) return false;
  } catch (const Exception&) {
    return false;  // what we wrote must read back
  }
  for (int r = 0; r < p.rowCount(); ++r)
    for (const DataPacketField& f : p.fields)
      if (f.isMemo()) {
        try {
          p.nested(r, f.name());
        } catch (const Exception&) {
        }
      }
  return true;
}

inline bool reportTemplate(const QByteArray& bytes) {
  ReportTemplate t;
  try {
    t = ReportTemplate::read(bytes);
  } catch (const Exception&) {
    return true;
  }
  // The first reading may fold what the tree cannot tell apart (text split by
  // a processing instruction, say); from the written form on, tree and bytes are stable.
  const QByteArray written = t.write();
  try {
    const ReportTemplate again = ReportTemplate::read(written);
    if (again.write() != written || !(ReportTemplate::read(again.write()).root == again.root)) return false;
  } catch (const Exception&) {
    return false;
  }
  (void)t.pages();
  (void)t.variables();
  (void)t.designPageCount();
  return true;
}

class FuzzScope : public ExpressionScope {
 public:
  bool field(const QString& ds, const QString& f, QVariant& v) const override {
    if (ds.compare(QLatin1String("Atos"), Qt::CaseInsensitive) != 0) return false;
    if (f == QLatin1String("valor")) v = 1234.5;
    else if (f == QLatin1String("data")) v = QDate(2024, 3, 5);
    else if (f == QLatin1String("nulo")) v = QVariant();
    else if (f == QLatin1String("qtd")) v = qlonglong(3);
    else v = QStringLiteral("texto ç");
    return true;
  }
  bool variable(const QString& name, QVariant& v) const override {
    if (name.compare(QLatin1String("Data Inicial"), Qt::CaseInsensitive) == 0) v = QDate(2024, 1, 31);
    else if (name.compare(QLatin1String("Protocolo"), Qt::CaseInsensitive) == 0) v = qlonglong(9223372036854775807LL);
    else return false;
    return true;
  }
  QVariant special(SpecialValue w) const override { return w == SpecialValue::Page ? 2 : 7; }
  QVariant aggregate(const AggregateCall& c) const override { return c.kind == AggregateCall::Count ? QVariant(11) : QVariant(99.5); }
  bool userFunction(const QString&, const QVariantList&, QVariant&) const override { return false; }
};

// The text as a text object and as an expression; its first line also as a
// FormatFloat, Format and FormatDateTime pattern.
inline bool expression(const QByteArray& bytes) {
  const QString text = QString::fromUtf8(bytes);
  const FuzzScope scope;
  try {
    TextExpression::parse(text).render(scope, DisplayFormatSpec{QStringLiteral("fkNumeric"), QStringLiteral("%2.2n")});
  } catch (const Exception&) {
  }
  try {
    Expression::parse(text).evaluate(scope);
  } catch (const Exception&) {
  }
  const QString pattern = text.section(QLatin1Char('\n'), 0, 0).left(200);
  for (const double v : {0.0, -1.5, 1e300, -1e-300, 123456789.125}) {
    DelphiFormat::formatFloat(pattern, v);
    DelphiFormat::format(pattern, v);
  }
  DelphiFormat::format(pattern, QStringLiteral("abc"));
  DelphiFormat::formatDateTime(pattern, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 999)));
  DelphiFormat::formatDateTime(pattern, QDateTime());
  return true;
}

// A template laid out over a small data set and painted; needs a QGuiApplication.
// Inputs that ask for more work than a fuzz run can give (many rows or objects)
// are skipped; the engine's page limit bounds the rest.
inline bool engine(const QByteArray& bytes) {
  ReportTemplate t;
  try {
    t = ReportTemplate::read(bytes);
  } catch (const Exception&) {
    return true;
  }
  int objects = 0;
  for (const PageSpec& p : t.pages())
    for (const BandSpec& b : p.bands) {
      if (b.dataSet.isEmpty() && b.rowCount > 40) return true;
      objects += int(b.objects.size());
    }
  if (objects > 200) return true;
  MemoryDataSource rows(QStringLiteral("Dados"),
                        {QStringLiteral("grupo"), QStringLiteral("nome"), QStringLiteral("valor"), QStringLiteral("data")});
  for (int i = 0; i < 25; ++i)
    rows.addRow({QStringLiteral("G%1").arg(i / 7), QStringLiteral("Nome %1 ção").arg(i), i * 1.25,
                 i % 5 ? QVariant(QDate(2024, 1, 1).addDays(i)) : QVariant()});
  ReportEngine e;
  e.pageLimit = 40;
  e.loadTemplate(t);
  e.addDataSource(&rows);
  e.setVariable(QStringLiteral("Data Inicial"), QDate(2024, 3, 5));
  e.setVariable(QStringLiteral("Numero"), 1109);
  PreparedReport report;
  try {
    report = e.prepare();
  } catch (const Exception&) {
    return true;
  }
  // Painting at a low resolution goes through every primitive of the renderer.
  for (const PreparedPage& page : report.pages)
    if (page.widthMm > 0 && page.widthMm < 2000 && page.heightMm > 0 && page.heightMm < 2000)
      ReportRenderer::renderPage(page, 8);
  return true;
}

}  // namespace ReportFuzzChecks
