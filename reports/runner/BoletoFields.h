#pragma once
// The boleto fields of a data set marked "XXXGERAR_BOLETOXXX": the bank
// payment document's digitable line, barcode, bank name and number and the
// formatted bank number, computed for each row by the boleto calculator. The
// calculator is installed by the boleto code; without it such a data set
// cannot be built.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace BoletoFields {
// The current row's value of a field by name; an invalid QVariant when the row has none.
using Row = std::function<QVariant(const QString& field)>;
// The computed fields by name; throws (Exception) when the row cannot be computed.
using Calculator = std::function<QHash<QString, QString>(const Row& row)>;

void setCalculator(Calculator calculator);
const Calculator& calculator();

// "b_R_LinhaDigitavel", "b_R_CodigoBarras", "b_R_BancoNome", "b_R_BancoNumero", "b_R_NossoNumero".
const QStringList& computedFields();
}  // namespace BoletoFields
