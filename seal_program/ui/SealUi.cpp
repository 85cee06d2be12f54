#include "seal_program/ui/SealUi.h"

#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/ModalDimmed.h"

namespace SealProgram {

namespace {
QString g_login;
}

QString AskFolder(const QString& title) {
  QFileDialog dialog(nullptr, title);
  dialog.setObjectName(QStringLiteral("SelectDirectory"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setProperty("scriptKind", QStringLiteral("folder"));
  dialog.setProperty("scriptText", title);
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString LoggedLogin() { return g_login; }
void SetLoggedLogin(const QString& login) { g_login = login; }

QWidget* Captioned(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  auto* label = new QLabel(caption, box);
  label->setBuddy(field);
  l->addWidget(label);
  l->addWidget(field);
  return box;
}

}  // namespace SealProgram
