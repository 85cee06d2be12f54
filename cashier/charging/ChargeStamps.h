#pragma once
// Where a charged act is stamped: the sector, the act's reference and, where
// one reference names several acts, its service label choose the module
// table and the cx_ column that takes the id of the act item.
#include <QString>
#include <optional>
#include <vector>

#include "cashier/charging/ChargingSql.h"

namespace Charging {

struct StampRule {
  Sector sector;
  QString referencia;
  QString servico;  // empty: any label
  QString table;
  QString column;
};

const std::vector<StampRule>& StampRules();

struct StampTarget {
  QString table;
  QString column;
  bool operator==(const StampTarget&) const = default;
};

// The first rule that fits; a rule with a label wins over one without.
std::optional<StampTarget> StampFor(Sector sector, const QString& referencia, const QString& servico);

}  // namespace Charging
