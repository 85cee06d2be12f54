/*
 * Turns one row into the boleto fields through a replaceable function. By default the row is read
 * into the boleto unit's data, prepared there, and five of its results are returned by field name.
 * The function sits in one static slot, so replacing it affects every data set.
 */
#include "reports/runner/BoletoFields.h"

#include "reports/boleto/Boleto.h"

namespace BoletoFields {
namespace {
// The boleto unit's rules unless something else is installed.
QHash<QString, QString> boletoUnit(const Row& row) {
  const BoletoCampos c = Boleto::Preparar(Boleto::dadosDaLinha(row));
  return {{QStringLiteral("b_R_LinhaDigitavel"), c.linhaDigitavel},
          {QStringLiteral("b_R_CodigoBarras"), c.codigoBarras},
          {QStringLiteral("b_R_BancoNome"), c.bancoNome},
          {QStringLiteral("b_R_BancoNumero"), c.bancoNumero},
          {QStringLiteral("b_R_NossoNumero"), c.nossoNumero}};
}

Calculator& slot() {
  static Calculator c = boletoUnit;
  return c;
}
}  // namespace

void setCalculator(Calculator calculator) { slot() = std::move(calculator); }
const Calculator& calculator() { return slot(); }

// The spelling must match the keys boletoUnit returns, because values are looked up by these
// names.
const QStringList& computedFields() {
  static const QStringList names = {QStringLiteral("b_R_LinhaDigitavel"), QStringLiteral("b_R_CodigoBarras"),
                                    QStringLiteral("b_R_BancoNome"), QStringLiteral("b_R_BancoNumero"),
                                    QStringLiteral("b_R_NossoNumero")};
  return names;
}
}  // namespace BoletoFields
