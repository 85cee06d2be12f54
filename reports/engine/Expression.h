#pragma once
// Expressions of text objects: fields, variables, arithmetic, comparisons,
// strings, functions and aggregates (see reports/TEMPLATES.md).
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

#include "reports/engine/ReportTemplate.h"

struct ExpressionNode;

enum class SpecialValue { Page, TotalPages, Line };

struct AggregateCall {
  enum Kind { Sum, Count } kind = Sum;
  std::shared_ptr<const ExpressionNode> argument;  // null for Count
  QString band;                                    // empty: the footer's own data band
};

// What an expression sees while it is evaluated.
class ExpressionScope {
 public:
  virtual ~ExpressionScope() = default;
  virtual bool field(const QString& dataSet, const QString& field, QVariant& value) const = 0;
  virtual bool variable(const QString& name, QVariant& value) const = 0;
  virtual QVariant special(SpecialValue which) const = 0;
  virtual QVariant aggregate(const AggregateCall& call) const = 0;
  // A function registered by the report's owner; false when none has the name.
  virtual bool userFunction(const QString& name, const QVariantList& args, QVariant& result) const = 0;
};

class Expression {
 public:
  Expression() = default;
  // Throws Exception with the text and the place of a syntax error.
  static Expression parse(const QString& text);
  QVariant evaluate(const ExpressionScope& scope) const;
  static QVariant evaluate(const ExpressionNode& node, const ExpressionScope& scope);

  bool isNull() const { return !root_; }
  const QString& source() const { return source_; }
  // Every aggregate call inside, in order.
  const std::vector<const AggregateCall*>& aggregates() const { return aggregates_; }
  bool uses(SpecialValue which) const;

 private:
  std::shared_ptr<const ExpressionNode> root_;
  std::vector<const AggregateCall*> aggregates_;
  QString source_;
};

// A text object's text: literal runs and [expressions], each with an optional
// "#n…"/"#d…" format.
class TextExpression {
 public:
  static TextExpression parse(const QString& text);
  // Formats every value by its own format, else by the object's display format.
  QString render(const ExpressionScope& scope, const DisplayFormatSpec& displayFormat = {},
                 bool hideZeros = false) const;
  std::vector<const AggregateCall*> aggregates() const;
  bool uses(SpecialValue which) const;
  bool isConstant() const { return parts_.size() <= 1 && (parts_.empty() || parts_[0].expression.isNull()); }

 private:
  struct Part {
    QString literal;
    Expression expression;  // null for literal runs
    QString variableName;   // the bracket's whole text, tried first as a variable name
    QString bareName;       // a bracket that is no expression: the name before its format
    QString parseError;     // why that bracket is no expression
    QChar formatKind;       // 'n', 'd', 'b' or null
    QString format;
  };
  std::vector<Part> parts_;
};

// The value as the display format shows it.
QString ApplyDisplayFormat(const QVariant& value, const DisplayFormatSpec& format);
