#pragma once
// The office's standard bands: template bands whose Name contains "DEFAULT"
// take the layout model's first report title, page header and page footer.
#include "reports/engine/ReportTemplate.h"

// Replaces, in document order, every TfrxReportTitle, TfrxPageHeader and
// TfrxPageFooter of the template whose Name (upper-cased) contains "DEFAULT"
// with a copy of the model's first band of that element. The copy takes the
// template band's Name and Child; the model band's objects are renamed to the
// band's name, "_" and their own name, on the model band itself, so a second
// replacement in one run prefixes the names again. The copy is fitted to the
// printable width of its page (paper width less margins, in the page's
// orientation) from that of the model's page: objects reaching the model's
// right edge follow the page's, growing when they start in the left half and
// moving otherwise; a band Width follows too. Returns the bands replaced.
int ApplyLayoutModel(ReportTemplate& report, const ReportTemplate& model);
