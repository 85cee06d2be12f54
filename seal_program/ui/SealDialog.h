#pragma once
// The seal program's modal dialogs: a borderless white panel with a title
// and a close glyph, shown over the dimmed main window.
#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace SealProgram {

class TSealDialog : public QDialog {
  Q_OBJECT
 public:
  TSealDialog(const QString& objectName, const QString& title, QWidget* parent = nullptr);

  QWidget* pnCorpo;       // the panel under the title
  QLabel* lbTitulo;
  QPushButton* btFecharX;  // the close glyph

 protected:
  QVBoxLayout* body() const { return body_; }

 private:
  QVBoxLayout* body_;
};

}  // namespace SealProgram
