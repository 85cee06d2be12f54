#pragma once
// The holidays dialog: one date picked, one button that adds it as a dated
// holiday or removes it when it is one already.
#include <QDialog>

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class TImage;
class TPanelButton;

class Tsist_Feriados : public QDialog {
  Q_OBJECT
 public:
  explicit Tsist_Feriados(QWidget* parent = nullptr);

  QFrame* PnTitulo;
  TImage* form_ImgClose;
  QLabel* Label1;
  QDateEdit* DateTimePicker1;
  QPushButton* btAdicionarExcluir;
  QFrame* Panel2;
  TPanelButton* BtNAO;

  void btAdicionarExcluirClick();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

void OpenHolidays();
