#include "reports/runner/BoletoFields.h"

namespace BoletoFields {
namespace {
Calculator& slot() {
  static Calculator c;
  return c;
}
}  // namespace

void setCalculator(Calculator calculator) { slot() = std::move(calculator); }
const Calculator& calculator() { return slot(); }

const QStringList& computedFields() {
  static const QStringList names = {QStringLiteral("b_R_LinhaDigitavel"), QStringLiteral("b_R_CodigoBarras"),
                                    QStringLiteral("b_R_BancoNome"), QStringLiteral("b_R_BancoNumero"),
                                    QStringLiteral("b_R_NossoNumero")};
  return names;
}
}  // namespace BoletoFields
