/*
 * Builds each dialog on the stack, describes it through its object name and "script..."
 * properties, shows it with ShowModalPlain and turns the outcome into a plain value. Giving up
 * yields an empty string or no layout, never an exception, so callers must test for that before
 * going on.
 */
#include "protest_exchange/ui/FrameworkDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "core/ui/ModalDimmed.h"

namespace FrameworkDialogs {

void ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok);
  box.setObjectName(QStringLiteral("FrameworkMessage"));
  box.setProperty("scriptKind", QStringLiteral("plain"));
  box.setProperty("scriptText", text);
  box.setProperty("scriptButtons", QStringList{QStringLiteral("OK")});
  ShowModalPlain(&box);
}

std::optional<TLayout> AskLayout() {
  const QString text = QStringLiteral("Selecione o layout");
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text);
  box.setObjectName(QStringLiteral("LayoutQuestion"));
  struct Choice {
    TLayout layout;
    const char* name;
  };
  // This order is also the order of the buttons list; the loop at the end uses one index for both.
  // A new layout needs only a new entry here.
  const Choice choices[] = {{TLayout::CNP, "btLayoutCNP"},
                            {TLayout::SERASA, "btLayoutSERASA"},
                            {TLayout::BOA_VISTA, "btLayoutBOA_VISTA"}};
  QStringList captions;
  QList<QPushButton*> buttons;
  for (const Choice& c : choices) {
    QPushButton* b = box.addButton(LayoutCaption(c.layout), QMessageBox::AcceptRole);
    b->setObjectName(QString::fromLatin1(c.name));
    captions << b->text();
    buttons << b;
  }
  box.setDefaultButton(buttons.first());
  // Escape and the close box answer with no layout.
  QPushButton* none = box.addButton(QMessageBox::Cancel);
  // With three accept buttons and no reject button, QMessageBox finds no escape button and ignores
  // Escape and the close box. The hidden Cancel gives them something to answer with.
  none->hide();
  box.setEscapeButton(none);
  box.setProperty("scriptKind", QStringLiteral("question"));
  box.setProperty("scriptText", text);
  box.setProperty("scriptButtons", captions);
  ShowModalPlain(&box);
  // The clicked button is compared by pointer, since all three share one role. The hidden Cancel
  // matches none and falls through to no layout.
  for (qsizetype i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return choices[i].layout;
  return std::nullopt;
}

QString SelectDirectory(const QString& start) {
  QFileDialog dialog(nullptr, QString(), start);
  dialog.setObjectName(QStringLiteral("SelectDirectory"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // A native dialog would be shown in place of this widget, and its object name and properties
  // would then lead to nothing visible.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setProperty("scriptKind", QStringLiteral("folder"));
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString PromptSaveFile(const QString& objectName, const QString& filter, const QString& folder,
                       const QString& proposedName, const QString& defaultSuffix) {
  QFileDialog dialog(nullptr, QString(), folder);
  dialog.setObjectName(objectName);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // "Name|*.ext" as the framework writes a filter.
  const QString name = filter.section(QLatin1Char('|'), 0, 0);
  // "Texto|*.txt" becomes "Texto (*.txt)", the form Qt expects. Without a bar the pattern is empty
  // and the text is used as it stands.
  const QString pattern = filter.section(QLatin1Char('|'), 1, 1);
  dialog.setNameFilter(pattern.isEmpty() ? name : name + QStringLiteral(" (") + pattern + QLatin1Char(')'));
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.selectFile(proposedName);
  dialog.setProperty("scriptKind", QStringLiteral("save"));
  dialog.setProperty("scriptText", proposedName);
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

}  // namespace FrameworkDialogs
