/*
 * Parses a page with Gumbo and flattens its tree into two vectors: elements in document order and
 * the text nodes met on the way. Each element keeps child indexes and a half-open range of text
 * indexes, so the queries work on the vectors after the parse tree is freed. The constructor does
 * all the parsing; text() joins a range, and visibleText() and hasPasswordField() scan the
 * elements.
 */
#include "protest_exchange/HtmlDocument.h"

#include <gumbo.h>

namespace {

QString tagOf(const GumboElement& e) {
  // Gumbo has no name for tags outside its table, so those are cut from the source text, which
  // still holds the bracket and attributes.
  if (e.tag != GUMBO_TAG_UNKNOWN) return QString::fromUtf8(gumbo_normalized_tagname(e.tag));
  GumboStringPiece piece = e.original_tag;
  gumbo_tag_from_original_text(&piece);
  return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

bool hidesText(GumboTag tag) { return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE; }

}  // namespace

QString HtmlDocument::Element::attribute(const QString& name) const {
  for (const auto& [n, v] : attributes)
    if (n == name) return v;
  // A missing attribute and an empty one both give an empty string to callers that only test
  // isEmpty().
  return QString();
}

HtmlDocument::HtmlDocument(const QString& html) {
  // Must outlive the walk: Gumbo's original_tag pieces point into this buffer.
  const QByteArray utf8 = html.toUtf8();
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
  if (!output) return;

  // Walked without recursion: a page may nest deeply.
  struct Frame {
    const GumboNode* node;
    int element;        // index of the element, -1 for the text nodes
    unsigned next = 0;  // next child to visit
  };
  std::vector<Frame> stack;
  std::vector<int> open;  // indexes of the elements that enclose the current node
  stack.push_back({output->root, -1});
  while (!stack.empty()) {
    // push_back may move the frames and leave f dangling, so each branch that pushes a child goes
    // straight to continue and fetches f again.
    Frame& f = stack.back();
    const GumboNode* node = f.node;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& e = node->v.element;
      // True only on the first visit; on later returns to the node f.element already holds its
      // index.
      if (f.next == 0 && f.element < 0) {
        Element el;
        el.tag = tagOf(e);
        for (unsigned i = 0; i < e.attributes.length; ++i) {
          const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
          el.attributes.emplace_back(QString::fromUtf8(a->name).toLower(), QString::fromUtf8(a->value));
        }
        // The range starts empty and is closed once the children are done. With 5 texts stored
        // before and 3 found inside, it is 5 to 8, excluding 8.
        el.textBegin = el.textEnd = texts_.size();
        f.element = int(elements_.size());
        if (!open.empty()) elements_[size_t(open.back())].children.push_back(f.element);
        elements_.push_back(std::move(el));
        open.push_back(f.element);
      }
      if (f.next < e.children.length && !hidesText(e.tag)) {
        const auto* child = static_cast<const GumboNode*>(e.children.data[f.next++]);
        stack.push_back({child, -1});
        continue;
      }
      if (f.next < e.children.length) {
        // script and style: their elements count, their text does not
        f.next = e.children.length;
      }
      elements_[size_t(f.element)].textEnd = texts_.size();
      open.pop_back();
      stack.pop_back();
      continue;
    }
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
      texts_.push_back(QString::fromUtf8(node->v.text.text));
    }
    if (node->type == GUMBO_NODE_DOCUMENT) {
      const GumboVector& children = node->v.document.children;
      if (f.next < children.length) {
        const auto* child = static_cast<const GumboNode*>(children.data[f.next++]);
        stack.push_back({child, -1});
        continue;
      }
    }
    stack.pop_back();
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

// Gives indexes into elements(), in document order; a bad index throws from at().
std::vector<int> HtmlDocument::childrenNamed(int index, std::initializer_list<const char*> tags) const {
  std::vector<int> out;
  for (int c : elements_.at(size_t(index)).children) {
    for (const char* t : tags) {
      if (elements_[size_t(c)].tag == QLatin1String(t)) {
        out.push_back(c);
        break;
      }
    }
  }
  return out;
}

QString HtmlDocument::text(int index) const {
  const Element& e = elements_.at(size_t(index));
  QString out;
  for (size_t i = e.textBegin; i < e.textEnd; ++i) out += texts_[i];
  return out;
}

QString HtmlDocument::visibleText() const {
  // Taking body first keeps the title and other head text out; the whole text list serves only
  // when there is no body.
  for (size_t i = 0; i < elements_.size(); ++i)
    if (elements_[i].tag == QLatin1String("body")) return text(int(i)).simplified();
  QString out;
  for (const QString& t : texts_) out += t;
  return out.simplified();
}

bool HtmlDocument::hasPasswordField() const {
  for (const Element& e : elements_) {
    if (e.tag != QLatin1String("input")) continue;
    // An input of another type still counts when its name is "password".
    if (e.attribute(QStringLiteral("type")).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
        e.attribute(QStringLiteral("name")).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}
