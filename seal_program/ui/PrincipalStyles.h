#pragma once
// The seal program's named styles, one style sheet for the whole program: a
// widget takes a style by name (Apply) and the sheet's rule for that name
// draws it.
#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

namespace SealProgram {

class TfrmPrincipalStyles {
 public:
  // "stButtonPrimary", "stButtonSuccess", "stButtonSecondary",
  // "stButtonLinkCancel", "stButtonLinkDanger", "stButtonLinkPrimary",
  // "stEdit", "stComboBox", "stDateEdit", "stGrid", "speedbuttonstyle".
  static const QStringList& Names();
  static QString StyleSheet();
  // The sheet on the application, the program's fonts and Brazilian Portuguese.
  static void Install(QApplication& app);
  // Gives the widget the named style; throws Exception for an unknown name.
  static void Apply(QWidget* widget, const QString& name);
};

}  // namespace SealProgram
