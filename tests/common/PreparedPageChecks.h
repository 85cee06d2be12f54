// A stored report laid out as the runner lays it out (its layout model
// applied, its questions answered by the defaults, nothing shown), and what a
// reader of its pages would object to: text cut at its box, text drawn on or
// against other text, a separator left hanging where a piece was empty.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "core/db/DbConnection.h"
#include "core/db/sist_KernelDB_Unit.h"
#include "reports/definitions/DataPacket.h"
#include "reports/definitions/ReportBlob.h"
#include "reports/engine/LayoutModel.h"
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/runner/sist_Relatorio_Unit.h"

namespace PreparedPageChecks {

inline PreparedReport prepareStored(DbConnection& db, int id, const QStringList& answers) {
  TRelatorio r;
  TQryCONSULTA q(&db);
  q.setSQL(QStringLiteral("select xmlDB, xmlPergunta, xmlReport, layout from sistema_relatorios where id = %1").arg(id));
  q.open();
  if (q.isEmpty()) return PreparedReport();
  r.ClientDS_Tabelas = DataPacket::read(ReportBlob::decompress(q.fieldByName(QStringLiteral("xmlDB")).asBytes()));
  r.ClientDS_Pegunta = DataPacket::read(ReportBlob::decompress(q.fieldByName(QStringLiteral("xmlPergunta")).asBytes()));
  ReportTemplate report = ReportTemplate::read(ReportBlob::decompress(q.fieldByName(QStringLiteral("xmlReport")).asBytes()));
  TQryCONSULTA m(&db);
  m.setSQL(QStringLiteral("select xmlreport from sistema_relatorios_modelo where titulo = :t"));
  m.setParam(QStringLiteral("t"), q.fieldByName(QStringLiteral("layout")).asString());
  m.open();
  if (!m.isEmpty()) ApplyLayoutModel(report, ReportTemplate::read(ReportBlob::decompress(m.field(0).asBytes())));
  r.Report.loadTemplate(report);
  if (!r.CarregarTabelas(false, answers)) return PreparedReport();
  r.VarUpdate();
  return r.Report.prepare();
}

// The text of every item of that name, in page order, its lines joined by blanks.
inline QStringList texts(const PreparedReport& r, const QString& name) {
  QStringList out;
  for (const PreparedPage& p : r.pages)
    for (const PreparedItem& it : p.items)
      if (it.kind == PreparedItem::Text && it.name == name) out << it.lines.join(QLatin1Char(' '));
  return out;
}

// Where each line of a text item is drawn (as the renderer places it).
inline QList<QRectF> lineBoxes(const PreparedItem& it) {
  QList<QRectF> out;
  const double avail = it.rect.width() - 2 * it.gapX;
  const double total = it.lines.size() * it.lineHeight;
  double top = it.rect.top() + it.gapY;
  if (it.vAlign == VAlign::Center) top += (it.rect.height() - 2 * it.gapY - total) / 2;
  else if (it.vAlign == VAlign::Bottom) top += it.rect.height() - 2 * it.gapY - total;
  for (int i = 0; i < it.lines.size(); ++i) {
    if (it.lines[i].trimmed().isEmpty()) continue;
    double w = i < it.lineWidths.size() ? it.lineWidths[i] : avail;
    double x = it.rect.left() + it.gapX;
    const bool spread = it.hAlign == HAlign::Justify && i < it.paragraphEnds.size() && !it.paragraphEnds[i] &&
                        it.lines[i].contains(QLatin1Char(' '));
    if (spread) w = avail;
    else if (it.hAlign == HAlign::Right) x += avail - w;
    else if (it.hAlign == HAlign::Center) x += (avail - w) / 2;
    out << QRectF(x, top + i * it.lineHeight, w, it.lineHeight);
  }
  return out;
}

// What a reader would object to on the pages, one line per fault:
// - a text taller than its box (its last lines cut or drawn over the next row);
// - two texts drawn closer than `gap` units side by side, or over each other;
// - a text that starts or ends with a separator, holds two in a row, or a
//   comma after a blank (a piece left out between them).
inline QStringList faults(const PreparedReport& r, double gap = 8) {
  static const QRegularExpression dangling(QStringLiteral("^\\s*[-–/,;]|[-–/,;]\\s*$|[-–/,;]\\s+[-–/,;]|\\s[,;]"));
  QStringList out;
  for (int p = 0; p < r.pages.size(); ++p) {
    QList<QPair<const PreparedItem*, QRectF>> boxes;
    for (const PreparedItem& it : r.pages[p].items) {
      if (it.kind != PreparedItem::Text || it.lines.isEmpty()) continue;
      const QString text = it.lines.join(QLatin1Char(' '));
      if (it.lines.size() * it.lineHeight + 2 * it.gapY > it.rect.height() + 0.5)
        out << QStringLiteral("page %1: %2 \"%3\" has %4 lines in a box %5 high")
                   .arg(p + 1).arg(it.name, text).arg(it.lines.size()).arg(it.rect.height());
      if (dangling.match(text).hasMatch())
        out << QStringLiteral("page %1: %2 \"%3\" leaves a separator hanging").arg(p + 1).arg(it.name, text);
      for (const QRectF& b : lineBoxes(it)) boxes << qMakePair(&it, b);
    }
    for (int i = 0; i < boxes.size(); ++i)
      for (int j = i + 1; j < boxes.size(); ++j) {
        if (boxes[i].first == boxes[j].first) continue;
        const QRectF a = boxes[i].second.adjusted(-gap / 2, 0.5, gap / 2, -0.5);
        const QRectF b = boxes[j].second.adjusted(-gap / 2, 0.5, gap / 2, -0.5);
        if (a.intersects(b))
          out << QStringLiteral("page %1: %2 \"%3\" and %4 \"%5\" touch")
                     .arg(p + 1)
                     .arg(boxes[i].first->name, boxes[i].first->lines.join(u' '), boxes[j].first->name,
                          boxes[j].first->lines.join(u' '));
      }
  }
  return out;
}

}  // namespace PreparedPageChecks
