#pragma once
// One element of a report template, with its attributes in their order and
// its children; text and comments between elements are kept as nodes too, so
// that whatever the engine does not know survives a load and a save.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <vector>

class TemplateNode {
 public:
  enum Kind { Element, Text, Comment };

  TemplateNode() = default;
  explicit TemplateNode(QString tag) : tag(std::move(tag)) {}
  static TemplateNode element(const QString& tag, const QList<QPair<QString, QString>>& attributes = {});

  bool hasAttribute(const QString& name) const;
  QString attribute(const QString& name, const QString& fallback = QString()) const;
  double number(const QString& name, double fallback = 0) const;
  bool flag(const QString& name, bool fallback) const;
  void setAttribute(const QString& name, const QString& value);
  void removeAttribute(const QString& name);

  // Element children only.
  QList<const TemplateNode*> elements() const;
  QList<TemplateNode*> elements();
  TemplateNode& append(TemplateNode child);
  // First element of that tag in document order (depth first, parents first), or null.
  const TemplateNode* findFirst(const QString& tag) const;
  TemplateNode* findByName(const QString& name);
  // Every element below this one, in document order.
  void forEachElement(const std::function<void(const TemplateNode&)>& fn) const;

  bool operator==(const TemplateNode& o) const {
    return kind == o.kind && tag == o.tag && text == o.text && attributes == o.attributes &&
           children == o.children;
  }

  Kind kind = Element;
  QString tag;   // element name
  QString text;  // content of text and comment nodes
  QList<QPair<QString, QString>> attributes;
  std::vector<TemplateNode> children;
};
