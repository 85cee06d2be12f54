#pragma once
// The search form's column chooser: ticks show or hide grid columns at once;
// confirming stores the column set as the user's layout.
#include <QDialog>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class Tsist_KernelPQ;

class Tsist_KernelPQ_Cfg : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_KernelPQ_Cfg(QWidget* parent = nullptr);

  Tsist_KernelPQ* KernelPQ = nullptr;
  QFrame* PnTitulo;
  QLabel* n;
  QListWidget* CheckListBox1;
  QPushButton* form_btReload;
  QLabel* form_btReloadImg;
  QPushButton* form_btCancelar;
  QPushButton* form_btConfirmar;

  // Lists the grid's columns, ticked when visible.
  void fill();
  void CheckListBox1ClickCheck(int row, bool checked);
  void form_btReloadClick();
  void form_btCancelarClick();
  void form_btConfirmarClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool filling_ = false;
};
