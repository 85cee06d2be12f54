/*
 * Fills and locks the position widgets of a register window. A proposal writes the next position
 * for one page, and an edit decides whether the pages may change and then derives the count from
 * them.
 */
#include "registries/rtd/RtdPositionFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include "core/ui/TMaskEdit.h"

QString RtdPositionFields::pad(int v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }

RtdNumbering::Position RtdPositionFields::propose(DbConnection& db, const std::optional<RtdNumbering::Last>& last) const {
  const RtdNumbering::Position p = RtdNumbering::next(last, 1);
  numero->setText(pad(p.numero, 6));
  data->setMaskedText(RtdNumbering::today(db).toString(QStringLiteral("dd/MM/yyyy")));
  livro->setText(pad(p.livro, 5));
  folhai->setText(pad(p.folhai, 3));
  folhaf->setText(pad(p.folhaf, 3));
  {
    // setValue would emit the change signal and run its handlers in the middle of filling, so
    // signals stay off for this block.
    const QSignalBlocker b(qtde);
    qtde->setValue(1);
  }
  qtde->setEnabled(true);
  folhaf->setEnabled(true);
  return p;
}

void RtdPositionFields::edit(const RtdNumbering& numbering) const {
  // Digits are compared, so "000123" matches 123. A blank number would count as 0 and match an
  // empty table, hence the first test.
  const bool ultimo =
      !numero->text().trimmed().isEmpty() && RtdNumbering::digits(numero->text()) == numbering.highestNumber();
  folhaf->setEnabled(ultimo);
  qtde->setEnabled(ultimo);
  showPageCount();
}

void RtdPositionFields::showPageCount() const {
  const QSignalBlocker b(qtde);
  qtde->setValue(RtdNumbering::pageCountOf(RtdNumbering::digits(folhai->text()), RtdNumbering::digits(folhaf->text())));
}
