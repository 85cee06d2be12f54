#pragma once
// A register window's number, date, book and pages, as the RTD and the RCPJ
// windows show them: a new registration's proposal and the pages an edited
// one may change.
#include <QString>
#include <optional>

#include "registries/rtd/RtdNumbering.h"

class DbConnection;
class QLabel;
class QLineEdit;
class QSpinBox;
class TMaskEdit;

struct RtdPositionFields {
  QLabel* numero = nullptr;
  TMaskEdit* data = nullptr;
  QLineEdit* livro = nullptr;
  QLineEdit* folhai = nullptr;
  QLineEdit* folhaf = nullptr;
  QSpinBox* qtde = nullptr;

  static QString pad(int v, int width);
  // A new registration: the position after the last one, today's date, one
  // page, the last page and the count open to change. Returns the proposal.
  RtdNumbering::Position propose(DbConnection& db, const std::optional<RtdNumbering::Last>& last) const;
  // An edited registration: only the last one of the book may change its
  // last page; the count follows the pages shown.
  void edit(const RtdNumbering& numbering) const;
  // The count of the pages shown, without its change signal.
  void showPageCount() const;
};
