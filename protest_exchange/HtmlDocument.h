#pragma once
// An HTML page of the CRA site read with an HTML5 parser: its elements in
// document order with their attributes, children and text.
#include <QString>
#include <utility>
#include <vector>

class HtmlDocument {
 public:
  struct Element {
    QString tag;  // lower case
    std::vector<std::pair<QString, QString>> attributes;  // names in lower case
    std::vector<int> children;  // element children, in order
    size_t textBegin = 0;       // its text nodes and its descendants' in texts_
    size_t textEnd = 0;
    QString attribute(const QString& name) const;
  };

  explicit HtmlDocument(const QString& html);

  // Every element, in document order (html, head, body included).
  const std::vector<Element>& elements() const { return elements_; }
  // The element children of an element whose tag is one of tags.
  std::vector<int> childrenNamed(int index, std::initializer_list<const char*> tags) const;
  // The text of an element and its descendants (script and style left out).
  QString text(int index) const;
  // The visible text of the whole page, blanks run together.
  QString visibleText() const;
  // Whether the page has a password field (a login form).
  bool hasPasswordField() const;

 private:
  std::vector<Element> elements_;
  std::vector<QString> texts_;  // text nodes in document order
};
