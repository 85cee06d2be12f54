#pragma once
// Module windows and dialogs by class name. The frame opens windows by the
// name of their class; each subsystem registers the real window for its
// classes, and until it does, a stand-in with the class's component name and
// caption says that the module is not built yet.
#include <QColor>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <functional>

// A module window: a borderless child window maximised inside the main window.
class TModuleForm : public QWidget {
  Q_OBJECT
 public:
  TModuleForm(const QString& className, const QString& componentName, const QString& caption, const QColor& color,
              QWidget* parent = nullptr);
  const QString& className() const { return className_; }
  QString caption() const { return windowTitle(); }
  QColor Color;
  // Asked before its tab closes it; a window with unsaved edits asks the
  // user and returns false to stay open.
  virtual bool CanClose() { return true; }
  // The main window tells each module window whether it is the one in front
  // (a window outside the main window counts as in front). Windows whose
  // keys work as shortcuts of the window turn them off behind another.
  virtual void SetFront(bool front) { front_ = front; }
  bool IsFront() const { return front_; }

 private:
  QString className_;
  bool front_ = true;
};

// The stand-in of a window whose subsystem is not built yet.
class TModulePending : public TModuleForm {
  Q_OBJECT
 public:
  TModulePending(const QString& className, const QString& componentName, const QString& caption, const QColor& color);
};

// The attendance desk's stand-in: it keeps the cash register the login hands it.
class TAtdPrincipalPending : public TModulePending {
  Q_OBJECT
 public:
  TAtdPrincipalPending();
  Q_INVOKABLE void SetCAIXA(int Value) { CAIXA = Value; }
  int CAIXA = 0;
};

// A dialog stand-in with the class's component name and caption.
class TDialogPending : public QDialog {
  Q_OBJECT
 public:
  TDialogPending(const QString& className, const QString& componentName, const QString& caption);
  const QString& className() const { return className_; }

 private:
  QString className_;
};

// The text of the stand-ins.
QString ModulePendingText();
// Fills a dialog stand-in: the title panel with the caption, the text and
// "Fechar" (btFechar), which closes it like the title's cross.
void BuildPendingDialog(QDialog* dialog, const QString& caption);

namespace ModuleForms {
using WindowFactory = std::function<TModuleForm*()>;
using DialogFactory = std::function<QDialog*()>;
// Replaces the stand-in (or an earlier registration) of the class.
void registerWindow(const QString& className, WindowFactory factory);
void registerDialog(const QString& className, DialogFactory factory);
bool hasWindow(const QString& className);
bool hasDialog(const QString& className);
// A new window or dialog of the class; throws Exception for an unknown class.
// With a parent the window is built inside it: a window moved into another
// after it was built has every widget of it polished again.
TModuleForm* createWindow(const QString& className, QWidget* parent = nullptr);
QDialog* createDialog(const QString& className);
}  // namespace ModuleForms

// The application's top-level component of that name (the forms "owned by the
// application"), or null.
QWidget* FindAppComponent(const QString& name);
