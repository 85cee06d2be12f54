#include "reports/engine/LayoutModel.h"

namespace {

int replaceIn(TemplateNode& parent, const QString& tag, TemplateNode& modelBand) {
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
      ++replaced;
      continue;
    }
    replaced += replaceIn(child, tag, modelBand);
  }
  return replaced;
}

}  // namespace

int ApplyLayoutModel(ReportTemplate& report, const ReportTemplate& model) {
  int replaced = 0;
  for (const QString& tag : {QStringLiteral("TfrxReportTitle"), QStringLiteral("TfrxPageHeader"),
                            QStringLiteral("TfrxPageFooter")}) {
    const TemplateNode* first = model.root.findFirst(tag);
    if (!first) continue;
    TemplateNode modelBand = *first;
    replaced += replaceIn(report.root, tag, modelBand);
  }
  return replaced;
}
