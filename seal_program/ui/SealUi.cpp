/*
 * Holds the logged-in user's login for the process, runs the folder picker and puts captions over
 * fields. The picker is Qt's own dialog, with a proxy model between it and the file system model
 * to replace some of the displayed texts.
 */
#include "seal_program/ui/SealUi.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/ModalDimmed.h"

namespace SealProgram {

namespace {
QString g_login;

// The picker's list in Portuguese: Qt's model names a folder's type and
// writes its dates in the machine's language, whatever the program's.
class PortugueseFiles : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  // Replaces display text only: "Pasta" as the type of a folder (column 2) and the date in the
  // program's locale (column 3). A file's type, the other columns and the other roles come from
  // the source model unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (fs && role == Qt::DisplayRole && index.isValid()) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == 2 && fs->isDir(source)) return QStringLiteral("Pasta");
      if (index.column() == 3) return QLocale().toString(fs->lastModified(source), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    static const QStringList names{QStringLiteral("Nome"), QStringLiteral("Tamanho"), QStringLiteral("Tipo"),
                                   QStringLiteral("Modificado em")};
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < names.size()) return names[section];
    return QIdentityProxyModel::headerData(section, o, role);
  }
};
}  // namespace

QString AskFolder(const QString& title) {
  QFileDialog dialog(nullptr, title);
  dialog.setObjectName(QStringLiteral("SelectDirectory"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Only Qt's own dialog uses a proxy model, so the native picker has to be off for the Portuguese
  // texts to appear.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The dialog owns the proxy, which goes with it when the function returns.
  dialog.setProxyModel(new PortugueseFiles(&dialog));
  dialog.setProperty("scriptKind", QStringLiteral("folder"));
  dialog.setProperty("scriptText", title);
  if (ShowModalPlain(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString LoggedLogin() { return g_login; }
void SetLoggedLogin(const QString& login) { g_login = login; }

// The layout makes the field a child of the new box, whatever its parent was, so the field lives
// and dies with the box.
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
