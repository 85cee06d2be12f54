#pragma once
// What the report designer is told of the report it draws: the data sets and
// their fields, the variables (the questions), the functions, and how to
// preview the template through the runner. The caller fills it.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ReportTemplate;

struct DesignerData {
  // Data-set names as templates use them.
  QStringList dataSets;
  // The field names of a data set (asked when the designer first needs them).
  std::function<QStringList(const QString& dataSet)> fields;
  QStringList variables;
  // Previews the template as the runner would print it (unset: no preview).
  std::function<void(const ReportTemplate& report)> preview;

  // The functions templates may call: the engine's and the runner's, as listed.
  static QStringList functions();
  // The text of a field in an expression: DataSet."field".
  static QString fieldExpression(const QString& dataSet, const QString& field);
};
