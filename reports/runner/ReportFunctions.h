#pragma once
// The script functions every template may call (category "Extras").
#include <QList>
#include <QString>
#include <QVariant>

class DbConnection;

namespace ReportFunctions {
struct Declaration {
  QString name;
  QString declaration;  // as the designer lists it
  QString description;
};
const QList<Declaration>& declarations();

// The function of that name (any case) on the arguments in declaration
// order; the text "erro" for any other name. Holidays are read on db.
QVariant call(const QString& methodName, const QVariantList& params, DbConnection* db = nullptr);

// The value of the first line "key§§§value" of text whose key equals campo
// (any case); an invalid QVariant when none does.
QVariant ReadTXT(const QString& texto, const QString& campo);
}  // namespace ReportFunctions
