#pragma once
// The report engine: a template, its data sources, variables and registered
// functions in; prepared pages out.
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataSource.h"
#include "reports/engine/ReportTemplate.h"

class ReportEngine {
 public:
  using UserFunction = std::function<QVariant(const QString& name, const QVariantList& args)>;

  // Takes the template and the variables saved in it.
  void loadTemplate(const ReportTemplate& report);
  const ReportTemplate& reportTemplate() const { return template_; }
  ReportTemplate& reportTemplate() { return template_; }

  // Sources are not owned; they must outlive prepare().
  void clearDataSources() { sources_.clear(); }
  void addDataSource(ReportDataSource* source) { sources_.append(source); }
  const QList<ReportDataSource*>& dataSources() const { return sources_; }

  // Clears every variable, those saved in the template included.
  void clearVariables() { variables_.clear(); }
  // A plain value.
  void setVariable(const QString& name, const QVariant& value);
  // An expression evaluated where the variable is used (a quoted text constant, for instance).
  void setVariableExpression(const QString& name, const QString& expression);
  QStringList variableNames() const;

  // A function templates may call, found without regard to case; the
  // callback gets the name as written and the evaluated arguments.
  void registerFunction(const QString& name, UserFunction fn);

  // A report that would pass this many pages stops with an error instead
  // (a band thousands of pages tall is a damaged template).
  int pageLimit = 100000;
  // Likewise for the data rows of one page: a band of no height never fills it.
  int pageRowLimit = 100000;

  // Called as each page of the report is finished, with the pages so far and
  // the page count when the report counts its pages first ([TotalPages#]),
  // else 0; so a preview can show the first pages while the rest are laid
  // out. Returning false stops prepare(), which then throws Exception.
  // Finished pages are not touched again.
  using PageHook = std::function<bool(const PreparedReport& sofar, int totalPages)>;
  PageHook onPage;

  // Lays the report out; throws Exception for a template or data fault.
  PreparedReport prepare();
  // The number of pages prepare() would give, laid out without keeping them
  // (no page hook); throws as prepare() does.
  int countPages();
  // The design pages of the template (data page included), without preparing.
  int designPageCount() const { return template_.designPageCount(); }

 private:
  friend class ReportLayouter;
  struct Variable {
    QString name;
    QVariant value;
    QString expression;
    bool isExpression = false;
  };
  ReportTemplate template_;
  QList<ReportDataSource*> sources_;
  QHash<QString, Variable> variables_;            // by lower-case name
  QHash<QString, UserFunction> functions_;        // by lower-case name
};
