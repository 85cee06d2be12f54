/*
 * Gives the application its look: one style sheet keyed on the styleLookup property, plus font
 * settings. Install sets this up for the whole application, and Apply then tags single widgets
 * with a name from Names. The list and the sheet must be kept in step: a name missing from the
 * list is refused by Apply, while one missing from the sheet is accepted but matches no rule.
 */
#include "seal_program/ui/PrincipalStyles.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QWidget>

#include "core/kernel/Exceptions.h"
#include "core/ui/AppStyle.h"

namespace SealProgram {

const QStringList& TfrmPrincipalStyles::Names() {
  // Built once on the first call and returned by reference, so callers can hold on to it.
  static const QStringList names = {
      QStringLiteral("stButtonPrimary"),    QStringLiteral("stButtonSuccess"),     QStringLiteral("stButtonSecondary"),
      QStringLiteral("stButtonLinkCancel"), QStringLiteral("stButtonLinkDanger"),  QStringLiteral("stButtonLinkPrimary"),
      QStringLiteral("stEdit"),             QStringLiteral("stComboBox"),          QStringLiteral("stDateEdit"),
      QStringLiteral("stGrid"),             QStringLiteral("speedbuttonstyle")};
  return names;
}

QString TfrmPrincipalStyles::StyleSheet() {
  // The selectors match on the property alone, with *, so a style fits whatever widget class
  // carries it. Rule order matters: between rules of equal weight the last one wins, so :pressed
  // has to follow :hover, or a button held down under the pointer would keep its hover colour.
  return QStringLiteral(R"(
*[styleLookup="stButtonPrimary"] {
  background: #2D7DD2; color: #FFFFFF; border: 1px solid #2569B3; border-radius: 3px; padding: 4px 12px;
}
*[styleLookup="stButtonPrimary"]:hover { background: #2569B3; }
*[styleLookup="stButtonPrimary"]:pressed { background: #1D558F; }
*[styleLookup="stButtonSuccess"] {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3B8D3D, stop:1 #3A993F);
  color: #FFFFFF; border: none; border-radius: 3px; padding: 4px 12px;
}
*[styleLookup="stButtonSuccess"]:hover { background: #347E36; }
*[styleLookup="stButtonSuccess"]:pressed { background: #2B6A2D; }
*[styleLookup="stButtonSecondary"] {
  background: #6C757D; color: #FFFFFF; border: 1px solid #5F676E; border-radius: 3px; padding: 4px 12px;
}
*[styleLookup="stButtonSecondary"]:hover { background: #5A6268; }
*[styleLookup="stButtonLinkCancel"], *[styleLookup="stButtonLinkDanger"], *[styleLookup="stButtonLinkPrimary"] {
  background: transparent; border: none; padding: 4px 8px;
}
*[styleLookup="stButtonLinkCancel"] { color: #6C757D; }
*[styleLookup="stButtonLinkDanger"] { color: #C0392B; }
*[styleLookup="stButtonLinkPrimary"] { color: #2D7DD2; }
*[styleLookup="stButtonLinkCancel"]:hover, *[styleLookup="stButtonLinkDanger"]:hover,
*[styleLookup="stButtonLinkPrimary"]:hover { text-decoration: underline; }
*[styleLookup="stButtonPrimary"]:disabled, *[styleLookup="stButtonSuccess"]:disabled,
*[styleLookup="stButtonSecondary"]:disabled { background: #C8CDD1; color: #F4F5F6; border-color: #C8CDD1; }
*[styleLookup="stButtonLinkCancel"]:disabled, *[styleLookup="stButtonLinkDanger"]:disabled,
*[styleLookup="stButtonLinkPrimary"]:disabled { color: #ADB5BD; }
*[styleLookup="stEdit"], *[styleLookup="stComboBox"], *[styleLookup="stDateEdit"] {
  background: #FFFFFF; color: #212529; border: 1px solid #CED4DA; border-radius: 3px; padding: 3px 6px;
}
*[styleLookup="stEdit"]:focus, *[styleLookup="stComboBox"]:focus, *[styleLookup="stDateEdit"]:focus {
  border-color: #80BDFF;
}
*[styleLookup="stEdit"]:disabled, *[styleLookup="stComboBox"]:disabled, *[styleLookup="stDateEdit"]:disabled {
  background: #E9ECEF; color: #6C757D;
}
*[styleLookup="stGrid"] {
  background: #FFFFFF; alternate-background-color: #F6F8FA; gridline-color: #E3E6E8; border: 1px solid #DEE2E6;
  selection-background-color: #2D7DD2; selection-color: #FFFFFF;
}
*[styleLookup="stGrid"] QHeaderView::section {
  background: #F1F3F5; color: #495057; border: none; border-bottom: 1px solid #DEE2E6; padding: 4px 6px; font-weight: bold;
}
*[styleLookup="speedbuttonstyle"] { background: transparent; border: none; padding: 2px; }
*[styleLookup="speedbuttonstyle"]:hover { background: rgba(255, 255, 255, 40); }
)");
}

void TfrmPrincipalStyles::Install(QApplication& app) {
  InstallFontSubstitutes();
  // Qt turns to these substitutes only when the named family is not installed.
  QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
  // Set on the application, so windows created later pick the sheet up too.
  app.setStyleSheet(StyleSheet());
  InstallPortuguese(app);
}

void TfrmPrincipalStyles::Apply(QWidget* widget, const QString& name) {
  // Refused before the widget is touched; a mistyped name would otherwise just leave it unstyled,
  // with no error.
  if (!Names().contains(name)) throw Exception(QStringLiteral("Estilo desconhecido: ") + name);
  widget->setProperty("styleLookup", name);
  // Qt does not re-evaluate property selectors when a dynamic property changes, so the widget is
  // unpolished and polished again; without this, one already shown would keep its old look.
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace SealProgram
