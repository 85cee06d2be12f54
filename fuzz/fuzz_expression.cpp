// libFuzzer target of the expression evaluator and the formatting functions:
// any text is evaluated or refused with an Exception. The first line is also
// taken as a FormatFloat/FormatDateTime/Format pattern for a few values.
#include <QDate>
#include <cstddef>
#include <cstdint>

#include "core/kernel/Exceptions.h"
#include "reports/engine/DelphiFormat.h"
#include "reports/engine/Expression.h"

namespace {

class Scope : public ExpressionScope {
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
  QVariant aggregate(const AggregateCall& c) const override { return c.kind == AggregateCall::Count ? 11 : 99.5; }
  bool userFunction(const QString&, const QVariantList&, QVariant&) const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  const Scope scope;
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
  return 0;
}
