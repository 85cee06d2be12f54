#pragma once
// The grid column chooser "Selecionar Colunas": ticks show or hide a list
// grid's columns at once; "Salvar" stores the column set for the user and the
// window, with the rows per list page.
#include <QPointer>
#include <QWidget>

class QListWidget;
class QPushButton;
class QLabel;
class QSpinBox;
class TDBGrid;

class Tsist_Controles_DBGrid_Config : public QWidget {
  Q_OBJECT
 public:
  explicit Tsist_Controles_DBGrid_Config(QWidget* parent = nullptr);

  QPointer<TDBGrid> DBGrid;
  QListWidget* CheckListBox1;
  QPushButton* Button3;
  QLabel* Label1;
  QSpinBox* SpinEdit1;
  QPushButton* Button1;
  QPushButton* Button2;

  void fill();
  void CheckListBox1ClickCheck(int row, bool checked);
  void Button3Click();
  void Button2Click();
  void Button1Click();

  // The window's shared instance, null when none is open.
  static Tsist_Controles_DBGrid_Config* instance();

 private:
  bool filling_ = false;
};

// Opens (or refills) the shared chooser for the grid, without waiting.
void ConfigurarDBGrid(TDBGrid* Grid);
