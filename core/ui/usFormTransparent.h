#pragma once
// A second, independent dimming overlay with its own stack: only the top
// dialog is visible above it; the ones below are hidden until it closes.
// Over the shown main window it is a child of it painting a darkened
// picture of it, as the dimming of the modal dialogs does.
#include <QList>
#include <QPixmap>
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
  // Shows the overlay over the main window, or over the screen without one.
  void cover();
  void paintEvent(QPaintEvent*) override;
  QList<QPointer<QDialog>> forms_;
  QPixmap below_;
};
