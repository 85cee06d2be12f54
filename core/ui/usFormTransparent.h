#pragma once
// A second, independent dimming overlay with its own stack: only the top
// dialog is visible above it; the ones below are hidden until it closes.
#include <QList>
#include <QPointer>
#include <QWidget>

class QDialog;

class TsFormTransparente : public QWidget {
  Q_OBJECT
 public:
  static TsFormTransparente* GetInstance();
  static void FreeInstance();
  static bool HasInstance();

  // Returns the dialog's result, or 0 when it is already the top of the stack.
  int FormShowModal(QDialog* AForm);
  void FormDelete(QDialog* AForm);
  void FromRefresh();
  QList<QDialog*> stack() const;

 private:
  TsFormTransparente();
  void FormCreate();
  QList<QPointer<QDialog>> forms_;
};
