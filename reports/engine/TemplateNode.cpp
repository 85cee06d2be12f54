/*
 * Looks up and edits the attributes and children of a template's element tree. Attributes are a
 * list searched in order, so the first of a repeated name wins and the order of a loaded file is
 * kept. The typed readers go through attribute() and fall back to the caller's default; the
 * searches recurse through element children and never test the node they start from.
 */
#include "reports/engine/TemplateNode.h"

#include <cmath>

TemplateNode TemplateNode::element(const QString& tag, const QList<QPair<QString, QString>>& attributes) {
  TemplateNode n(tag);
  n.attributes = attributes;
  return n;
}

bool TemplateNode::hasAttribute(const QString& name) const {
  for (const auto& a : attributes)
    if (a.first == name) return true;
  return false;
}

QString TemplateNode::attribute(const QString& name, const QString& fallback) const {
  for (const auto& a : attributes)
    if (a.first == name) return a.second;
  return fallback;
}

// A missing or empty attribute fails to parse and so gives the fallback, as does a decimal comma
// such as "1,5".
double TemplateNode::number(const QString& name, double fallback) const {
  bool ok = false;
  const double v = attribute(name).toDouble(&ok);
  // "nan" and "inf" read as numbers; no position or size can be either.
  return ok && std::isfinite(v) ? v : fallback;
}

// The fallback serves only a missing or empty value; other text than "True" or "1" reads as false
// even when the fallback is true.
bool TemplateNode::flag(const QString& name, bool fallback) const {
  const QString v = attribute(name);
  if (v.isEmpty()) return fallback;
  return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

void TemplateNode::setAttribute(const QString& name, const QString& value) {
  // Changing the value in place keeps the attribute's position when the template is saved.
  for (auto& a : attributes)
    if (a.first == name) {
      a.second = value;
      return;
    }
  attributes.append({name, value});
}

void TemplateNode::removeAttribute(const QString& name) {
  attributes.removeIf([&](const QPair<QString, QString>& a) { return a.first == name; });
}

QList<const TemplateNode*> TemplateNode::elements() const {
  QList<const TemplateNode*> out;
  for (const auto& c : children)
    if (c.kind == Element) out.append(&c);
  return out;
}

// The pointers lead into the children vector, so adding or removing children here makes them
// invalid.
QList<TemplateNode*> TemplateNode::elements() {
  QList<TemplateNode*> out;
  for (auto& c : children)
    if (c.kind == Element) out.append(&c);
  return out;
}

// The returned reference holds only until the next change to this node's children, which may move
// them.
TemplateNode& TemplateNode::append(TemplateNode child) {
  children.push_back(std::move(child));
  return children.back();
}

const TemplateNode* TemplateNode::findFirst(const QString& t) const {
  for (const auto& c : children) {
    if (c.kind != Element) continue;
    if (c.tag == t) return &c;
    if (const TemplateNode* n = c.findFirst(t)) return n;
  }
  return nullptr;
}

TemplateNode* TemplateNode::findByName(const QString& name) {
  for (auto& c : children) {
    if (c.kind != Element) continue;
    if (c.attribute(QStringLiteral("Name")) == name) return &c;
    if (TemplateNode* n = c.findByName(name)) return n;
  }
  return nullptr;
}

void TemplateNode::forEachElement(const std::function<void(const TemplateNode&)>& fn) const {
  for (const auto& c : children) {
    if (c.kind != Element) continue;
    fn(c);
    c.forEachElement(fn);
  }
}
