#include "reports/engine/LayoutModel.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kPage = QStringLiteral("TfrxReportPage");

// Objects whose right edge lies within this of the band's right edge are
// taken as reaching it (a model drawn at 718 on a 718.1 wide page).
constexpr double kEdgeSlack = 4;

double printableWidth(const TemplateNode& page) {
  const auto p = ReportTemplate::readPage(page);
  return (p.widthMm - p.leftMm - p.rightMm) * kUnitsPerMm;
}

QString unitsText(double v) { return QString::number(std::round(v * 100) / 100, 'g', 10); }

// Fits a model band drawn for one printable width to another: objects that
// reach the right edge follow it, those starting in the left half by growing
// (rules, centred and full-width texts), the others by moving (texts aligned
// to the right edge); on a narrower page nothing is left past the margin.
void fitBand(TemplateNode& band, double fromWidth, double toWidth) {
  const double delta = toWidth - fromWidth;
  if (fromWidth <= 0 || toWidth <= 0 || std::abs(delta) < 0.01) return;
  if (band.hasAttribute(QStringLiteral("Width"))) band.setAttribute(QStringLiteral("Width"), unitsText(toWidth));
  for (TemplateNode* object : band.elements()) {
    if (!object->hasAttribute(QStringLiteral("Width"))) continue;
    const double left = object->number(QStringLiteral("Left"));
    const double width = object->number(QStringLiteral("Width"));
    double newLeft = left;
    double newWidth = width;
    if (left + width >= fromWidth - kEdgeSlack) {
      if (left < fromWidth / 2 && width + delta > 0) {
        newWidth = width + delta;
      } else {
        newLeft = std::max(0.0, left + delta);
        newWidth = std::min(width, toWidth - newLeft);
      }
    } else if (left + width > toWidth) {
      newLeft = std::max(0.0, std::min(left, toWidth - width));
      newWidth = std::min(width, toWidth - newLeft);
    }
    if (newLeft != left) object->setAttribute(QStringLiteral("Left"), unitsText(newLeft));
    if (newWidth != width) object->setAttribute(QStringLiteral("Width"), unitsText(newWidth));
  }
}

// pageWidth: the printable width of the page being walked, 0 outside pages.
int replaceIn(TemplateNode& parent, const QString& tag, TemplateNode& modelBand, double modelWidth,
              double pageWidth) {
  int replaced = 0;
  for (auto& child : parent.children) {
    if (child.kind != TemplateNode::Element) continue;
    if (child.tag == tag && child.attribute(QStringLiteral("Name")).toUpper().contains(QLatin1String("DEFAULT"))) {
      const QString name = child.attribute(QStringLiteral("Name"));
      modelBand.setAttribute(QStringLiteral("Name"), name);
      if (child.hasAttribute(QStringLiteral("Child")))
        modelBand.setAttribute(QStringLiteral("Child"), child.attribute(QStringLiteral("Child")));
      else
        modelBand.removeAttribute(QStringLiteral("Child"));
      for (TemplateNode* object : modelBand.elements()) {
        const QString own = object->attribute(QStringLiteral("Name"));
        if (!own.isEmpty()) object->setAttribute(QStringLiteral("Name"), name + QLatin1Char('_') + own);
      }
      child = modelBand;
      fitBand(child, modelWidth, pageWidth);
      ++replaced;
      continue;
    }
    replaced += replaceIn(child, tag, modelBand, modelWidth, child.tag == kPage ? printableWidth(child) : pageWidth);
  }
  return replaced;
}

// The first element of that tag in document order, and the page holding it.
const TemplateNode* firstWithPage(const TemplateNode& node, const QString& tag, const TemplateNode* page,
                                  const TemplateNode*& foundPage) {
  for (const TemplateNode* c : node.elements()) {
    if (c->tag == tag) {
      foundPage = page;
      return c;
    }
    if (const TemplateNode* f = firstWithPage(*c, tag, c->tag == kPage ? c : page, foundPage)) return f;
  }
  return nullptr;
}

}  // namespace

int ApplyLayoutModel(ReportTemplate& report, const ReportTemplate& model) {
  int replaced = 0;
  for (const QString& tag : {QStringLiteral("TfrxReportTitle"), QStringLiteral("TfrxPageHeader"),
                            QStringLiteral("TfrxPageFooter")}) {
    const TemplateNode* modelPage = nullptr;
    const TemplateNode* first = firstWithPage(model.root, tag, nullptr, modelPage);
    if (!first) continue;
    TemplateNode modelBand = *first;
    // A model band outside any page has no width to fit from.
    const double modelWidth = modelPage ? printableWidth(*modelPage) : 0;
    replaced += replaceIn(report.root, tag, modelBand, modelWidth, 0);
  }
  return replaced;
}
